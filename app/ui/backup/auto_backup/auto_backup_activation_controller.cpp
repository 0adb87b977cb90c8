/*
 * Runs the sheet that switches automatic backups on and turns its outcome into one awaited bool.
 * ask() shows the sheet, starts loadRecoveryCode() and suspends; activateWith(), cancel() or the
 * destructor later reaches finish(), which records the answer and schedules the resumption. The
 * answer lives in a State shared by the controller and the asking coroutine, because the
 * controller can be destroyed before the asker resumes. The first finish() wins and later ones do
 * nothing.
 */
#include "ui/backup/auto_backup/auto_backup_activation_controller.h"

#include "providers/hub_directory_provider.h"
#include "providers/theme_provider.h"
#include "services/backup/backup_scheduler_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/sheet_host.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/secret_wipe.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace vellumora {

namespace {

// Holds a plain pointer (the asking frame keeps the state alive): GCC 12 may destroy a co_await
// operand twice, so the awaiter must have nothing to destroy.
struct ActivationAwaiter
{
    AutoBackupActivationController::State* state;
    // finish() may have run before the asker gets here; it then found no waiter to resume, so the
    // asker must not suspend.
    bool await_ready() const { return state->done; }
    // Leaves the handle for finish(), the one place that resumes it.
    void await_suspend(std::coroutine_handle<> handle) const { state->waiter = handle; }
    bool await_resume() const { return state->activated; }
};

} // namespace

// The length is tested first, so a short passphrase is reported as too short even when the
// confirmation differs too: "abc" with "abd" gives the too-short key, "abcdefgh" with "abcdefgx"
// the mismatch.
QString autoBackupPassphraseProblem(const QString& passphrase, const QString& confirmation)
{
    if (passphrase.size() < AutoBackupActivationController::kMinPassphraseLength)
        return QStringLiteral("auto_backup_activation_passphrase_too_short");
    if (passphrase != confirmation)
        return QStringLiteral("auto_backup_activation_passphrase_mismatch");
    return {};
}

AutoBackupActivationController::AutoBackupActivationController(AutoBackupActivationDeps deps,
                                                               std::function<void()> close,
                                                               QObject* parent)
    : QObject(parent), d_(std::move(deps)), close_(std::move(close)),
      state_(std::make_shared<State>())
{
    // problem() and passphraseAdvice() translate at each read, so a settings change is passed on
    // to make the view read them again.
    connect(&d_.settings, &ThemeProvider::changed, this, &AutoBackupActivationController::changed);
}

AutoBackupActivationController::~AutoBackupActivationController()
{
    // Wiped before the members are destroyed, so the code is not simply left behind in freed
    // memory.
    wipeText(recoveryCode_);
    // The sheet is closing already: only the asker hears of it.
    finish(false, false);
}

QCoro::Task<bool> AutoBackupActivationController::ask(SheetHost& sheets,
                                                      AutoBackupActivationDeps deps)
{
    // The close callback can outlive the host, so it holds a guarded pointer rather than the
    // reference.
    QPointer<SheetHost> host(&sheets);
    // The callback is needed to build the controller, yet the serial is known only once the
    // controller is shown. Both share this int, which is filled in after showOver() returns.
    auto serial = std::make_shared<int>(0);
    auto* controller = new AutoBackupActivationController(std::move(deps), [host, serial] {
        if (host)
            host->closed(*serial);
    });
    // A copy of the shared pointer, kept in this coroutine's frame: reading the answer through the
    // controller after the wait would touch a destroyed object.
    const std::shared_ptr<State> state = controller->state();
    *serial = sheets.showOver(
        QUrl(QStringLiteral(
            "qrc:/Vellumora/Ui/ui/backup/auto_backup/AutoBackupActivationSheet.qml")),
        controller);
    // Not awaited: the sheet shows at once, and canActivate() stays false until the load ends.
    runDetached(controller->loadRecoveryCode());
    co_await ActivationAwaiter{state.get()};
    co_return state->activated;
}

QString AutoBackupActivationController::text(const QString& key) const
{
    // Each key gets the "min" parameter, 8 here, whether its text uses it or not.
    return TranslationService::translate(
        d_.settings.locale(), key,
        {{QStringLiteral("min"), QString::number(kMinPassphraseLength)}});
}

QCoro::Task<void> AutoBackupActivationController::loadRecoveryCode()
{
    // The sheet can close while the credential is being read. After the co_await no member may be
    // touched until this pointer has been checked.
    QPointer self(this);
    std::optional<QString> code;
    try {
        code = co_await d_.auth.getHubRecoveryCode();
    } catch (...) {
        // Read as none: the passphrase stays possible.
    }
    // With the controller gone, the local copy is the one left to wipe.
    if (!self) {
        if (code)
            wipeText(*code);
        co_return;
    }
    recoveryCode_ = code.value_or(QString());
    if (code)
        wipeText(*code);
    // Without a code the recovery mode could never be activated, so the sheet then starts on the
    // passphrase.
    mode_ = hasRecoveryCode() ? QStringLiteral("recovery_code") : QStringLiteral("passphrase");
    // Set after a failed read too; otherwise the activation button would stay disabled for good.
    loaded_ = true;
    emit changed();
}

