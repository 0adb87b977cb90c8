/*
 * Backs the network part of the settings page: the relay connection, the local-network and privacy
 * switches, and the cache of peer covers. Plain switches go to ThemeProvider through runSwitch,
 * and its changed signal brings the stored values back to the page. The relay calls share
 * relayRunning_, which keeps automatic connecting, connecting by hand and disconnecting from
 * overlapping. Many page-facing methods just start a coroutine, often a twin ending in Now; after
 * a wait these check a QPointer before touching members, as the controller may be gone.
 */
#include "ui/settings/network/network_settings_controller.h"

#include "providers/hub_directory_provider.h"
#include "providers/theme_provider.h"
#include "services/api/api_request_error.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/covers/peer_book_cover_cache_manager.h"
#include "services/peers/mdns_service.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/settings/page/confirm_destructive.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"
#include "utils/locale/number_format.h"

#include <QPointer>

namespace vellumora {

namespace {

// In megabytes. The store ignores a value it does not offer, so a size added here must be one the
// store accepts too.
constexpr int kCoverCapChoices[] = {50, 100, 200, 500};
constexpr int kShortSnackMs = 2000;
constexpr int kLongSnackMs = 8000;

// The answer's "error", else `failed`.
QString relayAnswerError(const ApiResponse& reply, const QString& failed)
{
    if (reply.data.is_object()) {
        const auto error = reply.data.find("error");
        if (error != reply.data.end() && error->is_string())
            return QString::fromStdString(error->get<std::string>());
    }
    return failed;
}

// What a relay call that failed says: the answer's "error" when the core answered (`failed` when it
// is no text), else the failure's own text.
QString relayFailureText(std::exception_ptr failure, const QString& failed)
{
    // Rethrowing is the way to learn the type inside an exception_ptr. Types other than
    // ApiRequestError fall through to the general text at the end.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiRequestError& error) {
        if (error.response()) {
            const ApiResponse reply = ApiResponse::fromHttp(*error.response());
            const QString text = relayAnswerError(reply, failed);
            // {"error": "mailbox full"} gives that text and {"error": 5} gives `failed`. A body
            // without "error" is passed over in favour of the exception's own text.
            if (reply.data.is_object() && reply.data.contains("error"))
                return text;
        }
    } catch (...) {
    }
    return ffi_policy::errorText(failure);
}

// Tells a refusal from silence: true when the exception carries an HTTP response, false when it
// has none or something else was thrown. readRelayConfig depends on the difference.
bool answeredWithStatus(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiRequestError& error) {
        return error.response().has_value();
    } catch (...) {
    }
    return false;
}

// The store logs and reverts what the core refused; nobody is shown it.
QCoro::Task<void> applyLoggedSwitch(QCoro::Task<void> change, QString name)
{
    // Both parameters are values, so the coroutine frame still owns the task and the name after
    // runSwitch has returned.
    try {
        co_await std::move(change);
    } catch (...) {
        logging::log(name + QStringLiteral(" failed: ") +
                     ffi_policy::errorText(std::current_exception()));
    }
}

} // namespace

NetworkSettingsController::NetworkSettingsController(Services services, QObject* parent)
    : QObject(parent), s_(std::move(services))
{
    // Callbacks the caller left empty get a default, so the methods below can call them unchecked.
    if (!s_.peerCount)
        s_.peerCount = [] { return int(MdnsService::peers().size()); };
    if (!s_.coverCacheSize)
        s_.coverCacheSize = [] { return PeerBookCoverCacheManager::diskSizeBytes(); };
    if (!s_.clearCoverCache)
        s_.clearCoverCache = [] { return PeerBookCoverCacheManager::clearAll(); };
    connect(&s_.settings, &ThemeProvider::changed, this, &NetworkSettingsController::changed);
    // The privacy card follows the listing.
    connect(&s_.directory, &HubDirectoryProvider::changed, this,
            &NetworkSettingsController::changed);
}

QString NetworkSettingsController::text(const QString& key) const
{
    return TranslationService::translate(s_.settings.locale(), key);
}

bool NetworkSettingsController::remoteReachable() const
{
    return s_.settings.remoteReachableEnabled();
}

QString NetworkSettingsController::mailboxText() const
{
    if (mailboxUuid_.isEmpty())
        return {};
    // Shows the first eight characters: a UUID starting 3f2a91c4-77de becomes "Mailbox:
    // 3f2a91c4...".
    return QStringLiteral("Mailbox: ") + mailboxUuid_.left(8) + QStringLiteral("...");
}

bool NetworkSettingsController::discoveryEnabled() const
{
    return s_.settings.networkDiscoveryEnabled();
}

int NetworkSettingsController::peersDetected() const
{
    // With discovery off this is 0 and peerCount is not called.
    return discoveryEnabled() ? s_.peerCount() : 0;
}

