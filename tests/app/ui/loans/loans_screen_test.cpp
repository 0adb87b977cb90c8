// The loans screen over the real core in both modes: its refreshes (timer, nudges, a stopped
// core), the tabs under changing switches, and the lent and borrowed flows: return, clean,
// hand back.

#include "app/services/closed_port.h"
#include "app/ui/loans/loans_screen_fixture.h"

#include "providers/library_change_feed.h"
#include "services/translation_service.h"
#include "src/native/api/core_system.h"

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// These tests drive the controller and its models without drawing anything. The fetch count runs
// from the controller's creation, so waitForFetches(3) means the third fetch since then, not three
// more.
class LoansScreen : public LoansScreenTest
{
};

TEST_P(LoansScreen, TicksAndNudgesFetchOnceEachAndQueueAtMostOneMore)
{
    const std::int64_t book = createBook("Middlemarch");
    lend(book, createContact("Marie"), dayText(-3), dayText(7));
    controller = std::make_unique<LoansController>(deps(), std::nullopt, std::nullopt);
    // The first fetch runs: nudges meanwhile queue one fetch, however many arrive.
    EXPECT_TRUE(controller->fetching());
    // One running fetch and three nudges make two fetches in all: the first nudge queues one and
    // the others fold into it.
    nudge();
    nudge();
    nudge();
    ASSERT_TRUE(waitForFetches(2));
    // Leaves time for a surplus third fetch to show up before the count is checked.
    settle(200);
    EXPECT_EQ(controller->fetchCount(), 2);
    EXPECT_EQ(controller->lent()->count(), 1);

    // Every 30 s one silent fetch; nothing shows it.
    timers.advance(29000);
    // The test timers move only when advanced: 29 s is just short of the tick, and one more second
    // reaches it.
    EXPECT_FALSE(controller->fetching());
    timers.advance(1000);
    EXPECT_TRUE(controller->fetching());
    // A silent fetch sets fetching() but not isLoading(), which is how the two states differ.
    EXPECT_FALSE(controller->isLoading());
    ASSERT_TRUE(waitForFetches(3));
    // With no fetch running, a nudge starts one at once instead of waiting for the next tick.
    nudge();
    ASSERT_TRUE(waitForFetches(4));
    timers.advance(30000);
    ASSERT_TRUE(waitForFetches(5));
    settle(100);
    // The five are the first fetch, the queued one, a tick, a lone nudge and a second tick. A
    // nudge that left an extra timer behind would raise this number.
    EXPECT_EQ(controller->fetchCount(), 5);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(", ").toStdString();
    EXPECT_EQ(timers.pendingCount(), 1u);
    // A timer that outlived the controller would fire into a destroyed object.
    controller.reset();
    EXPECT_EQ(timers.pendingCount(), 0u) << "the timer goes with the screen";
}

// A loan that ends elsewhere (another library handed the book back, a linked device returned it)
// leaves the lent tab as the core reports it, before any tick or nudge.
TEST_P(LoansScreen, TheLentTabFollowsALoanEndedElsewhereAsItIsReported)
{
    if (!bridgeMode())
        GTEST_SKIP() << "the core's change reports reach the application in its own process";
    const std::int64_t book = createBook("Kindred");
    const std::int64_t loan = lend(book, createContact("Ana"), dayText(-3), dayText(7));
    LibraryChangeFeed changes([] { return native::subscribeLibraryChanges(); }, {});
    // Started before the loan is returned, so that the report finds a listener.
    changes.start();
    auto withChanges = deps();
    withChanges.changesElsewhere = &changes;
    // The active filter matters here: under "all" the returned loan would stay in the list and the
    // count would not drop.
    controller = std::make_unique<LoansController>(std::move(withChanges), QStringLiteral("lent"),
                                                   QStringLiteral("active"));
    // The opening fetch must be over before the return, so that the second one can be put down to
    // the change report.
    ASSERT_TRUE(waitForFetches(1));
    ASSERT_EQ(controller->lent()->count(), 1);

    // Returned through the local API, not through this screen.
    ASSERT_TRUE(awaitTask(api->returnLoan(loan)).isSuccess());
    // The test neither nudges nor advances the timers, which leaves the report as the cause of
    // this fetch.
    ASSERT_TRUE(waitForFetches(2));
    EXPECT_EQ(controller->lent()->count(), 0);
    EXPECT_EQ(timers.pendingCount(), 1u) << "no tick ran";
}

