// The gamification methods of FfiService. None handles a failure: the API client answers neutral
// values itself, and it must see "gamification is disabled" to stay quiet about it.

#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "src/native/api/core_gamification.h"

namespace vellumora {

using namespace ffi_policy;

QCoro::Task<QStringList> FfiService::checkAchievements()
{
    return unhandled([] { return native::gamificationCheckAchievements(); },
                     [](const std::vector<std::string>& ids) {
                         QStringList out;
                         for (const auto& id : ids)
                             out.append(QString::fromStdString(id));
                         return out;
                     });
}

QCoro::Task<protocol::CoreLeaderboardResponse> FfiService::getGamificationLeaderboard()
{
    return unhandled([] { return native::gamificationGetLeaderboard(); });
}

QCoro::Task<protocol::CoreGamificationStatus> FfiService::getGamificationStatus()
{
    return unhandled([] { return native::gamificationGetStatus(); });
}

QCoro::Task<void> FfiService::updateGamificationConfig(std::int32_t readingGoalYearly)
{
    return unhandled([=] { return native::gamificationUpdateConfig(readingGoalYearly); });
}

} // namespace vellumora
