// The automatic backups' card and sheets and the restore wizard's steps in the real root,
// offscreen; the wizard over a scripted core (no core in these scenes).

#include "app/support/wait_until.h"
#include "app/ui/frame/app_scene_fixture.h"

#include "services/backup/backup_scheduler_service.h"
#include "services/backup/restore_service.h"
#include "services/preference_store.h"
#include "ui/elements/sheets/sheet_host.h"
#include "ui/frame/state/app_state.h"

#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Runs the automatic backup card with its sheets, and the whole restore wizard, in the offscreen
// root. The card test ages the last backup by writing its timestamp preference, then works the two
// stacked sheets. The wizard test replaces the manifest reader, the restore call and the process
// exit before any page opens, so no archive is read and no process ends. A flag holds the scripted
// restore open while the progress step is checked, and the test must set it for the run to finish.
class RestoreScenes : public AppScene
{
protected:
    // Translates in the root's current locale, so expected texts follow the language of the scene.
    QString tr(const char* key) const
    {
        return TranslationService::translate(root_->state().settings().locale(),
                                             QString::fromLatin1(key));
    }
    // An item that is not shown gives a marker text, so a comparison fails with a readable message
    // instead of a null dereference, and differs from an item whose text is empty.
    QString textOf(const char* name) const
    {
        QQuickItem* item = shown(name);
        return item ? item->property("text").toString() : QStringLiteral("<not shown>");
    }
    void openBackupGroup()
    {
        awaitTask(root_->router().go("/settings"));
        ASSERT_TRUE(waitUntil([&] { return shown("settingsGroupHeader_backup") != nullptr; }));
        click("settingsGroupHeader_backup");
        ASSERT_TRUE(waitUntil([&] { return shown("autoBackupStatusCard") != nullptr; }));
    }
};

TEST_F(RestoreScenes, TheCardTellsTheAgeAndOpensTheSheetsWhichOnlyTheirButtonsClose)
{
    startRoot();
    openBackupGroup();
    // No backup time has been stored yet: the card says never, with the same icon as for a backup
    // 45 days old.
    EXPECT_EQ(textOf("autoBackupStatusTitle"), tr("auto_backup_status_title_never"));
    EXPECT_EQ(textOf("autoBackupStatusSubtitle"), tr("auto_backup_status_subtitle_disabled"));
    EXPECT_EQ(shown("autoBackupStatusIcon")->property("text").toString(),
              QStringLiteral("error_outline"));

    // Each badge as the card shows it.
    BackupSchedulerService& scheduler = root_->state().backupScheduler();
    struct Case
    {
        int daysAgo;
        const char* icon;
        bool subtitle;
    };
    // One age for each badge: 2 days gives the check without a subtitle, 12 the warning and 45 the
    // error, both with one. The exact limits between the badges are not pinned here.
    for (const Case c : {Case{2, "check_circle_outline", false}, Case{12, "warning_amber", true},
                         Case{45, "error_outline", true}}) {
        // The time is stored as ISO text in UTC under the scheduler's own key, which ages the
        // backup without running one.
        prefs().setString(
            BackupSchedulerService::kLastTsKey,
            QDateTime::currentDateTimeUtc().addDays(-c.daysAgo).toString(Qt::ISODate));
        scheduler.snoozeCloneExportNudge(); // tells the card
        settle();
        EXPECT_EQ(shown("autoBackupStatusIcon")->property("text").toString(),
                  QString::fromLatin1(c.icon))
            << c.daysAgo;
        EXPECT_EQ(shown("autoBackupStatusSubtitle") != nullptr, c.subtitle) << c.daysAgo;
        EXPECT_TRUE(textOf("autoBackupStatusTitle").contains(QString::number(c.daysAgo)));
    }

    click("autoBackupStatusCard");
    ASSERT_TRUE(waitUntil([&] { return shown("autoBackupNoArchives") != nullptr; }));
    EXPECT_NE(shown("autoBackupRunNow"), nullptr);
    EXPECT_EQ(shown("autoBackupClearAll"), nullptr); // nothing to clear

    // Switching on opens the activation sheet over it; Esc does not close that one.
    click("autoBackupSwitch");
    ASSERT_TRUE(waitUntil([&] { return shown("activationCancel") != nullptr; }));
    EXPECT_TRUE(root_->state().sheets().showingOver());
    ASSERT_TRUE(waitUntil([&] { return shown("activationPassphraseInput") != nullptr; }));
    QTest::keyClick(root_->window(), Qt::Key_Escape);
    // That nothing happens cannot be waited for, so the sheet gets a fixed time in which a wrong
    // close would show.
    settle(200);
    EXPECT_NE(shown("activationCancel"), nullptr);
    // The same seven characters go into both fields, so the problem shown cannot be a differing
    // confirmation.
    shown("activationPassphraseInput")->setProperty("text", QStringLiteral("1234567"));
    shown("activationConfirmationInput")->setProperty("text", QStringLiteral("1234567"));
    click("activationActivate");
    ASSERT_TRUE(waitUntil([&] { return shown("activationProblem") != nullptr; }));
    EXPECT_FALSE(scheduler.isEnabled());

    click("activationCancel");
    ASSERT_TRUE(waitUntil([&] { return shown("activationCancel") == nullptr; }));
    EXPECT_NE(shown("autoBackupSheet"), nullptr); // the archive sheet stays
    EXPECT_FALSE(scheduler.isEnabled());
}

