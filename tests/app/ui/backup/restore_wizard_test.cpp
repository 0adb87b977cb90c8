// The restore wizard over the real core (bridge mode) and archives it wrote: which secret opens
// them, what is sent, how the core's failures are told, what follows a restore, and that the
// secret's buffer is zero whatever happened.

#include "app/ui/backup/restore_fixture.h"

#include "services/preference_store.h"

#include <QFile>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Drives the wizard's controller without a scene, over archives the core writes into the test's
// own directory. A test writes an archive, changes the library or the stored secrets, opens the
// wizard and calls its steps in order: secret, mode, confirm, restore, result. A stored secret
// skips the secret step, while a typed one goes through it. Some tests rebuild the service around
// altered core calls, which also drops the current wizard, so it has to be opened again
// afterwards. The fixture collects secret buffers, exits, notices and messages across those
// rebuilds, and the closing checks read them.
class RestoreWizardTest : public RestoreTest
{
protected:
    QString tr(const char* key, const TranslationParams& params = {}) const
    {
        return TranslationService::translate(settings->locale(), QString::fromLatin1(key), params);
    }
    // Reduces the rows to their labels, so a test can pin order and number in one comparison and
    // check chosen values apart.
    static QStringList labels(const QVariantList& rows)
    {
        QStringList out;
        for (const QVariant& row : rows)
            out << row.toMap().value(QStringLiteral("label")).toString();
        return out;
    }
    // Through the secret step with a typed secret to the confirm step (taking the archive's
    // settings when `archiveSettings`).
    void typeSecretAndConfirm(const QString& secret, bool archiveSettings = false)
    {
        // Needs a wizard still before the secret step, so no stored secret may have unlocked the
        // archive. If an assertion fails here, only the helper ends and the calling test goes on.
        wizard->continueToSecret();
        ASSERT_EQ(wizard->step(), QStringLiteral("secret"));
        wizard->submitSecret(secret);
        ASSERT_EQ(wizard->step(), QStringLiteral("mode"));
        wizard->chooseRestoreSettings(archiveSettings);
        wizard->toConfirm();
        ASSERT_EQ(wizard->step(), QStringLiteral("confirm"));
    }
};

// The name ignores the parameter, so a second value would need a name of its own: GoogleTest
// refuses duplicates within a suite.
INSTANTIATE_TEST_SUITE_P(Bridge, RestoreWizardTest, ::testing::Values(true),
                         [](const auto&) { return "Bridge"; });

