/*
 * Finds runs of consecutive days in spans that may overlap and come in any order. Each span is
 * parsed, clipped to today and turned into a range; the sorted ranges are then joined in one pass
 * that records the longest run. The run left at the end is the latest one and decides the current
 * streak.
 */
#include "core/gamification/reading_streak.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <optional>

namespace vellumora::core::gamification {

namespace {

using std::chrono::days;
using std::chrono::sys_days;

std::optional<sys_days> parseDay(const std::string& text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    const char* s = text.data();
    // Each field must be consumed to its end, so "2024-0x-05" is refused because parsing stops at
    // the x.
    if (std::from_chars(s, s + 4, y).ptr != s + 4 ||
        std::from_chars(s + 5, s + 7, m).ptr != s + 7 ||
        std::from_chars(s + 8, s + 10, d).ptr != s + 10)
        return std::nullopt;
    const std::chrono::year_month_day day{std::chrono::year{y}, std::chrono::month{m},
                                          std::chrono::day{d}};
    if (!day.ok())
        return std::nullopt;
    return sys_days(day);
}

std::int32_t length(sys_days first, sys_days last)
{
    const auto n = (last - first).count() + 1;
    return static_cast<std::int32_t>(
        std::min<long long>(n, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

protocol::CoreStreakInfo readingStreak(const std::vector<ReadingSpan>& spans,
                                       const std::string& today)
{
    const auto now = parseDay(today);
    std::vector<std::pair<sys_days, sys_days>> ranges;
    ranges.reserve(spans.size());
    for (const auto& span : spans) {
        auto last = parseDay(span.last);
        if (!last)
            continue;
        // An unreadable start falls back to the last day, while an unreadable end has already
        // dropped the span.
        auto first = parseDay(span.first).value_or(*last);
        if (first > *last)
            first = *last;
        if (now && *last > *now)
            last = *now;
        if (first > *last)
            continue; // wholly in the future
        ranges.emplace_back(first, *last);
    }
    std::sort(ranges.begin(), ranges.end());

    std::int32_t longest = 0;
    std::optional<std::pair<sys_days, sys_days>> run;
    for (const auto& [first, last] : ranges) {
        // Because the ranges are sorted by start, comparing with the open run is enough. 1 to 3
        // May and 4 to 6 May join into six days; max keeps the run's end when a range lies inside
        // it.
        if (run && first <= run->second + days{1}) {
            run->second = std::max(run->second, last);
        } else {
            run = std::make_pair(first, last);
        }
        longest = std::max(longest, length(run->first, run->second));
    }

    std::int32_t current = 0;
    // With today the 10th, a run ending on the 9th still counts and one ending on the 8th gives 0.
    // An unreadable today gives 0 too.
    if (now && run && run->second >= *now - days{1})
        current = length(run->first, run->second);
    return {current, longest};
}

} // namespace vellumora::core::gamification
