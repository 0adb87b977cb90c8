#pragma once

// The gamification calls of the core. Arguments are in wire order; every call, the subscription
// included, fails at once with NativeStateError before NativeLib::init(), and an error reply
// fails it with the core's text ("gamification is disabled" for the leaderboard calls while the
// module is switched off).

#include "protocol/calls/gamification_calls.h"
#include "src/native/core_stream.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::native {

// The ids unlocked by this check.
QCoro::Task<std::vector<std::string>> gamificationCheckAchievements();
QCoro::Task<protocol::CoreLeaderboardResponse> gamificationGetLeaderboard();
QCoro::Task<protocol::CoreGamificationStatus> gamificationGetStatus();
// An absent goal keeps the stored one; the second option always goes out unset.
QCoro::Task<void> gamificationUpdateConfig(std::optional<std::int32_t> readingGoalYearly);
// `constrainedNetwork`: no Wi-Fi or Ethernet connection (or that could not be told); the core
// then keeps its cached standings instead of asking the connected libraries.
QCoro::Task<void> refreshAllLeaderboards(bool constrainedNetwork);

// Each call opens a new subscription.
CoreStream<protocol::CoreLeaderboardChangedEvent> subscribeLeaderboardChanges();

} // namespace vellumora::native
