// The device list of the linked-devices page: loading it (with the one backfill of the sync
// queue), the cards' texts, the sync menu and a sync run with its messages, removal,
// confirmation of a device that used an offer, and the sheet of the operations waiting for review.

#include "ui/devices/pairing/device_pairing_controller.h"

#include "providers/devices/device_addresses.h"
#include "providers/devices/device_sync_provider.h"
#include "providers/devices/device_sync_texts.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "src/native/api/core_devices.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/devices/sync_review/pending_op_words.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"
#include "utils/locale/number_format.h"

namespace vellumora {

namespace {

using logging::log;
namespace texts = device_sync_texts;

// Long enough to read that the other device must be updated; the devices page says it too.
constexpr int kLevelUnansweredMs = 10000;

// One row of the "deviceActions" sheet. The id is what the prompt hands back and the callers
// compare, so it must match their string checks exactly. labelKey goes in as an untranslated key,
// while subtitle is text the caller has already translated.
QVariantMap deviceAction(const char* id, const char* labelKey, const char* icon,
                         QString subtitle = {}, const char* tone = "")
{
    return {{QStringLiteral("id"), QString::fromLatin1(id)},
            {QStringLiteral("labelKey"), QString::fromLatin1(labelKey)},
            {QStringLiteral("icon"), QString::fromLatin1(icon)},
            {QStringLiteral("subtitle"), std::move(subtitle)},
            {QStringLiteral("tone"), QString::fromLatin1(tone)}};
}

// Gives "[Desk(desk-pc), Attic(null)]" for two peers of which the second has no device name, and
// "[]" when nothing was discovered.
QString peersForLog(const QList<DiscoveredPeer>& peers)
{
    QStringList parts;
    for (const DiscoveredPeer& peer : peers)
        parts << peer.name + QLatin1Char('(') + peer.deviceName.value_or(QStringLiteral("null")) +
                     QLatin1Char(')');
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

void DevicePairingController::refreshDevices()
{
    runDetached(loadDevices());
}

// Fetches the linked devices from the core, fills the rows and then asks the provider for the
// operations waiting for review. With silent set, isLoading_ is not raised at the start, so a
// reload in the background does not flip the page to its loading state.
QCoro::Task<void> DevicePairingController::loadDevices(bool silent)
{
    // The page can be destroyed while a call is suspended. After a co_await the coroutine looks at
    // self before it touches a member again; without that check it would write into a deleted
    // controller.
    QPointer self(this);
    if (!silent) {
        isLoading_ = true;
        emit changed();
    }
    std::optional<std::vector<protocol::CoreLinkedDevice>> loaded;
    try {
        auto linked = co_await native::deviceListLinked();
        if (!self)
            co_return;
        // The backfill waits until there is a linked device, so an empty list leaves it due for a
        // later load. The flag is set before the suspension, so a second load that overlaps this
        // one does not start another backfill.
        if (!backfillDone_ && !linked.empty()) {
            backfillDone_ = true;
            const std::uint32_t queued = co_await native::deviceSyncBackfill();
            if (queued > 0)
                log(QStringLiteral("DevicePairing: backfilled %1 operations").arg(queued));
        }
        // Reached only when the list call and a due backfill both succeeded. From the backfill on,
        // only locals are used, so the one self check after the catch covers success and failure
        // alike.
        loaded = std::move(linked);
    } catch (const std::exception& e) {
        log(QStringLiteral("DevicePairing: loadDevices error: ") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // A failed load keeps the rows and deviceList_ of the previous one and just ends the loading
    // state; the error goes to the log, not to the user.
    if (!loaded) {
        isLoading_ = false;
        emit changed();
        co_return;
    }
    showDevices(std::move(*loaded));
    isLoading_ = false;
    emit changed();
    // Not awaited: the list is already on screen while the review count is still being fetched.
    runDetached(deps_.provider.loadPendingReview());
}

// Keeps the records beside the rows made from them: the cards send back only an id, and deviceById
// looks the full record up in deviceList_.
void DevicePairingController::showDevices(std::vector<protocol::CoreLinkedDevice> devices)
{
    deviceList_ = std::move(devices);
    // Taken once, so the "last synced" texts of all rows are measured from the same moment.
    const QDateTime now = deps_.now();
    QList<LinkedDeviceListModel::Row> rows;
    for (const auto& device : deviceList_) {
        LinkedDeviceListModel::Row row;
        row.id = device.id;
        row.name = QString::fromStdString(device.name);
        const std::optional<QString> synced =
            device.lastSyncedAt ? std::optional(QString::fromStdString(*device.lastSyncedAt))
                                : std::nullopt;
        row.lastSynced = texts::lastSynced(synced, now, deps_.translate, deps_.settings.locale());
        row.paired =
            text("pairing_last_paired")
                .replace(QStringLiteral("%s"), texts::pairedDate(QString::fromStdString(
                                                   device.pairedAt.value_or(std::string()))));
        row.confirmed = device.confirmed;
        // The code goes on the card only while the device is unconfirmed, where the user still has
        // to compare it. A missing code becomes an empty string.
        if (!device.confirmed)
            row.checkCode = QString::fromStdString(device.checkCode.value_or(std::string()));
        row.level = texts::levelNote(device, deps_.translate);
        // What a screen reader gets: the name, then the last sync for a confirmed device or the
        // unconfirmed note for the others, then the level note if there is one, separated by
        // commas.
        row.accessibleLabel = row.name + QStringLiteral(", ") +
                              (device.confirmed ? row.lastSynced : text("pairing_unconfirmed"));
        if (!row.level.isEmpty())
            row.accessibleLabel += QStringLiteral(", ") + row.level;
        rows.append(std::move(row));
    }
    devices_.setRows(std::move(rows));
}

// Returns a copy, not a pointer into deviceList_: the coroutines hold the device across prompts
// and syncs, during which a reload may replace the vector. An id that is no longer listed gives
// nullopt, and the callers then do nothing.
std::optional<protocol::CoreLinkedDevice> DevicePairingController::deviceById(int id) const
{
    for (const auto& device : deviceList_)
        if (device.id == id)
            return device;
    return std::nullopt;
}

bool DevicePairingController::isSyncing() const
{
    return deps_.provider.isSyncing();
}

QString DevicePairingController::pendingText() const
{
    const int count = deps_.provider.pendingReviewCount();
    if (count <= 0)
        return {};
    return NumberFormat::withCount(text("pairing_pending_review"), count, deps_.settings.locale());
}

// --- Sync ---

void DevicePairingController::openDevice(int deviceId)
{
    // An id from a stale card, an unconfirmed device or a sync already running opens no menu.
    const auto device = deviceById(deviceId);
    if (!device || !device->confirmed || deps_.provider.isSyncing())
        return;
    runDetached(showSyncMenu(*device));
}

QCoro::Task<void> DevicePairingController::showSyncMenu(protocol::CoreLinkedDevice device)
{
    QPointer self(this);
    const QVariantList entries{
        deviceAction("push", "sync_push", "upload"),
        deviceAction("pull", "sync_pull", "download"),
        deviceAction("both", "sync_both", "sync"),
        deviceAction("reset", "sync_reset_all", "cleaning_services", {}, "divided"),
    };
    const QVariantMap sheet{{QStringLiteral("title"), QString::fromStdString(device.name)},
                            {QStringLiteral("entries"), entries}};
    const auto chosen = co_await prompts_->ask(QStringLiteral("deviceActions"), sheet);
    // A prompt that ends without a choice gives no value, and nothing is started.
    if (!self || !chosen)
        co_return;
    const QString action = chosen->toString();
    if (action == QLatin1String("reset"))
        co_await resetSync();
    else if (action == QLatin1String("push") || action == QLatin1String("pull") ||
             action == QLatin1String("both"))
        co_await syncDevice(std::move(device), action);
}

// Looks for the device on the local network, lets the provider sync with it and turns the outcome
// into one message. After an error it stops there; otherwise it ends by reloading the list, which
// renews the last-synced texts and the review count.
QCoro::Task<void> DevicePairingController::syncDevice(protocol::CoreLinkedDevice device,
                                                      QString direction)
{
    QPointer self(this);
    QCoro::Task<bool> start = deps_.startDiscovery();
    co_await std::move(start);
    if (!self)
        co_return;
    // Peers turn up over time, so the list is read three seconds (kDiscoveryWait) after discovery
    // was started. Reading it at once could miss a device that has not been heard yet.
    co_await deps_.wait(kDiscoveryWait);
    if (!self)
        co_return;
    const QList<DiscoveredPeer> peers = deps_.discovered();
    // Every installation announcing the device's key is a candidate: the core keeps the first
    // that proves it.
    QStringList urls = device_addresses::findPeerUrls(device, peers);
    // takeFirst also shortens urls, so the first candidate and the rest are passed on separately:
    // from [A, B], url is A and urls is [B]. With no candidate, url is nullopt and urls stays
    // empty, and the sync is still requested.
    const std::optional<QString> url =
        urls.isEmpty() ? std::nullopt : std::optional<QString>(urls.takeFirst());
    const QString name = QString::fromStdString(device.name);
    log(QStringLiteral("DevicePairing: sync device=\"%1\" peerUrl=%2 direction=%3 peers=%4")
            .arg(name, url.value_or(QStringLiteral("null")), direction, peersForLog(peers)));
    co_await deps_.provider.triggerSync(device.id, direction, url, urls);
    if (!self)
        co_return;
    // References into the provider, not copies. They are read before the next co_await of this
    // coroutine, while they still describe the run that just ended.
    const auto& result = deps_.provider.lastResult();
    const auto& error = deps_.provider.error();
    // Takes a pointer to member, so one lambda prints any of the counters; without a result it
    // prints "null".
    const auto count = [&](std::int64_t protocol::CoreSyncResult::*field) {
        return result ? QString::number(*result.*field) : QStringLiteral("null");
    };
    log(QStringLiteral("DevicePairing: sync result sent=%1 received=%2 pending=%3 error=%4")
            .arg(count(&protocol::CoreSyncResult::sentCount),
                 count(&protocol::CoreSyncResult::receivedCount),
                 count(&protocol::CoreSyncResult::pendingReviewCount),
                 error.value_or(QStringLiteral("null"))));
    if (error) {
        errorSnack(*error);
        co_return;
    }
    const std::int64_t pending = result ? result->pendingReviewCount : 0;
    // Tested before the pending count, so when both apply the user reads about the level. The
    // waiting operations still show through pendingText.
    if (result && result->levelUnanswered) {
        // Not level, and not for want of a sync: the other device must be updated first.
        deps_.snackBars.warning(
            text("sync_done_level_unanswered").replace(QStringLiteral("%s"), name),
            kLevelUnansweredMs);
    } else if (pending <= 0) {
        deps_.snackBars.success(text("sync_done"));
    } else {
        // The snack bar stays until it is dealt with and may outlive this page, so its action
        // checks the controller before navigating.
        QPointer target(this);
        deps_.snackBars.persistentWithAction(
            NumberFormat::withCount(text("sync_done_with_pending"), pending,
                                    deps_.settings.locale()),
            text("sync_pending_review_action"), [target] {
                if (target)
                    target->deps_.go(QStringLiteral("/sync-review"));
            });
    }
    co_await loadDevices();
}

// Clears the operation log through the provider and reloads. The count comes back empty on
// failure, in which case the provider's error is shown and the list is left as it is.
QCoro::Task<void> DevicePairingController::resetSync()
{
    QPointer self(this);
    const auto count = co_await deps_.provider.resetOperationLog();
    if (!self)
        co_return;
    // Makes the backfill due again, so the reload below queues the operations anew if a device is
    // linked.
    backfillDone_ = false;
    if (!count) {
        errorSnack(deps_.provider.error().value_or(QString()));
        co_return;
    }
    deps_.snackBars.info(counted("operations_reset_count", *count));
    co_await loadDevices();
}

// --- Removal and confirmation ---

void DevicePairingController::removeDevice(int deviceId)
{
    if (const auto device = deviceById(deviceId))
        runDetached(askRemove(*device));
}

// Asks first, with the device's name as the message. No answer and a "no" both end it before the
// core is called.
QCoro::Task<void> DevicePairingController::askRemove(protocol::CoreLinkedDevice device)
{
    QPointer self(this);
    const QVariantMap question{{QStringLiteral("title"), text("pairing_remove_confirm")},
                               {QStringLiteral("message"), QString::fromStdString(device.name)},
                               {QStringLiteral("confirm"), text("delete")}};
    const auto answer = co_await prompts_->ask(QStringLiteral("confirmRemove"), question);
    if (!self || !answer || !answer->toBool())
        co_return;
    // false selects removal, true confirmation. The result is the failure's text, so an empty
    // string means it worked.
    const QString failure = co_await confirmOrRemove(false, device.id);
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        errorSnack(failure);
        co_return;
    }
    deps_.snackBars.info(text("pairing_remove_success"));
    co_await loadDevices();
}

void DevicePairingController::confirmDevice(int deviceId)
{
    // Only a device whose pairing settled a code can be confirmed: its card shows the code.
    const auto device = deviceById(deviceId);
    if (device && !device->confirmed && device->checkCode)
        runDetached(confirmListed(device->id));
}

QCoro::Task<void> DevicePairingController::confirmListed(std::int32_t deviceId)
{
    QPointer self(this);
    const QString failure = co_await confirmOrRemove(true, deviceId);
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        errorSnack(failure);
        co_return;
    }
    deps_.snackBars.success(text("pairing_success"));
    co_await loadDevices();
}

// --- Operations waiting for review ---

void DevicePairingController::openPendingActions()
{
    if (deps_.provider.pendingReviewCount() > 0)
        runDetached(showPendingActions());
}

QCoro::Task<void> DevicePairingController::showPendingActions()
{
    QPointer self(this);
    // Counted before the sheet opens and used for its subtitle only; the number may have changed
    // by the time the user chooses, which is why it is read again after the decision.
    const int count = deps_.provider.pendingReviewCount();
    // The review page names each one; approving all here takes them as they stand.
    const QVariantList entries{
        deviceAction("review", "sync_pending_review_action", "rate_review",
                     text("sync_pending_review_subtitle")),
        deviceAction("approve", "sync_review_approve_all", "check_circle",
                     counted("operations_count", count), "positive"),
        deviceAction("reset", "sync_reset_all", "cleaning_services", text("sync_reset_confirm"),
                     "negative"),
    };
    const QVariantMap sheet{{QStringLiteral("title"), pendingText()},
                            {QStringLiteral("entries"), entries}};
    const auto chosen = co_await prompts_->ask(QStringLiteral("deviceActions"), sheet);
    if (!self || !chosen)
        co_return;
    if (chosen->toString() == QLatin1String("review")) {
        deps_.go(QStringLiteral("/sync-review"));
        co_return;
    }
    // From here approve being false means reset, since any other id has returned.
    const bool approve = chosen->toString() == QLatin1String("approve");
    if (!approve && chosen->toString() != QLatin1String("reset"))
        co_return;
    // Only the chosen branch is evaluated, so just one of the two operations starts. Both give an
    // optional count, which lets one path handle the outcome: no value means failure.
    QCoro::Task<std::optional<int>> decision =
        approve ? deps_.provider.approveAll() : deps_.provider.resetOperationLog();
    const auto decided = co_await std::move(decision);
    if (!self)
        co_return;
    // Read after the decision, so it counts what is left. If five waited, three were applied and
    // two could not be, decided is 3 and stay is 2, and the warning names both numbers. With
    // nothing left, the plain approved count is shown.
    const int stay = deps_.provider.pendingReviewCount();
    if (!decided)
        errorSnack(deps_.provider.error().value_or(QString()));
    else if (approve && stay > 0)
        // What could not apply stays for the review page, which says why.
        deps_.snackBars.warning(
            PendingOpWords(deps_.translate, [this](const QString& key, qint64 n) {
                return TranslationService::plural(deps_.settings.locale(), key, n);
            }).appliedAndStayText(*decided, stay));
    else
        deps_.snackBars.info(
            counted(approve ? "operations_approved_count" : "operations_deleted_count", *decided));
    // Runs after a failed decision too, so the page shows the state that was actually reached.
    co_await loadDevices();
}

} // namespace vellumora
