// The automatic backup scheduler against the real core in bridge mode: a fixed clock, a temporary
// documents folder, timers moved by hand.

#include "app/support/core_modes_fixture.h"
#include "app/support/fake_timers.h"
#include "app/support/log_capture.h"
#include "app/support/wait_until.h"
#include "support/test_process.h"

#include "services/backup/backup_rotation_policy.h"
#include "services/backup/backup_scheduler_service.h"
#include "src/native/api/core_backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTimeZone>

#include <csignal>
#include <thread>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class BackupSchedulerTest : public CoreModesTest
{
protected:
    void SetUp() override
    {
        CoreModesTest::SetUp();
        now = QDateTime(QDate(2025, 3, 19), QTime(12, 0, 30), QTimeZone::utc());
        backups = path(QStringLiteral("Documents/backups"));
        BackupSchedulerParts parts = BackupSchedulerService::productionParts();
        parts.clock = [this] { return now; };
        auto watermark = parts.watermark;
        parts.watermark = [this, watermark] {
            ++watermarkCalls;
            return watermark();
        };
        auto runner = parts.runner;
        parts.runner = [this, runner](const BackupRunRequest& request) -> QCoro::Task<void> {
            ++writes;
            secrets.push_back(request.secret);
            requests.push_back(request);
            co_await runner(request);
            if (afterWrite)
                afterWrite();
        };
        parts.backupsDir = [this] { return backups; };
        parts.timers = &timers;
        parts.volume = [this](const QString&) { return volume; };
        scheduler = std::make_unique<BackupSchedulerService>(AuthService(), prefs(), parts);
    }
    void TearDown() override
    {
        scheduler.reset();
        CoreModesTest::TearDown();
    }

    BackupRunOutcome run(bool force = false) { return awaitTask(scheduler->runIfDue(force)); }

    void enableWithRecoveryCode()
    {
        prefs().setBool(BackupSchedulerService::kEnabledKey, true);
        awaitTask(AuthService().saveHubRecoveryCode(QStringLiteral("ABCD-EFGH-JKLM")));
    }

    QStringList archives() const { return QDir(backups).entryList(QDir::Files, QDir::Name); }

    QDateTime now;
    QString backups;
    FakeTimers timers;
    std::optional<VolumeSpace> volume;
    int watermarkCalls = 0;
    int writes = 0;
    std::vector<std::shared_ptr<protocol::Bytes>> secrets;
    std::vector<BackupRunRequest> requests;
    // Runs once an archive is written, before the scheduler takes it.
    std::function<void()> afterWrite;
    std::unique_ptr<BackupSchedulerService> scheduler;
};

INSTANTIATE_TEST_SUITE_P(Bridge, BackupSchedulerTest, ::testing::Values(true),
                         [](const auto&) { return "Bridge"; });

TEST_P(BackupSchedulerTest, NothingStoredIsOffAndAsksTheCoreNothing)
{
    EXPECT_FALSE(scheduler->isEnabled());
    EXPECT_EQ(scheduler->unlockMode(), QStringLiteral("recovery_code"));
    EXPECT_FALSE(scheduler->lastBackupTimestamp().has_value());
    EXPECT_TRUE(scheduler->isOverdue());
    EXPECT_EQ(run(), BackupRunOutcome::disabled);
    EXPECT_EQ(watermarkCalls, 0);
    EXPECT_FALSE(QFileInfo::exists(backups));
    EXPECT_THROW(scheduler->setUnlockMode(QStringLiteral("pin")), std::invalid_argument);
    EXPECT_FALSE(prefs().contains(BackupSchedulerService::kUnlockModeKey));
}

