// A library's registration with the hub: the first one, the silent and renewed ones, the
// cool-down after refused tokens, the stored configuration and the recovery code.

#include "providers/hub_directory_provider.h"

#include "providers/relay_nudge_subscription.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/hub/city_repository.h"
#include "services/hub/device_service.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "src/native/api/core_hub.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace vellumora {

namespace {

using vellumora::logging::log;

// An absent value stays absent, while an empty QString stays present as "", so the two can still
// be told apart in the parameters.
std::optional<std::string> stdText(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    return value->toStdString();
}

// Treats an empty string like a missing one, so a relay setting stored as "" is later sent as
// absent.
std::optional<QString> nonEmpty(const std::optional<std::string>& value)
{
    if (!value || value->empty())
        return std::nullopt;
    return QString::fromStdString(*value);
}

QString failureText(std::exception_ptr error)
{
    return ffi_policy::errorText(std::move(error));
}

// Minutes to wait after the n-th refused registration in a row.
constexpr int kBackoffMinutes[] = {1, 5, 15};

} // namespace

// Goes by the wording of the error text, since the refusal arrives here only as text: "Hub error
// 401: ..." matches anywhere in the string, "Hub error 403: ..." does not. The recovery and
// cool-down in registerLibrary both depend on this prefix.
bool HubDirectoryProvider::isRefusedToken(const QString& text)
{
    return text.contains(QLatin1String("Hub error 401:"));
}

// --- Registration ---

QCoro::Task<protocol::CoreRegisterParams> HubDirectoryProvider::buildParams(HubRegistration r)
{
    // The device is asked only for what the caller left unset; r is taken by value, so these fills
    // do not reach the caller's copy.
    if (!r.deviceModel)
        r.deviceModel = co_await deps_.device->getDeviceModel();
    if (!r.deviceFingerprint)
        r.deviceFingerprint = co_await deps_.device->getDeviceFingerprint();
    if (!r.appVersion)
        r.appVersion = co_await deps_.device->getAppVersion();
    protocol::CoreRegisterParams p;
    p.nodeId = r.nodeId.toStdString();
    p.displayName = r.displayName.toStdString();
    // The count narrows from 64 to 32 bits and is clamped first: -1 becomes 0 and 3000000000
    // becomes 2147483647 instead of wrapping.
    p.bookCount = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(r.bookCount, 0, std::numeric_limits<std::int32_t>::max()));
    p.isListed = r.isListed;
    p.requiresApproval = r.requiresApproval;
    p.acceptFrom = r.acceptFrom.toStdString();
    p.locationCountry = stdText(r.locationCountry);
    p.locationCityId = r.locationCityId;
    p.allowBorrowing = r.allowBorrowing;
    p.x25519PublicKey = stdText(r.x25519PublicKey);
    p.website = stdText(publishableWebsite(r.website));
    p.deviceModel = stdText(r.deviceModel);
    p.deviceFingerprint = stdText(r.deviceFingerprint);
    p.appVersion = stdText(r.appVersion);
    p.relayUrl = stdText(r.relayUrl);
    p.relayMailboxId = stdText(r.relayMailboxId);
    p.relayWriteToken = stdText(r.relayWriteToken);
    // Read from the preferences at build time and not from r, so callers cannot set it through the
    // registration.
    p.avatarConfig = stdText(prefs_.getString("avatarConfig"));
    co_return p;
}

// Ends the cool-down along with the failure count, so a later refusal is again treated as a first
// one. A token that could not be backed up does not undo the registration; it is only marked for
// another try.
void HubDirectoryProvider::resetAfterSuccess(const protocol::CoreDirectoryConfig& config,
                                             bool tokenBackedUp)
{
    config_ = DirectoryConfig::fromCore(config);
    registerFailures401_ = 0;
    last401At_.reset();
    restoredFromSecureStore_ = false;
    pendingWriteTokenBackup_ = !tokenBackedUp;
}

