// The dashboard over the real core in both modes: the tabs and the statistics trigger, the books
// step and its borrowed filter, the status and loans step with the streak celebration, the quote
// card's rules, the counter rows and the backup reminder's answers.

#include "app/ui/home/dashboard_fixture.h"

#include "ui/home/statistics/statistics_controller.h"

#include <QElapsedTimer>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

INSTANTIATE_TEST_SUITE_P(Core, DashboardTest, kBothModes, modeName);

TEST(DashboardRoute, TheTabIsClampedAndANonNumberIsTheDashboard)
{
    // Numbers are clamped to the two tabs: "5" becomes 1 and "-2" becomes 0. The empty text and
    // "x" are not numbers and give 0.
    const std::pair<const char*, int> cases[] = {{"5", 1}, {"1", 1}, {"-2", 0},
                                                 {"", 0},  {"x", 0}, {"0", 0}};
    for (const auto& [query, tab] : cases)
        EXPECT_EQ(DashboardController::tabFromQuery(QString::fromLatin1(query)), tab) << query;
}

TEST(DashboardCounters, TheRowsFollowTheWidthAndTheNumberOfCards)
{
    const QStringList three{"my_books", "dashboard_lent", "contacts"};
    const QStringList two{"my_books", "contacts"};
    using Rows = QList<QStringList>;
    // Three cards at 348 split into two and one, and at 400 they fit in one row. Two cards stay
    // together even at 200, so the split depends on the number of cards as well as the width.
    EXPECT_EQ(DashboardController::counterRows(348, three),
              (Rows{{"my_books", "dashboard_lent"}, {"contacts"}}));
    EXPECT_EQ(DashboardController::counterRows(400, three), Rows{three});
    EXPECT_EQ(DashboardController::counterRows(200, two), Rows{two});
}

TEST(DashboardBooksOrder, BooksWithoutIdSortAsZeroAfterTheOthers)
{
    // The books stand at positions 0, 1 and 2 with the ids 5, none and 9. The expected lists hold
    // positions, not ids: 9 is at 2, 5 at 0, and the book without id counts as zero and comes
    // last.
    QList<Book> books;
    for (const std::optional<std::int64_t> id :
         {std::optional<std::int64_t>(5), std::optional<std::int64_t>(), {9}}) {
        Book::Fields f;
        f.id = id;
        f.title = id ? QString::number(*id) : QStringLiteral("none");
        books << Book(std::move(f));
    }
    const DashboardBooks built = DashboardBooks::build(books, true);
    EXPECT_EQ(built.byIdDescending, (std::vector<int>{2, 0, 1}));
    // No reading status is set on these books, so none is left out as to-read and the recent list
    // equals the full order.
    EXPECT_EQ(built.recent, (std::vector<int>{2, 0, 1}));
}

TEST_P(DashboardTest, OpenedOnStatisticsTheTriggerCountsArrivalsOnly)
{
    // Opening directly on tab 1 is not an arrival, so the trigger starts at 0.
    open(1);
    EXPECT_EQ(controller->currentTab(), 1);
    EXPECT_EQ(controller->statsRefreshTrigger(), 0);
    controller->setCurrentTab(0);
    controller->setCurrentTab(1);
    EXPECT_EQ(controller->statsRefreshTrigger(), 1);
    // Tab 1 is already current, so this call must not count. Only the return from tab 0 below
    // raises the trigger from 1 to 2.
    controller->setCurrentTab(1);
    controller->setCurrentTab(0);
    controller->setCurrentTab(1);
    EXPECT_EQ(controller->statsRefreshTrigger(), 2);
}