// The archive is taken of one book, the minimal theme and one module. Then a second book, the dark
// theme, a country and a second module are added, so that after the replace each value tells
// whether it came from the archive or from the installation.
TEST_P(RestoreWizardTest, AStoredPassphraseOpensTheArchiveAndTheReplaceEndsTheApplication)
{
    createBook("Dune");
    prefs().setString(QStringLiteral("themeStyle"), QStringLiteral("minimal"));
    const auto modules = [this](nlohmann::ordered_json list) {
        ASSERT_TRUE(
            awaitTask(api->updateProfile({{"enabled_modules", std::move(list)}})).isSuccess());
    };
    modules({"gamification"});
    const QString archive = writeArchive(QStringLiteral("full.vlbackup"),
                                         QStringLiteral("correct horse"), "passphrase");
    createBook("Emma");
    // The stored passphrase is the archive's own, which lets the wizard open straight at the mode
    // step.
    awaitTask(AuthService().saveAutoBackupPassphrase(QStringLiteral("correct horse")));
    prefs().setString(QStringLiteral("themeStyle"), QStringLiteral("dark"));
    prefs().setString(QStringLiteral("country"), QStringLiteral("DE"));
    modules({"gamification", "allow_private_books"});

    openWizard(archive);
    ASSERT_EQ(wizard->step(), QStringLiteral("mode"));
    EXPECT_TRUE(wizard->autoUnlocked());
    EXPECT_EQ(wizard->autoUnlockText(), tr("wizard_restore_auto_unlocked_passphrase"));
    EXPECT_FALSE(wizard->identityChoiceShown()); // the archive holds no identity
    // Unless chosen, the installation's settings stay, and the page says so.
    EXPECT_FALSE(wizard->restoreSettings());
    EXPECT_EQ(wizard->settingsNote(), tr("wizard_restore_settings_kept"));
    wizard->toConfirm();
    runRestore();
    ASSERT_EQ(wizard->step(), QStringLiteral("result"));
    ASSERT_TRUE(wizard->succeeded()) << wizard->errorText().toStdString();

    // Five rows and the copy the core kept of the library before.
    const QVariantList rows = wizard->summaryRows();
    EXPECT_EQ(labels(rows),
              (QStringList{tr("wizard_restore_kv_mode"), tr("wizard_restore_kv_books"),
                           tr("wizard_restore_kv_copies"), tr("wizard_restore_kv_contacts"),
                           tr("wizard_restore_kv_covers_restored"),
                           tr("wizard_restore_kv_rollback_path")}));
    // One book: the archive was written before the second was created, so the replace took that
    // one away.
    EXPECT_EQ(rows[1].toMap().value("value").toString(), QStringLiteral("1"));
    EXPECT_TRUE(QFile::exists(rows.last().toMap().value("value").toString()));
    EXPECT_EQ(wizard->finishText(), tr("wizard_restore_button_close_app"));

    // The settings and the modules of before the restore, not the archive's.
    EXPECT_EQ(prefs().getString(QStringLiteral("themeStyle")), QStringLiteral("dark"));
    EXPECT_EQ(prefs().getString(QStringLiteral("country")), QStringLiteral("DE"));
    // The modules are read back through the server. The archive was written with one of them, so
    // finding both shows that the later choice outlived the replace.
    const auto status = awaitTask(server.get("/api/user/status"));
    EXPECT_EQ(status.data["config"]["enabled_modules"],
              (nlohmann::ordered_json{"gamification", "allow_private_books"}))
        << status.data.dump();

    // No way back over the new database: only the restart hint.
    EXPECT_FALSE(wizard->mayLeave());
    // Two attempts to get away leave the step as it is, close nothing and produce a single message
    // between them.
    wizard->leave();
    wizard->back();
    EXPECT_EQ(wizard->step(), QStringLiteral("result"));
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(messages, QStringList{"info: " + tr("wizard_restore_must_restart_hint")});
    EXPECT_TRUE(exits.isEmpty());
    wizard->finish();
    EXPECT_EQ(exits, QList<int>{0});
    // No separate notice, since the wizard was there to show the result; it is the run whose page
    // has gone that gets one.
    EXPECT_EQ(restartNotices, 0);
    EXPECT_FALSE(service->hasSecret());
    EXPECT_TRUE(secretsWiped());
}

