// The full backup, the catalogue's JSON export and restore and the book list import, in both
// client modes against the real core.

#include "app/ui/backup/backup_actions_fixture.h"

#include "providers/sort_preference_provider.h"
#include "services/backup/backup_scheduler_service.h"
#include "src/native/api/core_backup.h"
#include "src/native/api/core_system.h"
#include "ui/backup/settings_group/full_backup_form.h"
#include "ui/catalogue/list/book_list_controller.h"

#include <QDir>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Runs each test of the suite twice, and the mode's name at the end of the test name tells which
// run failed.
INSTANTIATE_TEST_SUITE_P(BothModes, BackupActionsTest, ::testing::Values(false, true),
                         [](const auto& mode) { return mode.param ? "Bridge" : "Http"; });

// The dialog's answer: the secret typed twice, the mode and the identity box.
PromptAnswer fullBackupAnswer(QString secret, bool identity,
                              QString mode = QStringLiteral("passphrase"))
{
    // The captures are copies, since the prompt arrives long after the arguments are gone.
    return [=](const QVariantMap& args) -> std::optional<QVariant> {
        auto* form = qobject_cast<FullBackupForm*>(args.value("form").value<QObject*>());
        // The mode is set first because the length rule depends on it.
        form->setMode(mode);
        form->setIncludeIdentity(identity);
        // The form learns just the length and whether both entries match while typing; the secret
        // itself is handed over in take.
        form->typed(static_cast<int>(secret.size()), true);
        // A refused secret gives no answer, so the dialog is dismissed and the test sees no
        // backup.
        if (!form->take(secret))
            return std::nullopt;
        return true;
    };
}

TEST_P(BackupActionsTest, FullBackupWithIdentityWritesTheArchiveThenThePreference)
{
    createBook("Dune");
    // The identity goes into the archive only where the library has one.
    const QString uuid = awaitTask(AuthService().getOrCreateLibraryUuid());
    awaitTask(native::initIdentityFfi(uuid.toStdString()));
    const QString archive = path(QStringLiteral("full.vlbackup"));
    answers["fullBackup"] = fullBackupAnswer(QStringLiteral("correct horse"), true);
    QVariantMap offered;
    // Keeps the prompt's arguments, so the suggested file name can be checked after the run.
    answers["saveFile"] = [&](const QVariantMap& args) -> std::optional<QVariant> {
        offered = args;
        return QUrl::fromLocalFile(archive);
    };
    awaitTask(actions->runFullBackup());

    // The suggested name is built from the fixture's clock, to the minute.
    EXPECT_TRUE(offered.value("currentFile")
                    .toUrl()
                    .toLocalFile()
                    .endsWith(QStringLiteral("/vellumora-backup-20250601-1030.vlbackup")));
    // Stops here if there is no message, because the next lines read the first one.
    ASSERT_EQ(messages.size(), 1);
    // The archive's exact size is not known in advance, so the text before it and the text after
    // it are compared separately.
    EXPECT_TRUE(messages[0].startsWith(
        QStringLiteral("success: Full backup written — books: 1, covers: 0, ")))
        << messages[0].toStdString();
    // Where it went, too.
    EXPECT_TRUE(
        messages[0].endsWith(QStringLiteral(" KB, identity: included. Saved to ") + archive))
        << messages[0].toStdString();
    // Reads the manifest back from the archive, so the test does not rely on the message alone for
    // what was written.
    const auto manifest = awaitTask(native::readManifestFfi(archive.toStdString()));
    EXPECT_TRUE(manifest.identityIncluded);
    EXPECT_EQ(manifest.unlockKind, "passphrase");
    // The preference holds the clock's time with milliseconds and no zone.
    EXPECT_EQ(prefs().getString(BackupSchedulerService::kFullExportKey),
              QStringLiteral("2025-06-01T10:30:00.000"));
}

