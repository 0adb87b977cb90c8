/*
 * Checks reading ISO 8601 texts into QDateTime and writing them back. Text without a zone stays
 * local time, while a Z or an offset gives UTC, and the writer marks the same difference by adding
 * or leaving out the Z. Lenient reading reports failure as an empty optional, strict reading
 * throws, and the written forms are read again to prove the round trip.
 */
#include "utils/locale/date_format.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

using vellumora::DateFormat;
using vellumora::DateFormatError;

namespace {

// One accepted text with the fields it must give; utc tells whether the result is held as UTC or
// as local time.
struct ReadCase
{
    const char* text;
    bool utc;
    QDate date;
    QTime time;
};

TEST(DateFormat, ReadsIsoDatesAndTimesLeniently)
{
    // Offsets are subtracted: 10:20:30,25 at +02:00 is 08:20:30.250 UTC, 01:00 at -0130 is 02:30,
    // and 23:30 at -01 moves to 00:30 on the next day. A fraction is cut to milliseconds, so
    // .123456 gives 123, and a short one is scaled, so .5 gives 500.
    const ReadCase cases[] = {
        {"2024-03-05", false, {2024, 3, 5}, {0, 0}},
        {"20240305", false, {2024, 3, 5}, {0, 0}},
        {"2024-03-05T10", false, {2024, 3, 5}, {10, 0}},
        {"2024-03-05 10:20:30", false, {2024, 3, 5}, {10, 20, 30}},
        {"20240305T102030", false, {2024, 3, 5}, {10, 20, 30}},
        {"2024-03-05T10:20:30Z", true, {2024, 3, 5}, {10, 20, 30}},
        {"2024-03-05T10:20:30.123456Z", true, {2024, 3, 5}, {10, 20, 30, 123}},
        {"2024-03-05T10:20:30.5z", true, {2024, 3, 5}, {10, 20, 30, 500}},
        {"2024-03-05T10:20:30 Z", true, {2024, 3, 5}, {10, 20, 30}},
        // An offset is the instant it names, held as UTC.
        {"2024-03-05T10:20:30,25+02:00", true, {2024, 3, 5}, {8, 20, 30, 250}},
        {"2024-03-05T01:00-0130", true, {2024, 3, 5}, {2, 30}},
        {"2024-03-05T23:30:00-01", true, {2024, 3, 6}, {0, 30}},
        {"+002024-03-05T00:00:00Z", true, {2024, 3, 5}, {0, 0}},
        {"2024-02-29", false, {2024, 2, 29}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = DateFormat::parseLenient(std::string_view(c.text));
        // ASSERT leaves the test here, because the lines below dereference the optional.
        ASSERT_TRUE(parsed.has_value());
        // Date and time fields alone could not tell 10:00 UTC from 10:00 local, so the kind is
        // compared too.
        EXPECT_EQ(parsed->timeSpec(), c.utc ? Qt::UTC : Qt::LocalTime);
        EXPECT_EQ(parsed->date(), c.date);
        EXPECT_EQ(parsed->time(), c.time);
        // The QString entry point reads the same way.
        EXPECT_EQ(DateFormat::parseLenient(QStringView(QString::fromLatin1(c.text))), parsed);
    }
}

TEST(DateFormat, TextsThatAreNoDateGiveNone)
{
    // Lenient still means the whole text must match: leading blanks, trailing words, a dangling
    // "T", ":" or "." and a one-digit offset all fail. Days are checked against the calendar, so
    // 2023-02-29 fails while 2024-02-29 is read above.
    const char* cases[] = {
        "",
        "hello",
        "2024",
        "2024-3-5",
        "2024-13-01",
        "2024-02-30",
        "2023-02-29",
        "2024-03-05T",
        "2024-03-05T25:00",
        "2024-03-05T10:60",
        "2024-03-05T10:",
        "2024-03-05T10:20:30.",
        "2024-03-05T10:20:30Zjunk",
        "2024-03-05T10:20+2",
        "2024-03-05 and more",
        " 2024-03-05",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DateFormat::parseLenient(std::string_view(text)).has_value());
    }
    // Non-ASCII digits are not date digits.
    EXPECT_FALSE(DateFormat::parseLenient(QStringView(QStringLiteral("٢٠٢٤-03-05"))).has_value());
}

TEST(DateFormat, StrictReadingRefusesWhatLenientReadingDrops)
{
    // The same kind of text that gives an empty optional above must raise DateFormatError here.
    EXPECT_THROW(DateFormat::parseStrict(u"yesterday"), DateFormatError);
    EXPECT_EQ(DateFormat::parseStrict(u"2024-03-05T10:00:00Z"),
              QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC));
}