QString AutoBackupActivationController::recoveryCodeShown() const
{
    // The grouping is made at each read and never stored, so recoveryCode_ keeps the form that is
    // copied.
    return HubDirectoryProvider::formatRecoveryCode(recoveryCode_);
}

bool AutoBackupActivationController::canActivate() const
{
    // busy_ also makes this the guard against a second activation while the first one is still
    // saving.
    if (!loaded_ || busy_)
        return false;
    // In passphrase mode the answer is true whatever has been typed; the texts are checked by
    // activateWith().
    return mode_ != QLatin1String("recovery_code") || hasRecoveryCode();
}

QString AutoBackupActivationController::problem() const
{
    return problemKey_.isEmpty() ? QString() : text(problemKey_);
}

QString AutoBackupActivationController::passphraseAdvice() const
{
    return text(QStringLiteral("auto_backup_activation_passphrase_save_advice"));
}

void AutoBackupActivationController::chooseMode(const QString& mode)
{
    // The mode is frozen while busy: activateWith() reads mode_ again after saving, and a switch
    // in between would enable the backups under a mode whose secret was not the one stored.
    if (busy_ || mode == mode_ ||
        (mode != QLatin1String("recovery_code") && mode != QLatin1String("passphrase")))
        return;
    mode_ = mode;
    // Both messages belong to the attempt made in the mode being left.
    problemKey_.clear();
    failure_.clear();
    emit changed();
}

void AutoBackupActivationController::copyRecoveryCode()
{
    if (!hasRecoveryCode())
        return;
    // As stored: the dashes of the box are only for reading.
    if (d_.setClipboard)
        d_.setClipboard(recoveryCode_);
    d_.snackBars.success(text(QStringLiteral("recovery_code_copied")));
}

void AutoBackupActivationController::activate(const QString& passphrase,
                                              const QString& confirmation)
{
    runDetached(activateWith(passphrase, confirmation));
}

// The texts are taken by value because the coroutine outlives the call: references to the caller's
// strings could dangle after the first suspension.
QCoro::Task<void> AutoBackupActivationController::activateWith(QString passphrase,
                                                               QString confirmation)
{
    QPointer self(this);
    if (!canActivate())
        co_return;
    // Set before anything suspends, so a second press is turned away by canActivate().
    busy_ = true;
    problemKey_.clear();
    failure_.clear();
    emit changed();
    std::exception_ptr failed;
    bool refused = false;
    try {
        if (mode_ == QLatin1String("passphrase")) {
            // A refusal is no exception: the key stays in problemKey_, nothing is saved or
            // switched on, and the sheet stays open for another try.
            problemKey_ = autoBackupPassphraseProblem(passphrase, confirmation);
            refused = !problemKey_.isEmpty();
            if (!refused) {
                QCoro::Task<void> saving = d_.auth.saveAutoBackupPassphrase(passphrase);
                co_await std::move(saving);
            }
        }
        // If the sheet went during the save, its destructor has already answered false, so the
        // scheduler is left alone.
        if (self && !refused) {
            // The order matters: secret stored, then mode, then the switch. A save that throws
            // skips both calls, so the backups are not enabled for a passphrase that was not
            // stored.
            d_.scheduler.setUnlockMode(mode_);
            d_.scheduler.setEnabled(true);
        }
    } catch (...) {
        failed = std::current_exception();
    }
    // These belong to the coroutine's frame, so they are wiped on every outcome, even when the
    // controller is gone.
    wipeText(passphrase);
    wipeText(confirmation);
    if (!self)
        co_return;
    busy_ = false;
    if (failed) {
        // The sheet stays open and says why.
        failure_ = ffi_policy::errorText(failed);
        emit changed();
        co_return;
    }
    emit changed();
    // Must stay the last step: finish() closes the sheet, which may destroy this controller.
    if (!refused)
        finish(true);
}

void AutoBackupActivationController::cancel()
{
    // While a save is under way the sheet cannot be cancelled, so the asker is not told false just
    // before the backups go on.
    if (!busy_)
        finish(false);
}

void AutoBackupActivationController::finish(bool activated, bool closeSheet)
{
    // Closing after an activation leads to the destructor, which calls finish(false, false). This
    // test keeps the earlier true and prevents a second resume of the same coroutine.
    if (state_->done)
        return;
    state_->done = true;
    state_->activated = activated;
    // The asking flow resumes on the next turn of the event loop, never inside the sheet's
    // handlers or this object's destruction.
    if (state_->waiter)
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [state = state_] { state->waiter.resume(); });
    // Last, since the callback may destroy this object. The timer's lambda holds its own reference
    // to the state and does not need the controller.
    if (closeSheet && close_)
        close_();
}

} // namespace vellumora
