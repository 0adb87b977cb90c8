/*
 * Turns track progress, the longest streak and the yearly goal into achievement ids, recomputed in
 * full on each call without regard to what is already unlocked.
 */
#include "core/gamification/achievement_rules.h"

#include "core/gamification/progress_rules.h"

namespace vellumora::core::gamification {

std::vector<std::string> earnedAchievements(const AchievementInput& input)
{
    static constexpr std::array<const char*, 4> firsts = {"first_book", "first_read", "first_loan",
                                                          "first_edit"};
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < kTracks.size(); ++i) {
        // The tracks, their first ids and kTracks are matched by position, so their orders must
        // agree.
        const auto& track = input.tracks[i];
        if (track.current > 0)
            ids.emplace_back(firsts[i]);
        for (std::int32_t level = 1; level <= track.level; ++level)
            ids.push_back(std::string(trackName(kTracks[i])) + "_level_" + std::to_string(level));
    }
    // A longest streak of 45 earns 7 and 30.
    for (const int days : {7, 30, 100, 365})
        if (input.streak.longest >= days)
            ids.push_back("streak_" + std::to_string(days));
    // Without the lower limit, a goal of 0 would count as reached.
    if (input.readingGoal >= 1 && input.readThisYear >= input.readingGoal)
        ids.push_back("reading_goal_" + input.year);
    return ids;
}

} // namespace vellumora::core::gamification
