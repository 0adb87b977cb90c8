#pragma once

#include "protocol/records/backup_records.h"
#include "services/auth_service.h"
#include "ui/backup/loading_overlay.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class ApiService;
struct ApiResponse;
class BookRefreshNotifier;
class BookRepository;
class FlashMessageProvider;
class NotificationProvider;
class PreferenceStore;
class SnackBarHost;
class TagRepository;
class ThemeProvider;
class ViewPrompts;

// What the manual full backup hands the core.
struct FullBackupWrite
{
    QString outputPath;
    const protocol::Bytes& secret;
    QString unlockMode;
    QString libraryUuid;
    bool includeIdentity = false;
    QString prefsJson;
    QString coversDir;
};

// The arguments of the window's "confirm" and "openFile" prompts.
QVariantMap confirmArgs(const QString& title, const QString& message, const QString& confirmText,
                        bool destructive);
QVariantMap openFileArgs(const QString& filter, const QString& title = {});
// The file a picker answered: a dialog answers a URL, a test may answer a plain path.
QString chosenFilePath(const QVariant& answer);
// The "error" text of a refused reply, if it has one.
std::optional<QString> errorField(const ApiResponse& reply);

struct BackupActionsDeps
{
    ApiService& api;
    BookRepository& books;
    TagRepository& tags;
    BookRefreshNotifier& bookRefresh;
    ThemeProvider& settings;
    PreferenceStore& prefs;
    SnackBarHost& snackBars;
    // The window's dialogs and file pickers.
    ViewPrompts& prompts;
    AuthService auth;
    std::function<FlashMessageProvider&()> flashMessages;
    std::function<NotificationProvider&()> notifications;
    // Goes to a location, replacing the navigation stack.
    std::function<void(QString location)> go;
    std::function<QDateTime()> clock;
    // The core's writer (writeBackupFfi in production).
    std::function<QCoro::Task<protocol::CoreBackupSummary>(const FullBackupWrite&)> writeBackup;
    // Stops the announcement and discovery on the local network; never fails.
    std::function<QCoro::Task<void>()> stopDiscovery;
    QString coversDir;

    // The production writer and discovery stop.
    static std::function<QCoro::Task<protocol::CoreBackupSummary>(const FullBackupWrite&)>
    coreWriter();
    static std::function<QCoro::Task<void>()> mdnsStop();
};

// The backup and data actions of the settings: the manual full backup, the catalogue's JSON
// export and restore, and the three-level data reset. They live as long as the window, so a
// message still shows after the page that started them closed; each ends in a snack bar (green
// on success, red with a fixed prefix and the error's text) and never raises. Their dialogs and
// pickers open through the window's prompts; their spinner is `loading`.
class BackupActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application state")
    Q_PROPERTY(vellumora::LoadingOverlay* loading READ loading CONSTANT)

public:
    explicit BackupActions(BackupActionsDeps deps, QObject* parent = nullptr);
    ~BackupActions() override;

    LoadingOverlay* loading() { return &loading_; }

    // Started from the views without waiting.
    Q_INVOKABLE void startFullBackup();
    Q_INVOKABLE void startExportCatalogJson();
    Q_INVOKABLE void startRestoreCatalogJson();
    Q_INVOKABLE void startResetDialog();

    QCoro::Task<void> runFullBackup();
    QCoro::Task<void> exportCatalogJson();
    QCoro::Task<void> restoreCatalogJson();
    QCoro::Task<void> showResetDialog();

    // The stamps of the offered file names, in local time.
    static QString timestampForFilename(const QDateTime& time);
    static QString exportFileName(const QDateTime& time);

private:
    // Each level: its confirmation, then its work behind the overlay.
    QCoro::Task<void> resetBooks();
    QCoro::Task<void> resetBooksShelvesCollections();
    QCoro::Task<void> fullReset();
    QCoro::Task<void> performResetBooks();
    QCoro::Task<void> performResetBooksShelvesCollections();
    QCoro::Task<void> performFullReset();
    // Waits for a level's work (begun behind the overlay); a failure hides the overlay and
    // shows "Erreur : " with its text. The work shows its own success.
    QCoro::Task<void> finishLevel(QCoro::Task<void> work);
    QCoro::Task<bool> confirm(QString title, QString message, bool destructive);
    // Deletes every book of the catalogue; answers the count. Raises the failure that stopped
    // it (the books before it stay deleted).
    QCoro::Task<qint64> deleteAllBooks();
    QString text(const char* key) const;
    // "Saved to" and where, for the message after a file was written.
    QString savedTo(const QString& path) const;

    BackupActionsDeps d_;
    LoadingOverlay loading_;
};

} // namespace vellumora