bool NetworkSettingsController::privacyActive() const
{
    // One of the three is enough; without a directory configuration the library counts as not
    // listed.
    const bool listed = s_.directory.config() && s_.directory.config()->isListed();
    return discoveryEnabled() || listed || remoteReachable();
}

bool NetworkSettingsController::peerOfflineCaching() const
{
    return s_.settings.peerOfflineCachingEnabled();
}

bool NetworkSettingsController::allowLibraryCaching() const
{
    return s_.settings.allowLibraryCaching();
}

bool NetworkSettingsController::connectionValidation() const
{
    return s_.settings.connectionValidationEnabled();
}

bool NetworkSettingsController::showViewCount() const
{
    return s_.settings.showViewCount();
}

bool NetworkSettingsController::peerCoverDisplay() const
{
    return s_.settings.peerCoverDisplayEnabled();
}

int NetworkSettingsController::coverCapMb() const
{
    return s_.settings.peerCoverCacheCapMb();
}

QVariantList NetworkSettingsController::coverCapOptions() const
{
    QVariantList out;
    for (const int mb : kCoverCapChoices)
        out.append(QVariantMap{
            {QStringLiteral("value"), mb},
            {QStringLiteral("label"), NumberFormat::megabytes(mb, s_.settings.locale())}});
    return out;
}

QString NetworkSettingsController::coverUsageText() const
{
    // Bytes to megabytes with one decimal: 5767168 / 1048576 is 5.5. An unset size, still being
    // measured or not measurable, shows as dots beside the cap.
    const QString used = coverUsage_ ? NumberFormat::decimal(double(*coverUsage_) / 1048576.0, 1,
                                                             s_.settings.locale())
                                     : QStringLiteral("...");
    return TranslationService::translate(
        s_.settings.locale(), QStringLiteral("peer_cover_cache_usage"),
        {{QStringLiteral("used"), used},
         {QStringLiteral("cap"), NumberFormat::count(coverCapMb(), s_.settings.locale())}});
}

// --- Relay ---

void NetworkSettingsController::setRelayRunning(bool running)
{
    // The shared lock of the relay coroutines: each raises it before its request and lowers it at
    // the end, which also announces fields changed in between.
    relayRunning_ = running;
    emit relayChanged();
}

bool NetworkSettingsController::takeRelaySetup(const ApiResponse& reply, const QString& hubUrl)
{
    // Exactly 200 with a JSON object counts as a relay that was set up; the result tells callers
    // whether to go on and publish it.
    if (!reply.hasStatus(200) || !reply.data.is_object())
        return false;
    relayConnected_ = true;
    const auto mailbox = reply.data.find("mailbox_uuid");
    // A missing or non-text mailbox clears the old one but does not undo the connection.
    mailboxUuid_ = mailbox != reply.data.end() && mailbox->is_string()
                       ? QString::fromStdString(mailbox->get<std::string>())
                       : QString();
    relayUrl_ = hubUrl;
    emit relayChanged();
    return true;
}

QCoro::Task<void> NetworkSettingsController::readRelayConfig()
{
    QPointer self(this);
    ApiService& api = s_.api;
    bool configured = false;
    try {
        const ApiResponse reply = co_await api.getRelayConfig();
        if (!self)
            co_return;
        // A body that is no object gives end() here. The comparison with end() below must stay
        // ahead of is_string(), which reads through the iterator.
        const auto url = reply.data.is_object() ? reply.data.find("relay_url") : reply.data.end();
        if (reply.hasStatus(200) && url != reply.data.end() && url->is_string()) {
            configured = true;
            relayConnected_ = true;
            relayUrl_ = QString::fromStdString(url->get<std::string>());
            const auto mailbox = reply.data.find("mailbox_uuid");
            mailboxUuid_ = mailbox != reply.data.end() && mailbox->is_string()
                               ? QString::fromStdString(mailbox->get<std::string>())
                               : QString();
            emit relayChanged();
        } else {
            relayUrl_ = ApiService::hubUrl();
        }
    } catch (...) {
        if (!self)
            co_return;
        relayUrl_ = ApiService::hubUrl();
        // A configuration the core answered without (a client that throws on a status other
        // than 2xx) is no relay; one that could not be read leaves the flags as they were.
        if (!answeredWithStatus(std::current_exception()))
            co_return;
    }
    // Reached when the core answered. A 404 that the client throws still gets here and may set up
    // the relay; a refused connection has already returned above, since it says nothing about
    // whether a relay is configured.
    if (!configured && remoteReachable())
        runDetached(autoConnectRelay());
}