// A dashboard whose statistics tab starts only when first shown, as the application makes it.
class DashboardTabTest : public DashboardTest
{
protected:
    // Builds the dashboard with its own statistics controller, which the fixture's deps() leaves
    // unset. The signal is connected before the dashboard exists, so a result applied while it is
    // being built is counted too. Pass false for wait when the load cannot end yet, since
    // waitForLoad would fail after its 10 seconds.
    void openWithTab(int tab, bool wait = true)
    {
        StatisticsController::Environment environment;
        environment.startLater = true;
        DashboardController::Deps d = deps();
        d.statistics = new StatisticsController(StatisticsController::Scope::Tab, services(),
                                                *settings, prefs(), nullptr, environment);
        statistics = d.statistics;
        QObject::connect(statistics, &StatisticsController::applied, [this] { ++applied; });
        controller = std::make_unique<DashboardController>(std::move(d), tab);
        if (wait)
            waitForLoad();
    }
    // Runs the event loop until `done` or 10 seconds.
    static bool until(const std::function<bool()>& done)
    {
        // Each pass handles events for at most 20 ms, so the deadline is checked again even when
        // events keep coming. The condition is asked once more at the end, so a timeout is
        // returned as false and the caller can assert on it.
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    // Call it after the tab was shown or the held books were released; it waits for loading() to
    // become false.
    bool statisticsShown()
    {
        return until([this] { return !statistics->loading(); });
    }
    StatisticsController* statistics = nullptr;
    // The number of results applied so far. It tells a second load from the first, which the
    // snapshot's figures alone could not.
    int applied = 0;
};

// Parameterized tests are instantiated per fixture class, so the instantiation for DashboardTest
// does not cover this derived one.
INSTANTIATE_TEST_SUITE_P(Core, DashboardTabTest, kBothModes, modeName);

TEST_P(DashboardTabTest, TheTabLoadsOnceWhenFirstShownOverTheDashboardsList)
{
    book({{"title", "One"}, {"reading_status", "read"}});
    book({{"title", "Two"}});
    openWithTab(0);
    EXPECT_FALSE(controller->statisticsOpened());
    EXPECT_FALSE(statistics->started());
    // The dashboard's own load is the one read counted so far. The same number after the tab was
    // shown means that the list was shared.
    EXPECT_EQ(books->catalogueReads(), 1);

    controller->setCurrentTab(1);
    EXPECT_TRUE(controller->statisticsOpened());
    ASSERT_TRUE(statisticsShown());
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(statistics->snapshot()->totalBooks, 2);
    EXPECT_EQ(statistics->snapshot()->readBooks, 1);
    EXPECT_EQ(books->catalogueReads(), 1); // the dashboard's list, not a second read

    // Leaving and coming back loads again, as before.
    controller->setCurrentTab(0);
    // Gives a load wrongly started by leaving the tab the chance to show itself before the count
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(applied, 1);
    controller->setCurrentTab(1);
    // Waits for the count rather than for loading() to become false, which could already hold
    // before the second load begins.
    ASSERT_TRUE(until([this] { return applied == 2; }));
}

TEST_P(DashboardTabTest, OpenedOnTheTabItWaitsForTheBooksTheDashboardIsReading)
{
    book({{"title", "Stored"}});
    Book::Fields held;
    held.title = QStringLiteral("Held");
    held.readingStatus = QStringLiteral("read");
    // Three held books against one stored book: a total of 3 can only come from the held list.
    books->heldBooks = {Book(held), Book(held), Book(held)};
    // Must be set before the dashboard is built, because building it starts the load.
    books->held = true;
    openWithTab(1, false);
    EXPECT_TRUE(controller->statisticsOpened());
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The gate is still closed, so the tab has no books to work on and must not apply anything,
    // not even empty figures.
    EXPECT_EQ(applied, 0);
    books->gateOpen = true;
    ASSERT_TRUE(statisticsShown());
    EXPECT_EQ(applied, 1);
    // The held list is what the dashboard read; the stored book was never read.
    EXPECT_EQ(statistics->snapshot()->totalBooks, 3);
    EXPECT_EQ(statistics->snapshot()->readBooks, 3);
    EXPECT_EQ(books->catalogueReads(), 0);
}

TEST_P(DashboardTabTest, WhenTheDashboardCouldNotReadTheBooksTheTabReadsThemItself)
{
    book({{"title", "One"}});
    books->fail = true;
    openWithTab(0);
    // Reading works again before the tab is shown. The single catalogue read counted at the end is
    // therefore the tab's own; the dashboard's failed attempt is not in the count.
    books->fail = false;
    controller->setCurrentTab(1);
    ASSERT_TRUE(statisticsShown());
    EXPECT_EQ(statistics->snapshot()->totalBooks, 1);
    EXPECT_EQ(books->catalogueReads(), 1);
}

TEST_P(DashboardTest, RecentBooksAreTheTenHighestIdsThatAreNotToRead)
{
    // Of 14 books, 3, 8 and 13 are to-read, which leaves eleven. The ten highest run from Book 14
    // down to Book 2, and Book 1 drops out.
    QStringList expected;
    for (int n = 1; n <= 14; ++n) {
        const bool toRead = n == 3 || n == 8 || n == 13;
        book({{"title", "Book " + std::to_string(n)},
              {"reading_status", toRead    ? "to_read"
                                 : n == 12 ? "reading"
                                           : "read"}});
        // Prepending turns the order of creation into highest id first, as the dashboard lists
        // them.
        if (!toRead)
            expected.prepend(QStringLiteral("Book %1").arg(n));
    }
    open();
    EXPECT_EQ(titles(controller->books().recent), expected.mid(0, 10));
    EXPECT_EQ(titles(controller->books().toRead), (QStringList{"Book 13", "Book 8", "Book 3"}));
    EXPECT_EQ(titles(controller->books().reading), QStringList{"Book 12"});
    EXPECT_EQ(controller->counter("total_books"), 14);
    const QVariantList sections = controller->sections();
    // One section each for reading, to-read and recent. Book 12 is in both the first and the last,
    // since being read does not take it out of the recent books.
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].toMap()["route"], "/books?status=reading");
    EXPECT_EQ(sections[2].toMap()["books"].toList().size(), 10);
}