TEST_P(BackupSchedulerTest, WritesAfterAChangeOnlyAndKeepsManualFiles)
{
    enableWithRecoveryCode();
    createBook("Dune");
    // Older archives to thin out, a manual backup and an unfinished file to leave alone.
    QDir().mkpath(backups);
    QStringList seeded;
    for (int day = 1; day <= 40; ++day) {
        const QDateTime at =
            QDateTime(QDate(2025, 2, 1), QTime(3, 0), QTimeZone::utc()).addDays(day - 1);
        seeded.append(autoBackupFileName(at));
    }
    seeded << QStringLiteral("vellumora-backup-20250101-1000.vlbackup")
           << QStringLiteral("vellumora-auto-20250101-1000.vlbackup.part-ab12cd");
    for (const QString& name : seeded) {
        QFile file(QDir(backups).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    ASSERT_EQ(run(), BackupRunOutcome::ok);
    const QString name = QStringLiteral("vellumora-auto-20250319-1200.vlbackup");
    const QString archive = QDir(backups).filePath(name);
    ASSERT_TRUE(QFileInfo::exists(archive));
    const auto manifest = awaitTask(native::readManifestFfi(archive.toStdString()));
    EXPECT_EQ(manifest.unlockKind, "recovery_code");
    EXPECT_FALSE(manifest.identityIncluded);
    EXPECT_EQ(manifest.booksCount, 1);
    EXPECT_EQ(prefs().getString(BackupSchedulerService::kLastTsKey),
              QStringLiteral("2025-03-19T12:00:30Z"));
    EXPECT_EQ(prefs().getInt(BackupSchedulerService::kFailuresKey), 0);
    EXPECT_FALSE(scheduler->isOverdue());

    const QStringList left = archives();
    EXPECT_TRUE(left.contains(QStringLiteral("vellumora-backup-20250101-1000.vlbackup")));
    EXPECT_TRUE(left.contains(QStringLiteral("vellumora-auto-20250101-1000.vlbackup.part-ab12cd")));
    EXPECT_LE(left.size(), 11 + 2);
    EXPECT_FALSE(left.contains(autoBackupFileName(
        QDateTime(QDate(2025, 2, 1), QTime(3, 0), QTimeZone::utc())))); // older than four weeks

    // Unchanged: nothing new, even a day later.
    now = now.addDays(1);
    EXPECT_EQ(run(), BackupRunOutcome::skippedUnchanged);
    EXPECT_EQ(writes, 1);
    // Forced: a new archive all the same.
    EXPECT_EQ(run(true), BackupRunOutcome::ok);
    EXPECT_EQ(writes, 2);
    EXPECT_TRUE(archives().contains(QStringLiteral("vellumora-auto-20250320-1200.vlbackup")));
    // After the archives were cleared, an unchanged library is written again.
    scheduler->markArchivesCleared();
    now = now.addSecs(60);
    EXPECT_EQ(run(), BackupRunOutcome::ok);
    EXPECT_EQ(writes, 3);
}

// The folder a test program started by the test below writes its archive into.
constexpr const char* kKilledRunFolderEnv = "VELLUMORA_TEST_KILLED_BACKUP_FOLDER";

// Not a test of its own: the application that the next test kills during a backup write. The
// core has written the archive under its temporary name; the run holds there until the kill.
TEST_P(BackupSchedulerTest, DISABLED_WritesAnArchiveUntilKilled)
{
    backups = qEnvironmentVariable(kKilledRunFolderEnv);
    ASSERT_FALSE(backups.isEmpty());
    enableWithRecoveryCode();
    createBook("Dune");
    afterWrite = [] {
        std::fputs("archive written, not yet renamed\n", stdout);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(60));
    };
    run();
}

TEST_P(BackupSchedulerTest, AnArchiveHalfWrittenByAKilledApplicationGoesAtTheNextStart)
{
    QDir().mkpath(backups);
    // A finished archive and a manual one, which stay.
    for (const QString& name : {autoBackupFileName(now.addDays(-1)),
                                QStringLiteral("vellumora-backup-20250101-1000.vlbackup")}) {
        QFile file(QDir(backups).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    TestProcess application;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kKilledRunFolderEnv), backups);
    application.setProcessEnvironment(environment);
    application.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=*DISABLED_WritesAnArchiveUntilKilled*"),
                       QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(application.waitForStarted());
    const auto unfinished = [this] {
        return QDir(backups).entryList({QStringLiteral("*.part-*")}, QDir::Files);
    };
    // Killed once the archive lies under its temporary name, before the run renames it.
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
    while (!output.contains("archive written, not yet renamed") &&
           application.state() != QProcess::NotRunning && waited.elapsed() < 60000) {
        application.waitForReadyRead(100);
        output += application.readAllStandardOutput();
    }
    ASSERT_TRUE(output.contains("archive written, not yet renamed")) << output.toStdString();
    ::kill(static_cast<pid_t>(application.processId()), SIGKILL);
    ASSERT_TRUE(application.waitForFinished(10000));
    EXPECT_EQ(application.exitStatus(), QProcess::CrashExit);
    const QStringList left = unfinished();
    ASSERT_FALSE(left.isEmpty()) << "the killed run left its archive half-way";

    // The next start removes it before anything else; what is finished stays.
    const QStringList before = archives();
    awaitTask(scheduler->initialize());
    EXPECT_TRUE(unfinished().isEmpty());
    QStringList kept = before;
    for (const QString& name : left)
        kept.removeAll(name);
    EXPECT_EQ(archives(), kept);
    EXPECT_EQ(kept.size(), 2);
}

TEST_P(BackupSchedulerTest, AnArchiveWrittenAfterTheSchedulerWentAwayLeavesNothingBehind)
{
    enableWithRecoveryCode();
    createBook("Dune");
    // The application closes while the core writes.
    afterWrite = [this] { scheduler.reset(); };
    EXPECT_EQ(run(), BackupRunOutcome::failed);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(archives(), QStringList()) << "no part of the archive stays in the folder";
}

TEST_P(BackupSchedulerTest, SecretIsWipedAndAMissingOneIsCounted)
{
    enableWithRecoveryCode();
    createBook("Dune");
    ASSERT_EQ(run(), BackupRunOutcome::ok);
    ASSERT_EQ(secrets.size(), 1u);
    ASSERT_EQ(secrets[0]->size(), 14u);
    for (const auto byte : *secrets[0])
        EXPECT_EQ(byte, 0);

    scheduler->setUnlockMode(QStringLiteral("passphrase"));
    createBook("Emma");
    EXPECT_EQ(run(), BackupRunOutcome::noSecret);
    now = now.addSecs(3600); // past the first back-off
    EXPECT_EQ(run(), BackupRunOutcome::noSecret);
    EXPECT_EQ(prefs().getInt(BackupSchedulerService::kFailuresKey), 2);
    EXPECT_EQ(writes, 1);
}

TEST_P(BackupSchedulerTest, FailuresEndInFailedAndAreCounted)
{
    enableWithRecoveryCode();
    createBook("Dune");
    LogCapture log;
    // The backups folder's place holds a file.
    QDir().mkpath(path(QStringLiteral("Documents")));
    QFile blocker(backups);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(run(), BackupRunOutcome::failed);
    EXPECT_EQ(log.startingWith(QStringLiteral("BackupScheduler run failed: ")).size(), 1);
    EXPECT_EQ(prefs().getInt(BackupSchedulerService::kFailuresKey), 1);
    EXPECT_FALSE(prefs().contains(BackupSchedulerService::kLastTsKey));
    QFile::remove(backups);

    // A volume that would be left with less than its margin of 1 GiB: skipped before anything is
    // written.
    now = now.addSecs(3600); // past the first back-off
    volume = VolumeSpace{qint64(900) << 20, qint64(100) << 30};
    QSignalSpy lowSpace(scheduler.get(), &BackupSchedulerService::lowDiskSpace);
    EXPECT_EQ(run(), BackupRunOutcome::failed);
    EXPECT_EQ(lowSpace.size(), 1);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(prefs().getInt(BackupSchedulerService::kFailuresKey), 2);
    // Room made: tried again at once. A large disk only 5 % free holds the archive and its margin.
    volume = VolumeSpace{qint64(5) << 30, qint64(100) << 30};
    EXPECT_EQ(run(), BackupRunOutcome::ok);
    EXPECT_EQ(prefs().getInt(BackupSchedulerService::kFailuresKey), 0);
    EXPECT_EQ(archives(), QStringList{QStringLiteral("vellumora-auto-20250319-1300.vlbackup")});
}

TEST_P(BackupSchedulerTest, OverdueAfterADayOrWhenFarInTheFuture)
{
    struct Case
    {
        qint64 ageSeconds;
        bool overdue;
    };
    const Case cases[] = {{86400, true}, {86340, false}, {-3600, false}, {-90000, true}};
    for (const Case& c : cases) {
        prefs().setString(BackupSchedulerService::kLastTsKey,
                          now.addSecs(-c.ageSeconds).toString(Qt::ISODate));
        EXPECT_EQ(scheduler->isOverdue(), c.overdue) << c.ageSeconds;
    }
    prefs().setString(BackupSchedulerService::kLastTsKey, QStringLiteral("yesterday"));
    EXPECT_TRUE(scheduler->isOverdue());
}

TEST_P(BackupSchedulerTest, TickAndForcedRunTogetherWriteOnce)
{
    enableWithRecoveryCode();
    createBook("Dune");
    prefs().setString(BackupSchedulerService::kLastTsKey, now.toString(Qt::ISODate));
    awaitTask(scheduler->initialize());
    EXPECT_EQ(watermarkCalls, 0); // not overdue: no run
    ASSERT_TRUE(scheduler->timerArmed());

    // The forced run is under way when the daily tick fires; the tick joins it.
    std::optional<BackupRunOutcome> forced;
    [](BackupSchedulerService& s, std::optional<BackupRunOutcome>& out) -> QCoro::Task<void> {
        out = co_await s.forceRun();
    }(*scheduler, forced);
    timers.advance(86400 * 1000);
    EXPECT_TRUE(scheduler->timerArmed()); // re-armed for the next day
    QElapsedTimer waited;
    waited.start();
    while (!forced && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(forced.has_value());
    QCoreApplication::processEvents();
    EXPECT_EQ(*forced, BackupRunOutcome::ok);
    EXPECT_EQ(writes, 1);

    scheduler->setEnabled(false);
    EXPECT_FALSE(scheduler->timerArmed());
}

// A run that failed for room is not tried at every return of the window, nor told again: it waits
// for its back-off (an hour, then two...) unless the library changes or room is made; the user's
// own request does not wait.
TEST_P(BackupSchedulerTest, AFailingBackupIsTriedAgainOnlyAfterItsBackOffOrAChange)
{
    enableWithRecoveryCode();
    createBook("Dune");
    volume = VolumeSpace{qint64(100) << 20, qint64(100) << 30};
    QSignalSpy lowSpace(scheduler.get(), &BackupSchedulerService::lowDiskSpace);
    std::vector<BackupRunOutcome> finished;
    QObject::connect(scheduler.get(), &BackupSchedulerService::runFinished,
                     [&finished](BackupRunOutcome outcome) { finished.push_back(outcome); });
    // The start's run, overdue, finds no room.
    awaitTask(scheduler->initialize());
    ASSERT_EQ(finished, std::vector{BackupRunOutcome::failed});
    const QDateTime failedAt = now;

    const struct
    {
        const char* what;
        qint64 afterSeconds;
        BackupRunOutcome outcome;
    } returns[] = {
        {"a minute later", 60, BackupRunOutcome::backingOff},
        {"just before the hour", 3599, BackupRunOutcome::backingOff},
        {"after the first hour", 3600, BackupRunOutcome::failed},
        // The second failure waits two hours.
        {"an hour after the second", 7200, BackupRunOutcome::backingOff},
        {"two hours after the second", 3600 + 7200, BackupRunOutcome::failed},
    };
    for (const auto& r : returns) {
        now = failedAt.addSecs(r.afterSeconds);
        const auto before = finished.size();
        scheduler->onResumed(); // the window came back
        waitUntil([&] { return finished.size() > before; });
        EXPECT_EQ(backupRunOutcomeName(finished.back()), backupRunOutcomeName(r.outcome)) << r.what;
    }
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(lowSpace.size(), 1) << "told once for the series";
    EXPECT_EQ(scheduler->consecutiveFailures(), 3);

    // A change of the library is worth a try at once; so is the user's request.
    now = now.addSecs(60);
    createBook("Emma");
    EXPECT_EQ(run(), BackupRunOutcome::failed);
    EXPECT_EQ(run(), BackupRunOutcome::backingOff);
    EXPECT_EQ(run(true), BackupRunOutcome::failed);
    // Room made: written.
    volume = VolumeSpace{qint64(40) << 30, qint64(100) << 30};
    EXPECT_EQ(run(), BackupRunOutcome::ok);
    EXPECT_EQ(scheduler->consecutiveFailures(), 0);
}

} // namespace
