#pragma once

#include "protocol/records/device_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vellumora {

// The one state of linked-device sync for the whole run: whether a sync is in flight, the outcome
// of the last one, and the operations received from linked devices that wait for the user's
// review (in the core's order). The pairing page fills the list, the review page decides on it;
// every change is told through changed(). Failures are kept in error() and logged, never thrown.
class DeviceSyncProvider : public QObject
{
    Q_OBJECT

public:
    // The core behind the state: the device-sync bridge calls and the sync request to the own
    // core's local server (POST /api/devices/sync/<id>, which answers the counts).
    struct Calls
    {
        std::function<QCoro::Task<std::vector<protocol::CorePendingReviewOp>>()> pendingReview;
        std::function<QCoro::Task<std::uint32_t>(std::vector<std::int32_t>)> approve;
        std::function<QCoro::Task<std::uint32_t>(std::vector<std::int32_t>)> reject;
        std::function<QCoro::Task<std::uint32_t>()> approveAll;
        std::function<QCoro::Task<std::uint32_t>()> rejectAll;
        std::function<QCoro::Task<std::uint32_t>()> reset;
        // The answer's body; raises ApiRequestError for a status outside 2xx.
        std::function<QCoro::Task<nlohmann::ordered_json>(std::int32_t deviceId,
                                                          nlohmann::ordered_json body)>
            postSync;
        // The linked devices, for what the review says of a link brought level; none: not asked.
        std::function<QCoro::Task<std::vector<protocol::CoreLinkedDevice>>()> linkedDevices;

        // The core through the bridge and its local server (30 s to connect and to answer).
        static Calls core();
    };

    explicit DeviceSyncProvider(Calls calls = Calls::core(), QObject* parent = nullptr);

    bool isSyncing() const { return isSyncing_; }
    const std::optional<QString>& error() const { return error_; }
    const std::optional<protocol::CoreSyncResult>& lastResult() const { return lastResult_; }
    const std::vector<protocol::CorePendingReviewOp>& pendingReview() const
    {
        return pendingReview_;
    }
    bool isLoading() const { return isLoading_; }
    int pendingReviewCount() const { return static_cast<int>(pendingReview_.size()); }
    // The linked devices as read with the review list (empty until then, or when they could not
    // be read).
    const std::vector<protocol::CoreLinkedDevice>& linkedDevices() const { return linkedDevices_; }

    // One sync with the device through the own core: "push", "pull" or "both", at `peerUrl` when
    // one is known, else at the next of `otherUrls`, else at the address the device last proved
    // itself at (the core tries them in that order). Sets lastResult() or error(), and reloads
    // the review list after a success.
    QCoro::Task<void> triggerSync(std::int32_t deviceId, QString direction,
                                  std::optional<QString> peerUrl, QStringList otherUrls = {});
    QCoro::Task<void> loadPendingReview();
    // The waiting operation with that id; none when it is not (or no longer) waiting.
    const protocol::CorePendingReviewOp* pendingOp(std::int32_t id) const;

    // Each answers the core's count, none after a failure (the list then stays as it was and
    // error() tells why). After a decision the list is the core's again: what it could not
    // apply stays, with its reason.
    QCoro::Task<std::optional<int>> approveOps(std::vector<std::int32_t> ids);
    QCoro::Task<std::optional<int>> rejectOps(std::vector<std::int32_t> ids);
    QCoro::Task<std::optional<int>> approveAll();
    QCoro::Task<std::optional<int>> rejectAll();
    QCoro::Task<std::optional<int>> resetOperationLog();

signals:
    void changed();

private:
    QCoro::Task<void> loadPendingReviewSilent();
    QCoro::Task<void> loadLinkedDevices();
    QCoro::Task<std::optional<int>> decide(bool approve, std::vector<std::int32_t> ids);
    QCoro::Task<std::optional<int>> decideAll(std::function<QCoro::Task<std::uint32_t>()> call,
                                              const char* name);
    void failed(const QString& logPrefix, const QString& text);

    Calls calls_;
    bool isSyncing_ = false;
    std::optional<QString> error_;
    std::optional<protocol::CoreSyncResult> lastResult_;
    std::vector<protocol::CorePendingReviewOp> pendingReview_;
    std::vector<protocol::CoreLinkedDevice> linkedDevices_;
    bool isLoading_ = false;
};

} // namespace vellumora
