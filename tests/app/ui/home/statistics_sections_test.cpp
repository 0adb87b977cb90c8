// What the statistics controller shows in the catalogue and reading sections, from hand-made
// figures: labels, colours, percentages and accessible labels as values; the insight order; the
// fastest book's link; the yearly goal and its once-a-year celebration; the date-dependent
// figures taken again at midnight; a section order that survives a restart.

#include "app/support/fake_timers.h"
#include "app/ui/home/statistics_fixture.h"

#include "services/preference_store.h"
#include "services/translation_service.h"
#include "ui/home/dashboard/collection_progress_model.h"
#include "ui/home/dashboard/section_layout_model.h"

#include <QSignalSpy>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

using Scope = StatisticsController::Scope;

// The fields a test may vary, in the order the brace lists rely on: {{}, {}, 1801} is a book with
// just a year. An unset field stays unset in the book, which is not the same as an empty author.
struct SectionBook
{
    std::optional<QString> status;
    std::optional<QString> author;
    std::optional<std::int64_t> year;
    std::optional<QDateTime> started;
    std::optional<QDateTime> finished;
};

// Ids and titles follow the position from 1, so the first entry is book 1, "Title 1". Tests that
// check a link or a title depend on this numbering.
QList<Book> sectionBooks(const QList<SectionBook>& wantedBooks)
{
    QList<Book> out;
    for (const SectionBook& wanted : wantedBooks) {
        Book::Fields f;
        f.id = out.size() + 1;
        f.title = QStringLiteral("Title %1").arg(out.size() + 1);
        f.readingStatus = wanted.status;
        f.author = wanted.author;
        f.publicationYear = wanted.year;
        f.startedReadingAt = wanted.started;
        f.finishedReadingAt = wanted.finished;
        out.append(Book(std::move(f)));
    }
    return out;
}

// A missing key yields an empty string rather than being skipped, so positions and length match
// the list passed in.
QStringList valuesOf(const QVariantList& items, const char* key)
{
    QStringList out;
    for (const QVariant& item : items)
        out << item.toMap().value(key).toString();
    return out;
}

// Figures are built from hand-made data by show() and applied directly, without going through a
// load. The test holds the clock, the timers and the celebration callback, so dates and delays
// move only when a test moves them. Each test calls open() first, then show(), and reads the
// controller's values.
class StatisticsSectionsTest : public StatisticsTest
{
protected:
    void SetUp() override
    {
        StatisticsTest::SetUp();
        // Reads the member at each call, so a test that assigns now also moves the clock of a
        // controller that is already open. The environment has to be complete before open(), which
        // passes it to the constructor.
        environment.now = [this] { return now; };
        environment.timers = &timers;
        // Recorded as count and message, for example "2 yearly_goal_reached".
        environment.celebrateGoal = [this](int books, const QString& message) {
            celebrations << QStringLiteral("%1 %2").arg(books).arg(message);
        };
    }
    // Shows figures built from `data` at the test's clock.
    void show(StatisticsData data)
    {
        // The figures are built for the same moment the controller's own clock reports; otherwise
        // streaks and months would be taken from two different dates.
        StatisticsSnapshot::Options options;
        options.now = now;
        // Needs a controller from open(), which has also waited for its first load, so that load
        // cannot come in later and replace these figures.
        controller->apply(
            std::make_shared<const StatisticsSnapshot>(StatisticsSnapshot::build(data, options)));
    }
    // Leaves everything but the books at its default, for the tests that need no goal or
    // collections.
    void show(const QList<SectionBook>& books)
    {
        StatisticsData data;
        data.books = sectionBooks(books);
        show(std::move(data));
    }

    // A fixed date that the expected values are worked out from, such as the month labels ending
    // in June and the goal year 2026.
    QDateTime now{QDate(2026, 6, 15), QTime(10, 0)};
    // Separate from now: advance() fires timers but does not move the clock, so a test about
    // midnight has to change both.
    FakeTimers timers;
    QStringList celebrations;
};