TEST_P(BackupActionsTest, FullBackupReportsSizeAndKeepsThePreferenceOnFailure)
{
    struct Case
    {
        qint64 bytes;
        const char* shown;
    };
    // Sizes are rounded to the nearest KB: 1536 bytes are 1.5 KB and show as 2, 511 bytes are just
    // under half a KB and show as 0, and 532 times 1024 gives exactly 532.
    for (const Case& c : {Case{1536, "2"}, Case{511, "0"}, Case{1024 * 532, "532"}}) {
        // This writer creates no file: the message has to come from the summary it returns. It
        // refers to the current case, so it is replaced on each pass.
        writer = [&c](const FullBackupWrite& w) -> QCoro::Task<protocol::CoreBackupSummary> {
            protocol::CoreBackupSummary summary;
            summary.archiveSizeBytes = c.bytes;
            summary.booksCount = 120;
            summary.coversCount = 87;
            summary.identityIncluded = w.includeIdentity;
            co_return summary;
        };
        // The actions took their writer when they were built, so a new one needs new actions.
        makeActions();
        messages.clear();
        answers["fullBackup"] = fullBackupAnswer(QStringLiteral("ABCD-EFGH-JKLM"), false,
                                                 QStringLiteral("recovery_code"));
        answers["saveFile"] = [this](const QVariantMap&) -> std::optional<QVariant> {
            // A plain path is accepted here as well as the file URL given in the test above.
            return path(QStringLiteral("x.vlbackup"));
        };
        awaitTask(actions->runFullBackup());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0],
                  QStringLiteral("success: Full backup written — books: 120, covers: 87, size: ") +
                      QLatin1String(c.shown) +
                      QStringLiteral(" KB, identity: not included. Saved to ") +
                      path(QStringLiteral("x.vlbackup")));
    }

    // The core refuses: a red message and no preference.
    writer = [](const FullBackupWrite&) -> QCoro::Task<protocol::CoreBackupSummary> {
        throw std::runtime_error("disk full");
        // Not reached, yet needed: the co_return makes this lambda a coroutine, so the exception
        // surfaces when the task is awaited and not at the call itself.
        co_return protocol::CoreBackupSummary{};
    };
    makeActions();
    messages.clear();
    // The save dialog's answer is still in place from the loop, so this run gets as far as the
    // writer.
    answers["fullBackup"] = fullBackupAnswer(QStringLiteral("correct horse"), true);
    awaitTask(actions->runFullBackup());
    EXPECT_EQ(messages, QStringList{QStringLiteral("error: Full backup failed: disk full")});
    // Nothing here removes the key, so this also shows that the three successful runs above, all
    // without the identity, did not set it.
    EXPECT_FALSE(prefs().contains(BackupSchedulerService::kFullExportKey));

    // Cancelled save dialog: nothing at all.
    messages.clear();
    // Without an entry the save dialog is dismissed. The writer still throws, so a run that
    // reached it would leave an error message.
    answers.erase("saveFile");
    awaitTask(actions->runFullBackup());
    EXPECT_TRUE(messages.isEmpty());
}

// Tests the form by itself, without the core, so it does not run once per client mode.
TEST(FullBackupFormTest, ExportNeedsTheSecretTwiceAndLongPassphrases)
{
    struct Case
    {
        const char* mode;
        int length;
        bool matches;
        bool canExport;
        const char* problem;
    };
    // An empty form cannot export but shows no problem, as nothing has been typed yet. Passphrases
    // need eight characters, so 7 fails and 8 passes; a recovery code has no such minimum and
    // passes with 5. Two entries that differ stop both modes.
    const Case cases[] = {
        {"passphrase", 0, true, false, ""},
        {"passphrase", 7, true, false, "backup_secret_too_short"},
        {"passphrase", 8, false, false, "backup_secret_mismatch"},
        {"passphrase", 8, true, true, ""},
        {"recovery_code", 5, true, true, ""},
        {"recovery_code", 14, false, false, "backup_secret_mismatch"},
    };
    for (const Case& c : cases) {
        FullBackupForm form;
        form.setMode(QString::fromLatin1(c.mode));
        form.typed(c.length, c.matches);
        // The mode and length are printed on failure, as the cases share these lines.
        EXPECT_EQ(form.canExport(), c.canExport) << c.mode << c.length;
        EXPECT_EQ(form.problemKey(), QString::fromLatin1(c.problem)) << c.mode << c.length;
    }
    FullBackupForm form;
    form.typed(8, true);
    // The form was told of eight matching characters, yet take measures the string it is given and
    // refuses these five. With no mode set, the passphrase rule applies.
    EXPECT_FALSE(form.take(QStringLiteral("short")));
    EXPECT_FALSE(form.hasSecret());
    EXPECT_TRUE(form.take(QStringLiteral("long enough")));
    // Hands the secret out and leaves the form without it, which the last check confirms.
    protocol::Bytes secret = form.takeSecret();
    EXPECT_EQ(std::string(secret.begin(), secret.end()), "long enough");
    EXPECT_FALSE(form.hasSecret());
}

