#pragma once

#include "core/devices/device_keys.h"
#include "core/store/database.h"
#include "protocol/records/gamification_records.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::gamification {

// The library's gamification: the four tracks, the reading streak, the yearly goal, the
// achievements and the leaderboard of connected libraries (see progress_rules.h,
// reading_streak.h, achievement_rules.h and progress_counts.h for the rules).
class GamificationService
{
public:
    using Clock = std::chrono::system_clock;

    // The text of the failure while gamification or its network leaderboard is switched off.
    static constexpr const char* kDisabled = "gamification is disabled";
    // The name of this library's own leaderboard rows while it has none.
    static constexpr const char* kDefaultLibraryName = "My library";
    // How many of the latest achievements the status lists, newest first.
    static constexpr int kRecentAchievements = 10;

    explicit GamificationService(store::Database& db, Clock::time_point now = Clock::now());

    protocol::CoreGamificationStatus status() const;

    // Unlocks what the library has earned and not yet unlocked; answers those ids. Nothing is
    // unlocked while gamification is switched off.
    std::vector<std::string> checkAchievements();

    // Stores the yearly reading goal (0 means none); an absent goal changes nothing. Throws
    // CoreError for a negative goal.
    void updateReadingGoal(std::optional<std::int32_t> goal);

    // This library and the connected libraries on each track, best first. Throws CoreError with
    // kDisabled while the network leaderboard is switched off.
    protocol::CoreLeaderboardResponse leaderboard(const std::string& selfName) const;

    // Asks the connected libraries for their standings with requests signed by `keys` (not when
    // `constrainedNetwork` or without keys: then the cached standings stay as they are), forgets
    // libraries no longer connected or that stopped sharing, and announces each library whose
    // standing changed on the leaderboard change stream. Throws CoreError with kDisabled while
    // the network leaderboard is switched off.
    void refreshLeaderboards(bool constrainedNetwork, const devices::DeviceKeys* keys);

private:
    std::string today() const;

    store::Database& db_;
    Clock::time_point now_;
};

} // namespace vellumora::core::gamification