INSTANTIATE_TEST_SUITE_P(Bridge, StatisticsSectionsTest, ::testing::Values(true), modeName);

TEST_P(StatisticsSectionsTest, TheReadingStatusRing)
{
    // An empty a11y means that the case does not check the accessible label.
    struct Case
    {
        const char* what;
        QList<SectionBook> books;
        QStringList labels;
        QStringList percents;
        QStringList colors;
        QString a11y;
    };
    // 299 of 300 is 99.67%, shown as "100%", and 1 of 300 is 0.33%, shown as "0%". The small
    // status must keep its slice although its percentage rounds to nothing.
    QList<SectionBook> many(299, SectionBook{QStringLiteral("read")});
    many.append(SectionBook{QStringLiteral("abandoned")});
    // Percentages round to the nearest whole: 1 of 3 gives 33% and 2 of 3 gives 67%. The lone
    // "read" stays ahead of the larger "to_read", so slices are not sorted by size. A status
    // without a label of its own, "on_hold", is shown with its underscore as a space.
    const Case cases[] = {
        {"the first status met comes first",
         {{QStringLiteral("read")}, {QStringLiteral("to_read")}, {QStringLiteral("to_read")}},
         {"reading_status_read", "reading_status_to_read"},
         {"33%", "67%"},
         {"#10B981", "#F59E0B"},
         "stat_a11y_reading_status_chart: reading_status_read: 1, reading_status_to_read: 2"},
        {"one of 300 still gets a slice",
         many,
         {"reading_status_read", "reading_status_abandoned"},
         {"100%", "0%"},
         {"#10B981", "#EF4444"},
         {}},
        {"lent and other values are grey",
         {{QStringLiteral("lent")}, {QStringLiteral("on_hold")}},
         {"reading_status_lent", "on hold"},
         {"50%", "50%"},
         {"#9E9E9E", "#9E9E9E"},
         {}},
        {"no status at all",
         {{}, {}},
         {"unknown"},
         {"100%"},
         {"#9E9E9E"},
         "stat_a11y_reading_status_chart: unknown: 2"},
    };
    open(Scope::Tab);
    for (const Case& c : cases) {
        show(c.books);
        const QVariantMap chart = controller->statusChart();
        const QVariantList slices = chart.value("slices").toList();
        EXPECT_EQ(valuesOf(slices, "label"), c.labels) << c.what;
        EXPECT_EQ(valuesOf(slices, "percent"), c.percents) << c.what;
        EXPECT_EQ(valuesOf(slices, "color"), c.colors) << c.what;
        if (!c.a11y.isEmpty())
            EXPECT_EQ(chart.value("a11y").toString(), c.a11y) << c.what;
    }
    // The figures of the last case are still applied here: two books without a status.
    EXPECT_EQ(valuesOf(controller->statusChart().value("slices").toList(), "legend"),
              QStringList({"unknown (2)"}));
}

