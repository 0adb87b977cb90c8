/*
 * Restores a backup archive over the live database, or puts back an earlier copy of it, and then
 * ends the application, because the database it runs on has been replaced. The secret is taken
 * into one buffer first; restore() moves that buffer out, calls the core, then applies the library
 * identity and, when asked, the preferences. The restart is decided by three pieces of shared
 * state: whether a restore succeeded, whether one is still running and how many pages are
 * attached. Coroutines here hold a QPointer to the service, since it may be destroyed while they
 * are suspended.
 */
#include "services/backup/restore_service.h"

#include "services/backup/backup_prefs_whitelist.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/preference_store.h"
#include "src/native/api/core_backup.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"
#include "utils/secret_wipe.h"

#include <QPointer>

#include <sodium.h>

#include <stdexcept>

namespace vellumora {

namespace {

using vellumora::logging::log;

std::optional<std::string> optionalStd(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return text->toStdString();
}

// Zero-fills a secret buffer and keeps its size (its holder may still look at it).
void zeroRestoreSecret(const std::shared_ptr<protocol::Bytes>& secret)
{
    if (secret && !secret->empty())
        sodium_memzero(secret->data(), secret->size());
}

// A free function that owns its arguments, so it can outlive the service while the user reads the
// message. If the service is gone by then, nothing is left to call and the process is not ended
// from here.
QCoro::Task<void> tellThenExit(QPointer<RestoreService> service,
                               std::function<QCoro::Task<void>()> ask)
{
    if (ask) {
        QCoro::Task<void> told = ask();
        co_await std::move(told);
    }
    if (service)
        service->exitForRestart();
}

} // namespace

// askRestart and secretTaken stay empty here; unless the caller sets askRestart, a restart without
// a page goes straight to the exit.
RestoreServiceParts RestoreServiceParts::production(QString liveDatabasePath, QString coversDir,
                                                    std::function<void(int)> exit)
{
    RestoreServiceParts parts;
    // Not coroutines: each call of the core writes its arguments before it returns, so the
    // temporary texts may go right after.
    parts.readManifest = [](QString path) { return native::readManifestFfi(path.toStdString()); };
    parts.restore = [](const RestoreCall& c) {
        return native::restoreBackupFfi(c.archivePath.toStdString(), c.secret, c.mode.toStdString(),
                                        c.restoreIdentity, optionalStd(c.currentLibraryUuid),
                                        c.liveDatabasePath.toStdString(),
                                        c.coversDir.toStdString());
    };
    parts.listRollbacks = [](QString live) {
        return native::listAvailableRollbacksFfi(live.toStdString());
    };
    parts.rollBack = [](QString point, QString live) {
        return native::restoreFromRollbackFfi(point.toStdString(), live.toStdString());
    };
    parts.liveDatabasePath = std::move(liveDatabasePath);
    parts.coversDir = std::move(coversDir);
    parts.exit = std::move(exit);
    return parts;
}

RestoreService::RestoreService(AuthService auth, PreferenceStore& prefs, RestoreServiceParts parts,
                               QObject* parent)
    : QObject(parent), auth_(auth), prefs_(prefs), parts_(std::move(parts))
{
}

// Wipes only a secret still waiting in the buffer. A restore under way has moved its buffer out
// and zeroes it itself.
RestoreService::~RestoreService()
{
    wipeSecret();
}

QCoro::Task<protocol::CoreBackupManifestPreview> RestoreService::readManifest(QString archivePath)
{
    co_return co_await parts_.readManifest(std::move(archivePath));
}

// ---- the secret ----------------------------------------------------------------------------

void RestoreService::replaceSecret(const QByteArray& utf8)
{
    // Filled before the old buffer is wiped, so a failed allocation leaves the held secret as it
    // was.
    auto fresh = std::make_shared<protocol::Bytes>(utf8.begin(), utf8.end());
    wipeSecret();
    secret_ = std::move(fresh);
    if (parts_.secretTaken)
        parts_.secretTaken(secret_);
}

void RestoreService::wipeSecret()
{
    // Zeroed before the pointer is dropped: the buffer is shared, and another holder would
    // otherwise keep the secret readable.
    zeroRestoreSecret(secret_);
    secret_.reset();
}

void RestoreService::takeSecret(const QString& text)
{
    // The UTF-8 copy is named so that it can be wiped once the buffer has its own; the caller's
    // text remains the caller's to wipe.
    QByteArray utf8 = text.toUtf8();
    replaceSecret(utf8);
    wipeUtf8(utf8);
}

QCoro::Task<bool> RestoreService::takeStoredSecret(QString unlockKind,
                                                   std::function<bool()> stillWanted)
{
    QPointer self(this);
    std::optional<QString> stored;
    if (unlockKind == QLatin1String("recovery_code"))
        stored = co_await auth_.getHubRecoveryCode();
    else if (unlockKind == QLatin1String("passphrase"))
        stored = co_await auth_.getAutoBackupPassphrase();
    if (!stored || stored->isEmpty())
        co_return false;
    // The service is checked first, so stillWanted is not asked once it is gone. The text read
    // from the store is wiped on this way out as well.
    if (!self || (stillWanted && !stillWanted())) {
        wipeText(*stored);
        co_return false;
    }
    takeSecret(*stored);
    wipeText(*stored);
    co_return true;
}

// ---- the restore ---------------------------------------------------------------------------

QCoro::Task<RestoreOutcome> RestoreService::restore(QString archivePath, QString mode,
                                                    bool restoreIdentity, bool archiveSettings)
{
    QPointer self(this);
    // Tested before the buffer is moved out, so a refused second call leaves a newly entered
    // secret in place.
    if (running_)
        co_return RestoreOutcome{std::nullopt, QStringLiteral("A restore is already running")};
    // The call's buffer: the one the wizard filled, wiped below on every way out.
    const std::shared_ptr<protocol::Bytes> secret = std::exchange(secret_, nullptr);
    if (!secret || secret->empty())
        co_return RestoreOutcome{std::nullopt, QStringLiteral("No secret to open the archive")};
    if (parts_.liveDatabasePath.isEmpty()) {
        zeroRestoreSecret(secret);
        co_return RestoreOutcome{std::nullopt,
                                 QStringLiteral("The library's database is not open")};
    }
    // Nothing suspends between the test of running_ and this line, so two calls cannot both get
    // past it.
    running_ = true;
    emit runningChanged();
    RestoreOutcome outcome;
    try {
        const QString uuid = co_await auth_.getOrCreateLibraryUuid();
        if (!self) {
            zeroRestoreSecret(secret);
            co_return outcome;
        }
        // Merging never takes the archive's identity: its box is not shown then, so a tick
        // left from the other mode would replace the identity unseen.
        const bool identity = mode == QLatin1String("replace") && restoreIdentity;
        // The call holds a reference to the secret, not a copy; the shared pointer in this frame
        // keeps the bytes alive until the core has answered.
        const RestoreCall call{
            archivePath, *secret, mode, identity, uuid, parts_.liveDatabasePath, parts_.coversDir};
        const protocol::CoreRestoreSummary summary = co_await parts_.restore(call);
        // Wiped as soon as the core is done, before the slower follow-ups. When the core throws,
        // the wipe after the catch does it.
        zeroRestoreSecret(secret);
        if (!self)
            co_return outcome;
        // The database under the application is another one from here on.
        restartPending_ = true;
        // Both follow-ups catch their own failures: the database is already replaced, so a failed
        // identity or preference write must not turn the outcome into an error.
        co_await applyIdentity(summary);
        if (!self)
            co_return outcome;
        if (archiveSettings)
            applyPrefs(summary.prefsJson);
        outcome.summary = summary;
    } catch (...) {
        outcome.error = ffi_policy::errorText(std::current_exception());
    }
    zeroRestoreSecret(secret);
    if (!self)
        co_return outcome;
    running_ = false;
    emit runningChanged();
    // Covers a page that left during the restore: its detachPage() brought pages_ from 1 to 0 but
    // did nothing more because running_ was still true. With a page still attached, the restart
    // waits for that page.
    if (restartPending_ && pages_ == 0)
        restartWithoutPage();
    co_return outcome;
}

QCoro::Task<void> RestoreService::applyIdentity(const protocol::CoreRestoreSummary& summary)
{
    try {
        // "set" without a UUID, like an action other than "set" and "clear", leaves the stored
        // identity untouched.
        if (summary.libraryUuidAction == "set" && summary.restoredLibraryUuid) {
            const QString uuid = QString::fromStdString(*summary.restoredLibraryUuid);
            co_await auth_.setLibraryUuidDualWrite(uuid);
        } else if (summary.libraryUuidAction == "clear")
            co_await auth_.clearLibraryUuidBothStores();
    } catch (...) {
        log(QStringLiteral("RestoreService identity follow-up failed: ") +
            ffi_policy::errorText(std::current_exception()));
    }
}

void RestoreService::applyPrefs(const std::string& prefsJson)
{
    if (prefsJson.empty())
        return;
    try {
        importWhitelistedPrefs(QString::fromStdString(prefsJson), prefs_);
    } catch (...) {
        log(QStringLiteral("applyPrefs: ") + ffi_policy::errorText(std::current_exception()));
    }
}

// ---- after a restore -----------------------------------------------------------------------

void RestoreService::attachPage()
{
    ++pages_;
}

void RestoreService::detachPage()
{
    // Held at 0, since a surplus detach giving -1 would make the next attach count as 0 and the
    // service act as if no page were shown.
    pages_ = std::max(0, pages_ - 1);
    if (pages_ == 0 && restartPending_ && !running_)
        restartWithoutPage();
}

void RestoreService::restartWithoutPage()
{
    if (exiting_)
        return;
    runDetached(tellThenExit(QPointer<RestoreService>(this), parts_.askRestart));
}

void RestoreService::exitForRestart()
{
    // The page, the detached message and a rollback can all end up here; the flag lets only the
    // first one call exit.
    if (exiting_)
        return;
    exiting_ = true;
    if (parts_.exit)
        parts_.exit(0);
}

// ---- rollback ------------------------------------------------------------------------------

QCoro::Task<std::optional<protocol::CoreRollbackInfo>> RestoreService::latestRollback()
{
    if (parts_.liveDatabasePath.isEmpty())
        co_return std::nullopt;
    try {
        const QString live = parts_.liveDatabasePath;
        const std::vector<protocol::CoreRollbackInfo> points = co_await parts_.listRollbacks(live);
        if (!points.empty())
            co_return points.front();
    } catch (...) {
        log(QStringLiteral("RestoreService rollback list failed: ") +
            ffi_policy::errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<void> RestoreService::rollBack(QString rollbackPath)
{
    QPointer self(this);
    if (parts_.liveDatabasePath.isEmpty())
        throw std::runtime_error("The library's database is not open");
    const QString live = parts_.liveDatabasePath;
    // A failure of the core leaves the method here, before the identity is touched or the
    // application ended.
    const std::optional<std::string> uuid = co_await parts_.rollBack(std::move(rollbackPath), live);
    // The copy is in place: the identity it was made under goes back with it, or the next start
    // would meet another library's UUID beside this library's keys.
    if (uuid) {
        // Only logged on failure: the database copy is already in place, so the exit below must
        // still follow.
        try {
            co_await auth_.setLibraryUuidDualWrite(QString::fromStdString(*uuid));
        } catch (...) {
            log(QStringLiteral("RestoreService identity put back failed: ") +
                ffi_policy::errorText(std::current_exception()));
        }
    }
    // The copy is in place under the running application: it ends, whoever is still watching.
    if (self)
        exitForRestart();
}

} // namespace vellumora
