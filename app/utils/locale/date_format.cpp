/*
 * Reads and writes date-time texts character by character, without QDateTime's own parser. Reading
 * runs in stages: a text is reduced to ASCII where needed, split into numbers and checked against
 * the calendar by parseParts, and only then turned into a QDateTime by parseAscii or into a plain
 * day by localDay. The parsed numbers keep the ISO year numbering while QDate uses Qt's, which has
 * no year 0, so both reading and writing convert. No state is kept between calls.
 */
#include "utils/locale/date_format.h"

#include <QDate>
#include <QTime>

#include <array>
#include <cstdlib>

namespace vellumora {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A read position in a text, copied freely to try a reading: a copy that fails is dropped and the
// original has not moved. The view does not own its characters, so the text must outlive it.
struct Cursor
{
    std::string_view s;
    std::size_t pos = 0;

    bool atEnd() const { return pos >= s.size(); }
    char peek() const { return atEnd() ? '\0' : s[pos]; }
    bool accept(char c)
    {
        if (peek() == c) {
            ++pos;
            return true;
        }
        return false;
    }
    // Reads exactly `n` digits, or fails without moving.
    bool digits(int n, int& out)
    {
        if (pos + std::size_t(n) > s.size()) {
            return false;
        }
        int value = 0;
        for (int i = 0; i < n; ++i) {
            const char c = s[pos + std::size_t(i)];
            if (!isDigit(c)) {
                return false;
            }
            value = value * 10 + (c - '0');
        }
        pos += std::size_t(n);
        // `out` is written only on success, so a failed optional field keeps its default.
        out = value;
        return true;
    }
};

// Zero defaults stand for the time fields a text leaves out, so "2024-03-05T14" means
// 14:00:00.000.
struct Parts
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool zoned = false;
    int offsetSeconds = 0;
};

// Everything after the year: month, day, optional time and zone, then the end of the text.
bool parseAfterYear(Cursor c, Parts& p)
{
    c.accept('-');
    if (!c.digits(2, p.month)) {
        return false;
    }
    c.accept('-');
    if (!c.digits(2, p.day)) {
        return false;
    }
    if (c.atEnd()) {
        return true;
    }
    if (!(c.accept('T') || c.accept(' '))) {
        return false;
    }
    if (!c.digits(2, p.hour)) {
        return false;
    }
    // Minutes and seconds, each optionally after a colon; a colon must be followed by digits.
    const auto optionalPair = [&c](int& out) {
        // Works on a copy, so in "10:" the colon stays unread and the zone check below refuses the
        // text.
        Cursor probe = c;
        probe.accept(':');
        if (probe.digits(2, out)) {
            c = probe;
            return true;
        }
        return false;
    };
    if (optionalPair(p.minute) && optionalPair(p.second)) {
        if (c.peek() == '.' || c.peek() == ',') {
            ++c.pos;
            std::size_t n = 0;
            int ms = 0;
            while (!c.atEnd() && isDigit(c.peek())) {
                if (n < 3) {
                    ms = ms * 10 + (c.peek() - '0');
                }
                ++n;
                ++c.pos;
            }
            if (n == 0) {
                return false;
            }
            // Scales one or two digits to milliseconds: ".5" goes 5, 50, 500. Digits after the
            // third were read but not counted, so ".1239" gives 123.
            for (std::size_t i = n; i < 3; ++i) {
                ms *= 10;
            }
            p.millisecond = ms;
        }
    }
    if (c.atEnd()) {
        return true;
    }
    c.accept(' ');
    if (c.accept('Z') || c.accept('z')) {
        p.zoned = true;
        return c.atEnd();
    }
    const char sign = c.peek();
    if (sign != '+' && sign != '-') {
        return false;
    }
    ++c.pos;
    int oh = 0;
    int om = 0;
    if (!c.digits(2, oh)) {
        return false;
    }
    if (!c.atEnd()) {
        c.accept(':');
        if (!c.digits(2, om)) {
            return false;
        }
    }
    if (!c.atEnd() || oh > 23 || om > 59) {
        return false;
    }
    p.zoned = true;
    // "-05:30" gives -(5 * 3600 + 30 * 60) = -19800.
    p.offsetSeconds = (sign == '-' ? -1 : 1) * (oh * 3600 + om * 60);
    return true;
}