TEST_P(StatisticsSectionsTest, TopAuthors)
{
    QList<SectionBook> books;
    for (int i = 0; i < 12; ++i)
        books.append(SectionBook{{}, QStringLiteral("Author %1").arg(i)});
    // Author 5 gets its second book before Author 3 does, yet Author 3 must lead, because its
    // first book comes earlier. An order taken from when the count of 2 was reached would swap
    // them.
    books.append(SectionBook{{}, QStringLiteral("Author 5")});
    books.append(SectionBook{{}, QStringLiteral("Author 3")});
    books.append(SectionBook{{}, QStringLiteral("A")});
    books.append(SectionBook{{}, QStringLiteral("a")});
    // An author that is set but empty, unlike the unset one of other tests.
    books.append(SectionBook{{}, QString()});
    open(Scope::Tab);
    show(books);
    const QVariantMap board = controller->topAuthors();
    const QVariantList rows = board.value("rows").toList();
    // There are 14 different names, and the board stops at ten rows.
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(valuesOf(rows, "name").mid(0, 4),
              QStringList({"Author 3", "Author 5", "Author 0", "Author 1"}))
        << "equal counts keep the order they first occur in";
    // Medals go by place, not by count: Author 0 gets the third one with a single book, and the
    // fourth row has none.
    EXPECT_EQ(valuesOf(rows, "medal").mid(0, 4), QStringList({"#F59E0B", "#94A3B8", "#CD7F32", ""}))
        << "two equal leaders: gold and silver";
    // The bar is measured against the leader: 1 book of 2 gives 0.5.
    EXPECT_EQ(rows[2].toMap().value("fraction").toDouble(), 0.5);
    EXPECT_TRUE(board.value("a11y").toString().startsWith(
        "stat_a11y_top_authors_chart: Author 3: 2, Author 5: 2, Author 0: 1"));

    // Shown on their own, because among the names above these two come too late to reach the first
    // ten.
    show({{{}, QStringLiteral("A")}, {{}, QStringLiteral("a")}, {{}, QString()}});
    EXPECT_EQ(valuesOf(controller->topAuthors().value("rows").toList(), "name"),
              QStringList({"A", "a"}))
        << "letter case makes two authors; an empty author is none";
}

TEST_P(StatisticsSectionsTest, ThePublicationTimeline)
{
    open(Scope::Tab);
    // The year 1800 itself is not counted: 1801 and 1809 make the 2 books of the 1800s, and the
    // third book drops out.
    show({{{}, {}, 1801}, {{}, {}, 1809}, {{}, {}, 1800}, {{}, {}, 1950}, {{}, {}, 1980}});
    const QVariantMap timeline = controller->timeline();
    const QVariantList points = timeline.value("points").toList();
    EXPECT_EQ(valuesOf(points, "label"), QStringList({"1800", "1950", "1980"}));
    EXPECT_EQ(valuesOf(points, "tip").first(), "1800s");
    EXPECT_EQ(valuesOf(points, "x"), QStringList({"0", "1", "2"}))
        << "decades without books take no place";
    EXPECT_EQ(valuesOf(points, "tipCount").first(), "2 stat_chart_books_count");
    EXPECT_EQ(timeline.value("top").toInt(), 2) << "one grid step per book here";
    EXPECT_EQ(timeline.value("a11y").toString(),
              "stat_a11y_publication_timeline: 1800s: 2, 1950s: 1, 1980s: 1");
    EXPECT_GT(timeline.value("curve").toList().size(), 3);

    // Thousands of books in a decade: a grid line every thousand, not one per book.
    show(QList<SectionBook>(4000, SectionBook{{}, {}, 1994}));
    // The step grows with the tallest decade, here 4000 books, where the small timeline above has
    // one step per book.
    EXPECT_EQ(controller->timeline().value("gridStep").toInt(), 1000);
    // The top is given in grid steps, not in books: 4000 / 1000 = 4, just as 2 books at a step of
    // 1 gave 2 above.
    EXPECT_EQ(controller->timeline().value("top").toInt(), 4);

    // Neither book gives a point, one lying on the excluded year 1800 and the other having no
    // year, so the message key for missing data takes the chart's place.
    show({{{}, {}, 1800}, {}});
    EXPECT_TRUE(controller->timeline().value("points").toList().isEmpty());
    EXPECT_EQ(controller->timeline().value("empty").toString(), "no_pub_year_data");
}

