/*
 * Turns an image id into a square picture drawn from an SVG resource, greyed on request. image()
 * splits the id into picture and options, settles the size, looks in a cache shared by the whole
 * process, and draws only on a miss. The cache has one mutex, held for lookups and inserts but not
 * while drawing, so loader threads do not wait for each other's rendering.
 */
#include "ui/gamification/badges/badge_image_provider.h"

#include "services/app_assets.h"
#include "ui/gamification/progress/gamification_tables.h"

#include <QHash>
#include <QPainter>
#include <QQmlEngine>
#include <QSvgRenderer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vellumora {
namespace {

constexpr const char* kMascotSvg = ":/assets/images/zorbel_mascot.svg";
// Counts images, not bytes; an insert that finds this many entries empties the cache first.
constexpr qsizetype kMaxCached = 128;

struct Cache
{
    std::mutex mutex;
    QHash<QString, QImage> images; // by "<picture>|<grey>|<size>"
};

Cache& cache()
{
    // A function-local static is built on first use, and the language makes that initialisation
    // thread-safe.
    static Cache c;
    return c;
}

QImage draw(const QString& file, int size)
{
    ensureAppAssets();
    QSvgRenderer renderer(file);
    if (!renderer.isValid())
        return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the area around the drawing must be cleared.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Without this, a picture that is not square would be stretched to fill the image.
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF(0, 0, size, size));
    // Painting must end before the image is handed on.
    painter.end();
    return image;
}

} // namespace

BadgeImageProvider::BadgeImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage BadgeImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QImage out = image(id, requestedSize);
    if (size)
        *size = out.size();
    return out;
}

QImage BadgeImageProvider::image(const QString& id, const QSize& requestedSize)
{
    // "3?size=64&grey=1" gives picture "3" and the query "size=64&grey=1".
    const QString picture = id.section(QLatin1Char('?'), 0, 0);
    const QUrlQuery query(id.section(QLatin1Char('?'), 1));
    int size = query.queryItemValue(QStringLiteral("size")).toInt();
    // A missing or unreadable size reads as 0 and falls back to the longer requested side. A
    // default QSize has sides of -1, so that falls through to kDefaultSize. A size of 5000 is cut
    // to kMaxSize, 1024.
    if (size <= 0)
        size = std::max(requestedSize.width(), requestedSize.height());
    if (size <= 0)
        size = kDefaultSize;
    size = std::min(size, kMaxSize);
    const bool grey = query.queryItemValue(QStringLiteral("grey")) == QLatin1String("1");

    QString file;
    if (picture == QLatin1String("mascot")) {
        file = QString::fromLatin1(kMascotSvg);
    } else {
        bool isIndex = false;
        const int index = picture.toInt(&isIndex);
        // The range check must come before the table lookup below, as the index comes straight
        // from the id.
        if (!isIndex || index < 0 || index >= gamification::kBadgeCount)
            return {};
        file = QStringLiteral(":/") + QString::fromLatin1(gamification::getBadgeInfo(index).asset);
    }

    // Uses the settled size, so "3?size=5000" and "3?size=1024" share the entry "3|0|1024".
    const QString key = picture + QLatin1Char('|') + QLatin1Char(grey ? '1' : '0') +
                        QLatin1Char('|') + QString::number(size);
    Cache& c = cache();
    {
        std::lock_guard lock(c.mutex);
        if (const auto it = c.images.constFind(key); it != c.images.constEnd())
            return *it;
    }
    // Drawn without the lock: two threads that miss together both draw, and the later insert
    // replaces an equal image.
    QImage drawn = draw(file, size);
    if (grey && !drawn.isNull())
        drawn = greyed(drawn);
    std::lock_guard lock(c.mutex);
    // A handful of pictures at the few sizes the views use; a run of odd sizes starts over.
    if (c.images.size() >= kMaxCached)
        c.images.clear();
    c.images.insert(key, drawn);
    return drawn;
}

QImage BadgeImageProvider::greyed(const QImage& image)
{
    // The input stays untouched, because scanLine() detaches the shared pixels. Opaque red (255,
    // 0, 0) becomes 54, since 0.2126 * 255 is 54.2.
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            // Premultiplied channels stay premultiplied: the weights sum to 1.
            const int l =
                int(std::lround(0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p)));
            line[x] = qRgba(l, l, l, qAlpha(p));
        }
    }
    return out;
}

void BadgeImageProvider::install(QQmlEngine& engine)
{
    // The engine takes ownership of the provider.
    engine.addImageProvider(QString::fromLatin1(kName), new BadgeImageProvider);
}

void BadgeImageProvider::clearCache()
{
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.images.clear();
}

} // namespace vellumora
