#pragma once

#include "protocol/call.h"
#include "protocol/records/gamification_records.h"

namespace vellumora::protocol {

// Unlocks what the library has earned since the last check; answers the ids unlocked now.
struct GamificationCheckAchievements
    : Call<CallId::gamificationCheckAchievements, std::vector<std::string>>
{
};
// Fails with a text containing "gamification is disabled" while the module is switched off.
struct GamificationGetLeaderboard
    : Call<CallId::gamificationGetLeaderboard, CoreLeaderboardResponse>
{
};
struct GamificationGetStatus : Call<CallId::gamificationGetStatus, CoreGamificationStatus>
{
};
// An absent goal keeps the stored one; the second option is never filled.
struct GamificationUpdateConfig : Call<CallId::gamificationUpdateConfig, Unit,
                                       std::optional<std::int32_t> /*readingGoalYearly*/, Unset>
{
};
// Fetches the connected libraries' standings; `constrainedNetwork` (no Wi-Fi or Ethernet, or
// unknown) keeps the cached standings without contacting anyone.
struct RefreshAllLeaderboards
    : Call<CallId::refreshAllLeaderboards, Unit, bool /*constrainedNetwork*/>
{
};
struct SubscribeLeaderboardChanges
    : StreamCall<CallId::subscribeLeaderboardChanges, CoreLeaderboardChangedEvent>
{
};

} // namespace vellumora::protocol