QCoro::Task<void> NetworkSettingsController::autoConnectRelay()
{
    // Leaves a connected relay alone. connectRelayNow does not test relayConnected_, so the user
    // can run the set-up again.
    if (relayConnected_ || relayRunning_)
        co_return;
    const QString hub = ApiService::hubUrl();
    if (hub.isEmpty())
        co_return;
    QPointer self(this);
    ApiService& api = s_.api;
    HubDirectoryProvider& directory = s_.directory;
    setRelayRunning(true);
    try {
        const ApiResponse reply = co_await api.setupRelay(hub);
        if (!self)
            co_return;
        if (takeRelaySetup(reply, hub)) {
            // takeRelaySetup has already marked the relay connected; a failure to publish is
            // logged below and does not undo that.
            co_await directory.ensureRelayPublished();
            if (!self)
                co_return;
        }
    } catch (...) {
        // This attempt runs on its own after a load or a switch change, so a failure goes to the
        // log; connectRelayNow shows it to the user.
        logging::log(QStringLiteral("Auto-connect relay failed: ") +
                     ffi_policy::errorText(std::current_exception()));
        if (!self)
            co_return;
    }
    setRelayRunning(false);
}

void NetworkSettingsController::setRemoteReachable(bool on)
{
    runDetached(setRemoteReachableNow(on));
}

QCoro::Task<void> NetworkSettingsController::setRemoteReachableNow(bool on)
{
    QPointer self(this);
    // The store's change finishes before a connection is tried; if it throws, none is.
    co_await s_.settings.setRemoteReachableEnabled(on);
    // Switching it off keeps the relay as it is.
    if (self && on)
        runDetached(autoConnectRelay());
}

void NetworkSettingsController::connectRelay()
{
    runDetached(connectRelayNow());
}

QCoro::Task<void> NetworkSettingsController::connectRelayNow()
{
    const QString hub = ApiService::hubUrl();
    if (hub.isEmpty() || relayRunning_)
        co_return;
    QPointer self(this);
    ApiService& api = s_.api;
    HubDirectoryProvider& directory = s_.directory;
    SnackBarHost& snackBars = s_.snackBars;
    setRelayRunning(true);
    try {
        const ApiResponse reply = co_await api.setupRelay(hub);
        if (!self)
            co_return;
        if (takeRelaySetup(reply, hub)) {
            co_await directory.ensureRelayPublished();
            if (!self)
                co_return;
            snackBars.info(text(QStringLiteral("relay_connected")));
        } else {
            // The core answered but set up no relay; its own error text is shown when there is
            // one.
            snackBars.error(relayAnswerError(reply, text(QStringLiteral("connection_failed"))));
        }
    } catch (...) {
        if (!self)
            co_return;
        snackBars.error(
            relayFailureText(std::current_exception(), text(QStringLiteral("connection_failed"))));
    }
    setRelayRunning(false);
}

void NetworkSettingsController::disconnectRelay()
{
    runDetached(disconnectRelayNow());
}

QCoro::Task<void> NetworkSettingsController::disconnectRelayNow()
{
    // Tested before the dialog to spare a pointless question, and again after it, because an
    // automatic connection can start while the dialog is open.
    if (relayRunning_)
        co_return;
    QPointer self(this);
    ApiService& api = s_.api;
    SnackBarHost& snackBars = s_.snackBars;
    const bool confirmed = co_await confirmDestructiveAction(
        s_.prompts, QStringLiteral("confirm_remote_disconnect_action"),
        QStringLiteral("confirm_remote_disconnect_body"),
        QStringLiteral("confirm_remote_disconnect_title"));
    if (!self || !confirmed || relayRunning_)
        co_return;
    setRelayRunning(true);
    try {
        const ApiResponse reply = co_await api.disconnectRelay();
        if (!self)
            co_return;
        // Only a mailbox the core let go of is gone.
        if (reply.isSuccess()) {
            // No signal is needed here: setRelayRunning(false) below announces both fields.
            // relayUrl_ keeps its address.
            relayConnected_ = false;
            mailboxUuid_.clear();
        } else {
            snackBars.error(relayAnswerError(reply, text(QStringLiteral("connection_failed"))));
        }
    } catch (...) {
        if (!self)
            co_return;
        snackBars.error(
            relayFailureText(std::current_exception(), text(QStringLiteral("connection_failed"))));
    }
    setRelayRunning(false);
}

// --- Local network and privacy ---

void NetworkSettingsController::runSwitch(QCoro::Task<void> task, const char* what)
{
    // QCoro tasks start eagerly, so the store's setter has already begun when its task arrives
    // here. What this adds is waiting for its end and logging a failure under `what`.
    runDetached(applyLoggedSwitch(std::move(task), QString::fromLatin1(what)));
}

void NetworkSettingsController::setDiscoveryEnabled(bool on)
{
    runSwitch(s_.settings.setNetworkEnabled(on), "setNetworkEnabled");
}