TEST_P(StatisticsSectionsTest, RatingsShelvesAndCollections)
{
    // Awaited before open() so that the page is made with collections already switched on.
    awaitTask(settings->setCollectionsEnabled(true));
    open(Scope::Page);
    const QVariantMap tiles = controller->collectionStats();
    EXPECT_EQ(valuesOf(tiles.value("tiles").toList(), "value"), QStringList({"0", "0"}))
        << "the page's section with the module on and no collection";
    EXPECT_TRUE(valuesOf(controller->sections(), "id").contains("collection_statistics"));

    open(Scope::Tab);
    StatisticsData data;
    data.books = sectionBooks({{}});
    // Sets the optional to an empty value, which is different from leaving it unset.
    data.collectionMembers.emplace();
    StatisticsSnapshot built = StatisticsSnapshot::build(data, {});
    // Averages are out of ten and halved for the stars: 7.0 becomes 3.5 and 10.0 becomes 5.0. The
    // better group stands second here, so the list has to be sorted to pass.
    built.tagRatingGroups = {{QStringLiteral("Poetry"), 7.0, 4}, {QStringLiteral("SF"), 10.0, 3}};
    Collection::Fields over;
    over.id = QStringLiteral("over");
    over.name = QStringLiteral("Over");
    // More books owned than the collection has in total, to drive the progress beyond its end.
    over.totalBooks = 2;
    over.ownedBooks = 3;
    // The second argument holds the number of books read, keyed by collection id, and supplies the
    // "2 read" of the row.
    built.collectionFigures = catalogue_figures::collections({Collection(over)}, {{"over", 2}});
    controller->apply(std::make_shared<const StatisticsSnapshot>(built));
    controller->setTranslateForTests([](const QString& key) {
        return key == "stat_a11y_star_rating"         ? QStringLiteral("%1 stars")
               : key == "rating_by_group_rated_books" ? QStringLiteral("%1 rated")
               : key == "stat_collection_read"        ? QStringLiteral("%1 read")
                                                      : key;
    });

    const QVariantList shelves = controller->ratingGroups().value("shelves").toList();
    ASSERT_EQ(shelves.size(), 2);
    EXPECT_EQ(shelves[0].toMap().value("name"), "SF") << "best rated first";
    EXPECT_EQ(shelves[0].toMap().value("number"), "5.0");
    // 3.5 is drawn as three full stars, a half one and an empty one.
    EXPECT_EQ(shelves[1].toMap().value("stars").toStringList(),
              QStringList({"star", "star", "star", "star_half", "star_border"}));
    EXPECT_EQ(shelves[1].toMap().value("number"), "3.5");
    EXPECT_EQ(shelves[1].toMap().value("a11y"), "Poetry, 3.5 stars, 4 rated");

    CollectionProgressModel* rows = controller->collectionProgress();
    ASSERT_EQ(rows->count(), 1);
    const QModelIndex first = rows->index(0);
    EXPECT_EQ(rows->data(first, CollectionProgressModel::PercentRole), "150%");
    // The text tells the true 3 / 2 = 150%, but the bar's fill stops at 1.0.
    EXPECT_EQ(rows->data(first, CollectionProgressModel::FillRole).toDouble(), 1.0);
    EXPECT_TRUE(rows->data(first, CollectionProgressModel::CompleteRole).toBool());
    EXPECT_EQ(rows->data(first, CollectionProgressModel::CountsRole), "3 / 2");
    EXPECT_EQ(rows->data(first, CollectionProgressModel::ReadLineRole), "2 read");
    // The same share is written with one decimal here, "150.0%", and without one in the row.
    EXPECT_EQ(valuesOf(controller->collectionStats().value("cards").toList(), "value"),
              QStringList({"1", "150.0%", "1"}));
}

