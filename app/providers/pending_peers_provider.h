#pragma once

#include "protocol/records/relay_records.h"
#include "src/native/core_stream.h"

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <set>

namespace vellumora {

class ApiService;

// The number of connection requests that wait for this library's answer, and the arrival of
// peers that were not in the peer list at the previous look. Refreshed at creation, every 30 s
// and on every relay nudge; listeners hear only when the count changes.
class PendingPeersProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY changed)

public:
    static constexpr int kRefreshIntervalMs = 30000;

    // Each returns the data of the local API's answer: the pending requests ({"requests": […]})
    // and the peer list ({"data": […]} or the list itself).
    struct Source
    {
        std::function<QCoro::Task<nlohmann::ordered_json>()> pendingPeers;
        std::function<QCoro::Task<nlohmann::ordered_json>()> peers;
    };
    // The core's local API: the peer list, and its entries whose connection waits for approval.
    // An unreachable server or a failed answer reads as no peers.
    static Source localApiSource();
    // The same through the application's API client: the address it is configured with in HTTP
    // mode, the core's own server in bridge mode. `api` outlives the provider.
    static Source apiSource(ApiService& api);
    using NewPeerCallback = std::function<void(const QVariantMap&)>;

    // Starts a refresh, the timer and the nudge subscription (unless `start` is false: tests
    // drive the refreshes themselves).
    explicit PendingPeersProvider(Source source, bool start = true, QObject* parent = nullptr);
    ~PendingPeersProvider() override;

    QCoro::Task<void> refresh();
    Q_INVOKABLE void startRefresh();
    void dispose();

    int pendingCount() const { return pendingCount_; }
    void setOnNewPeer(NewPeerCallback callback) { onNewPeer_ = std::move(callback); }
    bool hasBaseline() const { return baselineTaken_; }

signals:
    void changed();

private:
    QCoro::Task<void> detectNewPeers();
    void subscribeNudgeStream();

    Source source_;
    int pendingCount_ = 0;
    NewPeerCallback onNewPeer_;
    std::set<std::int64_t> knownPeerIds_;
    bool baselineTaken_ = false;
    QTimer timer_;
    std::optional<native::CoreStream<protocol::CoreNudgeEvent>> nudges_;
};

} // namespace vellumora