TEST_P(BackupActionsTest, JsonExportAndRestoreBringABookBack)
{
    createBook("Dune");
    // The second book stays in the catalogue, so the restore meets one book that is missing and
    // one that is still there.
    createBook("Emma");
    const QString file = path(QStringLiteral("export.json"));
    QVariantMap offered;
    answers["saveFile"] = [&](const QVariantMap& args) -> std::optional<QVariant> {
        offered = args;
        return QUrl::fromLocalFile(file);
    };
    awaitTask(actions->exportCatalogJson());
    EXPECT_EQ(messages,
              QStringList{"success: " + text("backup_export_success") + ". Saved to " + file});
    // The JSON export has its own name pattern, with a dashed date and no time, unlike the full
    // backup.
    EXPECT_TRUE(offered.value("currentFile")
                    .toUrl()
                    .toLocalFile()
                    .endsWith(QStringLiteral("/vellumora_backup_2025-06-01.json")));
    // The veil has to be gone once the action ends, whether it succeeds or fails.
    EXPECT_FALSE(actions->loading()->showing());
    ASSERT_GT(QFileInfo(file).size(), 0);

    // The id is read from the server's own list, since deleting needs it.
    const auto dune = awaitTask(server.get("/api/books")).data["books"][0]["id"].get<qint64>();
    awaitTask(api->deleteBook(dune));
    // Proves that one book is gone, so its return below can only come from the restore.
    ASSERT_EQ(titles().size(), 1);

    // Refused warning: no file dialog.
    answers["confirm"] = [](const QVariantMap&) -> std::optional<QVariant> { return false; };
    // Cleared so that the list holds the questions of this run alone.
    asked.clear();
    awaitTask(actions->restoreCatalogJson());
    EXPECT_EQ(asked, QStringList{QStringLiteral("confirm")});

    answers["confirm"] = [](const QVariantMap&) -> std::optional<QVariant> { return true; };
    answers["openFile"] = [&](const QVariantMap&) -> std::optional<QVariant> {
        return QUrl::fromLocalFile(file);
    };
    messages.clear();
    // The restore is measured against the count before it, whatever the earlier steps added.
    const int refreshesBefore = refreshes;
    awaitTask(actions->restoreCatalogJson());
    EXPECT_EQ(messages, QStringList{QStringLiteral("success: Library restored!")});
    // Exactly two titles: the deleted book is back and the one still present has not been doubled.
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Dune"), QStringLiteral("Emma")}));
    EXPECT_EQ(refreshes, refreshesBefore + 1) << "the lists show the restored catalogue";

    // A file that is no UTF-8 JSON.
    answers["openFile"] = [&](const QVariantMap&) -> std::optional<QVariant> {
        // The byte E9 is an accented e in Latin-1. In UTF-8 it opens a sequence of three bytes,
        // and the quote that follows cannot continue it, so the text is invalid.
        return writeFile(QStringLiteral("latin1.json"), QByteArray("{\"title\": \"caf\xe9\"}"));
    };
    messages.clear();
    awaitTask(actions->restoreCatalogJson());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(
        QStringLiteral("error: Restore error: Exception: Failed to parse backup file: ")))
        << messages[0].toStdString();
    EXPECT_FALSE(actions->loading()->showing());
    // A failed restore announces no change to the lists.
    EXPECT_EQ(refreshes, refreshesBefore + 1);

    // A file beyond what the core takes is refused by its size, never read.
    const QString big = path(QStringLiteral("big.json"));
    QFile sparse(big);
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // One byte more than 256 MiB. Resizing sets the length without writing the content, which
    // keeps the test quick.
    ASSERT_TRUE(sparse.resize((qint64(256) << 20) + 1));
    sparse.close();
    answers["openFile"] = [&](const QVariantMap&) -> std::optional<QVariant> {
        return QUrl::fromLocalFile(big);
    };
    messages.clear();
    awaitTask(actions->restoreCatalogJson());
    EXPECT_EQ(messages, QStringList{QStringLiteral("error: Restore error: Exception: "
                                                   "The file big.json is larger than 256 MiB")});
    // The refusal leaves the catalogue as the first restore left it.
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Dune"), QStringLiteral("Emma")}));
}

TEST_P(BackupActionsTest, ExportThatFailsSavesNothing)
{
    // The local API answers the export with an error page.
    LoopbackServer failing([](httplib::Server& s) {
        // The export route alone is given an answer, a 500 with a JSON error.
        s.Get("/api/export", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(R"({"error":"database is locked"})", "application/json");
        });
    });
    ApiService failingApi(AuthService(), failing.base());
    actionsApi = &failingApi;
    // Rebuilds the actions so that they use the failing client.
    makeActions();
    answers["saveFile"] = [this](const QVariantMap&) -> std::optional<QVariant> {
        return path(QStringLiteral("export.json"));
    };
    awaitTask(actions->exportCatalogJson());
    // The catalogue is fetched before the user is asked for a place, so a failed export shows no
    // save dialog.
    EXPECT_FALSE(asked.contains(QStringLiteral("saveFile")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("export.json"))));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("error: " + text("backup_export_error") + ": "))
        << messages[0].toStdString();
    EXPECT_FALSE(actions->loading()->showing());
    // The actions refer to the client declared in this test, which is gone by the time TearDown
    // runs, so they are released here.
    actions.reset();
    imports.reset();
}