TEST_P(RestoreWizardTest, AWrongStoredSecretAsksForItAndAWrongTypedOneFails)
{
    createBook("Dune");
    const QString archive = writeArchive(QStringLiteral("auto.vlbackup"),
                                         QStringLiteral("ABCD-EFGH-JKLM"), "recovery_code");
    // A different code from the one that encrypted the archive.
    awaitTask(AuthService().saveHubRecoveryCode(QStringLiteral("WXYZ-WXYZ-WXYZ")));

    openWizard(archive);
    // Having a stored code is enough to get past the secret step. Whether it fits comes out only
    // when the restore runs.
    ASSERT_EQ(wizard->step(), QStringLiteral("mode"));
    wizard->toConfirm();
    runRestore();
    // A stored secret that fails leads back to the secret step, where the user can type one; a
    // typed secret that fails ends at the result, as below.
    ASSERT_EQ(wizard->step(), QStringLiteral("secret"));
    EXPECT_EQ(wizard->secretError(), tr("wizard_restore_secret_auto_unlock_failed"));
    EXPECT_EQ(wizard->secretPrompt(), tr("wizard_restore_step_secret_prompt_recovery"));

    // An empty secret is turned down on the spot, without a restore attempt.
    wizard->submitSecret(QString());
    EXPECT_EQ(wizard->step(), QStringLiteral("secret"));
    EXPECT_EQ(wizard->secretError(), tr("wizard_restore_secret_required"));
    wizard->submitSecret(QStringLiteral("not the code"));
    ASSERT_EQ(wizard->step(), QStringLiteral("mode"));
    EXPECT_FALSE(wizard->autoUnlocked());
    wizard->toConfirm();
    runRestore();
    ASSERT_EQ(wizard->step(), QStringLiteral("result"));
    EXPECT_FALSE(wizard->succeeded());
    EXPECT_EQ(wizard->errorText(), tr("wizard_restore_error_bad_secret"));
    // A failed restore replaced nothing, so the page may be left, unlike after a successful
    // replace.
    EXPECT_TRUE(wizard->mayLeave());
    EXPECT_TRUE(exits.isEmpty());

    // Retry starts over; the right code then works.
    wizard->retry();
    EXPECT_EQ(wizard->step(), QStringLiteral("pickFile"));
    // Answers the file dialog and checks the filter it was opened with.
    answers["openFile"] = [&](const QVariantMap& args) -> std::optional<QVariant> {
        EXPECT_EQ(args.value("nameFilters").toStringList(),
                  QStringList{QStringLiteral("Vellumora (*.vlbackup)")});
        return QUrl::fromLocalFile(archive);
    };
    awaitTask(wizard->pickFile());
    ASSERT_EQ(wizard->step(), QStringLiteral("mode")); // the stored code is tried again
    // Back from the mode step reaches the secret step even though the automatic unlock had skipped
    // it. This is how a user gets round a stored code that does not fit.
    wizard->back();
    ASSERT_EQ(wizard->step(), QStringLiteral("secret"));
    wizard->submitSecret(QStringLiteral("ABCD-EFGH-JKLM"));
    wizard->toConfirm();
    runRestore();
    EXPECT_TRUE(wizard->succeeded()) << wizard->errorText().toStdString();
    EXPECT_TRUE(secretsWiped());
    // The stored code, the wrong typed one, the stored code again and the right one make four. The
    // bound also keeps the check above from passing on an empty list.
    EXPECT_GE(secrets.size(), 4u);
}

TEST_P(RestoreWizardTest, UnreadableFilesAndNewerSchemasStopBeforeAnySecret)
{
    createBook("Dune");
    const QString archive = writeArchive(QStringLiteral("full.vlbackup"),
                                         QStringLiteral("correct horse"), "passphrase");
    // This passphrase would open the archive, so an empty list of secrets at the end is due to the
    // early stop and not to having nothing stored.
    awaitTask(AuthService().saveAutoBackupPassphrase(QStringLiteral("correct horse")));
    QFile whole(archive);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // The first 40 bytes alone, so the core has no whole archive to read a manifest from.
    const QString truncated = writeFile(QStringLiteral("cut.vlbackup"), bytes.left(40));

    openWizard(truncated);
    ASSERT_EQ(wizard->step(), QStringLiteral("result"));
    // Translating with an empty error gives the fixed beginning of the message, and the core's own
    // detail may follow it. This holds as long as the placeholder comes last in the text.
    EXPECT_TRUE(wizard->errorText().startsWith(
        tr("wizard_restore_error_unreadable", {{QStringLiteral("error"), QString()}})))
        << wizard->errorText().toStdString();

    // A manifest of a schema newer than the core's.
    makeService([](RestoreServiceParts& parts) {
        // Copied before the member is overwritten; otherwise the wrapper would call itself instead
        // of the core's reader.
        auto real = parts.readManifest;
        parts.readManifest =
            [real](QString path) -> QCoro::Task<protocol::CoreBackupManifestPreview> {
            protocol::CoreBackupManifestPreview manifest = co_await real(path);
            // Both numbers are set, so the test does not depend on the schema this core really
            // has: 8 against 7 is newer by one.
            manifest.schemaVersion = 8;
            manifest.currentSchemaVersion = 7;
            co_return manifest;
        };
    });
    openWizard(archive);
    ASSERT_EQ(wizard->step(), QStringLiteral("result"));
    EXPECT_EQ(wizard->errorText(),
              tr("wizard_restore_error_schema_too_new",
                 {{QStringLiteral("schema"), "8"}, {QStringLiteral("current"), "7"}}));
    EXPECT_TRUE(secrets.empty()); // the stored passphrase was not even read into the buffer
}

