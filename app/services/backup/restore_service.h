#pragma once

#include "protocol/codec.h"
#include "protocol/records/backup_records.h"
#include "services/auth_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellumora {

class PreferenceStore;

// What a restore hands the core, in its order.
struct RestoreCall
{
    QString archivePath;
    const protocol::Bytes& secret;
    QString mode;
    bool restoreIdentity = false;
    std::optional<QString> currentLibraryUuid;
    QString liveDatabasePath;
    QString coversDir;
};

// The service's reach outside itself; production() fills every member.
struct RestoreServiceParts
{
    std::function<QCoro::Task<protocol::CoreBackupManifestPreview>(QString archivePath)>
        readManifest;
    std::function<QCoro::Task<protocol::CoreRestoreSummary>(const RestoreCall&)> restore;
    std::function<QCoro::Task<std::vector<protocol::CoreRollbackInfo>>(QString liveDatabasePath)>
        listRollbacks;
    // Answers the library UUID kept with the point (none when it kept none).
    std::function<QCoro::Task<std::optional<std::string>>(QString rollbackPath,
                                                          QString liveDatabasePath)>
        rollBack;
    // The database file the core opened at start: a restore or rollback replaces this one.
    QString liveDatabasePath;
    QString coversDir;
    // Ends the process with the code (one turn of the event loop later).
    std::function<void(int code)> exit;
    // Tells the user, who is no longer on the wizard, that the application must close now;
    // completes when the user has read it. None: the process ends without a word.
    std::function<QCoro::Task<void>()> askRestart;
    // For tests: sees every secret buffer as it is filled (they check it is zeroed afterwards).
    std::function<void(const std::shared_ptr<protocol::Bytes>&)> secretTaken;

    // The core's calls over the live database and covers of this run.
    static RestoreServiceParts production(QString liveDatabasePath, QString coversDir,
                                          std::function<void(int)> exit);
};

// How a restore ended: the core's summary, or the error's text (the core's message for a
// failure of the core, with its markers "bad signature", "schema_version", "db_sha256").
struct RestoreOutcome
{
    std::optional<protocol::CoreRestoreSummary> summary;
    QString error;
};

// Brings a backup archive back into the library and puts back the database copy the core keeps
// before each restore. It outlives the wizard page: a restore started there runs to its end (the
// library identity and preferences applied) even when the page goes, and the application then
// closes, after telling the user when no page is there to do it. The secret that unlocks the
// archive lives in one buffer here, zero-filled whenever it is replaced, after every restore and
// when the wizard lets it go; it is never logged.
class RestoreService : public QObject
{
    Q_OBJECT

public:
    RestoreService(AuthService auth, PreferenceStore& prefs, RestoreServiceParts parts,
                   QObject* parent = nullptr);
    ~RestoreService() override;

    const QString& liveDatabasePath() const { return parts_.liveDatabasePath; }

    // What the archive says about itself (no secret needed). Raises what the core raised.
    QCoro::Task<protocol::CoreBackupManifestPreview> readManifest(QString archivePath);

    // The secret stored for an archive locked with `unlockKind` ("recovery_code": the hub
    // recovery code, "passphrase": the automatic backups' passphrase), taken into the buffer.
    // False, the buffer unchanged, when none or an empty one is stored (or the kind is
    // unknown), or when `stillWanted` says no once the store answered (the asker moved on).
    // Raises a failure of the credential store.
    QCoro::Task<bool> takeStoredSecret(QString unlockKind, std::function<bool()> stillWanted = {});
    // A typed secret, as typed, into the buffer (the caller drops its text at once).
    void takeSecret(const QString& text);
    bool hasSecret() const { return secret_ != nullptr; }
    void wipeSecret();

    // Restores `archivePath` with the buffer's secret; the buffer is wiped whatever happens. In
    // "merge" the identity is never restored. On success the library UUID follows the core's
    // answer, the archive's preferences are written when `archiveSettings` asks for them (their
    // failures only logged; without it this installation's stay as they were), and the
    // application must close. Never raises: a failure is in the outcome. One at a time: a
    // second call while one runs ends at once with an error.
    QCoro::Task<RestoreOutcome> restore(QString archivePath, QString mode, bool restoreIdentity,
                                        bool archiveSettings = false);
    bool running() const { return running_; }
    // A restore succeeded: the database under the running application was replaced.
    bool restartPending() const { return restartPending_; }

    // The wizard shows the outcome while it is attached; when it goes after a success (or a
    // restore ends with none attached), the user is told and the application closes.
    void attachPage();
    void detachPage();
    // The user closes the application after a restore.
    void exitForRestart();

    // The newest database copy the core can put back (only those of the last day), or none;
    // never raises.
    QCoro::Task<std::optional<protocol::CoreRollbackInfo>> latestRollback();
    // Puts the copy back in place of the live database, with the library UUID the application held
    // then (a restore may have taken another library's), then ends the application (code 0),
    // whoever asked and whatever they show. Raises the core's failure (nothing ends then).
    QCoro::Task<void> rollBack(QString rollbackPath);

signals:
    void runningChanged();

private:
    void replaceSecret(const QByteArray& utf8);
    QCoro::Task<void> applyIdentity(const protocol::CoreRestoreSummary& summary);
    void applyPrefs(const std::string& prefsJson);
    void restartWithoutPage();

    AuthService auth_;
    PreferenceStore& prefs_;
    RestoreServiceParts parts_;
    // The one buffer of the secret; none while no secret is held.
    std::shared_ptr<protocol::Bytes> secret_;
    bool running_ = false;
    bool restartPending_ = false;
    bool exiting_ = false;
    int pages_ = 0;
};

} // namespace vellumora