TEST_P(LoansScreen, AStoppedCoreFailsASilentFetchQuietlyAndAPullLoudly)
{
    const std::int64_t book = createBook("Kindred");
    lend(book, createContact("Ana"), dayText(-3), dayText(7));
    // Opened while the core still answers, so there is a loaded list for the failed fetches to
    // preserve.
    open();
    ASSERT_EQ(controller->lent()->count(), 1);
    // Nothing answers on the core's port any more.
    const int dead = closedPort();
    // The two modes reach the core differently: bridge mode through a port shared by the whole
    // ApiService class, the other through this object's base URL.
    if (bridgeMode())
        ApiService::setHttpPort(dead);
    else
        api->setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(dead));
    nudge();
    // A failed fetch counts as well; otherwise this wait would run out.
    ASSERT_TRUE(waitForFetches(2));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(", ").toStdString();
    EXPECT_EQ(controller->lent()->count(), 1) << "a failed fetch keeps the lists";

    controller->pullRefresh();
    // Set as soon as the pull is asked for, before any answer. It must drop again on failure too,
    // or the page would keep showing a refresh that has ended.
    EXPECT_TRUE(controller->refreshing());
    ASSERT_TRUE(waitForFetches(3));
    EXPECT_FALSE(controller->refreshing());
    EXPECT_FALSE(controller->isLoading());
    // Only the pull spoke: the silent fetch before it failed in the same way and added nothing.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("error: snack_error_fetching: "))
        << messages[0].toStdString();
    EXPECT_EQ(controller->lent()->count(), 1);
}

TEST_P(LoansScreen, TheTabsFollowTheSwitchesWhileTheScreenIsOpen)
{
    // The starting filter is handed to both lists, although the borrowed tab has no active chip.
    // Its filter then reads "active" while none of its chips is selected.
    open(QStringLiteral("borrowed"), QStringLiteral("active"));
    EXPECT_EQ(controller->tabKeys(), QStringList({"requests", "lent", "borrowed"}));
    EXPECT_EQ(controller->currentIndex(), 2);
    EXPECT_EQ(controller->lent()->statusFilter(), "active");
    EXPECT_EQ(controller->borrowed()->statusFilter(), "active");
    for (const QVariant& chip : controller->borrowed()->statusChips())
        EXPECT_FALSE(chip.toMap().value("selected").toBool());

    // Removing the lent tab moves borrowed from index 2 to 1. Had the index been kept instead of
    // the key, 2 would lie past the end of the two tabs left.
    awaitTask(settings->setCanLendBooks(false));
    EXPECT_EQ(controller->tabKeys(), QStringList({"requests", "borrowed"}));
    EXPECT_EQ(controller->currentTab(), "borrowed") << "the tab shown stays by its key";
    EXPECT_EQ(controller->currentIndex(), 1);
    // Received requests go with lending, sent ones stay with borrowing.
    EXPECT_EQ(controller->requestTabKeys(), QStringList({"sent"}));

    // With the second switch off as well, the page counts as disabled.
    awaitTask(settings->setCanBorrowBooks(false));
    EXPECT_TRUE(controller->disabled());
    controller->openSettings();
    EXPECT_EQ(went, QStringList({"/settings"}));
}

