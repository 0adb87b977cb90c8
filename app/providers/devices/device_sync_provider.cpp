/*
 * Runs a linked-device sync through the own core and keeps what the interface shows of it.
 * triggerSync posts the request, stores the result or the error and, after a success, reloads the
 * review list; the decision methods go through decide or decideAll, which call the core and reload
 * the same way. The provider may be destroyed while one of its coroutines waits, so they hold a
 * QPointer to it and check that before touching a member again. The silent loaders change state
 * without emitting changed(), which leaves that to their callers.
 */
#include "providers/devices/device_sync_provider.h"

#include "services/api/api_request_error.h"
#include "services/api/api_service.h"
#include "src/native/api/core_devices.h"
#include "utils/debug_log.h"
#include "utils/log_redaction.h"

#include <QPointer>

namespace vellumora {

namespace {

using logging::log;
using namespace std::chrono_literals;

QCoro::Task<nlohmann::ordered_json> postSyncToOwnCore(std::int32_t deviceId,
                                                      nlohmann::ordered_json body)
{
    // The client is a local of this coroutine, so it stays alive in the frame until the answer has
    // arrived. Device 7 is posted to /api/devices/sync/7.
    const HttpClient client =
        ApiService::localServerClient(ApiService::LocalHost::Loopback, 30s, 30s);
    const HttpResponse response =
        co_await client.post(QStringLiteral("/api/devices/sync/%1").arg(deviceId), std::move(body));
    co_return response.data;
}

// What a failed sync shows: the "error" of the core's answer when it has one, else the client's
// own message.
QString syncErrorText(const ApiRequestError& error)
{
    if (error.response()) {
        const auto& data = error.response()->data;
        // A null "error" counts as none and falls through to the client's message. A string is
        // shown without its JSON quotes, and another value as its JSON text: {"error":"busy"}
        // reads busy, {"error":{"code":5}} reads {"code":5}.
        if (data.is_object() && data.contains("error") && !data["error"].is_null())
            return data["error"].is_string()
                       ? QString::fromStdString(data["error"].get<std::string>())
                       : QString::fromStdString(data["error"].dump());
    }
    return error.message();
}

} // namespace

DeviceSyncProvider::Calls DeviceSyncProvider::Calls::core()
{
    // These lambdas capture nothing, so none of them depends on a provider staying alive.
    return Calls{
        .pendingReview = [] { return native::deviceSyncPendingReview(); },
        .approve = [](std::vector<std::int32_t> ids) { return native::deviceSyncApprove(ids); },
        .reject = [](std::vector<std::int32_t> ids) { return native::deviceSyncReject(ids); },
        .approveAll = [] { return native::deviceSyncApproveAll(); },
        .rejectAll = [] { return native::deviceSyncRejectAll(); },
        .reset = [] { return native::deviceSyncReset(); },
        .postSync = postSyncToOwnCore,
        .linkedDevices = [] { return native::deviceListLinked(); },
    };
}

DeviceSyncProvider::DeviceSyncProvider(Calls calls, QObject* parent)
    : QObject(parent), calls_(std::move(calls))
{
}

// Keeps and logs the failure but does not emit changed(); the caller does so once its other state
// is settled.
void DeviceSyncProvider::failed(const QString& logPrefix, const QString& text)
{
    error_ = text;
    log(logPrefix + text);
}

QCoro::Task<void> DeviceSyncProvider::triggerSync(std::int32_t deviceId, QString direction,
                                                  std::optional<QString> peerUrl,
                                                  QStringList otherUrls)
{
    QPointer self(this);
    isSyncing_ = true;
    error_.reset();
    // Listeners see the running sync, with the old error gone, before the request is made.
    emit changed();

    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // An unknown address is left out of the body rather than sent as null, and so is an empty list
    // of others.
    if (peerUrl)
        body["peer_url"] = peerUrl->toStdString();
    if (!otherUrls.isEmpty()) {
        nlohmann::ordered_json others = nlohmann::ordered_json::array();
        for (const QString& url : otherUrls)
            others.push_back(url.toStdString());
        body["peer_urls"] = std::move(others);
    }
    body["direction"] = direction.toStdString();
    std::optional<protocol::CoreSyncResult> result;
    // The request and the reading of its answer share this block, so an exception from either
    // leaves `result` empty and the previous lastResult_ in place.
    try {
        QCoro::Task<nlohmann::ordered_json> request = calls_.postSync(deviceId, std::move(body));
        const nlohmann::ordered_json answer = co_await std::move(request);
        if (!self)
            co_return;
        result = native::syncResultFromJson(answer);
    } catch (const ApiRequestError& e) {
        if (!self)
            co_return;
        // The interface gets the text of the error, while the log gets the status and the body as
        // redactForLog returns it.
        error_ = syncErrorText(e);
        const auto& response = e.response();
        log(QStringLiteral("DeviceSyncProvider.triggerSync error: status=%1 body=%2")
                .arg(response ? QString::number(response->statusCode) : QStringLiteral("null"),
                     response ? redactForLog(response->data) : QStringLiteral("null")));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        failed(QStringLiteral("DeviceSyncProvider.triggerSync error: "),
               QString::fromUtf8(e.what()));
    }
    // The reload comes before isSyncing_ is cleared, so the changed() below tells of the result,
    // the new list and the end of the sync together.
    if (result) {
        lastResult_ = result;
        co_await loadPendingReviewSilent();
        if (!self)
            co_return;
    }
    // Success and failure both end here; a failure that returned earlier would leave the sync
    // shown as running.
    isSyncing_ = false;
    emit changed();
}

// Leaves isLoading_ and error_ alone: a failed read is only logged, and the list stays as it was.
// A reload that fails after a sync or a decision therefore does not turn that success into an
// error.
QCoro::Task<void> DeviceSyncProvider::loadPendingReviewSilent()
{
    QPointer self(this);
    try {
        QCoro::Task<std::vector<protocol::CorePendingReviewOp>> load = calls_.pendingReview();
        auto pending = co_await std::move(load);
        if (self)
            pendingReview_ = std::move(pending);
    } catch (const std::exception& e) {
        log(QStringLiteral("DeviceSyncProvider._loadPendingReviewSilent error: ") +
            QString::fromUtf8(e.what()));
    }
    // The devices are read even when the review list could not be.
    if (self)
        co_await loadLinkedDevices();
}

QCoro::Task<void> DeviceSyncProvider::loadLinkedDevices()
{
    // An empty std::function throws std::bad_function_call when called, which would log an error
    // at each reload.
    if (!calls_.linkedDevices)
        co_return;
    QPointer self(this);
    try {
        QCoro::Task<std::vector<protocol::CoreLinkedDevice>> load = calls_.linkedDevices();
        auto devices = co_await std::move(load);
        if (self)
            linkedDevices_ = std::move(devices);
    } catch (const std::exception& e) {
        log(QStringLiteral("DeviceSyncProvider.loadLinkedDevices error: ") +
            QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> DeviceSyncProvider::loadPendingReview()
{
    QPointer self(this);
    isLoading_ = true;
    error_.reset();
    emit changed();
    try {
        QCoro::Task<std::vector<protocol::CorePendingReviewOp>> load = calls_.pendingReview();
        auto pending = co_await std::move(load);
        if (!self)
            co_return;
        pendingReview_ = std::move(pending);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        failed(QStringLiteral("DeviceSyncProvider.loadPendingReview error: "),
               QString::fromUtf8(e.what()));
    }
    // Runs after a failed list as well; isLoading_ stays true until both reads have ended.
    co_await loadLinkedDevices();
    if (!self)
        co_return;
    isLoading_ = false;
    emit changed();
}

// The pointer leads into pendingReview_, so it is valid only until the next reload replaces that
// vector. Look the operation up again by id after a wait instead of keeping the pointer.
const protocol::CorePendingReviewOp* DeviceSyncProvider::pendingOp(std::int32_t id) const
{
    for (const auto& op : pendingReview_)
        if (op.id == id)
            return &op;
    return nullptr;
}

QCoro::Task<std::optional<int>> DeviceSyncProvider::approveOps(std::vector<std::int32_t> ids)
{
    return decide(true, std::move(ids));
}

QCoro::Task<std::optional<int>> DeviceSyncProvider::rejectOps(std::vector<std::int32_t> ids)
{
    return decide(false, std::move(ids));
}

QCoro::Task<std::optional<int>> DeviceSyncProvider::decide(bool approve,
                                                           std::vector<std::int32_t> ids)
{
    QPointer self(this);
    std::optional<std::uint32_t> count;
    QString failure;
    try {
        // The call is started inside the block, so an exception thrown before the first wait is
        // caught as well.
        QCoro::Task<std::uint32_t> call = approve ? calls_.approve(ids) : calls_.reject(ids);
        count = co_await std::move(call);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return std::nullopt;
    // Only a missing count is a failure. A count of 0 is an answer from the core and still reloads
    // the list.
    if (!count) {
        failed(approve ? QStringLiteral("DeviceSyncProvider.approveOps error: ")
                       : QStringLiteral("DeviceSyncProvider.rejectOps error: "),
               failure);
        emit changed();
        co_return std::nullopt;
    }
    // The core's list after the decision: an operation it could not apply stays, with its
    // reason.
    co_await loadPendingReviewSilent();
    if (!self)
        co_return std::nullopt;
    emit changed();
    co_return static_cast<int>(*count);
}

QCoro::Task<std::optional<int>> DeviceSyncProvider::approveAll()
{
    return decideAll(calls_.approveAll, "approveAll");
}

QCoro::Task<std::optional<int>> DeviceSyncProvider::rejectAll()
{
    return decideAll(calls_.rejectAll, "rejectAll");
}

QCoro::Task<std::optional<int>> DeviceSyncProvider::resetOperationLog()
{
    return decideAll(calls_.reset, "resetOperationLog");
}

// Shared by the calls that take no ids. `call` is taken by value, so the coroutine's own copy
// survives a provider destroyed during the wait. `name` is only a pointer that is read after the
// wait, so it must outlive the coroutine, as the string literals passed here do.
QCoro::Task<std::optional<int>>
DeviceSyncProvider::decideAll(std::function<QCoro::Task<std::uint32_t>()> call, const char* name)
{
    QPointer self(this);
    std::optional<std::uint32_t> count;
    QString failure;
    try {
        QCoro::Task<std::uint32_t> running = call();
        count = co_await std::move(running);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return std::nullopt;
    if (!count) {
        failed(QStringLiteral("DeviceSyncProvider.%1 error: ").arg(QLatin1String(name)), failure);
        emit changed();
        co_return std::nullopt;
    }
    // What stays is the core's to say: an approval that could not apply keeps its operations.
    co_await loadPendingReviewSilent();
    if (!self)
        co_return std::nullopt;
    emit changed();
    co_return static_cast<int>(*count);
}

} // namespace vellumora
