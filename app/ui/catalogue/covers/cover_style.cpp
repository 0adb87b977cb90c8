/*
 * Derives cover and spine colours and sizes from a text or a seed by fixed arithmetic, fits
 * lettering to a width and evicts covers from the caches. The static functions hold the rules; the
 * const methods at the end convert values coming from QML and call them. Changing a constant, the
 * palette or the order of the draws gives existing books other colours.
 */
#include "ui/catalogue/covers/cover_style.h"

#include "services/covers/book_cover_cache_manager.h"
#include "services/covers/cover_image_loader.h"
#include "ui/theme/palettes/book_color_seed.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QVariant>

#include <array>
#include <cmath>
#include <cstdlib>

namespace vellumora {

namespace {

constexpr std::array<QRgb, 8> kCoverColors = {0xFF1565C0, 0xFFC62828, 0xFF2E7D32, 0xFF6A1B9A,
                                              0xFFEF6C00, 0xFF00695C, 0xFF283593, 0xFF4E342E};

// The negation is done unsigned because the lowest 64-bit value has no positive counterpart and
// would overflow as a signed number.
std::uint64_t magnitude(std::int64_t seed)
{
    return seed < 0 ? std::uint64_t(0) - std::uint64_t(seed) : std::uint64_t(seed);
}

// SplitMix64: small, fast and the same on every platform.
std::uint64_t nextDraw(std::uint64_t& state)
{
    // The caller's state is advanced here, so consecutive calls with the same variable give
    // successive draws.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

QColor CoverStyle::colorForText(const QString& text)
{
    return QColor::fromRgba(kCoverColors[textHash(text) % kCoverColors.size()]);
}

QString CoverStyle::coverText(const QString& title, std::optional<std::int64_t> id)
{
    return id ? title + QString::number(*id) : title;
}

double CoverStyle::cardHue(std::int64_t seed)
{
    // Seeds 1, 2 and 3 give 137.508, 275.016 and 52.524 degrees, so neighbouring seeds lie far
    // apart. Seed -3 gives the same hue as 3.
    return std::fmod(double(magnitude(seed)) * 137.508, 360.0);
}

QColor CoverStyle::cardColor(std::int64_t seed, bool dark)
{
    return QColor::fromHslF(float(cardHue(seed) / 360.0), 0.55f, dark ? 0.40f : 0.55f, 1.0f);
}

QColor CoverStyle::spineColorOf(std::int64_t seed)
{
    std::uint64_t state = std::uint64_t(seed);
    // Separate statements fix the order red, green, blue; as arguments of one call the draws would
    // have no set order.
    const int red = int(nextDraw(state) % 200);
    const int green = int(nextDraw(state) % 200);
    const int blue = int(nextDraw(state) % 200);
    return QColor(red, green, blue);
}

QSize CoverStyle::spineSizeOf(std::int64_t seed)
{
    // Seed -7 has magnitude 7, and 7 % 3 = 1 and 7 % 4 = 3 give 66x256. As 3 and 4 share no
    // factor, all twelve combinations occur.
    const std::uint64_t m = magnitude(seed);
    return QSize(int(m % 3) * 6 + 60, int(m % 4) * 12 + 220);
}

void CoverStyle::evictCover(const QString& address)
{
    if (address.isEmpty())
        return;
    if (address.startsWith(QLatin1String("http")))
        BookCoverCacheManager::instance().removeFile(address);
    CoverImageLoader::instance().evictFromMemory(address);
}

namespace {

// The largest pixel size from `largest` down to `smallest` at which every piece stands on one
// line of `width`; `smallest` when none does.
int largestFittingPixelSize(const QStringList& pieces, const QFont& font, bool bold, double width,
                            int largest, int smallest)
{
    QFont sized = font;
    sized.setBold(bold);
    // The smallest size is returned without being measured, so the text may still be wider than
    // `width` then. An empty list of pieces fits at once, so a blank text in wholeWordsPixelSize()
    // gets the largest size.
    for (int size = largest; size > smallest; --size) {
        sized.setPixelSize(size);
        const QFontMetricsF metrics(sized);
        bool fits = true;
        for (const QString& piece : pieces)
            fits = fits && metrics.horizontalAdvance(piece.trimmed()) <= width;
        if (fits)
            return size;
    }
    return smallest;
}

} // namespace

int CoverStyle::oneLinePixelSize(const QString& text, const QFont& font, bool bold, double width,
                                 int largest, int smallest)
{
    return largestFittingPixelSize(text.split(QLatin1Char('\n')), font, bold, width, largest,
                                   smallest);
}

int CoverStyle::wholeWordsPixelSize(const QString& text, const QFont& font, bool bold, double width,
                                    int largest, int smallest)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return largestFittingPixelSize(text.split(blanks, Qt::SkipEmptyParts), font, bold, width,
                                   largest, smallest);
}

QColor CoverStyle::generatedColor(const QString& title, const QVariant& id) const
{
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    // An id that is missing, null or not a number counts as none, and the colour then follows from
    // the title alone.
    return colorForText(coverText(title, ok && id.isValid() && !id.isNull()
                                             ? std::optional<std::int64_t>(value)
                                             : std::nullopt));
}

QColor CoverStyle::seedColor(double seed, bool dark) const
{
    return cardColor(std::int64_t(seed), dark);
}

QColor CoverStyle::spineColor(double seed) const
{
    return spineColorOf(std::int64_t(seed));
}

} // namespace vellumora