TEST_P(StatisticsSectionsTest, InsightsInTheStoredOrderAndTheRecords)
{
    // The unknown id is passed over, and insights the stored order does not name follow after
    // those it does.
    prefs().setString("statistics_insight_order", R"(["days_since_last", "bogus"])");
    prefs().setString("statistics_insight_hidden", R"(["total_pages"])");
    open(Scope::Tab);
    ASSERT_TRUE(waitFor([this] { return controller->insightLayout()->loaded(); }));
    // The later finish is 5 June at 9:00, so at 10:00 on 15 June ten full days have passed.
    // Reading times of 3 and 4 days average 3.5.
    const QDateTime start(QDate(2026, 6, 1), QTime(9, 0));
    show({{QStringLiteral("read"), {}, {}, start, start.addDays(3)},
          {QStringLiteral("read"), {}, {}, start, start.addDays(4)},
          {QStringLiteral("reading"), {}, {}, now.addDays(-5), {}}});
    const QVariantList cards = controller->insights();
    EXPECT_EQ(valuesOf(cards, "id"),
              QStringList({"days_since_last", "avg_reading_time", "books_finished_year"}));
    EXPECT_EQ(valuesOf(cards, "value"), QStringList({"10", "4", "2"})) << "3.5 days show as 4";

    const QVariantMap records = controller->records();
    const QVariantList pair = records.value("cards").toList();
    EXPECT_EQ(valuesOf(pair, "value"), QStringList({"3", "6"}))
        << "fastest read, and today with the five days before";
    const QVariantMap mention = records.value("mention").toMap();
    // The quicker of the two reads is the first entry, so its id is 1 and the link leads to
    // "/books/1".
    EXPECT_EQ(mention.value("title"), "Title 1");
    EXPECT_TRUE(mention.value("linked").toBool());
    controller->openBook(mention.value("bookId").toLongLong());
    EXPECT_EQ(pushed, QStringList({"/books/1"}));

    show({{QStringLiteral("to_read")}});
    // With nothing finished the three cards stay in place with empty texts; they do not disappear.
    EXPECT_EQ(valuesOf(controller->insights(), "value"), QStringList({"", "", ""}));
    EXPECT_EQ(valuesOf(controller->insights(), "description"), QStringList({"", "", ""}));
    EXPECT_TRUE(controller->records().value("mention").toMap().isEmpty());
}

TEST_P(StatisticsSectionsTest, TheMonthlyChart)
{
    awaitTask(settings->setLocale(AppLocale{QStringLiteral("fr"), {}}));
    open(Scope::Tab);
    show({{QStringLiteral("to_read")}});
    // The labels cover twelve months and end with the current one, so June 2026 is last and July
    // 2025 first.
    QVariantMap months = controller->monthly();
    EXPECT_EQ(months.value("labels").toStringList(),
              QString("Jul Aug Sep Oct Nov Dec Jan Feb Mar Apr May Jun").split(' '))
        << "English month names in a French interface";
    // The scale keeps a top of 1 even when no book was finished, so it never shrinks to zero.
    EXPECT_EQ(months.value("max").toInt(), 1);
    EXPECT_TRUE(months.value("a11y").toString().endsWith(": "));

    // Two days back is still June, index 11; two months back is April, index 9.
    show({{QStringLiteral("read"), {}, {}, {}, now.addDays(-2)},
          {QStringLiteral("read"), {}, {}, {}, now.addMonths(-2)}});
    months = controller->monthly();
    QVariantList current(12, 0.0);
    current[11] = 1.0;
    EXPECT_EQ(months.value("current").toList(), current) << "this month alone in its own set";
    EXPECT_EQ(months.value("earlier").toList().at(9).toInt(), 1);
    // The current month is 0 among the earlier ones, so its book is not counted in both sets.
    EXPECT_EQ(months.value("earlier").toList().at(11).toInt(), 0);
    EXPECT_TRUE(months.value("a11y").toString().endsWith(": Apr: 1, Jun: 1"));
}

