// The gamification calls: status, achievement check, reading goal, the leaderboard of connected
// libraries, its refresh and its change stream.

#include "core/abi/call_registry.h"
#include "core/calls/with_store.h"
#include "core/core_context.h"
#include "core/devices/local_installation.h"
#include "core/gamification/gamification_service.h"
#include "protocol/calls/gamification_calls.h"

using namespace vellumora;
using core::CoreContext;
using core::gamification::GamificationService;

namespace {

// Serves the status, achievement, reading goal and leaderboard calls through GamificationService.
// Most handlers pass a small piece of work to withGamification, which has core::withStore supply
// the service for it. The refresh builds the service itself, because it needs the database and the
// keys of the same local installation.
template <class F> auto withGamification(F&& work)
{
    return core::withStore<GamificationService>(std::forward<F>(work));
}

} // namespace

VL_CORE_CALLS(gamification)
{
    registry.on<protocol::GamificationGetStatus>(
        [] { return withGamification([](GamificationService& g) { return g.status(); }); });
    registry.on<protocol::GamificationCheckAchievements>([] {
        return withGamification([](GamificationService& g) { return g.checkAchievements(); });
    });
    // Only the yearly goal is used; the Unset parameter is ignored. An absent goal is passed on as
    // absent, not as 0.
    registry.on<protocol::GamificationUpdateConfig>(
        [](std::optional<std::int32_t> readingGoalYearly, protocol::Unset) {
            withGamification(
                [&](GamificationService& g) { g.updateReadingGoal(readingGoalYearly); });
        });
    registry.on<protocol::GamificationGetLeaderboard>([] {
        // A missing name and an empty one are treated alike: both become "" here and are replaced
        // by the default name below.
        const std::string name = CoreContext::instance().libraryName().value_or("");
        return withGamification([&](GamificationService& g) {
            return g.leaderboard(name.empty() ? GamificationService::kDefaultLibraryName : name);
        });
    });
    registry.on<protocol::RefreshAllLeaderboards>([](bool constrainedNetwork) {
        // Kept in a local because the service uses its database and the key pointer points into
        // it. Without keys the refresh still runs and receives a null pointer.
        const auto installation = core::devices::LocalInstallation::current();
        GamificationService(*installation.database)
            .refreshLeaderboards(constrainedNetwork,
                                 installation.keys ? &*installation.keys : nullptr);
    });
    // Registered by type alone, with no handler: this call is a stream, not a single answer.
    registry.onStream<protocol::SubscribeLeaderboardChanges>();
}