TEST_P(DashboardTest, BorrowedBooksAreHiddenUnlessTheLibraryShowsThem)
{
    book({{"title", "Mine"}, {"reading_status", "read"}});
    book({{"title", "Theirs"}, {"reading_status", "borrowed"}});
    struct Case
    {
        std::function<QCoro::Task<ApiResponse>()> config;
        int total;
    };
    // In an answer with status 200 only a real true shows borrowed books; a missing key or the
    // text "yes" hides them. An answer with status 500 shows them even though its body says false.
    // The null entry leaves the question to the API itself.
    const Case cases[] = {
        {answer(200, {{"show_borrowed_books", false}}), 1},
        {answer(200, nlohmann::ordered_json::object()), 1},
        {answer(200, {{"show_borrowed_books", "yes"}}), 1},
        {answer(200, {{"show_borrowed_books", true}}), 2},
        {answer(500, {{"show_borrowed_books", false}}), 2},
        {nullptr, 2},
    };
    for (const Case& c : cases) {
        // Set before open(), which builds a new dashboard and so loads with this case's answer
        // over the same two books.
        config = c.config;
        open();
        EXPECT_EQ(controller->counter("total_books"), c.total);
        EXPECT_EQ(static_cast<int>(controller->books().recent.size()), c.total);
    }
}

TEST_P(DashboardTest, OnlyBorrowedBooksShowTheWelcomeView)
{
    book({{"title", "Theirs"}, {"reading_status", "borrowed"}});
    // The library does hold a book, but the hidden ones do not count, so the dashboard is empty
    // and builds no sections.
    config = answer(200, {{"show_borrowed_books", false}});
    open();
    EXPECT_TRUE(controller->empty());
    EXPECT_TRUE(controller->sections().isEmpty());
}

