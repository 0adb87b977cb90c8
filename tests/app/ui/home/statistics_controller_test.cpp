// The statistics controller over the real core: what a failed load leaves, overlapping loads,
// the sections it offers and what the lending, sales and operation-log sections show.

#include "app/ui/home/statistics_fixture.h"

#include "services/preference_store.h"
#include "services/translation_service.h"
#include "ui/home/dashboard/section_layout_model.h"

#include <QJsonDocument>
#include <QLocale>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

using Scope = StatisticsController::Scope;

class StatisticsControllerTest : public StatisticsTest
{
};

// A TEST_P body runs only for the values listed here; the single value true gives one run of each
// test.
INSTANTIATE_TEST_SUITE_P(Bridge, StatisticsControllerTest, ::testing::Values(true), modeName);

// Fills in only the id and title. One such book makes a library of a different size from the two
// stored ones, so the total tells which load was applied.
Book cannedBook(std::int64_t id)
{
    Book::Fields f;
    f.id = id;
    f.title = QStringLiteral("Canned");
    return Book(std::move(f));
}

// Returns an empty map when no card has the id, so a missing card fails the comparison that
// follows instead of stopping the test.
QVariantMap card(const QVariantList& cards, const QString& id)
{
    for (const QVariant& c : cards)
        if (c.toMap().value("id") == id)
            return c.toMap();
    return {};
}

TEST_P(StatisticsControllerTest, AFailedBookListKeepsWhatIsShown)
{
    // open() waits for loading() to turn false, so a failed load has to end its loading state too,
    // or the wait gives up after 10 seconds.
    books->fail = true;
    open(Scope::Tab);
    EXPECT_TRUE(controller->empty()) << "the first load failed: the empty state";

    books->fail = false;
    book({{"title", "Kindred"}, {"reading_status", "read"}});
    reload();
    EXPECT_EQ(card(controller->summaryCards(), "total_books").value("value"), "1");

    // The failure is switched on before the reload but alongside a second stored book: a refresh
    // that got through would show 2.
    books->fail = true;
    book({{"title", "Dune"}});
    reload();
    EXPECT_EQ(card(controller->summaryCards(), "total_books").value("value"), "1")
        << "a failed refresh leaves the old figures";
    // The completion card has to stand as well, still 100% for the one read book, so the failed
    // refresh leaves both cards as they were.
    EXPECT_EQ(card(controller->summaryCards(), "completion").value("value"), "100%");
}

TEST_P(StatisticsControllerTest, OnlyTheNewestOfOverlappingLoadsIsApplied)
{
    book({{"title", "A"}});
    book({{"title", "B"}});
    // Set before open(), because creating the controller is what starts the load that has to wait.
    books->held = true;
    books->heldBooks = {cannedBook(90)};
    // Waiting here would run into the 10-second limit, since the gate opens only further down.
    open(Scope::Page, false); // the first load waits at the gate
    reload();                 // the second reads the two books
    EXPECT_EQ(controller->snapshot()->totalBooks, 2);
    books->gateOpen = true;
    QElapsedTimer timer;
    timer.start();
    // A dropped result gives no sign to wait for, so the loop runs events for a fixed time in
    // which the older load can finish.
    while (timer.elapsed() < 1500) // the older load runs to its end meanwhile
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The held load carries one book, so a total of 1 would mean that it replaced the newer
    // result.
    EXPECT_EQ(controller->snapshot()->totalBooks, 2) << "the older load ended last";
}