TEST_P(RestoreWizardTest, TheCoresFailuresAreToldByTheirMarker)
{
    createBook("Dune");
    const QString archive = writeArchive(QStringLiteral("full.vlbackup"),
                                         QStringLiteral("correct horse"), "passphrase");
    struct Case
    {
        const char* coreError;
        QString shown;
    };
    // The first two errors are recognised by a marker in the core's text. The last has none and is
    // shown as it came, inside the generic message.
    const Case cases[] = {
        {"db_sha256 does not match", tr("wizard_restore_error_db_hash_mismatch")},
        {"schema_version 15 is newer", tr("wizard_restore_error_schema_too_new_short")},
        {"disk full", tr("wizard_restore_error_generic", {{QStringLiteral("error"), "disk full"}})},
    };
    for (const Case& c : cases) {
        const std::string error = c.coreError;
        // A new service for each case with only the restore call replaced, so the manifest is
        // still read from the real archive.
        makeService([error](RestoreServiceParts& parts) {
            parts.restore =
                [error](const RestoreCall&) -> QCoro::Task<protocol::CoreRestoreSummary> {
                throw std::runtime_error(error);
                // Never reached, but it makes the lambda a coroutine, so the exception is
                // delivered through the awaited task instead of being thrown by the call itself.
                co_return protocol::CoreRestoreSummary{};
            };
        });
        openWizard(archive);
        typeSecretAndConfirm(QStringLiteral("correct horse"));
        runRestore();
        EXPECT_EQ(wizard->step(), QStringLiteral("result")) << c.coreError;
        EXPECT_EQ(wizard->errorText(), c.shown) << c.coreError;
    }
    // The fixture's list is kept when a service is rebuilt, so this covers the buffers of all
    // three cases.
    EXPECT_TRUE(secretsWiped());
    EXPECT_TRUE(exits.isEmpty());
}

TEST_P(RestoreWizardTest, MergeNeverSendsTheIdentityItsBoxHides)
{
    createBook("Dune");
    // The last argument puts the identity into the archive; without it there would be no choice to
    // hide.
    const QString archive = writeArchive(QStringLiteral("full.vlbackup"),
                                         QStringLiteral("correct horse"), "passphrase", true);
    std::vector<bool> sent;
    makeService([&sent](RestoreServiceParts& parts) {
        auto real = parts.restore;
        // Records the flag and hands the call on to the core, so both restores really take place.
        parts.restore = [&sent, real](const RestoreCall& call) {
            sent.push_back(call.restoreIdentity);
            return real(call);
        };
    });
    struct Case
    {
        const char* mode;
        bool sent;
    };
    // The wizard is opened anew for each mode, so the identity is preset both times. Merge then
    // hides the box and must send false although the preset was true; replace shows it and sends
    // true.
    for (const Case c : {Case{"merge", false}, Case{"replace", true}}) {
        openWizard(archive);
        wizard->continueToSecret();
        wizard->submitSecret(QStringLiteral("correct horse"));
        ASSERT_TRUE(wizard->restoreIdentity()); // preset: a passphrase archive with the identity
        wizard->chooseMode(QString::fromLatin1(c.mode));
        EXPECT_EQ(wizard->identityChoiceShown(), c.sent);
        wizard->toConfirm();
        runRestore();
        ASSERT_TRUE(wizard->succeeded()) << wizard->errorText().toStdString();
        // Guards the next line, as back() on an empty vector is undefined.
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), c.sent) << c.mode;
    }
}