// Shared ending of a register or recover call: awaits it, backs up the new credentials and takes
// over the configuration. A thrown error lands in failure. False with failure still null means the
// provider was destroyed while waiting, so callers must check their own QPointer before they read
// failure.
QCoro::Task<bool>
HubDirectoryProvider::adoptRegistration(QCoro::Task<protocol::CoreDirectoryConfig> call,
                                        std::exception_ptr& failure)
{
    QPointer self(this);
    try {
        const protocol::CoreDirectoryConfig result = co_await std::move(call);
        if (!self)
            co_return false;
        // Runs before the state is reset because its result decides whether the backup stays
        // pending.
        const bool saved = co_await backupWriteToken();
        if (!self)
            co_return false;
        resetAfterSuccess(result, saved);
        co_await backupRecoveryCode();
        // The provider may have gone during the last wait; the guarded pointer then turns the
        // result into false.
        co_return static_cast<bool>(self);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return false;
}

// Sets the error and clears the loading flag before notify(), so listeners see the finished state
// in one go. Passing no failure also clears an error set earlier in the same run.
void HubDirectoryProvider::finishLoading(std::optional<QString> failure)
{
    error_ = std::move(failure);
    if (error_)
        log("HubDirectoryProvider register error: " + *error_);
    isLoading_ = false;
    notify();
}

QCoro::Task<bool> HubDirectoryProvider::registerLibrary(HubRegistration registration)
{
    QPointer self(this);
    isLoading_ = true;
    error_.reset();
    notify();
    // A token whose backup failed after an earlier registration is tried again first. If that
    // fails too, the flag stays set and the registration goes on regardless.
    if (pendingWriteTokenBackup_) {
        const bool saved = co_await backupWriteToken();
        if (!self)
            co_return false;
        if (saved)
            pendingWriteTokenBackup_ = false;
    }
    // Copied now because registration is moved into buildParams on the next line, and the recovery
    // below may still need the id.
    const QString nodeIdArgument = registration.nodeId;
    const protocol::CoreRegisterParams params = co_await buildParams(std::move(registration));
    if (!self)
        co_return false;

    std::exception_ptr failure;
    const bool registered = co_await adoptRegistration(ffi_.hubDirectoryRegister(params), failure);
    if (!self)
        co_return false;
    if (registered) {
        finishLoading();
        co_return true;
    }
    const QString text = failureText(failure);
    error_ = text;
    // Repairing is tried on the first refusal in a row. Later ones go straight to the cool-down,
    // unless the token in use was brought back from the credential store by loadConfig, which
    // earns one more attempt.
    if (isRefusedToken(text) && (registerFailures401_ == 0 || restoredFromSecureStore_)) {
        // The stored credentials were refused: take the registration over with the recovery
        // code when there is one, else start afresh under the same node id.
        std::optional<QString> code = co_await ffi_.hubDirectoryGetRecoveryCode();
        if (!self)
            co_return false;
        // The core's own code comes first; the copy in the credential store serves when the core
        // has none, for example after its database was replaced.
        if (!code || code->isEmpty())
            code = co_await auth_.getHubRecoveryCode();
        if (!self)
            co_return false;
        if (code && !code->isEmpty()) {
            // The id of the loaded configuration wins over the one passed in, which is used only
            // when no configuration is held.
            const QString nodeId = config_ ? config_->nodeId() : nodeIdArgument;
            std::exception_ptr recoverFailure;
            const bool recovered =
                co_await adoptRegistration(ffi_.hubDirectoryRecover(nodeId, *code), recoverFailure);
            code->fill(QChar(0));
            if (!self)
                co_return false;
            if (recovered) {
                // The take-over only renewed the credentials: the values of this registration
                // still have to reach the hub before it counts as done.
                const bool resent = co_await resendAfterRecovery(params);
                co_return resent;
            }
            log("HubDirectoryProvider: recovery with code failed: " + failureText(recoverFailure));
        }
        // The refused token is dropped from the core and from the credential store before starting
        // afresh. Were the stored copy left behind, loadConfig could import it again.
        co_await ffi_.hubDirectoryPurgeConfig();
        if (!self)
            co_return false;
        co_await auth_.deleteHubWriteToken();
        if (!self)
            co_return false;
        // Cleared even if the fresh attempt then fails, so ensureRegistered() no longer takes the
        // library for registered and the cool-down decides about the next try.
        config_.reset();
        restoredFromSecureStore_ = false;
        std::exception_ptr freshFailure;
        const bool fresh =
            co_await adoptRegistration(ffi_.hubDirectoryRegister(params), freshFailure);
        if (!self)
            co_return false;
        if (fresh) {
            finishLoading();
            co_return true;
        }
        log("HubDirectoryProvider: fresh registration failed: " + failureText(freshFailure));
    }
    // Judged by the first attempt's text, so one call adds one failure however many attempts it
    // made, and the same text is what the user gets to see.
    if (isRefusedToken(text)) {
        ++registerFailures401_;
        last401At_ = now();
        // The count picks the wait and stays at the last entry: failure 1 gives index 0 (1 min),
        // failure 2 gives 5 min, failure 3 and later give 15 min.
        const int index = std::clamp(registerFailures401_ - 1, 0, 2);
        log(QStringLiteral("HubDirectoryProvider: 401 failure #%1, next retry after %2 min")
                .arg(registerFailures401_)
                .arg(kBackoffMinutes[index]));
    }
    finishLoading(text);
    co_return false;
}

// Registers directly and not through adoptRegistration, whose backups and resets have just run for
// the take-over. If this call fails, the configuration from the take-over stays in place, but the
// error is shown and the result is false.
QCoro::Task<bool> HubDirectoryProvider::resendAfterRecovery(protocol::CoreRegisterParams params)
{
    QPointer self(this);
    std::exception_ptr failure;
    try {
        const protocol::CoreDirectoryConfig result = co_await ffi_.hubDirectoryRegister(params);
        if (!self)
            co_return false;
        config_ = DirectoryConfig::fromCore(result);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    finishLoading(failure ? std::optional<QString>(failureText(failure)) : std::nullopt);
    co_return !failure;
}

// Compares the time since the last refusal with the wait for the current count. After two refusals
// the wait is 300000000 microseconds; 4 minutes later 240000000 have passed, so it is still
// running. Without a counted refusal it is never running. Only ensureRegistered() asks;
// reRegister() goes ahead without it.
bool HubDirectoryProvider::coolDownRunning() const
{
    if (registerFailures401_ <= 0 || !last401At_)
        return false;
    const int index = std::clamp(registerFailures401_ - 1, 0, 2);
    const qint64 waitMicros = static_cast<qint64>(kBackoffMinutes[index]) * 60'000'000;
    const qint64 elapsedMicros = last401At_->msecsTo(now()) * 1000;
    return elapsedMicros < waitMicros;
}

// A held configuration is enough and no request is made. After a new registration the
// configuration is read back from the core, but a failure there does not change the result; it
// shows up in error_.
QCoro::Task<bool> HubDirectoryProvider::ensureRegistered()
{
    if (config_)
        co_return true;
    if (coolDownRunning())
        co_return false;
    QPointer self(this);
    const bool ok = co_await ensureSilentRegistration();
    if (!self)
        co_return false;
    if (ok)
        co_await loadConfig();
    co_return ok;
}

QCoro::Task<std::optional<QString>> HubDirectoryProvider::ownX25519Key()
{
    auto key = co_await ffi_.getLocalX25519PublicKey();
    if (key && key->isEmpty())
        key.reset();
    co_return key;
}

// A failed read gives empty credentials instead of an error, so a library without a working relay
// can still register.
QCoro::Task<RelayCredentials> HubDirectoryProvider::readRelayCredentials()
{
    RelayCredentials credentials;
    try {
        const auto config = co_await ffi_.getRelayConfig();
        if (config) {
            credentials.relayUrl = nonEmpty(config->relayUrl);
            credentials.mailboxId = nonEmpty(config->mailboxUuid);
            credentials.writeToken = nonEmpty(config->writeToken);
        }
    } catch (...) {
        credentials = {};
    }
    co_return credentials;
}

// Awaits both values before writing to registration, so it is left untouched if the provider goes
// away meanwhile. The caller must keep registration alive until the task ends. An error while
// reading the key is passed on to the caller; one while reading the relay is not.
QCoro::Task<RelayCredentials> HubDirectoryProvider::fillKeyAndRelay(HubRegistration& registration)
{
    QPointer self(this);
    std::optional<QString> key = co_await ownX25519Key();
    if (!self)
        co_return RelayCredentials{};
    RelayCredentials relay = co_await readRelayCredentials();
    if (!self)
        co_return RelayCredentials{};
    registration.x25519PublicKey = std::move(key);
    registration.relayUrl = relay.relayUrl;
    registration.relayMailboxId = relay.mailboxId;
    registration.relayWriteToken = relay.writeToken;
    co_return relay;
}

// Registers with fixed, unlisted settings and no borrowing, without asking the user. Errors while
// gathering the values are only logged and leave error_ and isLoading_ alone; from
// registerLibrary() on, they are shown like those of other registrations.
QCoro::Task<bool> HubDirectoryProvider::ensureSilentRegistration()
{
    QPointer self(this);
    HubRegistration r;
    try {
        r.nodeId = co_await auth_.getOrCreateLibraryUuid();
        if (!self)
            co_return false;
        r.displayName = storedLibraryName();
        r.bookCount = co_await ffi_.countBooks();
        if (!self)
            co_return false;
        r.isListed = false;
        r.requiresApproval = false;
        r.acceptFrom = QStringLiteral("anyone");
        r.allowBorrowing = false;
        co_await fillKeyAndRelay(r);
        if (!self)
            co_return false;
        const Location location = co_await currentLocation();
        if (!self)
            co_return false;
        r.locationCityId = location.cityId;
        r.locationCountry = location.country;
    } catch (const std::exception& e) {
        log(QStringLiteral("HubDirectoryProvider _ensureSilentRegistration error: ") +
            QString::fromUtf8(e.what()));
        co_return false;
    }
    const bool ok = co_await registerLibrary(std::move(r));
    co_return ok;
}

// Sends the registration again with a new name, place and website while keeping the listing,
// approval and borrowing settings of the held configuration; without one it does nothing. relayOut
// may be null; otherwise it must outlive the task, and it is filled before the hub is called, so
// it is set even when registering fails.
QCoro::Task<bool> HubDirectoryProvider::reRegister(QString displayName,
                                                   std::optional<QString> country,
                                                   std::optional<std::int64_t> cityId,
                                                   std::optional<QString> website,
                                                   RelayCredentials* relayOut)
{
    if (!config_)
        co_return false;
    QPointer self(this);
    const DirectoryConfig current = *config_;
    HubRegistration r;
    r.nodeId = current.nodeId();
    r.isListed = current.isListed();
    r.requiresApproval = current.requiresApproval();
    r.acceptFrom = current.acceptFrom();
    r.allowBorrowing = current.allowBorrowing();
    r.displayName = std::move(displayName);
    r.locationCountry = std::move(country);
    r.locationCityId = cityId;
    r.website = std::move(website);
    r.bookCount = co_await ffi_.countBooks();
    if (!self)
        co_return false;
    const RelayCredentials relay = co_await fillKeyAndRelay(r);
    if (!self)
        co_return false;
    if (relayOut)
        *relayOut = relay;
    const bool ok = co_await registerLibrary(std::move(r));
    co_return ok;
}

// Reads the configuration from the core, restoring it from the credential store if needed, and
// replaces config_ by the outcome, including by nothing. If reading throws, the old config_ stays
// and error_ is set.
QCoro::Task<void> HubDirectoryProvider::loadConfig()
{
    QPointer self(this);
    isLoading_ = true;
    error_.reset();
    notify();
    std::exception_ptr failure;
    try {
        auto found = co_await ffi_.hubDirectoryGetConfig();
        if (!self)
            co_return;
        if (!found) {
            // The core lost its registration (a new database): the write token kept in the
            // credential store brings it back.
            try {
                const auto token = co_await auth_.getHubWriteToken();
                if (token && !token->isEmpty()) {
                    const QString uuid = co_await auth_.getOrCreateLibraryUuid();
                    const bool imported = co_await ffi_.hubDirectoryImportWriteToken(uuid, *token);
                    if (imported && self) {
                        // Lets registerLibrary() try the recovery again if the hub refuses this
                        // restored token, even after earlier refusals.
                        restoredFromSecureStore_ = true;
                        found = co_await ffi_.hubDirectoryGetConfig();
                    }
                }
            } catch (const std::exception& e) {
                log(QStringLiteral("HubDirectoryProvider: restoring the registration failed: ") +
                    QString::fromUtf8(e.what()));
            }
            if (!self)
                co_return;
        }
        if (found)
            config_ = DirectoryConfig::fromCore(*found);
        else
            config_.reset();
        if (config_) {
            const auto stored = co_await auth_.getHubRecoveryCode();
            if (!self)
                co_return;
            // Saves the code only when the store has none, which makes up for a backup that failed
            // at registration.
            if (!stored || stored->isEmpty())
                co_await backupRecoveryCode();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        error_ = failureText(failure);
        log("HubDirectoryProvider loadConfig error: " + *error_);
    }
    isLoading_ = false;
    notify();
}

// True only once the credential store has finished saving; a missing token or a logged error gives
// false, which the callers keep as a pending backup.
QCoro::Task<bool> HubDirectoryProvider::backupWriteToken()
{
    try {
        auto token = co_await ffi_.hubDirectoryExportWriteToken();
        if (!token)
            co_return false;
        co_await auth_.saveHubWriteToken(*token);
        token->fill(QChar(0));
        co_return true;
    } catch (const std::exception& e) {
        log(QStringLiteral("HubDirectoryProvider: write token backup failed: ") +
            QString::fromUtf8(e.what()));
    }
    co_return false;
}

// Failure is only logged: the registration itself does not depend on this copy, and loadConfig()
// tries again while the store holds no code.
QCoro::Task<void> HubDirectoryProvider::backupRecoveryCode()
{
    try {
        auto code = co_await ffi_.hubDirectoryGetRecoveryCode();
        if (code && !code->isEmpty()) {
            co_await auth_.saveHubRecoveryCode(*code);
            code->fill(QChar(0));
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("HubDirectoryProvider: recovery code backup failed: ") +
            QString::fromUtf8(e.what()));
    }
}

QCoro::Task<std::optional<QString>> HubDirectoryProvider::getRecoveryCode()
{
    return ffi_.hubDirectoryGetRecoveryCode();
}

// Takes over a registration with a code that was passed in. Unlike the recovery inside
// registerLibrary(), it sends no library values afterwards, and a failure leaves the held
// configuration and the stored credentials as they were.
QCoro::Task<bool> HubDirectoryProvider::recoverWithCode(QString nodeId, QString code)
{
    QPointer self(this);
    isLoading_ = true;
    error_.reset();
    notify();
    std::exception_ptr failure;
    const bool recovered =
        co_await adoptRegistration(ffi_.hubDirectoryRecover(nodeId, code), failure);
    code.fill(QChar(0));
    if (!self)
        co_return false;
    finishLoading(recovered ? std::nullopt : std::optional<QString>(failureText(failure)));
    co_return recovered;
}

// Drops spaces and hyphens, then groups by four: "abcd efgh-ijkl" becomes "ABCD-EFGH-IJKL".
// Anything that is not 12 characters after cleaning comes back in upper case without hyphens, so a
// half-typed code is not grouped.
QString HubDirectoryProvider::formatRecoveryCode(const QString& code)
{
    static const QRegularExpression separators(QStringLiteral("[\\s-]"));
    QString cleaned = code;
    cleaned.remove(separators);
    cleaned = cleaned.toUpper();
    if (cleaned.size() != 12)
        return cleaned;
    return cleaned.left(4) + QLatin1Char('-') + cleaned.mid(4, 4) + QLatin1Char('-') +
           cleaned.mid(8);
}

} // namespace vellumora
