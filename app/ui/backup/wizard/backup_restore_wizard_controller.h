#pragma once

#include "ui/backup/wizard/restore_wizard_flow.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class RestoreService;
class SnackBarHost;
class ThemeProvider;
class ViewPrompts;

struct RestoreWizardDeps
{
    RestoreService& service;
    // The window's file picker.
    ViewPrompts& prompts;
    SnackBarHost& snackBars;
    const ThemeProvider& settings;
    // Closes the page.
    std::function<void()> close;
};

// The restore wizard's page: pick an archive, see what it holds, give its secret (unless the
// one stored for it opens it), choose replace or merge, confirm, wait, and see the outcome. The
// restore itself runs in the restore service, so it ends (and the application closes) even if
// this page goes. The secret never passes through here as a property: the view hands the typed
// text over once and clears its field.
class BackupRestoreWizardController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    Q_PROPERTY(QString step READ step NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool mayLeave READ mayLeave NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantList previewRows READ previewRows NOTIFY changed)
    Q_PROPERTY(QVariantList contentRows READ contentRows NOTIFY changed)
    Q_PROPERTY(QString secretPrompt READ secretPrompt NOTIFY changed)
    Q_PROPERTY(QString secretLabel READ secretLabel NOTIFY changed)
    Q_PROPERTY(QString secretError READ secretError NOTIFY changed)
    Q_PROPERTY(bool autoUnlocked READ autoUnlocked NOTIFY changed)
    Q_PROPERTY(QString autoUnlockText READ autoUnlockText NOTIFY changed)
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(bool restoreIdentity READ restoreIdentity NOTIFY changed)
    Q_PROPERTY(bool identityChoiceShown READ identityChoiceShown NOTIFY changed)
    // Whose settings the library has after the restore, and the line that says so.
    Q_PROPERTY(bool restoreSettings READ restoreSettings NOTIFY changed)
    Q_PROPERTY(QString settingsNote READ settingsNote NOTIFY changed)
    Q_PROPERTY(QString confirmSummary READ confirmSummary NOTIFY changed)
    Q_PROPERTY(bool restartWarningShown READ restartWarningShown NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(bool succeeded READ succeeded NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantList summaryRows READ summaryRows NOTIFY changed)
    Q_PROPERTY(QString finishText READ finishText NOTIFY changed)
    Q_PROPERTY(QString finishIcon READ finishIcon NOTIFY changed)

public:
    BackupRestoreWizardController(RestoreWizardDeps deps, QString initialArchivePath,
                                  QObject* parent = nullptr);
    ~BackupRestoreWizardController() override;

    QString step() const { return restoreStepName(flow_.step()); }
    double progress() const { return flow_.progress(); }
    bool mayLeave() const { return flow_.mayLeave(); }
    QString title() const;
    QVariantList previewRows() const;
    QVariantList contentRows() const;
    QString secretPrompt() const;
    QString secretLabel() const;
    QString secretError() const;
    bool autoUnlocked() const { return flow_.autoUnlockedSecret(); }
    QString autoUnlockText() const;
    QString mode() const { return flow_.mode(); }
    bool restoreIdentity() const { return flow_.restoreIdentity(); }
    bool identityChoiceShown() const { return flow_.identityChoiceShown(); }
    bool restoreSettings() const { return flow_.restoreSettings(); }
    QString settingsNote() const;
    QString confirmSummary() const;
    bool restartWarningShown() const { return flow_.mode() == QLatin1String("replace"); }
    QString progressText() const;
    bool succeeded() const { return flow_.summary().has_value(); }
    QString errorText() const;
    QVariantList summaryRows() const;
    QString finishText() const;
    QString finishIcon() const;

    const RestoreWizardFlow& flow() const { return flow_; }
    // The manifest, or the secret stored for it, is being read.
    bool reading() const { return reading_; }

    Q_INVOKABLE void browse();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void continueToSecret();
    // The typed secret, taken once; the view empties its field right after.
    Q_INVOKABLE void submitSecret(const QString& secret);
    // The foot's back: the step before.
    Q_INVOKABLE void back();
    // The title bar's back, the back key or Esc: the page closes where that is allowed; after a
    // restore a refused attempt says why.
    Q_INVOKABLE void leave();
    Q_INVOKABLE void chooseMode(const QString& mode);
    Q_INVOKABLE void chooseRestoreIdentity(bool restore);
    Q_INVOKABLE void chooseRestoreSettings(bool restore);
    Q_INVOKABLE void toConfirm();
    Q_INVOKABLE void restore();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void close();
    // The success view's button: the application ends so that it starts over the restored
    // library.
    Q_INVOKABLE void finish();

    // The steps that wait (tests and the view's first frame).
    QCoro::Task<void> loadManifest();
    QCoro::Task<void> pickFile();
    QCoro::Task<void> runRestore();

    // "YYYY-MM-DD HH:MM" in local time; the text unchanged when it is no timestamp.
    static QString formatExportTime(const QString& rfc3339);

signals:
    void changed();

private:
    QString text(const QString& key, const TranslationParams& params = {}) const;
    QCoro::Task<void> readManifestAndSecret(QString path);
    QVariantMap row(const char* labelKey, const QString& value) const;

    RestoreWizardDeps d_;
    RestoreWizardFlow flow_;
    bool reading_ = false;
};

} // namespace vellumora
