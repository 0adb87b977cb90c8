/*
 * Turns a source of peer data into a count of waiting requests and a callback for each peer id
 * that the previous look did not have. The timer, the relay nudges and outside callers all lead to
 * refresh(), which updates the count and then awaits detectNewPeers(). Both ready-made sources
 * wrap one function that yields the peer list, so the pending requests are a filter over that
 * list. A coroutine here may outlive the provider while it waits, so members are touched after an
 * await only once a QPointer has been checked.
 */
#include "providers/pending_peers_provider.h"

#include "providers/relay_nudge_subscription.h"
#include "services/api/api_service.h"
#include "services/http/http_client.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QDebug>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>

#include <vector>

namespace vellumora {

namespace {

using vellumora::logging::log;

QVariantMap toVariantMap(const nlohmann::ordered_json& entry)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(entry.dump())).toVariant().toMap();
}

using PeerList = std::function<QCoro::Task<nlohmann::ordered_json>()>;

QCoro::Task<nlohmann::ordered_json> localPeerList()
{
    try {
        HttpClient client = ApiService::localServerClient(
            ApiService::LocalHost::Loopback, std::chrono::seconds(5), std::chrono::seconds(5));
        const HttpResponse response = co_await client.get(QStringLiteral("/api/peers"));
        if (!response.isSuccess())
            co_return nlohmann::ordered_json::array();
        const auto& data = response.data;
        // Both {"data": [a, b]} and a bare [a, b] give [a, b]; any other shape gives an empty
        // array.
        if (data.is_object() && data.contains("data") && data["data"].is_array())
            co_return data["data"];
        co_return data.is_array() ? data : nlohmann::ordered_json::array();
    } catch (const std::exception&) {
        co_return nlohmann::ordered_json::array();
    }
}

// The pending requests and the peer list, both read from `list`.
PendingPeersProvider::Source sourceOf(PeerList list)
{
    PendingPeersProvider::Source source;
    // The captures of a coroutine lambda live in the closure, not in the coroutine's frame. `list`
    // is therefore used only before the suspension, and only locals after it.
    source.pendingPeers = [list]() -> QCoro::Task<nlohmann::ordered_json> {
        const nlohmann::ordered_json peers = co_await list();
        nlohmann::ordered_json requests = nlohmann::ordered_json::array();
        for (const auto& peer : peers)
            if (peer.is_object() && peer.value("connection_status", "") == "pending")
                requests.push_back(peer);
        nlohmann::ordered_json answer = nlohmann::ordered_json::object();
        answer["requests"] = std::move(requests);
        co_return answer;
    };
    source.peers = [list]() -> QCoro::Task<nlohmann::ordered_json> {
        nlohmann::ordered_json answer = nlohmann::ordered_json::object();
        answer["data"] = co_await list();
        co_return answer;
    };
    return source;
}

} // namespace

PendingPeersProvider::Source PendingPeersProvider::localApiSource()
{
    return sourceOf([] { return localPeerList(); });
}

PendingPeersProvider::Source PendingPeersProvider::apiSource(ApiService& api)
{
    return sourceOf([&api]() -> QCoro::Task<nlohmann::ordered_json> {
        try {
            const ApiResponse response = co_await api.getPeers();
            const auto& data = response.data;
            if (response.isSuccess() && data.is_object() && data.contains("data") &&
                data["data"].is_array())
                co_return data["data"];
        } catch (const std::exception&) {
        }
        // A failed answer, an unexpected shape and an exception all end here, so the caller sees
        // an empty list instead of an error.
        co_return nlohmann::ordered_json::array();
    });
}

PendingPeersProvider::PendingPeersProvider(Source source, bool start, QObject* parent)
    : QObject(parent), source_(std::move(source))
{
    timer_.setInterval(kRefreshIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &PendingPeersProvider::startRefresh);
    // The timer first fires after a full interval, so one refresh is started at once.
    if (start) {
        startRefresh();
        timer_.start();
        subscribeNudgeStream();
    }
}

