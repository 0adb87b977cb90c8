// Counts and amounts in each interface language: the group and decimal separators are the
// language's own; small numbers are written alike everywhere.

#include "utils/locale/number_format.h"

#include <gtest/gtest.h>

using namespace vellumora;

TEST(NumberFormat, EachInterfaceLanguageWritesItsOwnSeparators)
{
    const struct
    {
        const char* tag;
        const char* count;
        const char* price;
    } cases[] = {
        {"en", "100,000", "12.50"}, {"fr", "100\u202F000", "12,50"}, {"de", "100.000", "12,50"},
        {"es", "100.000", "12,50"}, {"it", "100.000", "12,50"},      {"pt-BR", "100.000", "12,50"},
        {"tr", "100.000", "12,50"}, {"bg", "100\u00A0000", "12,50"},
    };
    for (const auto& c : cases) {
        const AppLocale locale = parseLocaleTag(QString::fromLatin1(c.tag));
        EXPECT_EQ(NumberFormat::count(100000, locale), QString::fromUtf8(c.count)) << c.tag;
        // The second argument is a fixed number of decimals, so 12.5 is padded to 12.50 rather
        // than written as it stands.
        EXPECT_EQ(NumberFormat::decimal(12.5, 2, locale), QString::fromUtf8(c.price)) << c.tag;
        EXPECT_EQ(NumberFormat::count(7, locale), "7") << c.tag;
    }
}

TEST(NumberFormat, PercentagesPutTheSignWhereTheLanguageDoes)
{
    // The value is already on the scale of a hundred: 58 means 58%, not 0.58. It is rounded to the
    // requested decimals, so 57.6 with none gives 58%. The sign may stand before the number
    // (Turkish) or after it, with or without a space.
    const struct
    {
        const char* tag;
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {"en", 58, 0, "58%"},       {"fr", 58, 0, "58\u202F%"},   {"de", 58, 0, "58\u00A0%"},
        {"es", 58, 0, "58\u00A0%"}, {"it", 58, 0, "58%"},         {"pt-BR", 58, 0, "58%"},
        {"tr", 58, 0, "%58"},       {"bg", 58, 0, "58%"},         {"fr", 12.5, 1, "12,5\u202F%"},
        {"en", 57.6, 0, "58%"},     {"de", 100, 0, "100\u00A0%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            NumberFormat::percent(c.value, parseLocaleTag(QString::fromLatin1(c.tag)), c.decimals),
            QString::fromUtf8(c.text))
            << c.tag << " " << c.value;
    }
}

TEST(NumberFormat, FileSizesAndRatesUseTheLanguagesSeparatorAndUnits)
{
    // Units change at powers of 1024. Bytes are written whole, larger units with one decimal. The
    // unit is chosen before rounding: 1048575 bytes are still below a megabyte, and 1023.999 KB
    // then rounds to 1,024.0 KB. The French row of 5 * 1048576 / 2 bytes is exactly 2.5 MB.
    const struct
    {
        const char* tag;
        qint64 bytes;
        const char* text;
    } sizes[] = {
        {"en", 1023, "1,023\u00A0B"},
        {"en", 1024, "1.0\u00A0KB"},
        {"en", 1536, "1.5\u00A0KB"},
        {"en", 1048575, "1,024.0\u00A0KB"},
        {"en", 1048576, "1.0\u00A0MB"},
        {"fr", 1536, "1,5\u00A0Ko"},
        {"fr", 5 * 1048576 / 2, "2,5\u00A0Mo"},
        {"fr", 12, "12\u00A0o"},
        {"de", 1536, "1,5\u00A0KB"},
        {"bg", 1536, "1,5\u00A0КБ"},
        {"pt-BR", 1048576, "1,0\u00A0MB"},
    };
    for (const auto& c : sizes) {
        EXPECT_EQ(NumberFormat::fileSize(c.bytes, parseLocaleTag(QString::fromLatin1(c.tag))),
                  QString::fromUtf8(c.text))
            << c.tag << " " << c.bytes;
    }
    // The argument is a number of megabytes, not bytes, and 1000 stays in that unit, grouped and
    // without decimals.
    EXPECT_EQ(NumberFormat::megabytes(1000, parseLocaleTag("fr")), "1\u202F000\u00A0Mo");
    EXPECT_EQ(NumberFormat::megabytes(500, parseLocaleTag("en")), "500\u00A0MB");
    // A rate shows at least one decimal and a second where it is needed: 1.0 gives 1.0x, 1.25
    // gives 1.25x.
    const struct
    {
        const char* tag;
        double rate;
        const char* text;
    } rates[] = {
        {"en", 1.0, "1.0x"}, {"en", 1.25, "1.25x"}, {"en", 0.75, "0.75x"}, {"en", 1.5, "1.5x"},
        {"fr", 1.5, "1,5x"}, {"de", 1.25, "1,25x"}, {"tr", 2.0, "2,0x"},
    };
    for (const auto& c : rates) {
        EXPECT_EQ(NumberFormat::rate(c.rate, parseLocaleTag(QString::fromLatin1(c.tag))),
                  QString::fromUtf8(c.text))
            << c.tag << " " << c.rate;
    }
}

TEST(NumberFormat, CountsFillTheirPlaceholdersAsTheLanguageWritesThem)
{
    // Both placeholders, %d and {count}, are filled, and each occurrence is replaced, as the rows
    // with two of them show. A negative count keeps its sign before the grouped digits, and a text
    // without a placeholder comes back unchanged.
    const struct
    {
        const char* tag;
        const char* text;
        qint64 value;
        const char* filled;
    } cases[] = {
        {"en", "Updated %d min ago", 5, "Updated 5 min ago"},
        {"en", "Requests to review: {count}", 1234, "Requests to review: 1,234"},
        {"fr", "Il y a %d j", 1500, "Il y a 1\u202F500 j"},
        {"de", "{count} von {count}", 2000, "2.000 von 2.000"},
        {"bg", "%d / %d", 12345, "12\u00A0345 / 12\u00A0345"},
        {"tr", "Puan: {count}", -1000, "Puan: -1.000"},
        {"en", "No number here", 3, "No number here"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberFormat::withCount(QString::fromUtf8(c.text), c.value,
                                          parseLocaleTag(QString::fromLatin1(c.tag))),
                  QString::fromUtf8(c.filled))
            << c.tag << " " << c.text;
    }
}