TEST_P(StatisticsControllerTest, OperationLogHealth)
{
    struct Case
    {
        protocol::CoreOperationLogStats counters;
        std::vector<std::string> types;
        const char* color;
        QString text;
        QString typesLine;
    };
    // The first row has both 5 and 2 in its last two counters and still shows the red "error 2":
    // an error outranks a warning. Without entity types the line about them is empty, not "0".
    const Case cases[] = {
        {{40, 3, 5, 2}, {"book", "tag", "loan"}, "#F44336", "error 2", "3 stat_oplog_entity_types"},
        {{9, 0, 5, 0}, {}, "#FF9800", "warning 5", ""},
        {{0, 0, 0, 0}, {}, "#4CAF50", "stat_oplog_health_ok", ""},
    };
    book({{"title", "A"}});
    awaitTask(settings->setOperationLogViewerEnabled(true));
    for (const Case& c : cases) {
        // A coroutine lambda reads its captures from the lambda object, so that object must
        // outlive the running load. open() waits for the load to end before the next round
        // replaces it.
        opLogStats = [c]() -> QCoro::Task<protocol::CoreOperationLogStats> {
            co_return c.counters;
        };
        opLogTypes = [c]() -> QCoro::Task<std::vector<std::string>> { co_return c.types; };
        open(Scope::Page);
        // Set anew in each round, as open() makes a new controller. The %1 lets the count show in
        // the text; other keys come back as they are.
        controller->setTranslateForTests([](const QString& key) {
            if (key == "stat_oplog_health_error")
                return QStringLiteral("error %1");
            if (key == "stat_oplog_health_warning")
                return QStringLiteral("warning %1");
            return key;
        });
        const QVariantMap health = controller->opLog();
        EXPECT_EQ(health.value("color"), c.color);
        EXPECT_EQ(health.value("text"), c.text);
        EXPECT_EQ(health.value("typesLine"), c.typesLine);
        const QVariantList tiles = health.value("tiles").toList();
        ASSERT_EQ(tiles.size(), 4);
        EXPECT_EQ(tiles[0].toMap().value("label"), "Total") << "never translated";
        EXPECT_EQ(tiles[3].toMap().value("value"), QString::number(c.counters.failed));
        EXPECT_TRUE(controller->sections().toList().size() > 0);
        EXPECT_EQ(controller->sections().last().toMap().value("id"), "operation_log");
        controller->openOperationLog();
    }
    // The list of pushed locations belongs to the fixture, so it gathers one entry from each of
    // the three controllers.
    EXPECT_EQ(pushed, QStringList(3, "/operation-log"));

    // Counters that fail to load: no section.
    opLogStats = []() -> QCoro::Task<protocol::CoreOperationLogStats> {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine: the
        // exception then travels in the task and surfaces where it is awaited.
        throw std::runtime_error("away");
        co_return protocol::CoreOperationLogStats{};
    };
    open(Scope::Page);
    // The viewer setting is still on, so the failed counters alone take the section away.
    EXPECT_NE(controller->sections().last().toMap().value("id"), "operation_log");
}

TEST_P(StatisticsControllerTest, LendingAndSalesFigures)
{
    open(Scope::Page);
    // Starts from a copy of the loaded snapshot, which can be changed, and replaces just the
    // figures under test.
    auto snapshot = std::make_shared<StatisticsSnapshot>(*controller->snapshot());
    // A rate of 200 / 3 = 66.67 shows as "67%", and 0.4 days falls below one day, which has a
    // wording of its own.
    snapshot->loanFigures = LoanStatistics{3, 1, 200.0 / 3.0, 0.4};
    snapshot->topBorrowers = {{"Amara Okafor", 4}};
    snapshot->mostLentTitles = {{"Dune", 2}};
    snapshot->sales = SalesFigures{1234.5, 3, 411.5};
    controller->apply(snapshot);
    controller->setTranslateForTests([](const QString& key) { return key; });
    awaitTask(TranslationService::loadTranslations());

    const QVariantList tiles = controller->loanTiles();
    EXPECT_EQ(tiles[0].toMap().value("value"), "3");
    EXPECT_EQ(tiles[2].toMap().value("value"), "67%");
    EXPECT_EQ(tiles[3].toMap().value("value"), "avg_duration_under_one_day");
    // 2.5 days round up to "3 days"; a return rate without a value shows "-", not a percentage.
    snapshot->loanFigures.averageDurationDays = 2.5;
    snapshot->loanFigures.returnRate.reset();
    controller->apply(snapshot);
    EXPECT_EQ(controller->loanTiles()[2].toMap().value("value"), "-");
    EXPECT_EQ(controller->loanTiles()[3].toMap().value("value"), "3 days");
    EXPECT_EQ(controller->topBorrowers()[0].toMap().value("pill"), "4 loans");
    EXPECT_EQ(controller->mostLent()[0].toMap().value("pill"), "2x");

    // The interface language's way with numbers (here English), and the user's currency.
    const QVariantList sales = controller->salesCards();
    ASSERT_EQ(sales.size(), 3);
    EXPECT_EQ(sales[0].toMap().value("value").toString(), "1,234.50 " + settings->currency());
    EXPECT_EQ(sales[1].toMap().value("value"), "3");
    EXPECT_EQ(sales[2].toMap().value("value").toString(), "411.50 " + settings->currency());

    // The limit itself is still narrow: 900 is not wide, 901 is.
    controller->setWindowWidth(900);
    EXPECT_FALSE(controller->wide());
    controller->setWindowWidth(901);
    EXPECT_TRUE(controller->wide());
}