TEST_P(LoansScreen, ReturningALoanAndCleaningTheReturnedOnes)
{
    const std::int64_t book = createBook("The Dispossessed");
    const std::int64_t marie = createContact("marie");
    const std::int64_t paul = createContact("Paul");
    // The variable holds the loan's id, named after its due date. The four loans share one book,
    // so only their dates, contacts and state tell them apart.
    const std::int64_t tomorrow = lend(book, marie, dayText(-10), dayText(1));
    lend(book, paul, dayText(-10), dayText(-1));
    // Due today is the boundary case: it must not count as overdue.
    lend(book, paul, dayText(-10), dayText(0));
    // Long past its due date but returned before the screen opens, so the overdue filter must
    // leave it out too.
    const std::int64_t returned = lend(book, paul, dayText(-20), dayText(-15));
    ASSERT_TRUE(awaitTask(api->returnLoan(returned)).isSuccess());

    open(QStringLiteral("lent"));
    LentLoanModel& lent = *controller->lent();
    ASSERT_EQ(lent.count(), 4);
    EXPECT_TRUE(roleOf(lent, 3, "returned").toBool()) << "the unreturned come first";
    lent.setStatusFilter(QStringLiteral("overdue"));
    // Of due dates +1, -1, 0 and the returned -15, only -1 is overdue.
    ASSERT_EQ(lent.count(), 1);
    EXPECT_TRUE(roleOf(lent, 0, "overdue").toBool());
    EXPECT_EQ(roleOf(lent, 0, "contactLine"), "lent_to: Paul");
    lent.setStatusFilter(QStringLiteral("all"));
    // All four titles are equal, so the match has to come from the contact's name, whatever its
    // case.
    lent.setSearchText(QStringLiteral("MARIE"));
    ASSERT_EQ(lent.count(), 1);
    EXPECT_EQ(roleOf(lent, 0, "loanId").toLongLong(), tomorrow);
    // Search and status filter apply together. Left in place, the search would hide Paul's
    // returned loan from the count below.
    lent.setSearchText({});

    awaitTask(controller->returnLoanNow(tomorrow));
    ASSERT_TRUE(waitForFetches(2));
    EXPECT_EQ(messages.last(), "success: snack_loan_returned");
    lent.setStatusFilter(QStringLiteral("returned"));
    // Paul's earlier loan and the one just returned for Marie.
    EXPECT_EQ(lent.count(), 2);

    // Two returned loans: asked first, then gone.
    awaitTask(TranslationService::loadTranslations());
    answer = [](const QString&, const QVariantMap&) { return QVariant(false); };
    // Connected once; the answer function is looked up at each prompt, so assigning a new one
    // below is enough to change the reply.
    answerPrompts(controller->prompts());
    awaitTask(controller->cleanReturnedLoansNow());
    EXPECT_EQ(asked, QStringList({"confirm"}));
    // Texts that carry a number come from the loaded translations, while plain ones still appear
    // as their keys in this test.
    EXPECT_EQ(lastArgs.value("message"),
              "Delete the 2 returned loans from the history? This cannot be undone.");
    EXPECT_EQ(lastArgs.value("destructive"), true);
    // Asked of the core itself, to show that a refusal deleted nothing there.
    EXPECT_EQ(awaitTask(FfiService::instance().countReturnedLoans()), 2);
    answer = [](const QString&, const QVariantMap&) { return QVariant(true); };
    awaitTask(controller->cleanReturnedLoansNow());
    EXPECT_EQ(messages.last(), "success: 2 returned loans cleared");
    // The third fetch follows the confirmed cleaning, after those for opening and for the return.
    ASSERT_TRUE(waitForFetches(3));
    EXPECT_EQ(lent.count(), 0);
    lent.setStatusFilter(QStringLiteral("all"));
    // Four loans less the two returned ones: those due yesterday and today remain.
    EXPECT_EQ(lent.count(), 2);
    // Nothing left to clean: said without a question.
    asked.clear();
    awaitTask(controller->cleanReturnedLoansNow());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(messages.last(), "info: clean_returned_loans_empty");
}

TEST_P(LoansScreen, AnOverdueBorrowedCopyIsHandedBackAfterAQuestion)
{
    const std::int64_t book = createBook("Austerlitz");
    borrowCopy(book, {{"borrow_due_date", dayText(-1)},
                      {"acquisition_date", dayText(-30)},
                      {"lender_display_name", "Bibliothèque du Parc"}});
    // This copy has no lender field. The name "Léa" expected below is read out of the French
    // sentence in its notes.
    borrowCopy(createBook("Orlando"), {{"notes", "Emprunté de Léa jusqu'au " + dayText(20)}});
    open(QStringLiteral("borrowed"), QStringLiteral("overdue"));
    BorrowedCopyModel& borrowed = *controller->borrowed();
    ASSERT_EQ(titlesOf(borrowed), QStringList({"Austerlitz"}));
    EXPECT_EQ(roleOf(borrowed, 0, "badge"), "overdue");
    EXPECT_EQ(roleOf(borrowed, 0, "lenderLine"), "borrowed_from: Bibliothèque du Parc");
    // The status filter opened on "overdue" and hid Orlando; "all" brings it back as row 1.
    borrowed.setStatusFilter(QStringLiteral("all"));
    ASSERT_EQ(borrowed.count(), 2);
    EXPECT_EQ(roleOf(borrowed, 1, "lenderLine"), "borrowed_from: Léa");
    EXPECT_EQ(roleOf(borrowed, 1, "badge"), "active");

    // The copy opens its book, not a book that has the copy's number.
    controller->openBorrowed(0);
    EXPECT_EQ(pushed, QStringList({QStringLiteral("/books/%1").arg(book)}));

    answerPrompts(controller->prompts());
    answer = [](const QString&, const QVariantMap&) { return QVariant(false); };
    // This call is not awaited, so settle() gives the refusal time to act before the list is
    // checked.
    controller->returnBorrowed(0);
    settle(200);
    EXPECT_EQ(asked, QStringList({"confirm"}));
    EXPECT_EQ(lastArgs.value("title"), "confirm_return_title");
    EXPECT_EQ(borrowed.count(), 2);
    answer = [](const QString&, const QVariantMap&) { return QVariant(true); };
    controller->returnBorrowed(0);
    // The list shrinks only after the copy has been handed back, and the success message must have
    // been given by then.
    ASSERT_TRUE(waitUntil([&] { return borrowed.count() == 1; }));
    EXPECT_EQ(messages.last(), "success: book_returned_success");
    EXPECT_EQ(titlesOf(borrowed), QStringList({"Orlando"}));
}

