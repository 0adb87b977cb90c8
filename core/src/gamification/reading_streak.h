#pragma once

#include "protocol/records/gamification_records.h"

#include <string>
#include <vector>

namespace vellumora::core::gamification {

// Days on which the user was reading, from `first` to `last` inclusive ("YYYY-MM-DD"); a single
// day has both equal.
struct ReadingSpan
{
    std::string first;
    std::string last;
};

// The reading streak: `longest` is the longest run of consecutive reading days; `current` is the
// run that ends today, or yesterday while today has no reading yet (a streak is not lost before
// the day is over), and 0 otherwise. Spans that overlap or touch join into one run. Texts that
// are no day are ignored, days after today are cut off, and a span that ends before it begins
// counts only its last day.
protocol::CoreStreakInfo readingStreak(const std::vector<ReadingSpan>& spans,
                                       const std::string& today);

} // namespace vellumora::core::gamification
