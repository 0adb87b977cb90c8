// The automatic backups' archive sheet and activation sheet over the real core (bridge mode): the
// list and what clear-all deletes, run-now, the switch through the activation sheet, and the undo
// of a real restore.

#include "app/support/fake_timers.h"
#include "app/ui/backup/restore_fixture.h"

#include "services/backup/backup_scheduler_service.h"
#include "ui/backup/auto_backup/auto_backup_activation_controller.h"
#include "ui/backup/auto_backup/auto_backup_sheet_controller.h"
#include "ui/elements/sheets/sheet_host.h"

#include <QDir>
#include <QFile>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Runs the automatic backups' sheets against a real scheduler that writes into a test folder, with
// a clock the test sets. Sheets open in the fixture's SheetHost, and the tests act on the
// controllers they fetch from it. Answers to confirmations come from the restore fixture's answers
// map, while messages, exits, wizard requests and clipboard texts are recorded for checking. The
// sheets refer to the scheduler and the restore service, so those must exist before a sheet opens
// and outlast it.
class AutoBackupSheetTest : public RestoreTest
{
protected:
    void SetUp() override
    {
        RestoreTest::SetUp();
        backups = path(QStringLiteral("Documents/backups"));
        BackupSchedulerParts parts = BackupSchedulerService::productionParts();
        // Clock and folder are read through the fixture at each call, so a later change to now or
        // backups reaches a scheduler already built.
        parts.clock = [this] { return now; };
        parts.backupsDir = [this] { return backups; };
        parts.timers = &timers;
        // Reports no volume information, which keeps the results independent of the disk the tests
        // run on.
        parts.volume = [](const QString&) { return std::optional<VolumeSpace>(); };
        scheduler = std::make_unique<BackupSchedulerService>(AuthService(), prefs(), parts);
    }
    // Dismissed sheets are deleted through posted events, so these are delivered by hand before
    // the scheduler goes; otherwise a sheet's controller could outlive the scheduler it refers to.
    void TearDown() override
    {
        sheets.dismiss();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scheduler.reset();
        RestoreTest::TearDown();
    }

    // Expected texts are looked up by key in the current locale, so the tests hold whatever the
    // wording or language.
    QString tr(const char* key, const TranslationParams& params = {}) const
    {
        return TranslationService::translate(settings->locale(), QString::fromLatin1(key), params);
    }

