#pragma once

#include "protocol/codec.h"
#include "services/auth_service.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vellumora {

class PreferenceStore;
class TimerScheduler;

// backingOff: the last run failed, and neither its back-off has passed nor has anything it failed
// on changed (backup_retry_policy.h).
enum class BackupRunOutcome { ok, skippedUnchanged, disabled, noSecret, failed, backingOff };
QString backupRunOutcomeName(BackupRunOutcome outcome);

// What a run hands its runner. The secret is the UTF-8 of the stored secret in one buffer, which
// the scheduler zero-fills once the runner is done, whatever the runner did.
struct BackupRunRequest
{
    QString outputPath;
    std::shared_ptr<protocol::Bytes> secret;
    QString libraryUuid;
    QString prefsJson;
    QString unlockMode;
};

// Free and total bytes of the volume a folder lives on.
struct VolumeSpace
{
    qint64 available = 0;
    qint64 total = 0;
};

// The scheduler's reach outside itself; production() fills every member.
struct BackupSchedulerParts
{
    std::function<QDateTime()> clock;
    // The core's change watermark; none when the library holds no user data.
    std::function<QCoro::Task<std::optional<QString>>()> watermark;
    // Writes the archive at the request's path.
    std::function<QCoro::Task<void>(const BackupRunRequest&)> runner;
    std::function<QString()> backupsDir;
    TimerScheduler* timers = nullptr;
    // The volume of a folder; none when it cannot be read (the check is then skipped).
    std::function<std::optional<VolumeSpace>(const QString& folder)> volume;
    // The size of a first archive, when the folder holds none yet: database and covers.
    std::function<qint64()> firstArchiveEstimate;
};

// The automatic encrypted backups: at most once a day and only after the library changed, into
// Documents/backups, thinned out by the rotation after each success. Its getters read the
// preference store on every call; changed() follows every run and every setter.
//
// One run at a time: a request made during a run joins it, except that a forced request made
// during an unforced run waits for it and then runs forced.
class BackupSchedulerService : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* kEnabledKey = "auto_backup_enabled";
    static constexpr const char* kUnlockModeKey = "auto_backup_unlock_mode";
    static constexpr const char* kLastTsKey = "auto_backup_last_ts";
    static constexpr const char* kLastWatermarkKey = "auto_backup_last_watermark";
    static constexpr const char* kFailuresKey = "auto_backup_consecutive_failures";
    // What the last failed run saw (BackupFailureMark), and why it failed ("space" when the
    // volume had no room): the next unforced run waits for its back-off or a change.
    static constexpr const char* kLastFailureTsKey = "auto_backup_last_failure_ts";
    static constexpr const char* kFailureWatermarkKey = "auto_backup_failure_watermark";
    static constexpr const char* kFailureFreeBytesKey = "auto_backup_failure_free_bytes";
    static constexpr const char* kFailureCauseKey = "auto_backup_failure_cause";
    static constexpr const char* kNudgeSnoozedKey = "auto_backup_clone_nudge_snoozed_at";
    static constexpr const char* kFullExportKey = "last_full_export_with_identity_at";
    static constexpr qint64 kPeriodSeconds = 86400;
    // A run is skipped when the archive would leave less than this free on the volume.
    static constexpr qint64 kMinFreeBytes = qint64(1) << 30;

    BackupSchedulerService(AuthService auth, PreferenceStore& prefs, BackupSchedulerParts parts,
                           QObject* parent = nullptr);
    ~BackupSchedulerService() override;

    // The scheduler of this build, over the credential and preference stores.
    static std::unique_ptr<BackupSchedulerService> production(AuthService auth,
                                                              PreferenceStore& prefs);
    // What production() builds with: the core's watermark and writer, the system clock and
    // timers, Documents/backups, the volume as the system reports it.
    static BackupSchedulerParts productionParts();

    // Once: removes the archives a killed or crashed run left half-written, arms the daily tick
    // when automatic backups are on and runs when one is overdue. Never fails (a run's failures
    // end in its outcome).
    QCoro::Task<void> initialize();
    bool isAvailable() const { return true; }
    bool isInitialized() const { return initialized_; }

    QCoro::Task<BackupRunOutcome> runIfDue(bool force = false);
    QCoro::Task<BackupRunOutcome> forceRun() { return runIfDue(true); }

    bool isEnabled() const;
    void setEnabled(bool enabled);
    QString unlockMode() const;
    // "recovery_code" or "passphrase"; anything else throws std::invalid_argument before
    // anything is stored.
    void setUnlockMode(const QString& mode);
    std::optional<QDateTime> lastBackupTimestamp() const;
    int consecutiveFailures() const;
    bool shouldShowCloneExportNudge() const;
    void snoozeCloneExportNudge();
    void markArchivesCleared();
    bool isOverdue() const;
    bool timerArmed() const { return timerId_ != 0; }
    // Where the automatic archives go.
    QString backupsDir() const { return parts_.backupsDir ? parts_.backupsDir() : QString(); }
    // A run is under way (runFinished follows).
    bool running() const { return running_; }

    // The window came back to the foreground: an overdue run starts, not awaited.
    void onResumed();

signals:
    void changed();
    void runFinished(vellumora::BackupRunOutcome outcome);
    // The free space would not hold the archive: the run was skipped. Told once for a series of
    // runs that failed for room.
    void lowDiskSpace();

private:
    QCoro::Task<BackupRunOutcome> runOnce(bool force);
    QCoro::Task<BackupRunOutcome> writeArchive(QString watermark, QString mode, QString secret);
    QCoro::Task<std::optional<QString>> resolveSecret(const QString& mode);
    QCoro::Task<bool> hasRoomFor(QString dir);
    void applyRotation(const QString& dir);
    // Removes the ".part-" files of the backups folder that are not the running write's and are
    // older than its start: what an earlier run of the application left when it was killed.
    void removeUnfinishedArchives();
    // Counts a failed run and keeps what it saw, for the back-off of the next one.
    void recordFailure(const QString& cause = {});
    // Logs the failure after `prefix` and counts it.
    void countFailure(const QString& prefix, std::exception_ptr error);
    std::optional<qint64> freeBytes() const;
    bool mayRetry(const std::optional<QString>& watermark) const;
    BackupRunOutcome finish(BackupRunOutcome outcome);
    void startTimer();
    void stopTimer();
    std::optional<QDateTime> readTime(const char* key) const;

    AuthService auth_;
    PreferenceStore& prefs_;
    BackupSchedulerParts parts_;
    int timerId_ = 0;
    bool initialized_ = false;
    bool running_ = false;
    // The archive being written and when its run started; empty between runs.
    QString writingPart_;
    QDateTime writingSince_;
    bool runningForced_ = false;
    // The watermark the run under way saw, for its failure mark.
    std::optional<QString> runWatermark_;
};

} // namespace vellumora
