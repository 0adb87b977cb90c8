#pragma once

#include "protocol/record.h"

namespace vellumora::protocol {

// Progress on one track: the level reached, how far the count is from that level's threshold to
// the next one (0 to 1; 1 at the top level), the count itself and the next level's threshold
// (the top threshold once it is reached).
VL_RECORD(CoreTrackProgress, (std::int32_t, level), (float, progress), (std::int64_t, current),
          (std::int32_t, nextThreshold))

// Days in a row with reading activity: the run that is still going and the longest one ever.
VL_RECORD(CoreStreakInfo, (std::int32_t, current), (std::int32_t, longest))

VL_RECORD(CoreGamificationConfig, (std::string, achievementsStyle),
          (std::int32_t, readingGoalYearly), (std::int32_t, readingGoalProgress),
          (std::int32_t, totalBooksRead))

VL_RECORD(CoreGamificationStatus, (CoreTrackProgress, collector), (CoreTrackProgress, reader),
          (CoreTrackProgress, lender), (CoreTrackProgress, cataloguer), (CoreStreakInfo, streak),
          (std::vector<std::string>, recentAchievements), (CoreGamificationConfig, config),
          (std::string, level), (std::int64_t, loansCount), (std::int64_t, editsCount),
          (float, nextLevelProgress), (std::string, badgeUrl))

// One library on one track's leaderboard; `peerId` is absent on this library's own row.
VL_RECORD(CoreLeaderboardEntry, (std::string, libraryName), (std::int32_t, level),
          (std::int64_t, current), (bool, isSelf), (std::optional<std::int32_t>, peerId))

// The four track leaderboards, each in rank order, and when the peers' rows were last fetched.
VL_RECORD(CoreLeaderboardResponse, (std::vector<CoreLeaderboardEntry>, collector),
          (std::vector<CoreLeaderboardEntry>, reader), (std::vector<CoreLeaderboardEntry>, lender),
          (std::vector<CoreLeaderboardEntry>, cataloguer),
          (std::optional<std::string>, lastRefreshed))

// An item of the leaderboard change stream: the standing of this connected library changed.
VL_RECORD(CoreLeaderboardChangedEvent, (std::int32_t, peerId))

} // namespace vellumora::protocol
