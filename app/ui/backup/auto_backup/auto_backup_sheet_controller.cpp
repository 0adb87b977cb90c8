/*
 * Drives the automatic backups sheet: the switch, the run-now button, the archive list, undoing a
 * restore and clearing the archives. Slow work runs in detached coroutines that check a QPointer
 * after waiting, since the sheet can close meanwhile. refresh() is where the list and the rollback
 * point are loaded, and the other flows come back to it after a successful run or a clearing.
 * running_ and clearing_ keep run-now from overlapping with those flows.
 */
#include "ui/backup/auto_backup/auto_backup_sheet_controller.h"

#include "providers/theme_provider.h"
#include "services/backup/backup_scheduler_service.h"
#include "services/backup/restore_service.h"
#include "services/translation_service.h"
#include "ui/backup/auto_backup/auto_backup_activation_controller.h"
#include "ui/backup/auto_backup/auto_backup_status.h"
#include "ui/backup/settings_group/backup_actions.h"
#include "ui/backup/settings_group/rollback_controller.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/sheet_host.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace vellumora {

namespace {

// There is no default case, so a compiler can warn when an outcome is added; a value that matches
// nothing falls through to the failed text.
QString outcomeKey(BackupRunOutcome outcome)
{
    switch (outcome) {
    case BackupRunOutcome::ok:
        return QStringLiteral("auto_backup_run_ok");
    case BackupRunOutcome::skippedUnchanged:
        return QStringLiteral("auto_backup_run_skipped_unchanged");
    case BackupRunOutcome::disabled:
        return QStringLiteral("auto_backup_run_disabled");
    case BackupRunOutcome::noSecret:
        return QStringLiteral("auto_backup_run_no_secret");
    // Forced runs never wait out a back-off; were one to, the last run failed.
    case BackupRunOutcome::backingOff:
    case BackupRunOutcome::failed:
        break;
    }
    return QStringLiteral("auto_backup_run_failed");
}

} // namespace

AutoBackupSheetController::AutoBackupSheetController(AutoBackupSheetDeps deps,
                                                     std::function<void()> close, QObject* parent)
    : QObject(parent), d_(std::move(deps)), close_(std::move(close))
{
    archives_.setLocale(d_.settings.locale());
    // enabled() and nudgeShown() ask the scheduler at each call and keep no copy, so its signal
    // has to be passed on for the view to read them again.
    connect(&d_.scheduler, &BackupSchedulerService::changed, this,
            &AutoBackupSheetController::changed);
    connect(&d_.settings, &ThemeProvider::changed, this, &AutoBackupSheetController::changed);
}

void AutoBackupSheetController::open(AutoBackupSheetDeps deps)
{
    // Bound before deps is moved into the controller, because the sheet is shown after that move.
    SheetHost& sheets = deps.sheets;
    QPointer<SheetHost> host(&sheets);
    // Filled in once show() returns; the close callback, created earlier, reads it through the
    // shared pointer.
    auto serial = std::make_shared<int>(0);
    auto* controller = new AutoBackupSheetController(std::move(deps), [host, serial] {
        if (host)
            host->closed(*serial);
    });
    *serial = sheets.show(
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/backup/auto_backup/AutoBackupSheet.qml")),
        controller);
    // The sheet appears first and its list fills in when the scan ends.
    runDetached(controller->refresh());
}

QString AutoBackupSheetController::text(const QString& key, const TranslationParams& params) const
{
    return TranslationService::translate(d_.settings.locale(), key, params);
}

bool AutoBackupSheetController::enabled() const
{
    return d_.scheduler.isEnabled();
}

bool AutoBackupSheetController::nudgeShown() const
{
    return d_.scheduler.shouldShowCloneExportNudge();
}

QString AutoBackupSheetController::rollbackSubtitle() const
{
    // Empty until refresh() has found a restore that can be undone.
    if (!rollback_)
        return {};
    return text(
        QStringLiteral("auto_backup_sheet_rollback_subtitle_hours_left"),
        {{QStringLiteral("hours"), QString::number(rollbackHoursLeft(rollback_->ageSeconds))}});
}

// ---- the list ------------------------------------------------------------------------------

QCoro::Task<void> AutoBackupSheetController::refresh()
{
    // Two waits follow, and the sheet may close during either. The service has its own guard
    // because it is called after the first wait.
    QPointer self(this);
    QPointer<RestoreService> restores(&d_.restores);
    // A folder on a slow or network disk is not listed on the event loop.
    QFuture<std::vector<AutoBackupArchive>> scanning =
        QtConcurrent::run(scanAutoBackupArchives, d_.scheduler.backupsDir());
    // Kept local until the rollback point is known too, so the view gets both results together
    // with a single changed signal.
    std::vector<AutoBackupArchive> found = co_await scanning;
    if (!self || !restores)
        co_return;
    std::optional<protocol::CoreRollbackInfo> point = co_await restores->latestRollback();
    if (!self)
        co_return;
    archives_.reset(std::move(found));
    rollback_ = std::move(point);
    loading_ = false;
    emit changed();
}

// ---- the switch and run-now ----------------------------------------------------------------

void AutoBackupSheetController::toggle(bool on)
{
    // Switching off takes effect at once. Switching on only opens the activation sheet, so
    // enabled() stays false until that sheet succeeds, and a cancelled one leaves the backups off.
    if (!on) {
        d_.scheduler.setEnabled(false);
        return;
    }
    if (!enabled())
        runDetached(switchOn());
}

