#pragma once

#include "protocol/records/backup_records.h"
#include "services/auth_service.h"
#include "services/translation_service.h"
#include "ui/backup/auto_backup/auto_backup_archive_list.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vellumora {

enum class BackupRunOutcome;

class BackupActions;
class BackupSchedulerService;
class RestoreService;
class SheetHost;
class SnackBarHost;
class ThemeProvider;
class ViewPrompts;

struct AutoBackupSheetDeps
{
    BackupSchedulerService& scheduler;
    RestoreService& restores;
    // The nudge's full backup.
    BackupActions& backupActions;
    SnackBarHost& snackBars;
    // The window's dialogs (the confirmations).
    ViewPrompts& prompts;
    // The activation sheet opens over this one.
    SheetHost& sheets;
    const ThemeProvider& settings;
    AuthService auth;
    // Opens the restore wizard on an archive, as a page.
    std::function<void(QString archivePath)> openWizard;
    std::function<void(QString text)> setClipboard;
};

// The archive sheet of the automatic backups: their switch (on through the activation sheet,
// then a first archive at once), a run now, the archives with a restore each, the undo of the
// last restore while the core keeps its copy, clearing every automatic archive, and the nudge
// towards a full backup with the identity.
class AutoBackupSheetController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the backup status card")
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool nudgeShown READ nudgeShown NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool clearing READ clearing NOTIFY changed)
    Q_PROPERTY(vellumora::AutoBackupArchiveList* archives READ archives CONSTANT)
    Q_PROPERTY(bool rollbackShown READ rollbackShown NOTIFY changed)
    Q_PROPERTY(QString rollbackSubtitle READ rollbackSubtitle NOTIFY changed)

public:
    // `close` closes the sheet; the controller goes with it.
    AutoBackupSheetController(AutoBackupSheetDeps deps, std::function<void()> close,
                              QObject* parent = nullptr);

    // Shows the sheet over the current page and loads its list.
    static void open(AutoBackupSheetDeps deps);

    bool enabled() const;
    bool nudgeShown() const;
    bool loading() const { return loading_; }
    bool running() const { return running_; }
    bool clearing() const { return clearing_; }
    AutoBackupArchiveList* archives() { return &archives_; }
    bool rollbackShown() const { return rollback_.has_value(); }
    QString rollbackSubtitle() const;

    Q_INVOKABLE void toggle(bool on);
    Q_INVOKABLE void runNow();
    Q_INVOKABLE void snoozeNudge();
    Q_INVOKABLE void exportWithIdentity();
    Q_INVOKABLE void restoreArchive(const QString& path);
    Q_INVOKABLE void undoLastRestore();
    Q_INVOKABLE void clearAll();

    QCoro::Task<void> refresh();
    QCoro::Task<void> switchOn();
    QCoro::Task<void> runNowAndRefresh();
    QCoro::Task<void> confirmClearAll();
    QCoro::Task<void> confirmRollback();

signals:
    void changed();

private:
    QString text(const QString& key, const TranslationParams& params = {}) const;
    QCoro::Task<bool> confirm(const char* titleKey, const char* messageKey, const char* confirmKey,
                              bool destructive);
    // Runs a backup now and reloads the list once it went well; nothing once this is gone.
    QCoro::Task<std::optional<BackupRunOutcome>> forceRunThenRefresh();

    AutoBackupSheetDeps d_;
    std::function<void()> close_;
    AutoBackupArchiveList archives_;
    std::optional<protocol::CoreRollbackInfo> rollback_;
    bool loading_ = true;
    bool running_ = false;
    bool clearing_ = false;
};

} // namespace vellumora