PendingPeersProvider::~PendingPeersProvider()
{
    dispose();
}

void PendingPeersProvider::startRefresh()
{
    runDetached(refresh());
}

QCoro::Task<void> PendingPeersProvider::refresh()
{
    QPointer self(this);
    try {
        const nlohmann::ordered_json data = co_await source_.pendingPeers();
        if (!self)
            co_return;
        // Missing or null "requests" count as 0. Another type throws before pendingCount_ is
        // touched, so the last count stays.
        int count = 0;
        if (data.is_object() && data.contains("requests")) {
            const auto& requests = data["requests"];
            if (!requests.is_null() && !requests.is_array())
                throw std::runtime_error("\"requests\" is not a list");
            count = requests.is_array() ? int(requests.size()) : 0;
        }
        if (count != pendingCount_) {
            pendingCount_ = count;
            emit changed();
        }
    } catch (const std::exception& e) {
        log("PendingPeersProvider: Error fetching pending peers: " +
            QString::fromStdString(e.what()));
    }
    // Placed after the try block so that new peers are looked for even when the count could not be
    // fetched.
    if (self)
        co_await detectNewPeers();
}

QCoro::Task<void> PendingPeersProvider::detectNewPeers()
{
    if (!onNewPeer_)
        co_return; // the first look waits for a callback
    QPointer self(this);
    try {
        const nlohmann::ordered_json data = co_await source_.peers();
        if (!self)
            co_return;
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        if (data.is_object() && data.contains("data") && data["data"].is_array())
            list = data["data"];
        else if (data.is_array())
            list = data;

        std::vector<std::int64_t> ids;
        for (const auto& entry : list) {
            if (!entry.is_object() || !entry.contains("id") || entry["id"].is_null())
                continue;
            // Throws before knownPeerIds_ changes: one such id drops the whole look, and the next
            // one compares with the same set as before.
            if (!entry["id"].is_number_integer())
                throw std::runtime_error("peer id is not an integer: " + entry["id"].dump());
            ids.push_back(entry["id"].get<std::int64_t>());
        }
        std::set<std::int64_t> seen(ids.begin(), ids.end());
        // The first look only records the ids; otherwise every peer already in the list would be
        // reported as new.
        if (!baselineTaken_) {
            knownPeerIds_ = std::move(seen);
            baselineTaken_ = true;
            co_return;
        }
        // With known ids {1, 2} and a list of 2, 3, 3, 4, `added` becomes 3, 4: list order is kept
        // and a repeated id counts once.
        std::vector<std::int64_t> added;
        for (std::int64_t id : ids)
            if (!knownPeerIds_.count(id) &&
                std::find(added.begin(), added.end(), id) == added.end())
                added.push_back(id);
        // Replaced, not merged: a peer that leaves the list is forgotten and is reported again if
        // it returns. Done before the callbacks, so one that throws does not cause the same ids to
        // be reported at the next look.
        knownPeerIds_ = std::move(seen);
        for (std::int64_t id : added) {
            for (const auto& entry : list) {
                if (entry.is_object() && entry.contains("id") && entry["id"] == id) {
                    onNewPeer_(toVariantMap(entry));
                    // Stops at the first entry with this id, so duplicates lead to a single
                    // callback.
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        log("PendingPeersProvider: Error detecting new peers: " + QString::fromStdString(e.what()));
    }
}

void PendingPeersProvider::subscribeNudgeStream()
{
    subscribeRelayNudges(nudges_, this, QStringLiteral("PendingPeersProvider"),
                         [this] { startRefresh(); });
}

void PendingPeersProvider::dispose()
{
    // Also run by the destructor, so it has to work a second time, when the timer is stopped and
    // `nudges_` is empty.
    timer_.stop();
    if (nudges_)
        nudges_->cancel();
    nudges_.reset();
}

} // namespace vellumora