TEST_P(StatisticsSectionsTest, TheYearlyGoal)
{
    struct Case
    {
        std::int64_t goal;
        std::int64_t progress;
        const char* percent;
        bool completed;
        QString remaining;
    };
    // This percentage is cut, not rounded: 11 of 12 is 91.67% and shows "91%", so an unfinished
    // goal cannot read as 100%. Progress of 13 stops at "100%". A goal of 0 gives "0%", is not
    // completed and has no remaining line.
    const Case cases[] = {
        {12, 11, "91%", false, "1 book left to reach your goal"},
        {12, 13, "100%", true, ""},
        {12, 10, "83%", false, "2 books left to reach your goal"},
        {0, 3, "0%", false, ""},
    };
    // The remaining and count lines are compared as English words with singular and plural, so the
    // translations must be there first.
    awaitTask(TranslationService::loadTranslations());
    open(Scope::Page);
    for (const Case& c : cases) {
        StatisticsData data;
        data.tab = false;
        data.goalYearly = c.goal;
        data.goalProgress = c.progress;
        show(std::move(data));
        const QVariantMap goal = controller->yearlyGoal();
        EXPECT_EQ(goal.value("percent"), c.percent) << c.goal << "/" << c.progress;
        EXPECT_EQ(goal.value("completed").toBool(), c.completed) << c.goal << "/" << c.progress;
        EXPECT_EQ(goal.value("remaining"), c.remaining) << c.goal << "/" << c.progress;
        EXPECT_EQ(goal.value("year").toInt(), 2026);
    }
    // The last case still applies, a goal of 0 with 3 books read.
    EXPECT_EQ(controller->yearlyGoal().value("countLine"), "3 / 0 books");
    EXPECT_EQ(controller->yearlyGoal().value("a11y"), "Yearly goal: 3 / 0 books, 0%");
}

// Reached goal: the year is marked at once, the overlay follows half a second later, once a
// year: not again on refresh, nor on a page opened later that year; again the next year.
TEST_P(StatisticsSectionsTest, TheGoalIsCelebratedOnceAYear)
{
    // Builds new data for each call, since show() takes it over. Progress equal to the goal
    // already counts as reached.
    auto reached = [] {
        StatisticsData data;
        data.tab = false;
        data.goalYearly = 2;
        data.goalProgress = 2;
        return data;
    };
    open(Scope::Page);
    show(reached());
    // The year is stored before the overlay appears, so closing the page within the delay cannot
    // lead to a second celebration.
    EXPECT_EQ(prefs().getInt("yearly_goal_celebrated_year"), 2026);
    EXPECT_TRUE(celebrations.isEmpty());
    // 499 ms and then 1 ms pin the delay to exactly 500 ms.
    timers.advance(499);
    EXPECT_TRUE(celebrations.isEmpty());
    timers.advance(1);
    EXPECT_EQ(celebrations, QStringList({"2 yearly_goal_reached"}));

    show(reached());
    timers.advance(1000);
    // A new controller keeps nothing from the old one, so here the stored year alone holds the
    // overlay back.
    open(Scope::Page);
    show(reached());
    timers.advance(1000);
    EXPECT_EQ(celebrations.size(), 1) << "not on refresh, nor on reopening";

    // Closed before the overlay: the year is celebrated all the same.
    now = now.addYears(1);
    open(Scope::Page);
    show(reached());
    // Destroys the controller with the overlay still due; the timer must then do nothing when its
    // time comes.
    controller.reset();
    timers.advance(1000);
    EXPECT_EQ(celebrations.size(), 1);
    EXPECT_EQ(prefs().getInt("yearly_goal_celebrated_year"), 2027);

    now = now.addYears(1);
    open(Scope::Page);
    StatisticsData none = reached();
    none.goalYearly = 0;
    show(std::move(none));
    timers.advance(1000);
    EXPECT_EQ(celebrations.size(), 1) << "a goal of 0 is never reached";
    // Celebrated in the same year right after the goal of 0, which shows that the unset goal did
    // not mark the year as done.
    show(reached());
    timers.advance(1000);
    EXPECT_EQ(celebrations.size(), 2);
}

