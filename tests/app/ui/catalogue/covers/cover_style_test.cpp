/*
 * Checks the pure calculations behind generated covers, cards and spines, the eviction of a cached
 * cover, and the decode width of a cover image. Most cases are tables of inputs with fixed
 * expected values. The two text size tests instead measure their widths with the same font they
 * pass in, so they hold on a machine with other fonts. The eviction test swaps the shared disk
 * cache for one in a temporary folder and has to restore it at the end.
 */
#include "services/covers/book_cover_cache_manager.h"
#include "services/covers/cover_disk_cache.h"
#include "ui/catalogue/covers/cover_image_item.h"
#include "ui/catalogue/covers/cover_style.h"

#include <QFile>
#include <QFontMetricsF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vellumora;

namespace {

TEST(CoverStyleTest, GeneratedCoverColourIsPickedByTitleAndId)
{
    struct Case
    {
        QString title;
        std::optional<std::int64_t> id;
        QRgb colour;
    };
    // The same title gives three colours: one without an id, one with id 7 and one with id 8. The
    // id is therefore part of the text that picks the colour.
    for (const Case& c : {Case{"abc", std::nullopt, 0xFF6A1B9A}, Case{"abc", 7, 0xFF283593},
                          Case{"abc", 8, 0xFF1565C0}}) {
        SCOPED_TRACE(CoverStyle::coverText(c.title, c.id).toStdString());
        EXPECT_EQ(CoverStyle::colorForText(CoverStyle::coverText(c.title, c.id)).rgba(), c.colour);
    }
    EXPECT_EQ(CoverStyle().generatedColor("abc", QVariant()).rgba(), 0xFF6A1B9Au) << "no id";
    EXPECT_EQ(CoverStyle().generatedColor("abc", QVariant(7)).rgba(), 0xFF283593u);
}

TEST(CoverStyleTest, CardHueAndSpineSizesFollowTheSeed)
{
    EXPECT_NEAR(CoverStyle::cardHue(42), 15.336, 1e-9);
    // The sign of the seed is dropped, so 42 and -42 share a hue.
    EXPECT_NEAR(CoverStyle::cardHue(-42), 15.336, 1e-9);
    // hslHueF() runs from 0 to 1, so it is scaled to degrees. The wide tolerance allows for
    // rounding when the colour is stored.
    EXPECT_NEAR(CoverStyle::cardColor(42, false).hslHueF() * 360, 15.336, 0.5);
    EXPECT_NEAR(CoverStyle::cardColor(42, true).lightnessF(), 0.40, 0.01);
    EXPECT_NEAR(CoverStyle::cardColor(42, false).lightnessF(), 0.55, 0.01);

    struct Case
    {
        std::int64_t seed;
        QSize size;
    };
    // Seeds 7 and -7 give the same size, so a negative seed must not lead to a negative remainder.
    // Seed 0 is valid and shares its size with 12.
    for (const Case c : {Case{7, {66, 256}}, Case{12, {60, 220}}, Case{-7, {66, 256}},
                         Case{0, {60, 220}}, Case{5, {72, 232}}}) {
        SCOPED_TRACE(c.seed);
        EXPECT_EQ(CoverStyle::spineSizeOf(c.seed), c.size);
    }
    // The last seed needs more than 32 bits, so the calculation has to take the full 64-bit value.
    for (const std::int64_t seed : {0LL, 1LL, 42LL, -9LL, 1LL << 40}) {
        const QColor colour = CoverStyle::spineColorOf(seed);
        EXPECT_EQ(colour, CoverStyle::spineColorOf(seed)) << "the same on every call";
        EXPECT_LT(colour.red(), 200);
        EXPECT_LT(colour.green(), 200);
        EXPECT_LT(colour.blue(), 200);
        EXPECT_EQ(colour.alpha(), 255);
    }
    EXPECT_NE(CoverStyle::spineColorOf(1), CoverStyle::spineColorOf(2));
}

TEST(CoverStyleTest, EvictingACoverDropsNetworkFilesOnly)
{
    QTemporaryDir temp;
    CoverDiskCache::setTemporaryDirectory(temp.path());
    // The shared cache is reset after the folder is set, so that the instance taken next uses the
    // temporary folder. At the end the reset comes first again, before the folder setting is
    // cleared.
    BookCoverCacheManager::resetForTests();
    CoverDiskCache& cache = BookCoverCacheManager::instance();
    const QString file = temp.path() + "/covers/3.jpg";
    // The file path is stored as a cache key too. Without that entry, the check that evicting a
    // path leaves the cache alone would have nothing to find.
    for (const QString& address : {QStringLiteral("https://c/3.jpg"), file})
        ASSERT_TRUE(cache.store(address, "x"));
    CoverStyle::evictCover({});
    CoverStyle::evictCover(file);
    EXPECT_TRUE(cache.freshFile(file)) << "a file path never touches the disk cache";
    EXPECT_TRUE(cache.freshFile("https://c/3.jpg"));
    CoverStyle::evictCover("https://c/3.jpg");
    EXPECT_FALSE(cache.freshFile("https://c/3.jpg"));
    BookCoverCacheManager::resetForTests();
    CoverDiskCache::setTemporaryDirectory({});
}

TEST(CoverImageItemTest, DecodeWidthIsTheLaidOutWidthTimesThePixelRatio)
{
    struct Case
    {
        std::optional<qreal> width;
        qreal ratio;
        int decode;
    };
    // A missing width and a width of 0 both count as 300, so 0 at ratio 2 gives 600. Otherwise the
    // product is rounded: 133.3 times 1.5 is 199.95, which becomes 200.
    for (const Case c : {Case{std::nullopt, 1.5, 450}, Case{std::nullopt, 1, 300},
                         Case{0.0, 2, 600}, Case{120, 2, 240}, Case{133.3, 1.5, 200}}) {
        EXPECT_EQ(CoverImageItem::decodeWidthFor(c.width, c.ratio), c.decode);
    }
}

// A text, the width it has and the pixel size it should get there.
struct SizeCase
{
    const char* what;
    QString text;
    double width;
    int size;
};

// The generated cover's title takes the largest size that keeps it on one line, else the smallest.
TEST(CoverStyleTest, TitleSizeIsTheLargestThatKeepsItOnOneLine)
{
    QFont font;
    auto advanceAt = [&font](const QString& text, int size) {
        QFont bold = font;
        bold.setBold(true);
        bold.setPixelSize(size);
        return QFontMetricsF(bold).horizontalAdvance(text);
    };
    const QString title = QStringLiteral("The Dispossessed");
    // Each width is the measured advance at some size, sometimes one pixel more or less. The exact
    // advance at 13 must give 13, since 14 is too wide, and one pixel less than the advance at 12
    // still gives 12, the lower limit.
    for (const SizeCase& c : {
             SizeCase{"room to spare", title, advanceAt(title, 14) + 1, 14},
             SizeCase{"exactly as wide at 14", title, advanceAt(title, 14), 14},
             SizeCase{"fits from 13", title, advanceAt(title, 13), 13},
             SizeCase{"fits at 12 only", title, advanceAt(title, 12), 12},
             SizeCase{"wraps even at 12", title, advanceAt(title, 12) - 1, 12},
             SizeCase{"each line of a broken title", "Dune\n" + title, advanceAt(title, 13), 13},
             SizeCase{"spaces at the ends do not count", "  " + title + "  ", advanceAt(title, 14),
                      14},
             SizeCase{"an empty title", QString(), 10, 14},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CoverStyle::oneLinePixelSize(c.text, font, true, c.width, 14, 12), c.size);
    }
    EXPECT_EQ(CoverStyle().titlePixelSize(title, font, advanceAt(title, 13), 14, 12), 13)
        << "the views' call measures bold";
}

// A name on a narrow cover shrinks until its longest word fits, so that it wraps between words.
TEST(CoverStyleTest, WordsSizeIsTheLargestAtWhichTheLongestWordFits)
{
    QFont font;
    auto advanceAt = [&font](const QString& text, int size) {
        QFont sized = font;
        sized.setPixelSize(size);
        return QFontMetricsF(sized).horizontalAdvance(text);
    };
    const QString author = QStringLiteral("Stanisław Lem");
    const QString word = QStringLiteral("Stanisław");
    // The limits here are 12 and 9, and only the longest word counts. The full name may be wider
    // than the space, as it can wrap at a blank. In the last case a tab has to count as such a
    // blank.
    for (const SizeCase& c : {
             SizeCase{"the longest word fits at the largest", author, advanceAt(word, 12), 12},
             SizeCase{"shrinks for the longest word", author, advanceAt(word, 10), 10},
             SizeCase{"a word too long even at the smallest", author, advanceAt(word, 9) - 1, 9},
             SizeCase{"blanks of any kind separate words", "Murasaki\tShikibu  ",
                      advanceAt("Murasaki", 12) + advanceAt("Shikibu", 12), 12},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CoverStyle::wholeWordsPixelSize(c.text, font, false, c.width, 12, 9), c.size);
    }
}

} // namespace