QCoro::Task<void> AutoBackupSheetController::switchOn()
{
    QPointer self(this);
    AutoBackupActivationDeps activation{d_.auth, d_.scheduler, d_.settings, d_.snackBars,
                                        d_.setClipboard};
    const bool activated = co_await AutoBackupActivationController::ask(d_.sheets, activation);
    // Either the sheet closed while the question was open, or the user did not activate; no run is
    // started in both cases.
    if (!self || !activated)
        co_return;
    // The newest state of the library under the secret just chosen (older archives keep the
    // one they were written with).
    runDetached(forceRunThenRefresh());
}

// Gives no outcome when the controller went during the run, which tells the caller not to use it
// any more.
QCoro::Task<std::optional<BackupRunOutcome>> AutoBackupSheetController::forceRunThenRefresh()
{
    QPointer self(this);
    // Set before the run is awaited, so runNow() refuses another press in the meantime.
    running_ = true;
    emit changed();
    BackupSchedulerService& scheduler = d_.scheduler;
    const BackupRunOutcome outcome = co_await scheduler.forceRun();
    if (!self)
        co_return std::nullopt;
    running_ = false;
    emit changed();
    // Awaited before the outcome is returned, so the caller goes on only once the new list is in
    // place. Other outcomes skip the scan.
    if (outcome == BackupRunOutcome::ok)
        co_await refresh();
    co_return outcome;
}

void AutoBackupSheetController::runNow()
{
    // A run started during a clearing could write an archive while the listed ones are being
    // deleted.
    if (!running_ && !clearing_)
        runDetached(runNowAndRefresh());
}

QCoro::Task<void> AutoBackupSheetController::runNowAndRefresh()
{
    SnackBarHost& snackBars = d_.snackBars;
    // Empty when the controller is gone. The test below then also keeps text(), which reads d_,
    // from being called on a destroyed object.
    const std::optional<BackupRunOutcome> outcome = co_await forceRunThenRefresh();
    // A run that went well shows itself in the refreshed list; any other says why.
    if (outcome && *outcome != BackupRunOutcome::ok)
        snackBars.info(text(outcomeKey(*outcome)));
}

// ---- the nudge -----------------------------------------------------------------------------

void AutoBackupSheetController::snoozeNudge()
{
    d_.scheduler.snoozeCloneExportNudge();
}

void AutoBackupSheetController::exportWithIdentity()
{
    // Taken before closing, because close_() may destroy this controller and d_ with it.
    BackupActions& actions = d_.backupActions;
    if (close_)
        close_();
    actions.startFullBackup();
}

// ---- restore, undo, clear ------------------------------------------------------------------

void AutoBackupSheetController::restoreArchive(const QString& path)
{
    // A copy of the callback, for the same reason: after close_() the member may no longer exist.
    const auto open = d_.openWizard;
    if (close_)
        close_();
    if (open)
        open(path);
}

QCoro::Task<bool> AutoBackupSheetController::confirm(const char* titleKey, const char* messageKey,
                                                     const char* confirmKey, bool destructive)
{
    QVariantMap args =
        confirmArgs(text(QString::fromLatin1(titleKey)), text(QString::fromLatin1(messageKey)),
                    text(QString::fromLatin1(confirmKey)),
                    text(QStringLiteral("wizard_restore_button_cancel")), destructive);
    // Added only for harmless questions; for a destructive one the arguments stay as confirmArgs()
    // made them.
    if (!destructive)
        args.insert(QStringLiteral("warning"), false);
    const auto answer = co_await d_.prompts.ask(QStringLiteral("confirm"), args);
    // A question closed without an answer counts as no.
    co_return answer && answer->toBool();
}

void AutoBackupSheetController::undoLastRestore()
{
    if (rollback_)
        runDetached(confirmRollback());
}

QCoro::Task<void> AutoBackupSheetController::confirmRollback()
{
    if (!rollback_)
        co_return;
    RollbackStepDeps deps{d_.restores, d_.prompts, d_.snackBars, d_.settings.locale()};
    // A copy, because a refresh may replace or empty rollback_ while the question is open. The
    // step then still concerns the point the user was asked about.
    const protocol::CoreRollbackInfo point = *rollback_;
    co_await confirmAndRollBack(deps, point, QPointer<QObject>(this));
}

void AutoBackupSheetController::clearAll()
{
    // An empty list asks nothing, and a clearing under way is not started twice.
    if (!clearing_ && archives_.count() > 0)
        runDetached(confirmClearAll());
}

QCoro::Task<void> AutoBackupSheetController::confirmClearAll()
{
    QPointer self(this);
    const bool yes = co_await confirm("auto_backup_sheet_clear_confirm_title",
                                      "auto_backup_sheet_clear_confirm_message",
                                      "auto_backup_sheet_clear_all", true);
    // Nothing has changed up to here, so a refusal needs no cleaning up.
    if (!self || !yes)
        co_return;
    // Set only after the confirmation: run-now stays available while the question is open and is
    // refused from here until the files are gone.
    clearing_ = true;
    emit changed();
    // A run that is writing an archive ends first: its file is not deleted half-written.
    BackupSchedulerService& scheduler = d_.scheduler;
    // A loop rather than a single wait: another run may have begun by the time this coroutine
    // resumes, so the state is tested again after each finished run.
    while (scheduler.running()) {
        co_await qCoro(&scheduler, &BackupSchedulerService::runFinished);
        if (!self)
            co_return;
    }
    // Only the archives the user saw listed.
    for (const AutoBackupArchive& archive : archives_.archives())
        QFile::remove(archive.path);
    // Comes after the deletions and before the rescan, so the scheduler hears of the clearing
    // before the view shows its result.
    scheduler.markArchivesCleared();
    clearing_ = false;
    emit changed();
    // Rescans the folder instead of emptying the list, so a file that could not be removed still
    // shows.
    co_await refresh();
}

} // namespace vellumora