TEST_P(StatisticsControllerTest, TheTabFollowsTheBorrowingSwitchAndResetsItsCards)
{
    book({{"title", "A"}, {"owned", false}});
    awaitTask(settings->setCanBorrowBooks(false));
    open(Scope::Tab);
    // With borrowing off the card keeps its id but turns to loans. The book that is not owned must
    // not count, hence "0".
    const QVariantMap third = card(controller->summaryCards(), "borrowed_books");
    EXPECT_EQ(third.value("label"), "stat_loans");
    EXPECT_EQ(third.value("icon"), "swap_horiz");
    EXPECT_EQ(third.value("value"), "0") << "no loan is open";
    EXPECT_FALSE(controller->sectionLayout()->offered().contains("borrowed_statistics"));
    EXPECT_TRUE(controller->sectionLayout()->offered().contains("loan_statistics"));

    // Takes the last of the six cards to the front; hiding one then leaves five.
    controller->summaryLayout()->move(5, 0);
    controller->summaryLayout()->toggle("completion");
    EXPECT_EQ(controller->summaryCards().first().toMap().value("id"), "oldest_book");
    EXPECT_EQ(controller->summaryCards().size(), 5);
    controller->setEditing(true);
    // Resetting the section layout also restores the summary cards and removes both of their
    // stored preferences, while edit mode stays on.
    controller->sectionLayout()->reset();
    EXPECT_EQ(controller->summaryCards().size(), 6);
    EXPECT_FALSE(prefs().contains("statistics_summary_order"));
    EXPECT_FALSE(prefs().contains("statistics_summary_hidden"));
    EXPECT_TRUE(controller->sectionLayout()->editing());
}

// With offeredOnly, an item lacking the "offered" key is left out, as a missing value reads as
// false.
QStringList ids(const QVariantList& items, bool offeredOnly = false)
{
    QStringList out;
    for (const QVariant& item : items)
        if (!offeredOnly || item.toMap().value("offered").toBool())
            out << item.toMap().value("id").toString();
    return out;
}

// A section whose condition is false (no reading history: no monthly chart) is neither shown nor
// listed for arranging; the others follow the stored order and hidden set, hidden ones listed.
TEST_P(StatisticsControllerTest, TheTabFollowsItsStoredLayout)
{
    book({{"title", "A"}, {"owned", false}});
    awaitTask(settings->setCanBorrowBooks(true));
    // Stored before open() so that the new controller finds it. The first entry has no data behind
    // it, and sections missing from this list follow the stored ones.
    prefs().setString("statistics_section_order",
                      R"(["monthly_progress", "borrowed_statistics", "loan_statistics"])");
    prefs().setString("statistics_hidden_sections", R"(["reading_habits"])");

    open(Scope::Page);
    EXPECT_EQ(ids(controller->sections()),
              QStringList({"yearly_goal", "reading_habits", "top_authors", "publication_timeline",
                           "loan_statistics", "borrowed_statistics"}))
        << "the page's fixed order, without shelves or collections";

    open(Scope::Tab);
    // open() waits for the figures only; the stored layout has its own loaded flag.
    ASSERT_TRUE(waitFor([this] { return controller->sectionLayout()->loaded(); }));
    EXPECT_EQ(ids(controller->sections()),
              QStringList({"borrowed_statistics", "loan_statistics", "reading_insights",
                           "personal_records", "top_authors", "publication_timeline"}));
    const QVariantList rows = controller->sectionEditRows();
    EXPECT_EQ(
        ids(rows, true),
        QStringList({"borrowed_statistics", "loan_statistics", "reading_insights",
                     "personal_records", "reading_habits", "top_authors", "publication_timeline"}))
        << "a hidden section is still listed";
    // Equal lists mean that no row is present that is not offered.
    EXPECT_EQ(ids(rows), ids(rows, true));

    // The index counts the listed rows, where loan_statistics is second. In the stored order, led
    // by monthly_progress, position 1 would be borrowed_statistics.
    controller->sectionLayout()->move(1, 0); // loans above the borrowed books
    controller->sectionLayout()->toggle("borrowed_statistics");
    EXPECT_EQ(ids(controller->sections()).mid(0, 2),
              QStringList({"loan_statistics", "reading_insights"}));
    const QStringList stored =
        QJsonDocument::fromJson(prefs().getString("statistics_section_order")->toUtf8())
            .toVariant()
            .toStringList();
    ASSERT_GE(stored.size(), 2);
    EXPECT_EQ(stored.mid(0, 2), QStringList({"loan_statistics", "borrowed_statistics"}));
    EXPECT_TRUE(stored.contains("reading_habits")) << "hidden sections keep a stored place";
    // Compared as text, so spacing counts, and a newly hidden section goes after those hidden
    // before.
    EXPECT_EQ(*prefs().getString("statistics_hidden_sections"),
              R"(["reading_habits","borrowed_statistics"])");
}

} // namespace