// The parts of a date text and its calendar date; false when the text is no date.
bool parseParts(std::string_view text, Parts& p, QDate& date)
{
    Cursor start{text};
    int sign = 1;
    if (start.accept('-')) {
        sign = -1;
    } else {
        start.accept('+');
    }
    // The year takes four to six digits; like a backtracking match, the longest that lets the
    // rest of the text match wins.
    bool matched = false;
    // "20240305" fails with year 202403 (only "05" remains) and with 20240 ("305" remains), then
    // matches as 2024, 03, 05.
    for (int yearDigits = 6; yearDigits >= 4 && !matched; --yearDigits) {
        Cursor c = start;
        int year = 0;
        if (!c.digits(yearDigits, year)) {
            continue;
        }
        // A failed try may have filled in some fields, so each try starts from fresh ones.
        p = Parts{};
        p.year = sign * year;
        matched = parseAfterYear(c, p);
    }
    if (!matched) {
        return false;
    }
    // Ranges are checked after the year length is settled, so an out-of-range month does not bring
    // a shorter year into play. The offset has its own check in parseAfterYear.
    if (p.month < 1 || p.month > 12 || p.hour > 23 || p.minute > 59 || p.second > 59) {
        return false;
    }
    // The ISO calendar has a year 0 (1 BC); QDate skips it.
    date = QDate(p.year <= 0 ? p.year - 1 : p.year, p.month, p.day);
    // The day is checked here, against the month's length and leap years: 30 February is refused.
    return date.isValid();
}

std::optional<QDateTime> parseAscii(std::string_view text)
{
    Parts p;
    QDate date;
    if (!parseParts(text, p, date)) {
        return std::nullopt;
    }
    const QTime time(p.hour, p.minute, p.second, p.millisecond);
    if (p.zoned) {
        QDateTime utc(date, time, Qt::UTC);
        // A positive offset is ahead of UTC, so it is subtracted: 12:00+02:00 becomes 10:00 UTC.
        return utc.addSecs(-p.offsetSeconds);
    }
    QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid()) {
        return std::nullopt;
    }
    return local;
}

// Every accepted character is ASCII; anything else cannot be a date.
std::optional<std::string> asciiOf(QStringView text)
{
    std::string ascii;
    ascii.reserve(std::size_t(text.size()));
    for (const QChar ch : text) {
        if (ch.unicode() > 0x7F) {
            return std::nullopt;
        }
        ascii.push_back(char(ch.unicode()));
    }
    return ascii;
}

// Fills the digits from the right: 7 in width 3 gives "007". The value must not be negative, and
// the width must fit the 8-character buffer.
void appendPadded(std::string& out, int value, int width)
{
    std::array<char, 8> buf{};
    for (int i = width - 1; i >= 0; --i) {
        buf[std::size_t(i)] = char('0' + value % 10);
        value /= 10;
    }
    out.append(buf.data(), std::size_t(width));
}

} // namespace

std::optional<QDateTime> DateFormat::parseLenient(std::string_view text)
{
    return parseAscii(text);
}

std::optional<QDateTime> DateFormat::parseLenient(QStringView text)
{
    const auto ascii = asciiOf(text);
    if (!ascii) {
        return std::nullopt;
    }
    return parseAscii(*ascii);
}

std::optional<QDate> DateFormat::localDay(QStringView text)
{
    const auto ascii = asciiOf(text);
    Parts p;
    QDate date;
    if (!ascii || !parseParts(*ascii, p, date)) {
        return std::nullopt;
    }
    // Only a zoned instant needs the time zone; a local text names its day itself.
    if (!p.zoned) {
        return date;
    }
    const QTime time(p.hour, p.minute, p.second, p.millisecond);
    // The shift can change the day: 23:30Z on 5 March is 6 March in a zone one hour ahead.
    return QDateTime(date, time, Qt::UTC).addSecs(-p.offsetSeconds).toLocalTime().date();
}

QDateTime DateFormat::parseStrict(QStringView text)
{
    auto parsed = parseLenient(text);
    if (!parsed) {
        throw DateFormatError("Invalid date format: " + text.toString().toStdString());
    }
    return *parsed;
}

void DateFormat::appendFormatted(std::string& out, const QDateTime& value)
{
    // Values with a fixed offset or a named zone count as UTC here too, which is why they get the
    // "Z" below.
    const bool utc = value.timeSpec() != Qt::LocalTime;
    const QDateTime shown = (utc && value.timeSpec() != Qt::UTC) ? value.toUTC() : value;
    const QDate date = shown.date();
    const QTime time = shown.time();

    const int qtYear = date.year();
    const int year = qtYear < 0 ? qtYear + 1 : qtYear; // back to the ISO year numbering
    // Years outside 0 to 9999 get a sign and six digits, a form parseParts reads back: 12024
    // becomes "+012024".
    if (year >= 0 && year <= 9999) {
        appendPadded(out, year, 4);
    } else {
        out.push_back(year < 0 ? '-' : '+');
        appendPadded(out, std::abs(year), 6);
    }
    out.push_back('-');
    appendPadded(out, date.month(), 2);
    out.push_back('-');
    appendPadded(out, date.day(), 2);
    out.push_back('T');
    appendPadded(out, time.hour(), 2);
    out.push_back(':');
    appendPadded(out, time.minute(), 2);
    out.push_back(':');
    appendPadded(out, time.second(), 2);
    out.push_back('.');
    appendPadded(out, time.msec(), 3);
    if (utc) {
        out.push_back('Z');
    }
}

QString DateFormat::format(const QDateTime& value)
{
    std::string out;
    out.reserve(32);
    appendFormatted(out, value);
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString DateFormat::nowText()
{
    return format(QDateTime::currentDateTime());
}

} // namespace vellumora