    // The host keeps the controller; the returned pointer is borrowed and ends with the sheet.
    // Waiting for loading() to clear means the archive list and the rollback state can be read at
    // once.
    AutoBackupSheetController* openSheet()
    {
        AutoBackupSheetController::open({*scheduler, *service, *actions, snackBars, prompts, sheets,
                                         *settings, AuthService(),
                                         [this](QString archive) { wizardOpenedOn << archive; },
                                         [this](QString text) { clipboard = text; }});
        auto* sheet = qobject_cast<AutoBackupSheetController*>(sheets.controller());
        waitUntil([sheet] { return !sheet->loading(); });
        return sheet;
    }
    QString makeFile(const QString& name, const QDateTime& modified)
    {
        QDir().mkpath(backups);
        const QString file = QDir(backups).filePath(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("archive");
        out.flush();
        // Set after the flush, since a later write would move the modification time again, and
        // while the file is still open, as setFileTime() requires.
        out.setFileTime(modified, QFileDevice::FileModificationTime);
        return file;
    }
    // Keeps the order of the sheet's own list, as last read. files() instead reads the folder
    // afresh, sorted by name, and includes what the sheet leaves out.
    QStringList listed(AutoBackupSheetController& sheet) const
    {
        QStringList names;
        for (const AutoBackupArchive& archive : sheet.archives()->archives())
            names << QFileInfo(archive.path).fileName();
        return names;
    }
    QStringList files() const { return QDir(backups).entryList(QDir::Files, QDir::Name); }

    // Noon UTC on 19 March 2025, so an archive written by the scheduler is named
    // vellumora-auto-20250319-1200.vlbackup.
    QDateTime now = QDateTime(QDate(2025, 3, 19), QTime(12, 0), QTimeZone::utc());
    QString backups;
    FakeTimers timers;
    std::unique_ptr<BackupSchedulerService> scheduler;
    SheetHost sheets;
    QStringList wizardOpenedOn;
    QString clipboard;
};

// One bridge-mode run of each test; the lambda gives the instance a readable name in place of an
// index.
INSTANTIATE_TEST_SUITE_P(Bridge, AutoBackupSheetTest, ::testing::Values(true),
                         [](const auto&) { return "Bridge"; });

TEST_P(AutoBackupSheetTest, ListsFinishedAutomaticArchivesAndClearsOnlyThose)
{
    const QDateTime day(QDate(2025, 3, 10), QTime(8, 0));
    // Two finished automatic archives, then two files the sheet must leave alone: an unfinished
    // one with a .part suffix and one with the vellumora-backup prefix.
    makeFile(QStringLiteral("vellumora-auto-20250310-0800.vlbackup"), day);
    makeFile(QStringLiteral("vellumora-auto-20250312-0800.vlbackup"), day.addDays(2));
    makeFile(QStringLiteral("vellumora-auto-20250319-1200.vlbackup.part-ab12cd"), day.addDays(9));
    makeFile(QStringLiteral("vellumora-backup-20250311-0900.vlbackup"), day.addDays(1));
    prefs().setString(BackupSchedulerService::kLastTsKey, QStringLiteral("2025-03-12T08:00:00Z"));

    AutoBackupSheetController* sheet = openSheet();
    // Newest first: 12 March before 10 March. The names and the modification times agree on this
    // order.
    EXPECT_EQ(listed(*sheet),
              (QStringList{QStringLiteral("vellumora-auto-20250312-0800.vlbackup"),
                           QStringLiteral("vellumora-auto-20250310-0800.vlbackup")}));
    EXPECT_FALSE(sheet->rollbackShown()); // no restore yet

    // Dismissed: nothing goes.
    QVariantMap asked;
    // An empty optional is a dialog closed without a choice. The arguments are copied out so the
    // dialog's texts can be checked after the call.
    answers["confirm"] = [&](const QVariantMap& args) -> std::optional<QVariant> {
        asked = args;
        return std::nullopt;
    };
    awaitTask(sheet->confirmClearAll());
    EXPECT_EQ(files().size(), 4);
    EXPECT_EQ(asked.value("cancelText").toString(), tr("wizard_restore_button_cancel"));
    EXPECT_TRUE(asked.value("destructive").toBool());

    // Confirmed: the two listed archives only; one written since the list was read stays.
    makeFile(QStringLiteral("vellumora-auto-20250313-0800.vlbackup"), day.addDays(3));
    answers["confirm"] = [](const QVariantMap&) -> std::optional<QVariant> { return true; };
    awaitTask(sheet->confirmClearAll());
    EXPECT_EQ(files(),
              (QStringList{QStringLiteral("vellumora-auto-20250313-0800.vlbackup"),
                           QStringLiteral("vellumora-auto-20250319-1200.vlbackup.part-ab12cd"),
                           QStringLiteral("vellumora-backup-20250311-0900.vlbackup")}));
    // Clearing also forgets the time of the last backup, even though the archive of 13 March is
    // still in the folder.
    EXPECT_FALSE(scheduler->lastBackupTimestamp().has_value());
    EXPECT_EQ(listed(*sheet), QStringList{QStringLiteral("vellumora-auto-20250313-0800.vlbackup")});

    sheet->restoreArchive(QDir(backups).filePath(listed(*sheet).first()));
    EXPECT_EQ(wizardOpenedOn.size(), 1);
    // Delivers the sheet's pending deletion; the sheet pointer must not be used from here on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheets.showing()); // closed before the wizard opens
}

TEST_P(AutoBackupSheetTest, RunNowWritesWhileSwitchedOffAndTellsOtherOutcomes)
{
    createBook("Dune");
    // The secret for the first run. It is used while no unlock mode has been set, so the archive
    // can be written without asking for anything.
    awaitTask(AuthService().saveHubRecoveryCode(QStringLiteral("ABCD-EFGH-JKLM")));
    ASSERT_FALSE(scheduler->isEnabled());
    AutoBackupSheetController* sheet = openSheet();
    EXPECT_EQ(sheet->archives()->count(), 0);
    awaitTask(sheet->runNowAndRefresh());
    EXPECT_EQ(listed(*sheet), QStringList{QStringLiteral("vellumora-auto-20250319-1200.vlbackup")});
    // A successful run says nothing; the new entry in the list is the feedback.
    EXPECT_TRUE(messages.isEmpty());

    scheduler->setUnlockMode(QStringLiteral("passphrase")); // and none stored
    awaitTask(sheet->runNowAndRefresh());
    EXPECT_EQ(messages, QStringList{"info: " + tr("auto_backup_run_no_secret")});
    // The flag must drop after a run that wrote nothing too, or the sheet would look busy for
    // good.
    EXPECT_FALSE(sheet->running());
}

TEST_P(AutoBackupSheetTest, ThePassphraseActivationChecksWhatWasTypedAndStoresItAsTyped)
{
    createBook("Dune");
    AutoBackupSheetController* sheet = openSheet();
    // Switching on does not enable the scheduler directly: it opens the activation sheet over this
    // one, and that sheet decides.
    sheet->toggle(true);
    ASSERT_TRUE(sheets.showingOver());
    auto* activation = qobject_cast<AutoBackupActivationController*>(sheets.overController());
    ASSERT_NE(activation, nullptr);
    // The stored secrets are read asynchronously, and the mode offered depends on them.
    waitUntil([activation] { return activation->loaded(); });
    // No hub code: the passphrase is offered, the code cannot be chosen to activate.
    EXPECT_EQ(activation->mode(), QStringLiteral("passphrase"));
    activation->chooseMode(QStringLiteral("recovery_code"));
    EXPECT_FALSE(activation->canActivate());
    activation->chooseMode(QStringLiteral("passphrase"));

    struct Case
    {
        QString passphrase;
        QString confirmation;
        const char* problem;
    };
    // Each row fails for one reason: seven characters where eight are needed, typed the same
    // twice; one differing letter; and a trailing space in the first field only, which shows that
    // the entries are compared untrimmed.
    const Case refused[] = {
        {QStringLiteral("1234567"), QStringLiteral("1234567"),
         "auto_backup_activation_passphrase_too_short"},
        {QStringLiteral("correct horse"), QStringLiteral("correct horsf"),
         "auto_backup_activation_passphrase_mismatch"},
        {QStringLiteral("correct horse "), QStringLiteral("correct horse"),
         "auto_backup_activation_passphrase_mismatch"},
    };
    for (const Case& c : refused) {
        awaitTask(activation->activateWith(c.passphrase, c.confirmation));
        EXPECT_EQ(activation->problem(),
                  tr(c.problem, {{QStringLiteral("min"), QStringLiteral("8")}}))
            << c.passphrase.toStdString();
    }
    // A refusal leaves no trace: not enabled, nothing stored, and the sheet still open for another
    // try.
    EXPECT_FALSE(scheduler->isEnabled());
    EXPECT_FALSE(awaitTask(AuthService().getAutoBackupPassphrase()).has_value());
    ASSERT_TRUE(sheets.showingOver());

    // The trailing space has to survive into the store. Were it trimmed, the passphrase the user
    // typed would no longer match the one that locks the archives.
    awaitTask(activation->activateWith(QStringLiteral("correct horse "),
                                       QStringLiteral("correct horse ")));
    EXPECT_EQ(awaitTask(AuthService().getAutoBackupPassphrase()), QStringLiteral("correct horse "));
    EXPECT_TRUE(scheduler->isEnabled());
    EXPECT_EQ(scheduler->unlockMode(), QStringLiteral("passphrase"));
    EXPECT_FALSE(sheets.showingOver());
    EXPECT_TRUE(sheets.showing());
    // Then a first archive at once, under the new passphrase.
    waitUntil([&] { return sheet->archives()->count() == 1; });
    EXPECT_EQ(sheet->archives()->count(), 1);
}

TEST_P(AutoBackupSheetTest, TheRecoveryCodeIsShownGroupedCopiedAsStoredAndCancelStoresNothing)
{
    // Lower case with mixed separators, to tell the stored spelling from the displayed one.
    awaitTask(AuthService().saveHubRecoveryCode(QStringLiteral("abcd efgh-ijkl")));
    std::optional<bool> activated;
    // Everything is passed as a parameter and nothing captured: the lambda is a temporary that is
    // gone while the coroutine still waits for the sheet. The deps move into the coroutine's
    // frame; the host and the result are references to objects that outlive it.
    [](SheetHost& host, AutoBackupActivationDeps deps,
       std::optional<bool>& out) -> QCoro::Task<void> {
        out = co_await AutoBackupActivationController::ask(host, std::move(deps));
    }(sheets,
                                 {AuthService(), *scheduler, *settings, snackBars,
                                  [this](QString t) { clipboard = t; }},
                                 activated);
    auto* activation = qobject_cast<AutoBackupActivationController*>(sheets.controller());
    ASSERT_NE(activation, nullptr);
    waitUntil([activation] { return activation->loaded(); });
    EXPECT_EQ(activation->mode(), QStringLiteral("recovery_code"));
    // Display form: upper case, twelve letters in groups of four joined by hyphens. The clipboard
    // below gets the stored text unchanged.
    EXPECT_EQ(activation->recoveryCodeShown(), QStringLiteral("ABCD-EFGH-IJKL"));
    EXPECT_TRUE(activation->canActivate());
    activation->copyRecoveryCode();
    EXPECT_EQ(clipboard, QStringLiteral("abcd efgh-ijkl"));
    EXPECT_EQ(messages, QStringList{"success: " + tr("recovery_code_copied")});

    activation->cancel();
    // Cancelling must resume the waiting coroutine with false. The optional tells that answer from
    // no answer at all, because an empty optional does not equal false.
    waitUntil([&] { return activated.has_value(); });
    EXPECT_EQ(activated, false);
    EXPECT_FALSE(scheduler->isEnabled());
    // The key is absent altogether, so choosing a mode in the sheet writes no preference until
    // activation.
    EXPECT_FALSE(prefs().contains(BackupSchedulerService::kUnlockModeKey));
}

TEST_P(AutoBackupSheetTest, AfterARealRestoreTheUndoEndsTheApplicationEvenWithTheSheetGone)
{
    std::vector<std::pair<QString, QString>> rolledBack;
    bool refuse = true;
    makeService([&](RestoreServiceParts& parts) {
        // Copied before the part is replaced; calling parts.rollBack from inside the replacement
        // would call itself.
        auto real = parts.rollBack;
        parts.rollBack = [&, real](QString point,
                                   QString live) -> QCoro::Task<std::optional<std::string>> {
            // Recorded before the refusal, so both attempts count towards the two checked at the
            // end.
            rolledBack.emplace_back(point, live);
            if (refuse)
                throw std::runtime_error("not a rollback point");
            // Removes the sheet in the middle of its own confirmRollback(), which must still carry
            // the rollback through to the exit.
            sheets.dismiss(); // the sheet closes while the core works
            co_return co_await real(point, live);
        };
    });
    createBook("Dune");
    const QString archive = writeArchive(QStringLiteral("full.vlbackup"),
                                         QStringLiteral("correct horse"), "passphrase");
    service->attachPage(); // as if the wizard showed the restore
    // The same passphrase the archive was written with, handed over before the restore needs it.
    service->takeSecret(QStringLiteral("correct horse"));
    const RestoreOutcome restored =
        awaitTask(service->restore(archive, QStringLiteral("replace"), false));
    ASSERT_TRUE(restored.summary.has_value()) << restored.error.toStdString();
    ASSERT_TRUE(exits.isEmpty());
    pauseFor(1100); // the copy is a second old: less than a whole day left

    AutoBackupSheetController* sheet = openSheet();
    ASSERT_TRUE(sheet->rollbackShown());
    // Whole hours, rounded down: a day less about 1.1 seconds is 23 hours, 59 minutes and some
    // seconds, shown as 23.
    EXPECT_EQ(sheet->rollbackSubtitle(), tr("auto_backup_sheet_rollback_subtitle_hours_left",
                                            {{QStringLiteral("hours"), QStringLiteral("23")}}));

    answers["confirm"] = [](const QVariantMap&) -> std::optional<QVariant> { return true; };
    awaitTask(sheet->confirmRollback());
    ASSERT_EQ(messages.size(), 1);
    // Compares the start only, which leaves the failure's own detail open.
    EXPECT_TRUE(
        messages[0].startsWith("error: " + tr("backup_rollback_error", {{"error", QString()}})));
    // After a failed rollback the application keeps running.
    EXPECT_TRUE(exits.isEmpty());

    refuse = false;
    // Not awaited, since the sheet goes away during the call. The recorded exit marks the end
    // instead, with up to 20 seconds for the real rollback.
    runDetached(sheet->confirmRollback());
    waitUntil([&] { return !exits.isEmpty(); }, 20000);
    EXPECT_EQ(exits, QList<int>{0});
    ASSERT_EQ(rolledBack.size(), 2u);
    // The second attempt aimed at the live database, from the very rollback copy that the
    // restore's summary named.
    EXPECT_EQ(rolledBack.back().second, path(QStringLiteral("vellumora.db")));
    EXPECT_EQ(rolledBack.back().first.toStdString(), *restored.summary->rollbackPath);
    EXPECT_FALSE(sheets.showing());
}

} // namespace
