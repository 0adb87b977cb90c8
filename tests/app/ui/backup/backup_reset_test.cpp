// The three levels of the data reset, in both client modes against the real core.

#include "app/ui/backup/backup_actions_fixture.h"

#include <QDir>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Adds nothing to the fixture, but gives these tests a suite name of their own, so they are set up
// separately from the other tests that use the same fixture.
class BackupResetTest : public BackupActionsTest
{
};

INSTANTIATE_TEST_SUITE_P(BothModes, BackupResetTest, ::testing::Values(false, true),
                         [](const auto& mode) { return mode.param ? "Bridge" : "Http"; });

// The books of the catalogue as the repository lists them, with one id in the middle of the
// list that the core no longer holds (deleted meanwhile, elsewhere).
class StaleBooks : public BookRepositoryImpl
{
public:
    // The position counts from zero and must not exceed the number of books, as the list is
    // inserted into there.
    StaleBooks(ApiService& api, qsizetype position) : BookRepositoryImpl(api), position_(position)
    {
    }
    QCoro::Task<QList<Book>> getBooks(std::optional<QString> tag) override
    {
        QList<Book> books = co_await BookRepositoryImpl::getBooks(tag);
        // With A to D in the catalogue and position 2, the list becomes A, B, Gone, C, D.
        books.insert(position_, Book::fromJson({{"id", 999999}, {"title", "Gone"}}));
        co_return books;
    }

private:
    qsizetype position_;
};

TEST_P(BackupResetTest, BooksOnlyStopsAtTheFirstRefusalKeepingWhatWentBefore)
{
    for (const char* title : {"A", "B", "C", "D"})
        createBook(title);
    StaleBooks stale(*api, 2); // the third of five
    makeActions(&stale);
    // Level 1 deletes the books and keeps the shelves.
    answerLevel(1);
    awaitTask(actions->showResetDialog());
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(messages, QStringList{QStringLiteral("error: Error: Book 999999 not found")});
    // A and B came before the missing book and stay deleted; C and D were not reached. The reset
    // does not roll back.
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_EQ(refreshes, 0);
    EXPECT_FALSE(actions->loading()->showing());
    actions.reset();

    // Back to the fixture's own repository, with the answers from above still in place. It lists C
    // and D, hence the two deletions in the message.
    makeActions();
    messages.clear();
    awaitTask(actions->showResetDialog());
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(messages, QStringList{QStringLiteral("success: Books deleted: 2. Shelves kept.")});
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_EQ(refreshes, 1);
}

TEST_P(BackupResetTest, BooksAndNestedShelvesAllGo)
{
    // Builds a chain three deep, A over B over C, with D beside it, so the reset has to deal with
    // parents as well as single shelves.
    const Tag a = awaitTask(tags->createTag(QStringLiteral("A"), std::nullopt));
    const Tag b = awaitTask(tags->createTag(QStringLiteral("B"), a.id()));
    awaitTask(tags->createTag(QStringLiteral("C"), b.id()));
    awaitTask(tags->createTag(QStringLiteral("D"), std::nullopt));
    createBook("Dune");
    // The French interface keeps its own words.
    awaitTask(settings->setLocale(AppLocale{QStringLiteral("fr"), {}}));
    answerLevel(2);
    QVariantMap confirmation;
    // Replaces the confirmation set by answerLevel, so it must come after that call; it keeps the
    // dialog's arguments to check their wording.
    answers["confirm"] = [&](const QVariantMap& args) -> std::optional<QVariant> {
        confirmation = args;
        return true;
    };
    awaitTask(actions->showResetDialog());
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(messages, QStringList{QStringLiteral(
                            "success: Livres, étagères supprimés. Paramètres conservés.")});
    // The escape is a narrow no-break space, which French typography puts before a question mark.
    EXPECT_EQ(confirmation.value("title").toString(),
              QStringLiteral("Supprimer livres, étagères\u202F?"));
    EXPECT_TRUE(awaitTask(tags->getTags()).isEmpty());
    EXPECT_TRUE(titles().isEmpty());
}

