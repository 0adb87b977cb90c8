/*
 * Checks the formatter built from an interface language, which turns dates, times and amounts into
 * the text shown on screens. One day, hour and price run through every language so that the rows
 * differ only by language. Text inputs that cannot be read come back as they are, and a group of
 * static forms takes no language at all.
 */
#include "utils/locale/display_format.h"

#include <gtest/gtest.h>

using vellumora::AppLocale;
using vellumora::DisplayFormat;

namespace {

// Each interface language writes a day, an hour, a moment and a price its own way, and the same
// way on every screen.
TEST(DisplayFormat, EachInterfaceLanguageWritesDatesTimesAndMoneyItsOwnWay)
{
    const QDate day(2024, 3, 5);
    const QTime evening(20, 45);
    const QDateTime moment(day, evening); // local time
    // The rows pin details that are easy to lose: English alone uses a 12-hour clock, French
    // groups thousands with the narrow no-break space U+202F, and Spanish and Bulgarian leave four
    // digits ungrouped, so 1234.5 is "1234,50" there but "1.234,50" in German. Some languages put
    // a comma between date and time, others only a blank.
    const struct
    {
        AppLocale language;
        const char* date;
        const char* month;
        const char* time;
        const char* dateTime;
        const char* money;
    } rows[] = {
        // clang-format off
        {{"en", ""}, "Mar 5, 2024", "March 2024", "8:45 PM", "Mar 5, 2024, 8:45 PM", "1,234.50 EUR"},
        {{"fr", ""}, "5 mars 2024", "mars 2024", "20:45", "5 mars 2024 20:45", "1\u202F234,50 EUR"},
        {{"de", ""}, "5. März 2024", "März 2024", "20:45", "5. März 2024, 20:45", "1.234,50 EUR"},
        {{"es", ""}, "5 de mar de 2024", "marzo de 2024", "20:45", "5 de mar de 2024, 20:45", "1234,50 EUR"},
        {{"it", ""}, "5 mar 2024", "marzo 2024", "20:45", "5 mar 2024, 20:45", "1.234,50 EUR"},
        {{"pt", "BR"}, "5 de mar. de 2024", "março de 2024", "20:45", "5 de mar. de 2024 20:45", "1.234,50 EUR"},
        {{"tr", ""}, "5 Mar 2024", "Mart 2024", "20:45", "5 Mar 2024 20:45", "1.234,50 EUR"},
        {{"bg", ""}, "5 март 2024 г.", "март 2024 г.", "20:45 ч.", "5 март 2024 г., 20:45 ч.", "1234,50 EUR"},
        // clang-format on
    };
    for (const auto& row : rows) {
        // Names the language in a failure, since all rows share the same input values.
        SCOPED_TRACE(row.language.languageCode.toStdString());
        const DisplayFormat format(row.language);
        EXPECT_EQ(format.date(day), QString::fromUtf8(row.date));
        EXPECT_EQ(format.monthYear(day), QString::fromUtf8(row.month));
        EXPECT_EQ(format.time(evening), QString::fromUtf8(row.time));
        EXPECT_EQ(format.dateTime(moment), QString::fromUtf8(row.dateTime));
        EXPECT_EQ(format.money(1234.5, "EUR"), QString::fromUtf8(row.money));
    }
}

TEST(DisplayFormat, TextsThatAreNoDatesShowUnchanged)
{
    const DisplayFormat en(AppLocale{"en", ""});
    EXPECT_EQ(en.dateText("2024-03-05T10:00:00"), "Mar 5, 2024");
    EXPECT_EQ(en.dateText("31/12/2024"), "31/12/2024");
    EXPECT_EQ(en.monthYearText("2024-11"), "November 2024");
    EXPECT_EQ(en.monthYearText("2024-13"), "2024-13");
    // Text without a zone is taken as local time, so the hour shown is the hour written on any
    // machine.
    EXPECT_EQ(en.dateTimeText("2024-03-05T20:45:00"), "Mar 5, 2024, 8:45 PM");
    EXPECT_EQ(en.dateTimeText("yesterday"), "yesterday");
}

TEST(DisplayFormat, PricesAndRangesKeepTwoDecimals)
{
    const DisplayFormat fr(AppLocale{"fr", ""});
    EXPECT_EQ(fr.money(36.5, "USD"), "36,50 USD");
    // Whole numbers still get two decimals, and the currency is written once, after the upper
    // bound.
    EXPECT_EQ(fr.moneyRange(8, 12, "EUR"), "8,00 - 12,00 EUR");
    // Half a cent rounds up to 0.01 instead of vanishing as 0.00.
    EXPECT_EQ(DisplayFormat(AppLocale{"en", ""}).money(0.005, "EUR"), "0.01 EUR");
}

// Forms some screens show the same in every language.
TEST(DisplayFormat, FixedFormsAreTheSameInEveryLanguage)
{
    // One-digit day, month, hour, minute and second values show which forms pad with zeros:
    // "05/03/2024" against "5/3/2024". The day comes before the month in these slashed forms.
    const QDateTime stamp(QDate(2024, 3, 5), QTime(9, 5, 7));
    EXPECT_EQ(DisplayFormat::numericDate(stamp.date()), "05/03/2024");
    EXPECT_EQ(DisplayFormat::plainNumericDate(stamp.date()), "5/3/2024");
    EXPECT_EQ(DisplayFormat::dayMonth(stamp.date()), "5/3");
    EXPECT_EQ(DisplayFormat::numericDateTime(stamp), "05/03/2024 09:05:07");
    EXPECT_EQ(DisplayFormat::clockTime(stamp.time()), "09:05");
    EXPECT_EQ(DisplayFormat::isoMinute(stamp), "2024-03-05 09:05");
    // The US English formatter needs no language from the caller.
    EXPECT_EQ(DisplayFormat::usEnglish().date(stamp.date()), "Mar 5, 2024");
    EXPECT_EQ(DisplayFormat::usEnglish().shortMonth(stamp.date()), "Mar");
}

} // namespace