TEST_P(DashboardTest, TheStreakIsCelebratedEightHundredMillisecondsAfterTheStatus)
{
    status = answer(200, {{"streak", {{"current", 4}, {"longest", 9}}}});
    open();
    // The clock is the test's own, so the limit is exact: nothing at 799 ms, the celebration at
    // 800. The value handed over is the current streak of 4, not the longest of 9.
    timers.advance(799);
    EXPECT_TRUE(celebrated.isEmpty());
    timers.advance(1);
    EXPECT_EQ(celebrated, QList<int>{4});
}

TEST_P(DashboardTest, WhatTheStatusStepKeepsWhenTheStatusFailsOrIsRefused)
{
    awaitTask(server.post("/api/contacts",
                          nlohmann::ordered_json{{"name", "Ada"}, {"type", "borrower"}}));
    status = answer(200, {{"streak", {{"current", 4}}}});
    open();
    ASSERT_EQ(controller->counter("contacts_count"), 1);
    // Kept as the figure to compare with after each later load, whatever the core counts for an
    // empty loan list.
    const auto activeLoans = controller->counter("active_loans");
    ASSERT_TRUE(activeLoans);

    // Another status than 200: no celebration, the loans still counted.
    status = answer(503, {{"streak", {{"current", 4}}}});
    loans->fail = false;
    reload();
    // The first load's celebration was still waiting on the fake clock and comes due here. One 4
    // in the list, not two, means that the 503 answer added none.
    timers.advance(1000);
    EXPECT_EQ(celebrated, QList<int>{4});
    EXPECT_EQ(controller->counter("active_loans"), activeLoans);

    // A status that fails: the loan counters of this load are skipped, the old ones stay.
    status = []() -> QCoro::Task<ApiResponse> {
        throw std::runtime_error("status is away");
        // Never reached, but the co_return makes this lambda a coroutine. The exception then
        // arrives through the task, as a failed request would, and not from the call itself.
        co_return ApiResponse();
    };
    loans->fail = true;
    reload();
    EXPECT_EQ(controller->counter("active_loans"), activeLoans);

    // A streak that is not a map is the step's error.
    loans->fail = false;
    status = answer(200, {{"streak", 3}});
    reload();
    timers.advance(1000);
    EXPECT_EQ(celebrated, QList<int>{4});
}

TEST_P(DashboardTest, GamificationOffMeansNoCelebration)
{
    // Awaited before open(), so the load already finds the switch off.
    awaitTask(settings->setGamificationEnabled(false));
    status = answer(200, {{"streak", {{"current", 7}}}});
    open();
    timers.advance(1000);
    EXPECT_TRUE(celebrated.isEmpty());
}

