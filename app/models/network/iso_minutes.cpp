/*
 * Parses ISO-8601 text by fixed positions into minutes since 1970 in UTC. The date becomes a day
 * count first, then the time of day and any offset are applied.
 */
#include "models/network/iso_minutes.h"

#include <algorithm>
#include <climits>

namespace vellumora {

namespace {

// Returns -1 for a non-digit or when the text is too short, so a result of 0 or more also proves
// that those positions exist.
int digitsAt(std::string_view text, std::size_t at, std::size_t count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days from 1970-01-01 of a civil date.
std::int64_t daysFromCivil(int y, unsigned m, unsigned d)
{
    // The year is counted from March, which puts the leap day last. For 1970-01-01, y is 1969, era
    // 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return std::int64_t(era) * 146097 + std::int64_t(doe) - 719468;
}

} // namespace

std::optional<std::int32_t> isoMinutes(std::string_view text)
{
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    // The digit checks come first: a valid day proves ten characters, so reading positions 4 and 7
    // stays in range.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || text[4] != '-' ||
        text[7] != '-')
        return std::nullopt;
    std::int64_t minutes = daysFromCivil(year, unsigned(month), unsigned(day)) * 1440;
    std::size_t at = 10;
    if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
        const int hour = digitsAt(text, at + 1, 2);
        const int minute = digitsAt(text, at + 4, 2);
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || text[at + 3] != ':')
            return std::nullopt;
        minutes += hour * 60 + minute;
        at += 6;
        if (at < text.size() && text[at] == ':') {
            if (digitsAt(text, at + 1, 2) < 0)
                return std::nullopt;
            at += 3;
        }
        if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
            ++at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9')
                ++at;
        }
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            const int offsetHours = digitsAt(text, at + 1, 2);
            const bool colon = at + 3 < text.size() && text[at + 3] == ':';
            // "+02:30", "+0230" and "+02" are all read; missing offset minutes count as 0.
            const int offsetMinutes = digitsAt(text, at + (colon ? 4 : 3), 2);
            if (offsetHours < 0)
                return std::nullopt;
            const int offset = offsetHours * 60 + std::max(0, offsetMinutes);
            // Local time ahead of UTC is moved back: 10:00+02:00 becomes 08:00.
            minutes += text[at] == '+' ? -offset : offset;
        }
    }
    if (minutes < INT32_MIN + 1 || minutes > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(minutes);
}

} // namespace vellumora
