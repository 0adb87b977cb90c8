#pragma once

#include "protocol/records/backup_records.h"
#include "services/translation_service.h"

#include <QString>

#include <optional>

namespace vellumora {

enum class RestoreStep { pickFile, preview, secret, mode, confirm, progress, result };
QString restoreStepName(RestoreStep step);

// A text of the wizard: its translation key and named values.
struct WizardText
{
    QString key;
    TranslationParams params;
    bool isEmpty() const { return key.isEmpty(); }
};

// The restore wizard's steps and what moves between them. Each event is taken only in the step
// it belongs to (a late answer of an earlier step changes nothing), and each step needs what the
// one before it settled: the preview a manifest that may be restored here, the restore an
// archive, its manifest and a secret. Plain state, no calls: the wizard's controller makes the
// calls and reports their outcome here.
class RestoreWizardFlow
{
public:
    RestoreStep step() const { return step_; }
    // The bar under the title, by step.
    double progress() const;

    // An archive was chosen (or given when the wizard opened): its manifest is read next.
    bool chooseArchive(const QString& path);
    bool readingManifest() const
    {
        return step_ == RestoreStep::pickFile && !archivePath_.isEmpty();
    }
    // The manifest of the chosen archive: too new a schema ends here, before any secret;
    // otherwise the preview, with the identity preset (only a passphrase archive proposes it).
    void manifestRead(const protocol::CoreBackupManifestPreview& manifest);
    void manifestFailed(const QString& error);

    // The secret stored for the archive was taken: straight to the mode.
    bool autoUnlocked();
    bool continueToSecret();
    // Continue or Enter on the secret step: false (and the "required" line) for an empty field;
    // true once the caller took the secret, which moves to the mode.
    bool submitSecret(bool empty);
    void secretTaken();

    // Back inside the wizard: secret → preview, mode → secret, confirm → mode. False where back
    // leaves the page (or is refused, see mayLeave()).
    bool back();
    // Whether the page may close now: never while the restore runs, nor after it succeeded
    // (the application must end over its new database).
    bool mayLeave() const;

    bool setMode(const QString& mode);
    bool setRestoreIdentity(bool restore);
    // Whether the archive's own settings (theme, language, country) replace this installation's:
    // only when chosen on purpose in the mode step; the module switches stay either way.
    bool setRestoreSettings(bool restore);
    bool toConfirm();
    // Confirm → progress, with what the restore needs all there.
    bool startRestore(bool secretHeld);
    void restoreSucceeded(const protocol::CoreRestoreSummary& summary);
    // The core's error: a stored secret that did not open the archive sends the user to type
    // it; any other ends on the failure view.
    void restoreFailed(const QString& error);
    // Failure view → start again (the mode and the identity choice stay).
    bool retry();

    const QString& archivePath() const { return archivePath_; }
    const std::optional<protocol::CoreBackupManifestPreview>& manifest() const { return manifest_; }
    const std::optional<protocol::CoreRestoreSummary>& summary() const { return summary_; }
    const QString& mode() const { return mode_; }
    bool restoreIdentity() const { return restoreIdentity_; }
    bool restoreSettings() const { return restoreSettings_; }
    // The identity box: replace mode, and an archive holding the identity.
    bool identityChoiceShown() const;
    bool autoUnlockedSecret() const { return autoUnlocked_; }
    const QString& secretErrorKey() const { return secretError_; }
    const WizardText& errorMessage() const { return errorMessage_; }
    // The progress line's key ("" before the run settles its mode).
    const QString& progressKey() const { return progressKey_; }

private:
    void fail(WizardText message);

    RestoreStep step_ = RestoreStep::pickFile;
    QString archivePath_;
    std::optional<protocol::CoreBackupManifestPreview> manifest_;
    std::optional<protocol::CoreRestoreSummary> summary_;
    QString mode_ = QStringLiteral("replace");
    bool restoreIdentity_ = false;
    bool restoreSettings_ = false;
    bool autoUnlocked_ = false;
    QString secretError_;
    WizardText errorMessage_;
    QString progressKey_;
};

} // namespace vellumora
