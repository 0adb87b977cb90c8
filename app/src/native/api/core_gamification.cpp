#include "src/native/api/core_gamification.h"

#include "src/native/call_frame.h"

namespace vellumora::native {

using namespace protocol;

QCoro::Task<std::vector<std::string>> gamificationCheckAchievements()
{
    return callCore<GamificationCheckAchievements>();
}

QCoro::Task<CoreLeaderboardResponse> gamificationGetLeaderboard()
{
    return callCore<GamificationGetLeaderboard>();
}

QCoro::Task<CoreGamificationStatus> gamificationGetStatus()
{
    return callCore<GamificationGetStatus>();
}

QCoro::Task<void> gamificationUpdateConfig(std::optional<std::int32_t> readingGoalYearly)
{
    co_await callCore<GamificationUpdateConfig>(readingGoalYearly, Unset{});
}

QCoro::Task<void> refreshAllLeaderboards(bool constrainedNetwork)
{
    co_await callCore<RefreshAllLeaderboards>(constrainedNetwork);
}

CoreStream<CoreLeaderboardChangedEvent> subscribeLeaderboardChanges()
{
    return subscribeCore<SubscribeLeaderboardChanges>();
}

} // namespace vellumora::native
