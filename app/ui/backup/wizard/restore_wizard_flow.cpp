/*
 * Holds the restore wizard's state and decides which step may follow which, without doing any
 * reading or restoring itself. The usual path is pickFile, preview, secret, mode, confirm,
 * progress and result; a stored secret skips from preview to mode. Each transition checks the
 * current step first, so a late answer or a repeated press changes nothing. The result step stands
 * for both outcomes: a summary means success, its absence a failure that can be left or retried.
 */
#include "ui/backup/wizard/restore_wizard_flow.h"

namespace vellumora {

QString restoreStepName(RestoreStep step)
{
    switch (step) {
    case RestoreStep::pickFile:
        return QStringLiteral("pickFile");
    case RestoreStep::preview:
        return QStringLiteral("preview");
    case RestoreStep::secret:
        return QStringLiteral("secret");
    case RestoreStep::mode:
        return QStringLiteral("mode");
    case RestoreStep::confirm:
        return QStringLiteral("confirm");
    case RestoreStep::progress:
        return QStringLiteral("progress");
    case RestoreStep::result:
        break;
    }
    // The result step leaves the switch to end here, so the function returns a name on every path
    // without a default case.
    return QStringLiteral("result");
}

double RestoreWizardFlow::progress() const
{
    switch (step_) {
    case RestoreStep::pickFile:
        return 0.05;
    case RestoreStep::preview:
        return 0.2;
    case RestoreStep::secret:
        return 0.35;
    case RestoreStep::mode:
        return 0.55;
    case RestoreStep::confirm:
        return 0.7;
    case RestoreStep::progress:
        return 0.9;
    case RestoreStep::result:
        break;
    }
    return 1.0;
}

bool RestoreWizardFlow::chooseArchive(const QString& path)
{
    // A path is taken at the file step only, so an archive cannot be swapped once its manifest is
    // shown.
    if (step_ != RestoreStep::pickFile || path.isEmpty())
        return false;
    archivePath_ = path;
    errorMessage_ = {};
    return true;
}

void RestoreWizardFlow::fail(WizardText message)
{
    errorMessage_ = std::move(message);
    // A result without a summary is what mayLeave() and retry() take for a failure, so an old one
    // must not remain.
    summary_.reset();
    step_ = RestoreStep::result;
}

void RestoreWizardFlow::manifestRead(const protocol::CoreBackupManifestPreview& manifest)
{
    if (!readingManifest())
        return;
    // An archive at schema 8 is refused by an application at schema 7, and the message names both;
    // an equal or older schema goes on to the preview.
    if (manifest.schemaVersion > manifest.currentSchemaVersion) {
        fail({QStringLiteral("wizard_restore_error_schema_too_new"),
              {{QStringLiteral("schema"), QString::number(manifest.schemaVersion)},
               {QStringLiteral("current"), QString::number(manifest.currentSchemaVersion)}}});
        return;
    }
    // The starting choice: on for a passphrase archive that includes the identity, off for one
    // locked with a recovery code. setRestoreIdentity() can change it later.
    restoreIdentity_ = manifest.identityIncluded && manifest.unlockKind == "passphrase";
    manifest_ = manifest;
    step_ = RestoreStep::preview;
}

void RestoreWizardFlow::manifestFailed(const QString& error)
{
    // The preview counts as well, because the lookup of the stored secret can fail after the
    // manifest has been read.
    if (!readingManifest() && step_ != RestoreStep::preview)
        return;
    fail({QStringLiteral("wizard_restore_error_unreadable"), {{QStringLiteral("error"), error}}});
}

bool RestoreWizardFlow::autoUnlocked()
{
    if (step_ != RestoreStep::preview)
        return false;
    autoUnlocked_ = true;
    step_ = RestoreStep::mode;
    return true;
}

bool RestoreWizardFlow::continueToSecret()
{
    if (step_ != RestoreStep::preview)
        return false;
    step_ = RestoreStep::secret;
    return true;
}

bool RestoreWizardFlow::submitSecret(bool empty)
{
    if (step_ != RestoreStep::secret || archivePath_.isEmpty())
        return false;
    if (empty) {
        secretError_ = QStringLiteral("wizard_restore_secret_required");
        return false;
    }
    // Clears the error but keeps the step; secretTaken() moves on once the service has the secret.
    secretError_.clear();
    return true;
}

void RestoreWizardFlow::secretTaken()
{
    if (step_ == RestoreStep::secret)
        step_ = RestoreStep::mode;
}

bool RestoreWizardFlow::back()
{
    switch (step_) {
    case RestoreStep::secret:
        step_ = RestoreStep::preview;
        return true;
    case RestoreStep::mode:
        step_ = RestoreStep::secret;
        return true;
    case RestoreStep::confirm:
        step_ = RestoreStep::mode;
        return true;
    // The first two steps have nothing to go back to here, and a running or finished restore
    // cannot be undone by stepping back.
    default:
        return false;
    }
}

bool RestoreWizardFlow::mayLeave() const
{
    if (step_ == RestoreStep::progress)
        return false;
    // After a success the page must stay until the application restarts; after a failure, or at an
    // earlier step, it may close.
    return !(step_ == RestoreStep::result && summary_);
}

bool RestoreWizardFlow::setMode(const QString& mode)
{
    // The mode is compared as text later on, so only the two exact words are let in; "Replace"
    // would be refused.
    if (step_ != RestoreStep::mode ||
        (mode != QLatin1String("replace") && mode != QLatin1String("merge")))
        return false;
    mode_ = mode;
    return true;
}

bool RestoreWizardFlow::setRestoreIdentity(bool restore)
{
    if (step_ != RestoreStep::mode || !identityChoiceShown())
        return false;
    restoreIdentity_ = restore;
    return true;
}

bool RestoreWizardFlow::setRestoreSettings(bool restore)
{
    if (step_ != RestoreStep::mode)
        return false;
    restoreSettings_ = restore;
    return true;
}

bool RestoreWizardFlow::identityChoiceShown() const
{
    // All three must hold, so choosing merge hides the question and setRestoreIdentity() then
    // refuses a change.
    return mode_ == QLatin1String("replace") && manifest_ && manifest_->identityIncluded;
}

bool RestoreWizardFlow::toConfirm()
{
    if (step_ != RestoreStep::mode)
        return false;
    step_ = RestoreStep::confirm;
    return true;
}

bool RestoreWizardFlow::startRestore(bool secretHeld)
{
    // The last check before the restore: the confirmed step, an archive, its manifest and a secret
    // held by the service are all required.
    if (step_ != RestoreStep::confirm || archivePath_.isEmpty() || !manifest_ || !secretHeld)
        return false;
    step_ = RestoreStep::progress;
    progressKey_ = mode_ == QLatin1String("replace")
                       ? QStringLiteral("wizard_restore_progress_replacing")
                       : QStringLiteral("wizard_restore_progress_merging");
    return true;
}

void RestoreWizardFlow::restoreSucceeded(const protocol::CoreRestoreSummary& summary)
{
    if (step_ != RestoreStep::progress)
        return;
    summary_ = summary;
    errorMessage_ = {};
    step_ = RestoreStep::result;
}

void RestoreWizardFlow::restoreFailed(const QString& error)
{
    if (step_ != RestoreStep::progress)
        return;
    // The kind of failure is read from the error text, so these fragments have to match the
    // messages word for word, in the same case.
    const bool badSecret = error.contains(QLatin1String("bad signature"));
    // Goes back to the secret step with archive, manifest and choices kept. As autoUnlocked_ is
    // cleared, a second bad signature falls through to the failure below.
    if (badSecret && autoUnlocked_) {
        // The stored secret did not open this archive: the user types it.
        autoUnlocked_ = false;
        secretError_ = QStringLiteral("wizard_restore_secret_auto_unlock_failed");
        errorMessage_ = {};
        step_ = RestoreStep::secret;
        return;
    }
    if (badSecret)
        fail({QStringLiteral("wizard_restore_error_bad_secret"), {}});
    else if (error.contains(QLatin1String("schema_version")))
        fail({QStringLiteral("wizard_restore_error_schema_too_new_short"), {}});
    else if (error.contains(QLatin1String("db_sha256")))
        fail({QStringLiteral("wizard_restore_error_db_hash_mismatch"), {}});
    else
        fail({QStringLiteral("wizard_restore_error_generic"), {{QStringLiteral("error"), error}}});
}

bool RestoreWizardFlow::retry()
{
    if (step_ != RestoreStep::result || summary_)
        return false;
    // Forgets the archive and what was read from it. The mode and the settings choice stay, while
    // the identity choice is set again by the next manifestRead().
    archivePath_.clear();
    manifest_.reset();
    errorMessage_ = {};
    summary_.reset();
    secretError_.clear();
    // The next archive's stored secret is tried afresh; a typed one is no automatic unlock.
    autoUnlocked_ = false;
    step_ = RestoreStep::pickFile;
    return true;
}

} // namespace vellumora
