/*
 * Drives the restore wizard's page by joining a step machine, the restore service and the window's
 * dialogs. The flow decides which step comes next and refuses calls that do not fit the current
 * one; this class turns its state into translated texts and rows, and emits changed() so that the
 * view reads them again. An archive goes through loadManifest(), then a stored or typed secret,
 * the choices and the confirmation to runRestore(). The service holds the secret, while the flow
 * only learns that there is one. Each coroutine checks a QPointer to the page after a wait, before
 * it touches members.
 */
#include "ui/backup/wizard/backup_restore_wizard_controller.h"

#include "providers/theme_provider.h"
#include "services/backup/restore_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "ui/backup/settings_group/backup_actions.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/locale/display_format.h"
#include "utils/locale/number_format.h"

#include <QDateTime>
#include <QTimer>

namespace vellumora {

BackupRestoreWizardController::BackupRestoreWizardController(RestoreWizardDeps deps,
                                                             QString initialArchivePath,
                                                             QObject* parent)
    : QObject(parent), d_(std::move(deps))
{
    d_.service.attachPage();
    // The texts are translated on each read, so a change of the settings, such as the locale, has
    // to make the view read them again.
    connect(&d_.settings, &ThemeProvider::changed, this, &BackupRestoreWizardController::changed);
    // An empty initial path is refused by the flow, and the wizard then waits at the file step for
    // browse().
    if (flow_.chooseArchive(initialArchivePath)) {
        // After the page's first frame.
        QTimer::singleShot(0, this, [this] { runDetached(loadManifest()); });
    }
}

BackupRestoreWizardController::~BackupRestoreWizardController()
{
    // A restore under way holds its own buffer and wipes it itself.
    d_.service.wipeSecret();
    // Pairs with attachPage() in the constructor, and comes after the wipe so that the service is
    // still attached to this page when its secret goes.
    d_.service.detachPage();
}

QString BackupRestoreWizardController::text(const QString& key,
                                            const TranslationParams& params) const
{
    return TranslationService::translate(d_.settings.locale(), key, params);
}

QVariantMap BackupRestoreWizardController::row(const char* labelKey, const QString& value) const
{
    return {{QStringLiteral("label"), text(QString::fromLatin1(labelKey))},
            {QStringLiteral("value"), value}};
}

QString BackupRestoreWizardController::formatExportTime(const QString& rfc3339)
{
    // The time is moved to the local zone before it is cut to the minute: 2024-05-01T10:30:00Z
    // reads 2024-05-01 12:30 where local time is two hours ahead of UTC.
    const QDateTime time = QDateTime::fromString(rfc3339, Qt::ISODateWithMs);
    if (!time.isValid())
        return rfc3339;
    return DisplayFormat::isoMinute(time.toLocalTime());
}

// ---- what the steps show --------------------------------------------------------------------

QString BackupRestoreWizardController::title() const
{
    return text(QStringLiteral("wizard_restore_app_bar_title"));
}

QVariantList BackupRestoreWizardController::previewRows() const
{
    // No manifest is held before an archive has been read or after retry(), and the view then gets
    // an empty list rather than rows without values.
    const auto& m = flow_.manifest();
    if (!m)
        return {};
    const QString schema =
        text(QStringLiteral("wizard_restore_kv_schema_value"),
             {{QStringLiteral("schema"), QString::number(m->schemaVersion)},
              {QStringLiteral("current"), QString::number(m->currentSchemaVersion)}});
    return {row("wizard_restore_kv_export_date",
                formatExportTime(QString::fromStdString(m->exportedAt))),
            row("wizard_restore_kv_library_uuid", QString::fromStdString(m->libraryUuid)),
            row("wizard_restore_kv_schema", schema),
            row("wizard_restore_kv_app_version", QString::fromStdString(m->appVersion)),
            row("wizard_restore_kv_identity_included",
                text(m->identityIncluded ? QStringLiteral("wizard_restore_yes")
                                         : QStringLiteral("wizard_restore_no"))),
            row("wizard_restore_kv_unlock_kind",
                text(m->unlockKind == "recovery_code"
                         ? QStringLiteral("wizard_restore_unlock_recovery")
                         : QStringLiteral("wizard_restore_unlock_passphrase")))};
}

QVariantList BackupRestoreWizardController::contentRows() const
{
    const auto& m = flow_.manifest();
    if (!m)
        return {};
    return {
        row("wizard_restore_kv_books", NumberFormat::count(m->booksCount, d_.settings.locale())),
        row("wizard_restore_kv_copies", NumberFormat::count(m->copiesCount, d_.settings.locale())),
        row("wizard_restore_kv_loans", NumberFormat::count(m->loansCount, d_.settings.locale())),
        row("wizard_restore_kv_contacts",
            NumberFormat::count(m->contactsCount, d_.settings.locale())),
        row("wizard_restore_kv_tags", NumberFormat::count(m->tagsCount, d_.settings.locale())),
        row("wizard_restore_kv_local_covers",
            NumberFormat::count(m->coversCount, d_.settings.locale()))};
}

namespace {

bool lockedWithRecoveryCode(const RestoreWizardFlow& flow)
{
    // False without a manifest as well, so the secret step falls back to the passphrase wording
    // for a missing or different unlock kind.
    return flow.manifest() && flow.manifest()->unlockKind == "recovery_code";
}

} // namespace

QString BackupRestoreWizardController::secretPrompt() const
{
    return text(lockedWithRecoveryCode(flow_)
                    ? QStringLiteral("wizard_restore_step_secret_prompt_recovery")
                    : QStringLiteral("wizard_restore_step_secret_prompt_passphrase"));
}

QString BackupRestoreWizardController::secretLabel() const
{
    return text(lockedWithRecoveryCode(flow_)
                    ? QStringLiteral("wizard_restore_secret_label_recovery")
                    : QStringLiteral("wizard_restore_secret_label_passphrase"));
}

QString BackupRestoreWizardController::secretError() const
{
    // The flow keeps a translation key, not a text, so the message follows a change of language;
    // no key means no error.
    return flow_.secretErrorKey().isEmpty() ? QString() : text(flow_.secretErrorKey());
}

QString BackupRestoreWizardController::autoUnlockText() const
{
    // The fallback is the other way round from the secret step: whatever is not exactly
    // "passphrase" gets the recovery code wording.
    const bool passphrase = flow_.manifest() && flow_.manifest()->unlockKind == "passphrase";
    return text(passphrase ? QStringLiteral("wizard_restore_auto_unlocked_passphrase")
                           : QStringLiteral("wizard_restore_auto_unlocked_recovery_code"));
}

QString BackupRestoreWizardController::confirmSummary() const
{
    return text(flow_.mode() == QLatin1String("replace")
                    ? QStringLiteral("wizard_restore_confirm_summary_replace")
                    : QStringLiteral("wizard_restore_confirm_summary_merge"));
}

QString BackupRestoreWizardController::settingsNote() const
{
    return text(flow_.restoreSettings() ? QStringLiteral("wizard_restore_settings_from_archive")
                                        : QStringLiteral("wizard_restore_settings_kept"));
}

QString BackupRestoreWizardController::progressText() const
{
    return text(flow_.progressKey().isEmpty() ? QStringLiteral("wizard_restore_progress_default")
                                              : flow_.progressKey());
}

QString BackupRestoreWizardController::errorText() const
{
    // The flow gives a key with its parameters, such as the two schema numbers, and they are put
    // in here. Without a stored message the unknown failure text stands in.
    const WizardText& message = flow_.errorMessage();
    if (message.isEmpty())
        return text(QStringLiteral("wizard_restore_step_result_failure_unknown"));
    return text(message.key, message.params);
}

QVariantList BackupRestoreWizardController::summaryRows() const
{
    // Filled only by a successful restore, so a failed one shows its error text and no rows.
    const auto& s = flow_.summary();
    if (!s)
        return {};
    QVariantList rows{
        row("wizard_restore_kv_mode",
            text(s->mode == "replace" ? QStringLiteral("wizard_restore_mode_label_replace")
                                      : QStringLiteral("wizard_restore_mode_label_merge"))),
        row("wizard_restore_kv_books", NumberFormat::count(s->booksAfter, d_.settings.locale())),
        row("wizard_restore_kv_copies", NumberFormat::count(s->copiesAfter, d_.settings.locale())),
        row("wizard_restore_kv_contacts",
            NumberFormat::count(s->contactsAfter, d_.settings.locale())),
        row("wizard_restore_kv_covers_restored",
            NumberFormat::count(s->coversRestored, d_.settings.locale()))};
    // The last two rows depend on the outcome: the identity row needs an identity that was
    // restored, and the path row a rollback path in the summary.
    if (s->identityRestored)
        rows << row("wizard_restore_kv_identity",
                    text(QStringLiteral("wizard_restore_identity_restored_value")));
    if (s->rollbackPath)
        rows << row("wizard_restore_kv_rollback_path", QString::fromStdString(*s->rollbackPath));
    return rows;
}

// The success view follows the restore's own mode, not the choice on the page.
QString BackupRestoreWizardController::finishText() const
{
    // Without a summary this is false, so the merge wording is also what a read before the end of
    // the restore gets. finishIcon() chooses in the same way.
    const bool replaced = flow_.summary() && flow_.summary()->mode == "replace";
    return text(replaced ? QStringLiteral("wizard_restore_button_close_app")
                         : QStringLiteral("wizard_restore_button_close_to_apply"));
}

QString BackupRestoreWizardController::finishIcon() const
{
    const bool replaced = flow_.summary() && flow_.summary()->mode == "replace";
    return replaced ? QStringLiteral("power_settings_new") : QStringLiteral("refresh");
}

// ---- intents ---------------------------------------------------------------------------------

void BackupRestoreWizardController::browse()
{
    // The picker opens at the file step only; a call from a later step must not start a second
    // choice.
    if (flow_.step() == RestoreStep::pickFile)
        runDetached(pickFile());
}

QCoro::Task<void> BackupRestoreWizardController::pickFile()
{
    QPointer self(this);
    QVariantMap args = openFileArgs(QStringLiteral("Vellumora (*.vlbackup)"));
    args.insert(QStringLiteral("title"),
                text(QStringLiteral("wizard_restore_picker_dialog_title")));
    const auto chosen = co_await d_.prompts.ask(QStringLiteral("openFile"), args);
    if (!self || !chosen)
        co_return;
    // The step is checked again inside the flow, because two pickers can be open or the step can
    // move on during the wait. An empty path is refused too, and nothing is read.
    if (!flow_.chooseArchive(chosenFilePath(*chosen)))
        co_return;
    emit changed();
    co_await loadManifest();
}

QCoro::Task<void> BackupRestoreWizardController::loadManifest()
{
    QPointer self(this);
    const QString path = flow_.archivePath();
    // Both conditions are needed: the flow must be waiting for a manifest, and no earlier read may
    // be running. This keeps the delayed call from the constructor from doubling a read already
    // begun.
    if (!flow_.readingManifest() || reading_)
        co_return;
    // Stays set through the manifest and the lookup of the stored secret, since both happen inside
    // the one awaited call.
    reading_ = true;
    co_await readManifestAndSecret(path);
    if (self)
        reading_ = false;
}

QCoro::Task<void> BackupRestoreWizardController::readManifestAndSecret(QString path)
{
    QPointer self(this);
    // The service outlives the page: a secret it takes after the page went is wiped there.
    QPointer<RestoreService> service(&d_.service);
    std::optional<protocol::CoreBackupManifestPreview> manifest;
    QString error;
    try {
        manifest = co_await service->readManifest(path);
    } catch (...) {
        error = ffi_policy::errorText(std::current_exception());
    }
    // Comes before any use of flow_, on success and on failure alike, because the page may have
    // closed during the read.
    if (!self)
        co_return;
    if (!manifest) {
        flow_.manifestFailed(error);
        emit changed();
        co_return;
    }
    flow_.manifestRead(*manifest);
    emit changed();
    // An archive with a schema newer than the application's has just gone to the result step, so
    // no stored secret is looked up for it.
    if (flow_.step() != RestoreStep::preview)
        co_return;

    bool unlocked = false;
    const QString kind = QString::fromStdString(manifest->unlockKind);
    // Taken only while the preview still waits for it: the user may have gone on to type one.
    const std::function<bool()> stillWanted = [self] {
        return self && self->flow_.step() == RestoreStep::preview;
    };
    try {
        unlocked = co_await service->takeStoredSecret(kind, stillWanted);
    } catch (...) {
        error = ffi_policy::errorText(std::current_exception());
        // The flow ignores this failure when the user has already gone on to the secret step, so a
        // late error does not pull them away from typing.
        if (self) {
            flow_.manifestFailed(error);
            emit changed();
        }
        co_return;
    }
    // No stored secret is no error: the preview stays, and the user goes on with
    // continueToSecret().
    if (!self || !unlocked)
        co_return;
    flow_.autoUnlocked();
    emit changed();
}

void BackupRestoreWizardController::cancel()
{
    // Closes the page from the preview only; the steps after it go back one at a time with back().
    if (flow_.step() == RestoreStep::preview)
        close();
}

void BackupRestoreWizardController::continueToSecret()
{
    if (flow_.continueToSecret())
        emit changed();
}

void BackupRestoreWizardController::submitSecret(const QString& secret)
{
    // Only whether the text is empty goes to the flow. The service takes the secret before
    // secretTaken() moves to the mode step, so that step is not reached by typing before the
    // secret has been handed over.
    const bool accepted = flow_.submitSecret(secret.isEmpty());
    if (accepted) {
        d_.service.takeSecret(secret);
        flow_.secretTaken();
    }
    // Sent after a refusal as well, since the flow may have set the error for an empty field.
    emit changed();
}

void BackupRestoreWizardController::back()
{
    if (flow_.back())
        emit changed();
}

void BackupRestoreWizardController::leave()
{
    if (flow_.mayLeave()) {
        close();
        return;
    }
    // A refusal has two causes: during the restore there is no summary and nothing is said, while
    // after a success the hint tells the user that a restart is due.
    if (flow_.summary())
        d_.snackBars.info(text(QStringLiteral("wizard_restore_must_restart_hint")));
}

void BackupRestoreWizardController::chooseMode(const QString& mode)
{
    if (flow_.setMode(mode))
        emit changed();
}

void BackupRestoreWizardController::chooseRestoreIdentity(bool restore)
{
    if (flow_.setRestoreIdentity(restore))
        emit changed();
}

void BackupRestoreWizardController::chooseRestoreSettings(bool restore)
{
    if (flow_.setRestoreSettings(restore))
        emit changed();
}

void BackupRestoreWizardController::toConfirm()
{
    if (flow_.toConfirm())
        emit changed();
}

void BackupRestoreWizardController::restore()
{
    // The flow moves to the progress step when it accepts, so a second press finds another step
    // and starts no second restore. Without a held secret nothing starts.
    if (!flow_.startRestore(d_.service.hasSecret()))
        return;
    // Sent before the work begins, so the view shows the progress step while the service runs.
    emit changed();
    runDetached(runRestore());
}

QCoro::Task<void> BackupRestoreWizardController::runRestore()
{
    QPointer self(this);
    RestoreService* service = &d_.service;
    // The choices are read into locals before the wait, so the call works on values in this
    // coroutine's frame and not on members of a page that may go.
    const QString path = flow_.archivePath();
    const QString mode = flow_.mode();
    const bool identity = flow_.restoreIdentity();
    const bool settings = flow_.restoreSettings();
    // The service goes on (and applies what follows a restore) if this page goes meanwhile.
    const RestoreOutcome outcome = co_await service->restore(path, mode, identity, settings);
    if (!self)
        co_return;
    // A summary marks success; without one the error text decides whether the flow shows a failure
    // or asks for the secret again.
    if (outcome.summary)
        flow_.restoreSucceeded(*outcome.summary);
    else
        flow_.restoreFailed(outcome.error);
    emit changed();
}

void BackupRestoreWizardController::retry()
{
    if (!flow_.retry())
        return;
    // Wiped only once the flow has accepted the retry, so a refused call leaves the held secret
    // alone. The next archive needs its own.
    d_.service.wipeSecret();
    emit changed();
}

void BackupRestoreWizardController::close()
{
    // Checked here too because the view can call close() directly, without leave() or cancel().
    // The callback may also be unset.
    if (flow_.mayLeave() && d_.close)
        d_.close();
}

void BackupRestoreWizardController::finish()
{
    // The result step is reached after a failure too, so the summary is what proves that a restore
    // took place before the application ends.
    if (flow_.step() == RestoreStep::result && flow_.summary())
        d_.service.exitForRestart();
}

} // namespace vellumora