void NetworkSettingsController::reshowInviteBanner()
{
    // Removing the entry, rather than writing false, returns the preference to its unset state.
    s_.prefs.remove("invite_banner_dismissed");
    s_.snackBars.info(text(QStringLiteral("settings_reshow_invite_banner_done")), kShortSnackMs);
}

void NetworkSettingsController::setPeerOfflineCaching(bool on)
{
    runSwitch(s_.settings.setPeerOfflineCachingEnabled(on), "setPeerOfflineCachingEnabled");
}

void NetworkSettingsController::setAllowLibraryCaching(bool on)
{
    runSwitch(s_.settings.setAllowLibraryCaching(on), "setAllowLibraryCaching");
}

void NetworkSettingsController::setConnectionValidation(bool on)
{
    runDetached(setConnectionValidationNow(on));
}

QCoro::Task<void> NetworkSettingsController::setConnectionValidationNow(bool on)
{
    QPointer self(this);
    // Stays empty when the change throws, so that case is logged and shows no snack. Otherwise the
    // names "A" and "B" put "A, B" in place of the %s in the text.
    QStringList unreached;
    try {
        unreached = co_await s_.settings.setConnectionValidationEnabled(on);
    } catch (...) {
        logging::log(QStringLiteral("setConnectionValidationEnabled failed: ") +
                     ffi_policy::errorText(std::current_exception()));
    }
    // Accepted here all the same: the user learns which libraries were not told.
    if (self && !unreached.isEmpty())
        s_.snackBars.info(text(QStringLiteral("settings_peers_not_reached"))
                              .replace(QStringLiteral("%s"), unreached.join(QStringLiteral(", "))),
                          kLongSnackMs);
}

void NetworkSettingsController::setShowViewCount(bool on)
{
    runSwitch(s_.settings.setShowViewCount(on), "setShowViewCount");
}

void NetworkSettingsController::setPeerCoverDisplay(bool on)
{
    runSwitch(s_.settings.setPeerCoverDisplayEnabled(on), "setPeerCoverDisplayEnabled");
}

// --- Peer covers ---

void NetworkSettingsController::chooseCoverCap(int capMb)
{
    runDetached(chooseCoverCapNow(capMb));
}

QCoro::Task<void> NetworkSettingsController::chooseCoverCapNow(int capMb)
{
    QPointer self(this);
    // The store ignores a value it does not offer and the cap already set.
    co_await s_.settings.setPeerCoverCacheCapMb(capMb);
    if (!self)
        co_return;
    // Measured again even when the store ignored the choice.
    co_await readCoverUsage();
}

void NetworkSettingsController::refreshCoverUsage()
{
    runDetached(readCoverUsage());
}

QCoro::Task<void> NetworkSettingsController::readCoverUsage()
{
    QPointer self(this);
    // Numbers the reads so that the newest wins: if read 2 starts while read 1 is measuring, read
    // 1 returns with serial 1 against coverReads_ 2 and drops its result. Without this a slow old
    // read could overwrite a newer size.
    const quint64 serial = ++coverReads_;
    // Cleared first, so the page shows dots and not the former size while measuring.
    coverUsage_.reset();
    emit coverUsageChanged();
    std::optional<qint64> size;
    try {
        const qint64 measured = co_await s_.coverCacheSize();
        size = measured;
    } catch (...) {
        // Shown as "..." like a size not known yet.
    }
    // self is tested first because coverReads_ is a member.
    if (!self || serial != coverReads_)
        co_return;
    coverUsage_ = size;
    emit coverUsageChanged();
}

void NetworkSettingsController::clearCoverCache()
{
    runDetached(clearCoverCacheNow());
}

QCoro::Task<void> NetworkSettingsController::clearCoverCacheNow()
{
    QPointer self(this);
    SnackBarHost& snackBars = s_.snackBars;
    const QString done = text(QStringLiteral("peer_cover_cache_clear_done"));
    const QString failed = text(QStringLiteral("peer_cover_cache_clear_failed"));
    const bool confirmed = co_await confirmDestructiveAction(
        s_.prompts, QStringLiteral("peer_cover_cache_clear_action"),
        QStringLiteral("peer_cover_cache_clear_body"),
        QStringLiteral("peer_cover_cache_clear_title"));
    if (!self || !confirmed)
        co_return;
    // A copy held by this coroutine: the function object, with whatever it captures, stays alive
    // during the call even if the controller and its s_ go away.
    std::function<QCoro::Task<void>()> clear = s_.clearCoverCache;
    co_await clear();
    if (!self)
        co_return;
    // The fresh size decides the message below. An unset size, as after a failed measurement, is
    // not taken as proof of an empty folder.
    co_await readCoverUsage();
    if (!self)
        co_return;
    // Cleared is said only of a folder that is empty afterwards.
    if (coverUsage_ && *coverUsage_ == 0)
        snackBars.success(done, kShortSnackMs);
    else
        snackBars.error(failed);
}

} // namespace vellumora