// The restore runs in the service: the page going mid-run changes nothing of what follows.
TEST_P(RestoreWizardTest, APageThatGoesMidRunStillGetsItsFollowUpAndTheApplicationCloses)
{
    createBook("Dune");
    const QString archive = writeArchive(QStringLiteral("full.vlbackup"),
                                         QStringLiteral("correct horse"), "passphrase");
    bool release = false;
    makeService([&release](RestoreServiceParts& parts) {
        parts.restore =
            [&release](const RestoreCall& call) -> QCoro::Task<protocol::CoreRestoreSummary> {
            // "correct horse" is 13 bytes: 7, a space and 5. The call is looked at before the
            // first suspension, while the reference is sure to be valid.
            EXPECT_EQ(call.secret.size(), 13u);
            while (!release)
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            protocol::CoreRestoreSummary summary;
            summary.mode = "replace";
            // Together with the UUID below, this makes the follow-up store the archive's library
            // UUID, which is read back at the end.
            summary.libraryUuidAction = "set";
            summary.restoredLibraryUuid = "0b7c5d44-8f14-4a5c-9bd2-2f6d3c1e9a10";
            // One text and one number: a wrongly typed value must be skipped without holding up
            // the valid one.
            summary.prefsJson = R"({"themeStyle":"minimal","languageCode":7})";
            co_return summary;
        };
    });
    openWizard(archive);
    typeSecretAndConfirm(QStringLiteral("correct horse"), true);
    EXPECT_EQ(wizard->settingsNote(), tr("wizard_restore_settings_from_archive"));
    wizard->restore();
    // The step changes within the call to restore(), before the core has answered.
    ASSERT_EQ(wizard->step(), QStringLiteral("progress"));
    EXPECT_FALSE(wizard->mayLeave());
    // The controller is destroyed while the scripted core still waits, so what follows can come
    // only from the service.
    wizard.reset(); // the page goes while the core works
    release = true;
    waitUntil([&] { return !exits.isEmpty(); });

    // Chosen: the archive's text preference is written, its number is not.
    EXPECT_EQ(prefs().getString(QStringLiteral("themeStyle")), QStringLiteral("minimal"));
    EXPECT_FALSE(prefs().contains(QStringLiteral("languageCode")));
    EXPECT_EQ(awaitTask(AuthService().getOrCreateLibraryUuid()),
              QStringLiteral("0b7c5d44-8f14-4a5c-9bd2-2f6d3c1e9a10"));
    // With no page left to show the result, the service gives the restart notice itself, once, and
    // then exits with code 0.
    EXPECT_EQ(restartNotices, 1);
    EXPECT_EQ(exits, QList<int>{0});
    EXPECT_TRUE(secretsWiped());
}

TEST(RestoreWizardTexts, ExportTimesAreShownInLocalTime)
{
    // The expected text is built from the same instant in the machine's own zone, so the test
    // holds in any zone. One hour ahead of UTC, 09:05 becomes 2025-03-07 10:05.
    const QDateTime utc(QDate(2025, 3, 7), QTime(9, 5), QTimeZone::utc());
    EXPECT_EQ(
        BackupRestoreWizardController::formatExportTime(QStringLiteral("2025-03-07T09:05:00Z")),
        QString::number(utc.toLocalTime().date().year()) +
            utc.toLocalTime().toString(QStringLiteral("-MM-dd HH:mm")));
    // Text that is no date comes back unchanged.
    EXPECT_EQ(BackupRestoreWizardController::formatExportTime(QStringLiteral("yesterday")),
              QStringLiteral("yesterday"));
}

} // namespace