TEST_P(DashboardTest, ClosingDuringALoadAppliesNothingAndCelebratesNothing)
{
    // Holds the load at the books, so that the dashboard is destroyed in the middle of it. The
    // gate opens only afterwards, and the suspended work then resumes with no dashboard left.
    books->held = true;
    status = answer(200, {{"streak", {{"current", 4}}}});
    open(0, false);
    controller.reset();
    books->gateOpen = true;
    QElapsedTimer timer;
    timer.start();
    // There is no event to wait for when nothing may happen, so the loop runs for a fixed 200 ms
    // and the fake clock then passes the celebration's delay.
    while (timer.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    timers.advance(1000);
    EXPECT_EQ(quoteRequests, 0);
    EXPECT_TRUE(celebrated.isEmpty());
}

TEST_P(DashboardTest, QuotesOffKeepTheQuoteOfAnEarlierLoad)
{
    book({{"title", "Mine"}});
    open();
    ASSERT_EQ(quoteRequests, 1);
    EXPECT_EQ(quoteLocales, QStringList{settings->locale().languageCode});
    awaitTask(settings->setQuotesEnabled(false));
    reload();
    // Still one request: with quotes off the reload asks for none, and the text of the first load
    // stays.
    EXPECT_EQ(quoteRequests, 1);
    EXPECT_EQ(controller->quote()["text"], quoteText);
}

TEST_P(DashboardTest, OnlyALongQuoteExpands)
{
    book({{"title", "Mine"}});
    // The limit itself is still short: 120 characters do not expand and toggleQuote() changes
    // nothing, while 121 do.
    for (const int length : {120, 121}) {
        quoteText = QString(length, QLatin1Char('a'));
        open();
        EXPECT_EQ(controller->quote()["long"].toBool(), length > 120);
        controller->toggleQuote();
        EXPECT_EQ(controller->quoteExpanded(), length > 120) << length;
    }
}

TEST_P(DashboardTest, TheAttributionOpensTheBookItNamesOrASearch)
{
    book({{"title", "Children of Dune"}});
    // The stored title differs from the quote's source in case and carries a year, yet it must
    // match. The other book shares only the word Dune and must not be opened.
    const std::int64_t messiah = book({{"title", "dune messiah (1969)"}});
    quoteSource = QStringLiteral("Dune Messiah");
    open();
    EXPECT_TRUE(controller->quote()["linked"].toBool());
    awaitTask(controller->openAttributionNow());
    EXPECT_EQ(pushed, QStringList{QStringLiteral("/books/%1").arg(messiah)});

    quoteSource = QStringLiteral("Chapterhouse");
    reload();
    pushed.clear();
    EXPECT_FALSE(controller->quote()["linked"].toBool());
    const int before = quoteRequests;
    awaitTask(controller->openAttributionNow());
    // No book has this title, so the author and the source together become the query, with spaces
    // encoded as %20.
    EXPECT_EQ(pushed, QStringList{"/search/external?q=Frank%20Herbert%20Chapterhouse"});
    // The pushed page handed back nothing, so the quote stays. Once it hands back true, one new
    // quote is requested.
    EXPECT_EQ(quoteRequests, before);
    pushResult = true;
    awaitTask(controller->openAttributionNow());
    EXPECT_EQ(quoteRequests, before + 1);
}

TEST_P(DashboardTest, CountersFollowTheLendingAndBorrowingSwitches)
{
    awaitTask(settings->setCanBorrowBooks(false));
    book({{"title", "Mine"}});
    open();
    QStringList rows;
    // Each row is joined to one text, so the comparison covers the order of the cards and where
    // the rows break. With borrowing off there are three cards, which 348 splits into two and one.
    for (const QVariant& row : controller->counterRowsFor(348, controller->counters())) {
        QStringList ids;
        for (const QVariant& card : row.toList())
            ids << card.toMap()["id"].toString();
        rows << ids.join(',');
    }
    EXPECT_EQ(rows, (QStringList{"my_books,dashboard_lent", "contacts"}));
}

TEST_P(DashboardTest, BothReminderAnswersAcknowledgeAndOnlyExportExports)
{
    reminderDue = true;
    for (const char* choice : {"later", "export"}) {
        calls.clear();
        open();
        controller->firstFrameShown();
        // The second call must not ask again; exactly one prompt is open below.
        controller->firstFrameShown();
        QCoreApplication::processEvents();
        // From here to the end of the loop body this name hides the fixture's open(), so a new
        // dashboard can only be opened above it.
        const auto open = controller->prompts()->open();
        ASSERT_EQ(open.size(), 1);
        EXPECT_EQ(open[0].kind, "backupReminder");
        controller->prompts()->answer(open[0].serial, QString::fromLatin1(choice));
        QElapsedTimer timer;
        timer.start();
        while (calls.isEmpty() && timer.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The loop above ends at the first call recorded. This extra pass lets a further one
        // arrive, so an export after "later" would be noticed.
        QCoreApplication::processEvents();
        const QStringList expected = QLatin1String(choice) == QLatin1String("export")
                                         ? QStringList{"acknowledge", "export"}
                                         : QStringList{"acknowledge"};
        EXPECT_EQ(calls, expected);
    }
}

} // namespace