TEST_P(BackupResetTest, RefusedConfirmationChangesNothing)
{
    createBook("Dune");
    answerLevel(3, false);
    awaitTask(actions->showResetDialog());
    // There is no message to wait for, so a reset started by mistake gets a moment to show itself
    // before the checks.
    settle(100);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(titles().size(), 1);
}

TEST_P(BackupResetTest, FullResetWipesTheLibraryAndTheSettingsButNotTheArchives)
{
    setUpLibrary();
    const auto book = createBook("Dune");
    // A copy and a contact are added so that the wipe has more than books to remove.
    createCopy(book);
    createContact("Ada");
    // The two stored values have different fates: the session token goes with the reset, while the
    // recovery code must survive it.
    awaitTask(AuthService().saveToken(QStringLiteral("local-session-x")));
    awaitTask(AuthService().saveHubRecoveryCode(QStringLiteral("ABCD-EFGH-JKLM")));
    prefs().setString(QStringLiteral("themeStyle"), QStringLiteral("dark"));
    // Opening a file for writing does not create its folders, so they are made first.
    QDir().mkpath(path(QStringLiteral("Documents/backups")));
    const QString archive =
        writeFile(QStringLiteral("Documents/backups/vellumora-auto-20250101-1000.vlbackup"), "x");

    answerLevel(3);
    awaitTask(actions->showResetDialog());
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(messages, QStringList{QStringLiteral("success: The application was reset.")});
    // After the reset the application is sent to the book list, once.
    EXPECT_EQ(wentTo, QStringList{QStringLiteral("/books")});
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_TRUE(awaitTask(server.get("/api/contacts")).data["contacts"].empty());
    EXPECT_FALSE(awaitTask(AuthService().getToken()).has_value());
    EXPECT_EQ(awaitTask(AuthService().getHubRecoveryCode()), QStringLiteral("ABCD-EFGH-JKLM"));
    EXPECT_FALSE(prefs().contains(QStringLiteral("themeStyle")));
    // The archive lies in the documents folder, outside what the reset removes, so a backup can
    // still be restored afterwards.
    EXPECT_TRUE(QFileInfo::exists(archive));
}

TEST_P(BackupResetTest, FullResetStopsWhenTheCoreDidNotWipe)
{
    LoopbackServer refusing([](httplib::Server& s) {
        // The reply carries the default status 200 and reports its failure in the body, so the
        // status alone cannot tell the reset that nothing was wiped.
        s.Post("/api/reset", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"success":false,"message":"database is locked"})",
                            "application/json");
        });
    });
    ApiService refusingApi(AuthService(), refusing.base());
    actionsApi = &refusingApi;
    makeActions();
    // The token and the theme are set as markers: both must still be there after the refusal.
    awaitTask(AuthService().saveToken(QStringLiteral("local-session-x")));
    prefs().setString(QStringLiteral("themeStyle"), QStringLiteral("dark"));
    answerLevel(3);
    awaitTask(actions->showResetDialog());
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(messages, QStringList{QStringLiteral("error: Error: database is locked")});
    // The local data may be cleared only once the core has wiped its own; otherwise the user would
    // lose session and settings while the library stayed.
    EXPECT_EQ(awaitTask(AuthService().getToken()), QStringLiteral("local-session-x"));
    EXPECT_EQ(prefs().getString(QStringLiteral("themeStyle")), QStringLiteral("dark"));
    // A reset that stopped does not move the user to another page.
    EXPECT_TRUE(wentTo.isEmpty());
    EXPECT_FALSE(actions->loading()->showing());
    // As the refusing client belongs to this test, the actions that refer to it are released
    // before it goes.
    actions.reset();
    imports.reset();
}

} // namespace