TEST_P(BackupActionsTest, StoppingTheWaitForAnExportDropsIt)
{
    createBook("Dune");
    answers["saveFile"] = [this](const QVariantMap&) -> std::optional<QVariant> {
        return path(QStringLiteral("export.json"));
    };
    // The task is not awaited yet. A QCoro task starts at once and runs to its first suspension,
    // so the veil is up when the call returns.
    QCoro::Task<void> exporting = actions->exportCatalogJson();
    ASSERT_TRUE(actions->loading()->showing());
    EXPECT_EQ(actions->loading()->stopKey(), QStringLiteral("cancel"));
    // Ends the wait at once, while the export's coroutine is still unfinished.
    actions->loading()->stopWaiting();
    EXPECT_FALSE(actions->loading()->showing());
    // Another action shows the veil meanwhile: the dropped export leaves it to that one.
    actions->loading()->show();
    // Lets the dropped export run to its end, where it must neither ask for a file nor report
    // anything.
    awaitTask(std::move(exporting));
    EXPECT_FALSE(asked.contains(QStringLiteral("saveFile")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("export.json"))));
    EXPECT_TRUE(messages.isEmpty());
    // Had the dropped export hidden the veil on its way out, the other action would have lost it.
    EXPECT_TRUE(actions->loading()->showing());
}

TEST_P(BackupActionsTest, BookListImportTellsTheCountOrTheRefusal)
{
    answers["openFile"] = [this](const QVariantMap&) -> std::optional<QVariant> {
        return QUrl::fromLocalFile(writeFile(
            QStringLiteral("list.csv"), "Title,Author\nDune,Herbert\nEmma,Austen\nKim,Kipling\n"));
    };
    awaitTask(imports->importCsv());
    // The header row is not counted: four lines give three books.
    EXPECT_EQ(messages, QStringList{"success: 3 books imported"});
    EXPECT_EQ(titles().size(), 3);

    answers["openFile"] = [this](const QVariantMap&) -> std::optional<QVariant> {
        // An empty file is refused with its own error instead of reporting zero imported books.
        return writeFile(QStringLiteral("empty.csv"), "");
    };
    messages.clear();
    awaitTask(imports->importCsv());
    EXPECT_EQ(messages,
              QStringList{"error: " + text("migration_error_prefix") + ": Exception: Empty file"});
    EXPECT_FALSE(imports->loading()->showing());

    // Cancelled picker: nothing.
    answers.erase("openFile");
    messages.clear();
    awaitTask(imports->importCsv());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(BackupActionsTest, TheImportedCountIsToldOnceTheShownListHoldsTheBooks)
{
    // The library page of an empty library is shown under the import.
    SortPreferenceProvider sort(prefs());
    // The page gets its own host, so its notices cannot mix with the import's recorded messages.
    SnackBarHost listNotices;
    // The list shares the fixture's refresh notifier with the import actions, which is how it
    // learns of the new books.
    BookListController list({*books, *tags, *api, refresh, sort, *settings, listNotices},
                            std::nullopt, false, QString());
    list.start(std::nullopt, std::nullopt);
    // The first load must be over, or the zero state below might describe a list that is still
    // loading.
    ASSERT_TRUE(waitUntil([&] { return !list.isLoading(); }));
    ASSERT_TRUE(list.isZeroState());

    QString rows = QStringLiteral("Title,Author\n");
    for (int i = 1; i <= 200; ++i)
        rows += QStringLiteral("Book %1,Author %1\n").arg(i);
    answers["openFile"] = [&](const QVariantMap&) -> std::optional<QVariant> {
        return QUrl::fromLocalFile(writeFile(QStringLiteral("list.csv"), rows.toUtf8()));
    };
    // What the page shows when the count appears.
    std::optional<int> shownAtNotice;
    // These start at the failing value, so the test cannot pass if no notice appears.
    bool emptyAtNotice = true;
    bool veilAtNotice = true;
    QObject::connect(&snackBars, &SnackBarHost::changed, [&] {
        // Records the first moment a message is showing; later changes do not overwrite it.
        if (!shownAtNotice && snackBars.showing()) {
            shownAtNotice = list.shownCount();
            emptyAtNotice = list.isZeroState() || list.isLoading();
            veilAtNotice = imports->loading()->showing();
        }
    });
    awaitTask(imports->importCsv());
    EXPECT_EQ(messages, QStringList{"success: 200 books imported"});
    // Compares with an optional: if no notice was shown it is empty and the check fails.
    EXPECT_EQ(shownAtNotice, 200);
    EXPECT_FALSE(emptyAtNotice);
    // The veil has to be down before the count appears, not merely by the end of the import.
    EXPECT_FALSE(veilAtNotice);
}

} // namespace
