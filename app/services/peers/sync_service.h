#pragma once

#include "services/api/api_service.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vellumora {

// Synchronises this library with every saved peer in one call, with a back-off per peer address
// so that an unreachable peer is not asked again on every run: after a failure the peer is
// skipped for 30 s, then 120 s, 600 s and 1800 s for every further failure; a success forgets it.
//
// One run at a time (a call while a run is under way returns at once), and at most
// kMaxConcurrentSyncs peers at once: every peer sync occupies the core's server threads. A run
// still under way when the service goes ends quietly at its next step.
class SyncService
{
public:
    static constexpr int kMaxConcurrentSyncs = 4;

    using NetworkSwitch = std::function<bool()>;
    // The current connection kinds ("wifi", "ethernet", …); may throw.
    using ConnectivityQuery = std::function<QCoro::Task<QStringList>()>;
    using Clock = std::function<QDateTime()>;

    struct PeerBackoff
    {
        int failureCount = 1;
        QDateTime nextAttempt;
    };

    // An absent connectivity query asks PeerNetwork; an absent clock reads the local time.
    SyncService(ApiService& api, NetworkSwitch networkEnabled, ConnectivityQuery connectivity = {},
                Clock clock = {});

    // Never raises; completes when every peer of the run has finished.
    QCoro::Task<void> syncAllPeers();

    std::optional<PeerBackoff> backoffFor(const QString& url) const;
    // The wait after a failure, by the number of failures before it.
    static std::chrono::seconds delayFor(int previousFailures);

private:
    struct Run;
    QCoro::Task<void> worker(std::shared_ptr<Run> run);
    QCoro::Task<void> syncOne(std::shared_ptr<Run> run, nlohmann::ordered_json peer);

    ApiService& api_;
    NetworkSwitch networkEnabled_;
    ConnectivityQuery connectivity_;
    Clock clock_;
    QHash<QString, PeerBackoff> backoff_;
    bool running_ = false;
    // A run outlives the service only as far as its next wake-up: it ends there.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vellumora