TEST(DateFormat, WritesExtendedFormWithMillisecondsAndZForUtc)
{
    // Years from 0 to 9999 take four digits, padded as in 0987; outside that range a sign and six
    // digits are written, as in +010000.
    const struct
    {
        QDateTime value;
        const char* text;
    } cases[] = {
        {QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 7), Qt::UTC), "2024-03-05T10:20:30.007Z"},
        {QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::LocalTime), "2024-03-05T00:00:00.000"},
        {QDateTime(QDate(987, 1, 2), QTime(3, 4, 5), Qt::UTC), "0987-01-02T03:04:05.000Z"},
        {QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC), "+010000-01-01T00:00:00.000Z"},
        // QDate has no year 0: its year -1 is ISO year 0, its year -2 ISO year -1.
        {QDateTime(QDate(-1, 6, 1), QTime(0, 0), Qt::UTC), "0000-06-01T00:00:00.000Z"},
        {QDateTime(QDate(-2, 6, 1), QTime(0, 0), Qt::UTC), "-000001-06-01T00:00:00.000Z"},
        // A value held with an offset is written as its UTC instant.
        {QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::OffsetFromUTC, 3600),
         "2024-03-05T09:00:00.000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateFormat::format(c.value), QString::fromLatin1(c.text));
        // The starting "x" shows that appending keeps what the string already holds.
        std::string streamed = "x";
        DateFormat::appendFormatted(streamed, c.value);
        EXPECT_EQ(streamed, std::string("x") + c.text);
        // What is written reads back as the same instant and kind.
        const auto back = DateFormat::parseLenient(std::string_view(c.text));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c.value);
    }
}

TEST(DateFormat, NowTextIsLocalTimeWithoutZone)
{
    const QString now = DateFormat::nowText();
    // A trailing Z would make the text read back as UTC and shift it by the local offset.
    EXPECT_FALSE(now.endsWith(QLatin1Char('Z')));
    const auto parsed = DateFormat::parseLenient(QStringView(now));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->timeSpec(), Qt::LocalTime);
    // The clock moves on between writing and comparing, so five seconds either way are allowed.
    EXPECT_LT(std::abs(parsed->msecsTo(QDateTime::currentDateTime())), 5000);
}

// The day of a text is the one it names, or, for a zoned instant, that instant's local day; a text
// that is no date has none.
TEST(DateFormat, LocalDayOfADateText)
{
    // The expected day is computed, not written out, since it depends on the machine's zone: 23:30
    // UTC is still 5 March in London but already 6 March in Paris.
    const QDateTime zoned(QDate(2024, 3, 5), QTime(23, 30), Qt::UTC);
    const struct
    {
        const char* text;
        std::optional<QDate> day;
    } cases[] = {
        {"2024-03-05", QDate(2024, 3, 5)},
        {"2024-03-05 23:59:59", QDate(2024, 3, 5)},
        {"2024-03-05T23:30:00Z", zoned.toLocalTime().date()},
        {"2024-02-30", std::nullopt},
        {"2024-03", std::nullopt},
        {"jusqu'au", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateFormat::localDay(QString::fromLatin1(c.text)), c.day);
    }
}

} // namespace