TEST_F(RestoreScenes, TheWizardWalksEveryStepAndOnlyItsLastButtonLeavesAfterARestore)
{
    // The scripted parts capture these locals by reference, so the restore has to be released and
    // finished before the test body returns.
    bool release = false;
    QList<int> exits;
    std::vector<bool> identitySent;
    startRoot([&](AppRoot& root) {
        // Starts from the state's own parts and changes four of them; the others stay as they are.
        RestoreServiceParts parts = root.state().restoreParts();
        parts.liveDatabasePath = QStringLiteral("/tmp/live.db");
        parts.exit = [&](int code) { exits << code; };
        parts.readManifest = [](QString) -> QCoro::Task<protocol::CoreBackupManifestPreview> {
            protocol::CoreBackupManifestPreview manifest;
            // Equal versions, 14 and 14, keep the wizard from stopping at a schema newer than the
            // core's.
            manifest.schemaVersion = 14;
            manifest.currentSchemaVersion = 14;
            manifest.exportedAt = "2025-03-07T09:05:00Z";
            // The tags show whether the preview row passes the text on unchanged; the row is
            // compared with them literally below.
            manifest.libraryUuid = "<b>3a2c4613</b>";
            manifest.identityIncluded = true;
            manifest.unlockKind = "passphrase";
            manifest.appVersion = "0.1.0";
            manifest.booksCount = 22;
            co_return manifest;
        };
        parts.restore = [&](const RestoreCall& call) -> QCoro::Task<protocol::CoreRestoreSummary> {
            // Read before the first suspension: a coroutine does not extend the life of an object
            // it takes by reference. The polling below then keeps the progress step open until the
            // test sets the flag.
            identitySent.push_back(call.restoreIdentity);
            while (!release)
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            protocol::CoreRestoreSummary summary;
            summary.mode = "merge";
            summary.booksAfter = 22;
            co_return summary;
        };
        root.state().replaceRestoreService(
            std::make_unique<RestoreService>(AuthService(), prefs(), std::move(parts)));
    });

    // Without an archive: the pick step.
    runDetached(root_->router().pushFullPage(QStringLiteral("BackupRestoreWizardScreen")));
    ASSERT_TRUE(waitUntil([&] { return shown("restoreBrowse") != nullptr; }));
    EXPECT_NE(shown("wizardBack"), nullptr);
    // Back on the first step closes the page, so the next push starts a new wizard.
    click("wizardBack");
    ASSERT_TRUE(waitUntil([&] { return shown("restoreBrowse") == nullptr; }));

    // With an archive path the wizard skips the pick step. The file need not exist, because the
    // scripted reader ignores the path.
    runDetached(root_->router().pushFullPage(QStringLiteral("BackupRestoreWizardScreen"),
                                             {{QStringLiteral("archivePath"), "/tmp/a.vlbackup"}}));
    ASSERT_TRUE(waitUntil([&] { return shown("restorePreviewStep") != nullptr; }));
    EXPECT_EQ(textOf("restorePreviewRow1Value"), QStringLiteral("<b>3a2c4613</b>"));
    click("restorePreviewContinue");
    ASSERT_TRUE(waitUntil([&] { return shown("restoreSecretInput") != nullptr; }));
    // Continuing with an empty field stays on this step and shows the error.
    click("restoreSecretContinue");
    EXPECT_EQ(textOf("restoreSecretError"), tr("wizard_restore_secret_required"));
    shown("restoreSecretInput")->setProperty("text", QStringLiteral("correct horse"));
    click("restoreSecretContinue");
    ASSERT_TRUE(waitUntil([&] { return shown("restoreModeStep") != nullptr; }));
    // The manifest includes an identity, so the choice shows until merge is picked. The secret was
    // typed, hence no chip for an automatic unlock.
    EXPECT_NE(shown("restoreIdentity"), nullptr);
    EXPECT_EQ(shown("restoreAutoUnlockChip"), nullptr);
    click("restoreModeMerge");
    EXPECT_EQ(shown("restoreIdentity"), nullptr); // hidden in merge
    click("restoreModeContinue");
    ASSERT_TRUE(waitUntil([&] { return shown("restoreConfirmStep") != nullptr; }));
    EXPECT_EQ(shown("restoreRestartWarning"), nullptr); // merge: no restart warning
    click("restoreRun");
    ASSERT_TRUE(waitUntil([&] { return shown("restoreProgressStep") != nullptr; }));
    // While the core works there is no way out: no back button, and Esc leaves the progress step
    // in place.
    EXPECT_EQ(shown("wizardBack"), nullptr);
    QTest::keyClick(root_->window(), Qt::Key_Escape);
    settle();
    EXPECT_NE(shown("restoreProgressStep"), nullptr);
    release = true;
    ASSERT_TRUE(waitUntil([&] { return shown("restoreFinish") != nullptr; }));
    // One call was made, and without the identity, although the archive includes one.
    EXPECT_EQ(identitySent, std::vector<bool>{false});
    EXPECT_EQ(shown("restoreFinish")->property("text").toString(),
              tr("wizard_restore_button_close_to_apply"));
    EXPECT_EQ(shown("wizardBack"), nullptr);
    QTest::keyClick(root_->window(), Qt::Key_Escape);
    settle();
    EXPECT_NE(shown("restoreResultStep"), nullptr);
    // Esc on the result is met with a message while the page stays, and nothing has exited so far.
    EXPECT_TRUE(root_->state().snackBars().showing());
    EXPECT_TRUE(exits.isEmpty());
    click("restoreFinish");
    // The exit code is recorded by the scripted exit, so the test outlives the click.
    EXPECT_EQ(exits, QList<int>{0});
}

} // namespace
