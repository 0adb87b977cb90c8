/*
 * Fetches the saved peers once and lets a few coroutines work through them. syncAllPeers fills a
 * shared Run with the peers, the time and the LAN choice before it starts the workers; each worker
 * takes the next index and awaits syncOne, which reads and updates the back-off table by URL.
 * There are no locks, so the coroutines must all resume on one thread. The service may be
 * destroyed during a wait, so a weak copy of alive_ is checked afterwards before members are used.
 */
#include "services/peers/sync_service.h"

#include "platform/discovery/peer_network.h"
#include "services/api/api_service_support.h"
#include "utils/log_redaction.h"

#include <vector>

namespace vellumora {

using namespace api_support;
using nlohmann::ordered_json;

// Shared by the workers through a shared_ptr, so it stays valid even when the service is gone.
struct SyncService::Run
{
    ordered_json peers;
    std::size_t next = 0;
    bool skipLan = false;
    // Read once per run, so waits count from the start of the run: if it starts at 12:00:00 and a
    // peer first fails at 12:00:20, the next attempt is due at 12:00:30.
    QDateTime now;
    // Holds the last bad peer entry only; it is logged once, after the workers end.
    std::optional<QString> failure;
};

SyncService::SyncService(ApiService& api, NetworkSwitch networkEnabled,
                         ConnectivityQuery connectivity, Clock clock)
    : api_(api), networkEnabled_(std::move(networkEnabled)), connectivity_(std::move(connectivity)),
      clock_(std::move(clock))
{
    if (!connectivity_)
        connectivity_ = [] { return PeerNetwork::instance().connectionKinds(); };
    if (!clock_)
        clock_ = [] { return QDateTime::currentDateTime(); };
}

std::chrono::seconds SyncService::delayFor(int previousFailures)
{
    using std::chrono::seconds;
    switch (previousFailures) {
    case 0:
        return seconds(30);
    case 1:
        return seconds(120);
    case 2:
        return seconds(600);
    default:
        return seconds(1800);
    }
}

std::optional<SyncService::PeerBackoff> SyncService::backoffFor(const QString& url) const
{
    const auto it = backoff_.constFind(url);
    if (it == backoff_.constEnd())
        return std::nullopt;
    return *it;
}

QCoro::Task<void> SyncService::syncAllPeers()
{
    if (running_) {
        log(QStringLiteral("SyncService: a sync of all peers is already running"));
        co_return;
    }
    // Set before the first wait, so that a call arriving during it sees the flag. Each way out
    // with the service still alive must clear it again, or no later run could start.
    running_ = true;
    const std::weak_ptr<bool> alive = alive_;
    auto run = std::make_shared<Run>();
    try {
        const ApiResponse answer = co_await api_.getPeers();
        if (alive.expired())
            co_return;
        if (!answer.hasStatus(200)) {
            running_ = false;
            co_return;
        }
        run->peers = valueOf(answer.data, "data");
        // Anything but an array counts as no peers, and no worker is started.
        if (!run->peers.is_array())
            run->peers = ordered_json::array();
        run->now = clock_();

        bool lanAvailable = true;
        try {
            const QStringList kinds = co_await connectivity_();
            if (alive.expired())
                co_return;
            lanAvailable = kinds.contains(QStringLiteral("wifi")) ||
                           kinds.contains(QStringLiteral("ethernet"));
        } catch (const std::exception& e) {
            if (alive.expired())
                co_return;
            log(QStringLiteral("SyncService: connectivity check failed (%1), assuming LAN "
                               "available")
                    .arg(QString::fromUtf8(e.what())));
        }
        if (!lanAvailable)
            log(QStringLiteral("SyncService: not on WiFi/ethernet, skipping direct LAN sync"));
        // An empty networkEnabled_ counts as switched off. The run still goes on and passes the
        // flag to syncPeer.
        run->skipLan = !lanAvailable || !networkEnabled_ || !networkEnabled_();

        // A few workers take the peers in turn; the tasks start at once and are awaited in turn.
        std::vector<QCoro::Task<void>> workers;
        // Two peers get two workers; nine get four, and the other five are taken as workers become
        // free.
        const auto count = std::min<std::size_t>(kMaxConcurrentSyncs, run->peers.size());
        for (std::size_t i = 0; i < count; ++i)
            workers.push_back(worker(run));
        for (auto& w : workers)
            co_await std::move(w);
        if (alive.expired())
            co_return;
        if (run->failure)
            log(QStringLiteral("Failed to fetch peers for sync: ") + *run->failure);
    } catch (const std::exception& e) {
        if (alive.expired())
            co_return;
        log(QStringLiteral("Failed to fetch peers for sync: ") + QString::fromUtf8(e.what()));
    }
    running_ = false;
}

QCoro::Task<void> SyncService::worker(std::shared_ptr<Run> run)
{
    const std::weak_ptr<bool> alive = alive_;
    while (!alive.expired() && run->next < run->peers.size()) {
        // There is no wait between the bounds check and the increment, so two workers cannot take
        // the same peer.
        ordered_json peer = run->peers[run->next++];
        co_await syncOne(run, std::move(peer));
    }
}

QCoro::Task<void> SyncService::syncOne(std::shared_ptr<Run> run, ordered_json peer)
{
    // A peer that is no object yields a null value and so fails the same check as a url of another
    // type; the other peers go on.
    const auto urlValue = peer.is_object() ? valueOf(peer, "url") : ordered_json();
    if (!urlValue.is_string()) {
        run->failure = QStringLiteral("a peer's url is not a text");
        co_return;
    }
    const QString url = QString::fromStdString(urlValue.get<std::string>());
    const auto nameValue = valueOf(peer, "name");
    const QString name =
        nameValue.is_string() ? QString::fromStdString(nameValue.get<std::string>()) : url;

    int previous = 0;
    if (const auto entry = backoffFor(url)) {
        // The bound is strict: at exactly nextAttempt the peer is asked again.
        if (run->now < entry->nextAttempt) {
            log(QStringLiteral("Skipping peer %1 (backoff until %2)")
                    .arg(name, entry->nextAttempt.toString(Qt::ISODate)));
            co_return;
        }
        previous = entry->failureCount;
    }
    std::optional<QString> error;
    // Taken before the wait, since alive_ is itself a member and may be gone afterwards.
    const std::weak_ptr<bool> alive = alive_;
    try {
        co_await api_.syncPeer(url, run->skipLan);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (alive.expired())
        co_return;
    if (!error) {
        backoff_.remove(url);
        log(QStringLiteral("Synced peer ") + name);
        co_return;
    }
    // The first failure has previous 0: wait 30 s, store 1. The second reads that 1, waits 120 s
    // and stores 2; from the fourth on the wait stays at 1800 s.
    const auto delay = delayFor(previous);
    backoff_.insert(url, PeerBackoff{previous + 1, run->now.addSecs(delay.count())});
    log(QStringLiteral("Failed to sync peer %1 (attempt %2, next retry in %3s): %4")
            .arg(name)
            .arg(previous + 1)
            .arg(delay.count())
            .arg(redactForLog(*error)));
}

} // namespace vellumora
