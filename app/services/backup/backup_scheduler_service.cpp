/*
 * Runs automatic backups: a one-shot timer, a resume and direct calls lead to runIfDue, which lets
 * one run at a time through runOnce to writeArchive. A run reads the library's change watermark,
 * leaves early when it is backing off or nothing changed, fetches the secret, writes under a
 * temporary name, renames, stores the markers and rotates old archives. The preferences carry the
 * state between runs: the last watermark, the last time and the details of the last failure. The
 * scheduler may be destroyed while a run waits, so the main coroutines hold a QPointer and test it
 * after a wait before they use members.
 */
#include "services/backup/backup_scheduler_service.h"

#include "platform/timer_scheduler.h"
#include "services/backup/backup_prefs_whitelist.h"
#include "services/backup/backup_retry_policy.h"
#include "services/backup/backup_rotation_policy.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/preference_store.h"
#include "src/native/api/core_backup.h"
#include "src/native/api/core_system.h"
#include "utils/async/detached.h"
#include "utils/covers/cover_source.h"
#include "utils/debug_log.h"
#include "utils/secret_wipe.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace vellumora {

namespace {

using vellumora::logging::log;

QCoro::Task<void> ignoreSummary(QCoro::Task<protocol::CoreBackupSummary> write)
{
    co_await std::move(write);
}

qint64 folderSize(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

} // namespace

QString backupRunOutcomeName(BackupRunOutcome outcome)
{
    switch (outcome) {
    case BackupRunOutcome::ok:
        return QStringLiteral("ok");
    case BackupRunOutcome::skippedUnchanged:
        return QStringLiteral("skippedUnchanged");
    case BackupRunOutcome::disabled:
        return QStringLiteral("disabled");
    case BackupRunOutcome::noSecret:
        return QStringLiteral("noSecret");
    case BackupRunOutcome::backingOff:
        return QStringLiteral("backingOff");
    case BackupRunOutcome::failed:
        break;
    }
    return QStringLiteral("failed");
}

BackupSchedulerService::BackupSchedulerService(AuthService auth, PreferenceStore& prefs,
                                               BackupSchedulerParts parts, QObject* parent)
    : QObject(parent), auth_(auth), prefs_(prefs), parts_(std::move(parts))
{
}

BackupSchedulerService::~BackupSchedulerService()
{
    stopTimer();
}

std::unique_ptr<BackupSchedulerService> BackupSchedulerService::production(AuthService auth,
                                                                           PreferenceStore& prefs)
{
    return std::make_unique<BackupSchedulerService>(auth, prefs, productionParts());
}

BackupSchedulerParts BackupSchedulerService::productionParts()
{
    BackupSchedulerParts parts;
    parts.clock = [] { return QDateTime::currentDateTime(); };
    parts.watermark = []() -> QCoro::Task<std::optional<QString>> {
        const std::optional<std::string> mark = co_await native::latestUserDataChangeAtFfi();
        if (!mark)
            co_return std::nullopt;
        co_return QString::fromStdString(*mark);
    };
    // Not a coroutine: the core's call writes its arguments before it returns, so nothing
    // here has to outlive the request.
    parts.runner = [](const BackupRunRequest& request) -> QCoro::Task<void> {
        return ignoreSummary(native::writeBackupFfi(
            request.outputPath.toStdString(), *request.secret, request.unlockMode.toStdString(),
            request.libraryUuid.toStdString(), false, request.prefsJson.toStdString(),
            CoverSource::coversFolder().toStdString()));
    };
    parts.backupsDir = [] {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
               QStringLiteral("/backups");
    };
    parts.timers = &TimerScheduler::system();
    parts.volume = [](const QString& folder) -> std::optional<VolumeSpace> {
        const QStorageInfo info(folder);
        if (!info.isValid() || !info.isReady() || info.bytesTotal() <= 0)
            return std::nullopt;
        return VolumeSpace{info.bytesAvailable(), info.bytesTotal()};
    };
    // The write-ahead log beside the database can hold data not yet moved into it, so both sizes
    // count; a missing file adds 0. hasRoomFor calls this on a worker thread, so it uses no member
    // of the scheduler.
    parts.firstArchiveEstimate = [] {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        qint64 size = QFileInfo(data + QStringLiteral("/vellumora.db")).size() +
                      QFileInfo(data + QStringLiteral("/vellumora.db-wal")).size();
        return size + folderSize(CoverSource::coversFolder());
    };
    return parts;
}

QCoro::Task<void> BackupSchedulerService::initialize()
{
    if (initialized_)
        co_return;
    // Set before the first wait, so a second call returns at once, and before the enabled check,
    // so that setEnabled can start the timer later in a session that began disabled.
    initialized_ = true;
    removeUnfinishedArchives();
    if (!isEnabled())
        co_return;
    startTimer();
    if (isOverdue())
        co_await runIfDue(false);
}

// ---- preferences --------------------------------------------------------------------------

bool BackupSchedulerService::isEnabled() const
{
    try {
        return prefs_.getBool(kEnabledKey).value_or(false);
    } catch (const PreferenceTypeError&) {
        return false;
    }
}

// Before initialize only the preference is stored. Enabling again while a timer is pending keeps
// its countdown; disabling cancels the timer but lets a run already past its first check finish.
void BackupSchedulerService::setEnabled(bool enabled)
{
    prefs_.setBool(kEnabledKey, enabled);
    if (!enabled)
        stopTimer();
    else if (initialized_ && timerId_ == 0)
        startTimer();
    emit changed();
}

QString BackupSchedulerService::unlockMode() const
{
    try {
        return prefs_.getString(kUnlockModeKey).value_or(QStringLiteral("recovery_code"));
    } catch (const PreferenceTypeError&) {
        return QStringLiteral("recovery_code");
    }
}

void BackupSchedulerService::setUnlockMode(const QString& mode)
{
    if (mode != QLatin1String("recovery_code") && mode != QLatin1String("passphrase"))
        throw std::invalid_argument(("Unknown unlock mode: " + mode).toStdString());
    prefs_.setString(kUnlockModeKey, mode);
    emit changed();
}

// Missing, unparseable and wrongly typed times all become none, so a damaged last backup time
// makes isOverdue answer true instead of stopping the backups.
std::optional<QDateTime> BackupSchedulerService::readTime(const char* key) const
{
    try {
        const auto text = prefs_.getString(key);
        if (!text)
            return std::nullopt;
        const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
        if (!time.isValid())
            return std::nullopt;
        return time;
    } catch (const PreferenceTypeError&) {
        return std::nullopt;
    }
}

std::optional<QDateTime> BackupSchedulerService::lastBackupTimestamp() const
{
    return readTime(kLastTsKey);
}

int BackupSchedulerService::consecutiveFailures() const
{
    try {
        return static_cast<int>(prefs_.getInt(kFailuresKey).value_or(0));
    } catch (const PreferenceTypeError&) {
        return 0;
    }
}

bool BackupSchedulerService::isOverdue() const
{
    const auto last = lastBackupTimestamp();
    if (!last)
        return true;
    const qint64 age = last->secsTo(parts_.clock());
    // A last backup far in the future means a clock that was wrong, or is: waiting for it would
    // stop the backups for as long.
    return age >= kPeriodSeconds || age < -kPeriodSeconds;
}

// True when backups are on but the last one is at least seven periods old, and neither a snooze
// nor a full export falls within the last 30 periods. With no backup yet there is no age to judge,
// so the answer is false. A snooze time in the future counts as recent.
bool BackupSchedulerService::shouldShowCloneExportNudge() const
{
    if (!isEnabled())
        return false;
    const QDateTime now = parts_.clock();
    const auto last = lastBackupTimestamp();
    if (!last || last->secsTo(now) < 7 * kPeriodSeconds)
        return false;
    const auto longAgo = [&](const std::optional<QDateTime>& time) {
        return !time || time->secsTo(now) >= 30 * kPeriodSeconds;
    };
    return longAgo(readTime(kNudgeSnoozedKey)) && longAgo(readTime(kFullExportKey));
}

void BackupSchedulerService::snoozeCloneExportNudge()
{
    prefs_.setString(kNudgeSnoozedKey, parts_.clock().toLocalTime().toString(
                                           QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    emit changed();
}

void BackupSchedulerService::markArchivesCleared()
{
    // With the last watermark gone, an unchanged library is backed up again, and with the failure
    // details gone no back-off holds that run up.
    for (const char* key : {kLastTsKey, kLastWatermarkKey, kFailuresKey, kLastFailureTsKey,
                            kFailureWatermarkKey, kFailureFreeBytesKey, kFailureCauseKey})
        prefs_.remove(key);
    emit changed();
}

std::optional<qint64> BackupSchedulerService::freeBytes() const
{
    if (!parts_.volume || !parts_.backupsDir)
        return std::nullopt;
    QString dir = parts_.backupsDir();
    // Before the first run the folder may not exist yet: its volume is its parent's.
    while (!dir.isEmpty() && !QFileInfo(dir).isDir() && QFileInfo(dir).dir().path() != dir)
        dir = QFileInfo(dir).dir().path();
    const auto volume = parts_.volume(dir);
    return volume ? std::optional(volume->available) : std::nullopt;
}

// Adds one to the failures in a row and stores what mayRetry later compares: the time, the
// watermark and the free space. Exceptions from the store are logged and go no further, so they do
// not replace the run's own outcome, even when this is called from the catch block of
// writeArchive.
void BackupSchedulerService::recordFailure(const QString& cause)
{
    try {
        std::vector<std::pair<QString, PreferenceValue>> values{
            {kFailuresKey, qint64(consecutiveFailures() + 1)},
            {kLastFailureTsKey, parts_.clock().toUTC().toString(Qt::ISODate)},
            {kFailureCauseKey, cause}};
        if (runWatermark_)
            values.emplace_back(kFailureWatermarkKey, *runWatermark_);
        if (const auto free = freeBytes())
            values.emplace_back(kFailureFreeBytesKey, *free);
        prefs_.setAll(values);
        // A watermark left by an older failure would be compared as if it belonged to this one, so
        // it goes when this run has none of its own.
        if (!runWatermark_)
            prefs_.remove(kFailureWatermarkKey);
    } catch (const std::exception& e) {
        log(QStringLiteral("BackupScheduler run failed: ") + QString::fromUtf8(e.what()));
    }
}

void BackupSchedulerService::countFailure(const QString& prefix, std::exception_ptr error)
{
    log(prefix + ffi_policy::errorText(std::move(error)));
    recordFailure();
}

bool BackupSchedulerService::mayRetry(const std::optional<QString>& watermark) const
{
    BackupFailureMark failure;
    if (const auto at = readTime(kLastFailureTsKey))
        failure.at = *at;
    try {
        failure.watermark = prefs_.getString(kFailureWatermarkKey);
        failure.freeBytes = prefs_.getInt(kFailureFreeBytesKey);
    } catch (const PreferenceTypeError&) {
        return true;
    }
    // After three failures in a row the wait is 3600 * 2 * 2 = 14400 seconds, so a run two hours
    // after the last one is refused unless the watermark differs or the free space grew by at
    // least 256 MiB. Without a stored failure time, failure.at is invalid and the policy lets the
    // run start.
    return BackupRetryPolicy::mayRetry(failure, consecutiveFailures(), parts_.clock(), watermark,
                                       freeBytes());
}

BackupRunOutcome BackupSchedulerService::finish(BackupRunOutcome outcome)
{
    emit changed();
    return outcome;
}

// ---- timer and lifecycle -------------------------------------------------------------------

void BackupSchedulerService::startTimer()
{
    stopTimer();
    if (!parts_.timers)
        return;
    QPointer self(this);
    // One-shot timers re-armed by each tick: the period starts again after every tick.
    timerId_ = parts_.timers->start(std::chrono::seconds(kPeriodSeconds), [self] {
        if (!self)
            return;
        // The fired timer's id is dropped first, so startTimer has nothing to cancel. Re-arming
        // before the run keeps the period independent of how long the run takes.
        self->timerId_ = 0;
        self->startTimer();
        runDetached(self->runIfDue(false));
    });
}

void BackupSchedulerService::stopTimer()
{
    if (timerId_ != 0 && parts_.timers)
        parts_.timers->cancel(timerId_);
    timerId_ = 0;
}

void BackupSchedulerService::onResumed()
{
    if (!initialized_ || !isEnabled() || !isOverdue())
        return;
    runDetached(runIfDue(false));
}

// ---- runs ----------------------------------------------------------------------------------

QCoro::Task<BackupRunOutcome> BackupSchedulerService::runIfDue(bool force)
{
    QPointer self(this);
    // An automatic request shares the result of whatever run is under way. A forced one shares
    // only a forced run, because an automatic run may stop at a back-off or an unchanged library.
    // It waits that run out and then tests again, as another waiter may have started a run first.
    while (running_) {
        const bool join = !force || runningForced_;
        const BackupRunOutcome outcome = co_await qCoro(this, &BackupSchedulerService::runFinished);
        if (!self)
            co_return BackupRunOutcome::failed;
        if (join)
            co_return outcome;
    }
    // No wait lies between the loop's last test and this line, so two callers on the event loop
    // cannot both get through.
    running_ = true;
    runningForced_ = force;
    BackupRunOutcome outcome = BackupRunOutcome::failed;
    try {
        outcome = co_await runOnce(force);
    } catch (...) {
        // runOnce ends every failure in an outcome; this is the last guard of the flag.
        log(QStringLiteral("BackupScheduler run failed: ") +
            ffi_policy::errorText(std::current_exception()));
    }
    if (!self)
        co_return outcome;
    // Lowered before the signal: a forced caller woken with the flag still up would wait again for
    // a signal already sent. After the emit only a local is read, in case a listener destroys the
    // scheduler.
    running_ = false;
    runningForced_ = false;
    emit runFinished(outcome);
    co_return outcome;
}

QCoro::Task<std::optional<QString>> BackupSchedulerService::resolveSecret(const QString& mode)
{
    if (mode == QLatin1String("passphrase"))
        co_return co_await auth_.getAutoBackupPassphrase();
    co_return co_await auth_.getHubRecoveryCode();
}

// The order of the checks matters: the watermark is read before the back-off is judged, because a
// changed library lifts it, and the secret is fetched only once a write is due. force skips the
// enabled, back-off and unchanged checks, but not a missing watermark or secret.
QCoro::Task<BackupRunOutcome> BackupSchedulerService::runOnce(bool force)
{
    QPointer self(this);
    if (!force && !isEnabled())
        co_return finish(BackupRunOutcome::disabled);
    // Cleared so that a failed probe does not record the watermark of the run before.
    runWatermark_.reset();

    std::optional<QString> watermark;
    std::exception_ptr failure;
    try {
        watermark = co_await parts_.watermark();
    } catch (...) {
        // Kept for later: countFailure uses members, so it has to wait until the test of self
        // below has passed.
        failure = std::current_exception();
    }
    if (!self)
        co_return BackupRunOutcome::failed;
    if (failure) {
        countFailure(QStringLiteral("BackupScheduler watermark probe failed: "), failure);
        co_return finish(BackupRunOutcome::failed);
    }
    if (!watermark)
        co_return finish(BackupRunOutcome::skippedUnchanged);
    // Only the user's own request goes past the back-off of a failed run.
    if (!force && !mayRetry(watermark))
        co_return finish(BackupRunOutcome::backingOff);
    // From here on a failure is stored with this watermark, so the next change to the library
    // lifts the back-off.
    runWatermark_ = watermark;
    if (!force) {
        // Stays empty when the stored watermark is missing or of the wrong type; the run then goes
        // on as if the library had changed.
        std::optional<QString> stored;
        try {
            stored = prefs_.getString(kLastWatermarkKey);
        } catch (const PreferenceTypeError&) {
        }
        if (stored && *stored == *watermark)
            co_return finish(BackupRunOutcome::skippedUnchanged);
    }

    // Read once for the whole run: the same text picks the secret and goes into the request, so a
    // setting changed meanwhile cannot pair one mode with the other's secret.
    const QString mode = unlockMode();
    std::optional<QString> secret;
    try {
        secret = co_await resolveSecret(mode);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return BackupRunOutcome::failed;
    if (failure) {
        countFailure(QStringLiteral("BackupScheduler run failed: "), failure);
        co_return finish(BackupRunOutcome::failed);
    }
    if (!secret || secret->isEmpty()) {
        // Counts as a failure, so later automatic runs back off here too.
        recordFailure();
        co_return finish(BackupRunOutcome::noSecret);
    }
    // This watermark was read before the write, so a change made while the archive is being
    // written differs from the one stored afterwards, and the next run does not skip it.
    const BackupRunOutcome outcome = co_await writeArchive(*watermark, mode, std::move(*secret));
    if (!self)
        co_return outcome;
    co_return finish(outcome);
}

QCoro::Task<bool> BackupSchedulerService::hasRoomFor(QString dir)
{
    if (!parts_.volume)
        co_return true;
    const auto volume = parts_.volume(dir);
    if (!volume)
        co_return true;
    // The newest archive is the best guess of the next one; before the first, the database and
    // the covers it will hold.
    const auto newest = newestAutoBackupFile(dir);
    qint64 estimate = newest ? newest->size() : -1;
    if (estimate < 0 && parts_.firstArchiveEstimate) {
        // Walking the covers of a large library takes a while: not on the event loop.
        QFuture<qint64> sizing = QtConcurrent::run(parts_.firstArchiveEstimate);
        estimate = co_await sizing;
    }
    // Still -1 when there is neither an archive nor a way to estimate one; taken as 0, the test
    // below looks at the free space alone.
    estimate = std::max<qint64>(estimate, 0);
    // A fixed margin beside the archive: a share of the disk would refuse a large, fairly full
    // disk where the archive fits easily.
    if (volume->available - estimate >= kMinFreeBytes)
        co_return true;
    log(QStringLiteral("BackupScheduler run skipped: not enough free space (archive about %1 "
                       "bytes, %2 of %3 bytes free)")
            .arg(estimate)
            .arg(volume->available)
            .arg(volume->total));
    co_return false;
}

// Writes one archive and answers ok or failed. The parameters are taken by value because they have
// to last through the waits inside. partPath says what is left to delete: it is empty before the
// name is chosen and after the rename, and set in between.
QCoro::Task<BackupRunOutcome> BackupSchedulerService::writeArchive(QString watermark, QString mode,
                                                                   QString secretText)
{
    QPointer self(this);
    auto secret = std::make_shared<protocol::Bytes>();
    QString partPath;
    try {
        // 6. The folder.
        const QString dir = parts_.backupsDir();
        if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir())
            throw std::runtime_error(("Cannot create the backups folder " + dir).toStdString());
        const bool room = co_await hasRoomFor(dir);
        if (!self) {
            wipeText(secretText);
            co_return BackupRunOutcome::failed;
        }
        if (!room) {
            // Told once for a series of runs that found no room.
            bool told = false;
            // The previous cause is read before recordFailure overwrites it. The first run without
            // room emits the signal, the second finds "space" and stays quiet, and a success
            // removes the cause, so the next shortage is told again.
            try {
                told = prefs_.getString(kFailureCauseKey) == QStringLiteral("space");
            } catch (const PreferenceTypeError&) {
            }
            recordFailure(QStringLiteral("space"));
            if (!told)
                emit lowDiskSpace();
            wipeText(secretText);
            co_return BackupRunOutcome::failed;
        }
        // 7. The name, from the run's start in UTC. The archive is written under a temporary
        // name that the rotation never counts, and renamed once complete.
        const QDateTime now = parts_.clock().toUTC();
        const QString finalPath = QDir(dir).filePath(autoBackupFileName(now));
        partPath = finalPath + QStringLiteral(".part-%1")
                                   .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16,
                                        QLatin1Char('0'));
        // removeUnfinishedArchives reads both members to spare this write. The start is the system
        // time and not parts_.clock(), because it is compared with modification times of files.
        writingPart_ = partPath;
        writingSince_ = QDateTime::currentDateTimeUtc();
        // 8. The library and its preferences.
        const QString uuid = co_await auth_.getOrCreateLibraryUuid();
        if (!self)
            co_return BackupRunOutcome::failed;
        const QString prefsJson = exportWhitelistedPrefs(prefs_);
        // 9. The secret, in the one buffer that is wiped below.
        *secret = secretBytes(secretText);
        wipeText(secretText);
        // 10. The write.
        // Named: a temporary in a co_await expression may be destroyed twice (GCC 12).
        const BackupRunRequest request{partPath, secret, uuid, prefsJson, mode};
        // The runner outlives the scheduler it was taken from; the part is named here.
        auto runner = parts_.runner;
        co_await runner(request);
        // The request shares this buffer, so it can be wiped only once the runner has finished.
        sodium_memzero(secret->data(), secret->size());
        if (!self) {
            // Nobody is left to record the archive or rotate the folder: it goes like any run
            // that did not finish, so no part of it stays behind.
            QFile::remove(partPath);
            co_return BackupRunOutcome::failed;
        }
        // Two runs in the same UTC minute, say at 07:05:10 and 07:05:50, share a name, and
        // QFile::rename does not overwrite, so the earlier archive has to go first.
        if (QFileInfo::exists(finalPath) && !QFile::remove(finalPath))
            throw std::runtime_error(("Cannot replace " + finalPath).toStdString());
        if (!QFile::rename(partPath, finalPath))
            throw std::runtime_error(("Cannot rename the archive to " + finalPath).toStdString());
        // From here the archive stands: if storing the markers throws, the catch block counts a
        // failure but finds no part to delete.
        partPath.clear();
        writingPart_.clear();
        // One write of the preferences file, in the order the markers are meant.
        prefs_.setAll({{kLastWatermarkKey, watermark},
                       {kLastTsKey, now.toString(Qt::ISODate)},
                       {kFailuresKey, qint64(0)}});
        for (const char* key :
             {kLastFailureTsKey, kFailureWatermarkKey, kFailureFreeBytesKey, kFailureCauseKey})
            prefs_.remove(key);
        // Comes after the rename, so the new archive is counted among the newest. A file that
        // cannot be deleted is logged and the outcome stays ok.
        applyRotation(dir);
        co_return BackupRunOutcome::ok;
    } catch (...) {
        const auto error = std::current_exception();
        sodium_memzero(secret->data(), secret->size());
        wipeText(secretText);
        if (!partPath.isEmpty())
            QFile::remove(partPath);
        if (self) {
            writingPart_.clear();
            countFailure(QStringLiteral("BackupScheduler run failed: "), error);
        }
        co_return BackupRunOutcome::failed;
    }
}

// Deletes what interrupted runs left in the folder. With no write under way writingPart_ is empty
// and the name pattern alone decides. A file that cannot be deleted is logged and the loop goes
// on.
void BackupSchedulerService::removeUnfinishedArchives()
{
    const QString dir = backupsDir();
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return;
    const QFileInfoList entries =
        QDir(dir).entryInfoList({QStringLiteral("*.part-*")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        // The running write's own part, and anything newer than its start (the core's temporary
        // file inside it), are left to that write.
        if (!writingPart_.isEmpty() &&
            (entry.absoluteFilePath().startsWith(QFileInfo(writingPart_).absoluteFilePath()) ||
             entry.lastModified().toUTC() >= writingSince_))
            continue;
        QFile file(entry.absoluteFilePath());
        if (!file.remove())
            log(QStringLiteral("BackupScheduler: cannot delete the unfinished archive ") +
                entry.fileName() + QStringLiteral(": ") + file.errorString());
    }
}

void BackupSchedulerService::applyRotation(const QString& dir)
{
    const QDir folder(dir);
    if (!folder.exists())
        return;
    QList<RotationFile> files;
    const QFileInfoList entries = folder.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (!name.startsWith(QLatin1String(kAutoBackupPrefix)))
            continue;
        // A name with the prefix but no readable stamp stays out of the list, so the rotation does
        // not delete it.
        if (const auto stamp = parseBackupStamp(name))
            files.append({name, *stamp});
    }
    const auto decision = BackupRotationPolicy::decide(files, parts_.clock().toUTC());
    for (const RotationFile& file : decision.remove) {
        QFile target(folder.filePath(file.name));
        if (!target.remove())
            log(QStringLiteral("BackupScheduler rotation: cannot delete ") + file.name +
                QStringLiteral(": ") + target.errorString());
    }
}

} // namespace vellumora