// At midnight the streak, the months and the days since the last finish move on without a load.
TEST_P(StatisticsSectionsTest, TheDatedFiguresMoveOnAtMidnight)
{
    // Set before open(), so the wait for midnight starts out as one hour.
    now = QDateTime(QDate(2026, 6, 30), QTime(23, 0));
    open(Scope::Tab);
    // The first book was begun an hour ago, so its streak is today alone; the second was finished
    // on 29 June at 23:00.
    show({{QStringLiteral("reading"), {}, {}, now.addSecs(-3600), {}},
          {QStringLiteral("read"), {}, {}, {}, now.addDays(-1)}});
    ASSERT_EQ(controller->dated()->streak, 1);
    EXPECT_EQ(controller->monthly().value("labels").toStringList().last(), "Jun");

    // The timer may fire a little early: then it waits again, and nothing moves before the date.
    now = QDateTime(QDate(2026, 6, 30), QTime(23, 59, 58));
    // The full hour has passed for the timer, but the clock still says 23:59:58, so the wait has
    // to be set up again for the rest.
    timers.advance(3600 * 1000);
    EXPECT_EQ(controller->dated()->streak, 1);
    now = QDateTime(QDate(2026, 7, 1), QTime(0, 0, 1));
    timers.advance(10'000);
    // Waited for rather than read at once, as the new figures may arrive only after the event loop
    // has run.
    ASSERT_TRUE(waitFor([this] { return controller->dated()->streak == 2; }));
    EXPECT_EQ(controller->monthly().value("labels").toStringList().last(), "Jul");
    // Counts full days, not dates: from 29 June 23:00 to just after midnight on 1 July is 25
    // hours, so 1 and not 2.
    EXPECT_EQ(*controller->dated()->daysSinceLast, 1);
    EXPECT_EQ(timers.pendingCount(), 1u) << "the next midnight is waited for";
}

// A reload whose figures did not move announces nothing, so the views keep what they drew; one
// that moved announces just the parts it changed.
TEST_P(StatisticsSectionsTest, AReloadAnnouncesOnlyWhatChanged)
{
    open(Scope::Tab);
    show({{QStringLiteral("read"), QStringLiteral("Le Guin"), 1969}});
    // The spies are attached after the first show(), so its own signals are not counted. They
    // watch this one controller, so the test must not call open() again.
    QSignalSpy ring(controller.get(), &StatisticsController::statusChartChanged);
    QSignalSpy authors(controller.get(), &StatisticsController::topAuthorsChanged);
    QSignalSpy sections(controller.get(), &StatisticsController::sectionsChanged);
    // A newly built snapshot with equal figures, so the comparison has to go by value and not by
    // pointer.
    show({{QStringLiteral("read"), QStringLiteral("Le Guin"), 1969}});
    EXPECT_EQ(ring.count() + authors.count() + sections.count(), 0);
    // Only the status differs: the ring is announced once, while the authors and the list of
    // sections stay as they were.
    show({{QStringLiteral("to_read"), QStringLiteral("Le Guin"), 1969}});
    EXPECT_EQ(ring.count(), 1);
    EXPECT_EQ(authors.count(), 0);
    EXPECT_EQ(sections.count(), 0);
}

// The tab's section order as the user arranged it comes back after a restart.
TEST_P(StatisticsSectionsTest, AMovedSectionKeepsItsPlaceAfterARestart)
{
    // Stored through the services, not shown by hand, so that the second controller loads it too
    // and again has an author to offer the section for.
    book({{"title", "Kindred"}, {"author", "Octavia E. Butler"}});
    open(Scope::Tab);
    ASSERT_TRUE(waitFor([this] { return controller->sectionLayout()->loaded(); }));
    SectionLayoutModel* layout = controller->sectionLayout();
    const int from = int(layout->order().indexOf("top_authors"));
    // Rules out -1 for a section that is not there and 0 for one that already leads, where the
    // move would prove nothing.
    ASSERT_GT(from, 0);
    layout->move(from, 0);
    ASSERT_EQ(valuesOf(controller->sections(), "id").first(), "top_authors");

    // This destroys the first controller, so the layout pointer from above must not be used any
    // more; the lines below ask the new controller for its own.
    open(Scope::Tab); // a new controller reads what the first stored
    ASSERT_TRUE(waitFor([this] { return controller->sectionLayout()->loaded(); }));
    EXPECT_EQ(controller->sectionLayout()->visibleIds().first(), "top_authors");
    EXPECT_EQ(valuesOf(controller->sections(), "id").first(), "top_authors");
}

} // namespace
