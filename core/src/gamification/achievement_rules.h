#pragma once

#include "protocol/records/gamification_records.h"

#include <array>
#include <string>
#include <vector>

namespace vellumora::core::gamification {

// What the achievements are judged on.
struct AchievementInput
{
    // collector, reader, lender, cataloguer.
    std::array<protocol::CoreTrackProgress, 4> tracks;
    protocol::CoreStreakInfo streak;
    std::int32_t readingGoal = 0;
    std::int32_t readThisYear = 0;
    std::string year;
};

// The ids of every achievement the input earns (unlocking is the caller's: an achievement stays
// once unlocked):
//   "first_book", "first_read", "first_loan", "first_edit"  a first count on each track
//   "<track>_level_<n>"                                     level n reached on a track, n >= 1
//   "streak_7", "streak_30", "streak_100", "streak_365"     a reading streak that long, ever
//   "reading_goal_<year>"                                   the yearly goal (1 or more) reached
std::vector<std::string> earnedAchievements(const AchievementInput& input);

} // namespace vellumora::core::gamification