TEST_P(LoansScreen, ALoanWithoutBookOpensTheOnlyOwnedBookOfItsTitle)
{
    // The core always names a loan's book; the title search serves records that do not.
    const std::int64_t solaris = createBook("Solaris");
    // Two books of one title leave no single book to open, so the controller reports their number
    // instead of picking one.
    createBook("Beloved");
    createBook("Beloved");
    open();
    awaitTask(controller->openLoanBookByTitle(QStringLiteral("Solaris")));
    EXPECT_EQ(pushed, QStringList({QStringLiteral("/books/%1").arg(solaris)}));
    // The message contains a count, so it needs the translations loaded.
    awaitTask(TranslationService::loadTranslations());
    awaitTask(controller->openLoanBookByTitle(QStringLiteral("Beloved")));
    EXPECT_TRUE(messages.last().endsWith(": 2 books found with this title"))
        << messages.last().toStdString();
    // A null title is answered as not found, like a title without a match, and does not leave the
    // screen loading.
    awaitTask(controller->openLoanBookByTitle(QString()));
    EXPECT_EQ(messages.last(), "info: book_not_found");
    EXPECT_FALSE(controller->isLoading());
}

TEST_P(LoansScreen, ConnectionRequestsAreAnsweredAndAFailedAnswerIsSaid)
{
    // Switched on and loaded before the screen opens, so that the connections tab is there from
    // the first fetch.
    prefs().set(QStringLiteral("connectionValidationEnabled"), true);
    awaitTask(settings->loadSettings());
    // Written straight into the database file, so no request passes through the controller before
    // it opens.
    const std::int64_t tilleuls =
        insertPendingPeer(path(QStringLiteral("vellumora.db")), "Bibliothèque des Tilleuls");
    const std::int64_t port = insertPendingPeer(path(QStringLiteral("vellumora.db")), "Port");
    open();
    ASSERT_EQ(controller->connections()->count(), 2);
    EXPECT_EQ(controller->requestTabLabels().last(), "tab_connections (2)");

    // Connections are addressed by a key made of a prefix and the peer's id, not by the bare id.
    awaitTask(controller->updateConnection(QStringLiteral("connection_%1").arg(tilleuls),
                                           QStringLiteral("active")));
    ASSERT_TRUE(waitForFetches(2));
    ASSERT_EQ(controller->connections()->count(), 1);
    EXPECT_EQ(roleOf(*controller->connections(), 0, "name"), "Port");
    // An accepted answer is not announced; the row leaving the list is the only sign.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(", ").toStdString();

    // The library gave up meanwhile: the answer fails, in bridge mode without raising, and the
    // screen says so instead of nothing.
    ASSERT_TRUE(
        awaitTask(server.deleteResource(QStringLiteral("/api/peers/%1").arg(port))).isSuccess());
    // The peer was deleted behind the controller's back, so the answer goes to a peer the core no
    // longer has.
    awaitTask(controller->updateConnection(QStringLiteral("connection_%1").arg(port),
                                           QStringLiteral("rejected")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("error: ")) << messages[0].toStdString();
}

// Each test runs once per mode, and the mode becomes part of its name.
INSTANTIATE_TEST_SUITE_P(Modes, LoansScreen, kBothModes, modeName);

} // namespace
