// The figures of the catalogue and reading sections from hand-made lists: statuses, decades,
// shelves, collections, the timeline's curve, reading days, the streak over calendar dates (a
// spring-forward night included) and the monthly buckets.

#include "models/book_list/book_list_builder.h"
#include "providers/statistics/catalogue_figures.h"
#include "providers/statistics/reading_figures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

using namespace vellumora;

namespace {

// Filled by position in the tables below: {{}, x} is a finish without a start, and members left
// out at the end are null.
struct ReadingDates
{
    std::optional<QDateTime> started;
    std::optional<QDateTime> finished;
    std::optional<QString> status;
};

// The id matters where a test asks which book won; elsewhere the default of 1 may repeat within a
// list.
Book figuresBook(const ReadingDates& dates, std::optional<std::int64_t> year = std::nullopt,
                 std::int64_t id = 1)
{
    Book::Fields f;
    f.id = id;
    f.title = QStringLiteral("Book %1").arg(id);
    f.startedReadingAt = dates.started;
    f.finishedReadingAt = dates.finished;
    f.readingStatus = dates.status;
    f.publicationYear = year;
    return Book(std::move(f));
}

// Without a zone argument Qt takes the time as local, so the instant depends on the TZ in force.
// Tests that need a certain zone must create their ScopedTimeZone before they call this.
QDateTime localAt(int y, int m, int d, int h = 12)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// The process's time zone for one test.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The old value is copied into a string because setenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        setenv("TZ", zone, 1);
        // The C library reads TZ again here; changing the variable alone need not affect
        // conversions that follow.
        tzset();
    }
    // Puts the old zone back even when a failed ASSERT leaves the test early, so later tests in
    // the process don't inherit this one.
    ~ScopedTimeZone()
    {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Null means TZ was not set at all, which differs from a set but empty TZ and is restored with
    // unsetenv.
    std::optional<std::string> old_;
};

TEST(StatisticsFigures, ReadingStreak)
{
    // Set before the table is built, since its local times belong to this zone.
    const ScopedTimeZone paris("Europe/Paris");
    struct Case
    {
        const char* what;
        QDate today;
        QList<ReadingDates> books;
        int streak;
    };
    const QDate today(2026, 6, 15);
    const QString reading = QStringLiteral("reading");
    // Both ends count: 10 to 15 June is 6 days. The streak has to reach today, so a finish on the
    // 14th gives 0 on the 15th. It stops at 365 for the book begun in January of the year before.
    // In the gap case nobody reads on 9 June, which leaves 10 to 15 June, again 6.
    const Case cases[] = {
        {"started five days ago, still reading", today, {{localAt(2026, 6, 10), {}, reading}}, 6},
        {"finished yesterday, nothing today",
         today,
         {{localAt(2026, 6, 10), localAt(2026, 6, 14), QStringLiteral("read")}},
         0},
        {"reading for more than a year", today, {{localAt(2025, 1, 2), {}, reading}}, 365},
        // Every day from 25 March to 2 April counts, 30 March (23 hours long) too.
        {"across the spring-forward night",
         QDate(2025, 4, 2),
         {{QDateTime(QDate(2025, 3, 25), QTime(0, 0)), {}, reading}},
         9},
        {"two books leave no gap between them",
         today,
         {{localAt(2026, 6, 1), localAt(2026, 6, 9), QStringLiteral("read")},
          {localAt(2026, 6, 9, 20), {}, reading}},
         15},
        {"a gap of one day ends it",
         today,
         {{localAt(2026, 6, 1), localAt(2026, 6, 8), QStringLiteral("read")},
          {localAt(2026, 6, 10), {}, reading}},
         6},
        {"reading without a start never counts", today, {{{}, {}, reading}}, 0},
        {"unfinished without the reading status",
         today,
         {{localAt(2026, 6, 10), {}, QStringLiteral("to_read")}},
         0},
        // Read with a zone, the start is 1 June by its UTC date although it is 2 June in Paris.
        {"a time with a zone counts by its UTC date",
         QDate(2026, 6, 2),
         {{QDateTime(QDate(2026, 6, 1), QTime(23, 30), Qt::UTC), {}, reading}},
         2},
    };
    for (const Case& c : cases) {
        QList<Book> books;
        // The list's size before the append gives ids 1, 2, 3 and so on.
        for (const ReadingDates& dates : c.books)
            books.append(figuresBook(dates, std::nullopt, books.size() + 1));
        EXPECT_EQ(reading_figures::readingStreak(books, c.today), c.streak) << c.what;
    }
}

TEST(StatisticsFigures, ReadingDaysAndTheFastestRead)
{
    const QDateTime start = localAt(2026, 5, 1, 8);
    // The first three books take 4, 3 and 3 days, which gives the average of 10 / 3. The other
    // three must change neither the count nor the fastest read; a zero-day result from book 4
    // would otherwise win.
    const QList<Book> books = {
        figuresBook({start, start.addDays(4)}, std::nullopt, 1),
        figuresBook({start, start.addDays(3)}, std::nullopt, 2),
        figuresBook({start, start.addDays(3)}, std::nullopt, 3), // as fast: the first one wins
        figuresBook({start, start}, std::nullopt, 4),            // not timed
        figuresBook({start.addDays(1), start}, std::nullopt, 5), // finished before it started
        figuresBook({{}, start}, std::nullopt, 6),
    };
    ReadingFigures figures = ReadingFigures::build(books);
    EXPECT_EQ(figures.timedBooks, 3);
    EXPECT_NEAR(figures.averageDays, 10.0 / 3.0, 1e-9);
    ASSERT_TRUE(figures.fastest);
    EXPECT_EQ(figures.fastest->days, 3);
    EXPECT_EQ(figures.fastest->bookId, 2);

    // Across the spring-forward night 47 hours pass between 10:00 and 10:00 two days later.
    {
        // The zone holds for this block alone; the start used after it was built under the
        // process's own zone.
        const ScopedTimeZone paris("Europe/Paris");
        // The first book takes 47 hours, cut to 1 whole day, and the second 48 hours, which is 2.
        // Counting calendar dates would give 2 for both and an average of 2 instead of 1.5.
        figures = ReadingFigures::build(
            {figuresBook({localAt(2025, 3, 29, 10), localAt(2025, 3, 31, 10)}),
             figuresBook({localAt(2025, 3, 20, 10), localAt(2025, 3, 22, 10)})});
        EXPECT_EQ(figures.fastest->days, 1);
        EXPECT_NEAR(figures.averageDays, 1.5, 1e-9) << "two whole days in March's common nights";
    }

    // Twenty hours make no whole day.
    figures = ReadingFigures::build({figuresBook({start, start.addSecs(20 * 3600)})});
    // A read shorter than a day is still timed, with 0 days, unlike the book above whose finish
    // equals its start.
    ASSERT_TRUE(figures.fastest);
    EXPECT_EQ(figures.fastest->days, 0);
    EXPECT_EQ(figures.averageDays, 0);
}

// The reading days read each day's offset once; they equal the system's conversion of every time,
// whatever the zone and however it is named, across years of offset changes.
TEST(StatisticsFigures, ReadingDaysAsTheSystemConvertsInEveryZone)
{
    // The zones differ in kind: both hemispheres, Lord Howe's half-hour shift, a POSIX rule string
    // in place of a zone name, and UTC with no shift at all.
    for (const char* name : {"Europe/Paris", "America/Sao_Paulo", "Australia/Lord_Howe",
                             "CET-1CEST,M3.5.0,M10.5.0/3", "UTC"}) {
        const ScopedTimeZone zone(name);
        QList<Book> books;
        std::int64_t daysSum = 0;
        std::optional<std::int64_t> fewest;
        for (int i = 0; i < 400; ++i) {
            // Starts lie a week apart, so 400 of them cover more than seven years. The multipliers
            // spread the hours and minutes over the day, so that times fall on either side of an
            // offset change.
            const QDateTime started(QDate(2016, 1, 1).addDays(i * 7),
                                    QTime((i * 5) % 24, (i * 13) % 60));
            // The finish date is at least one day after the start date, so every book is timed
            // even when its clock time is earlier. For i = 200 the read runs from 16:20 to 08:40
            // the next day, which is 0 whole days.
            const QDateTime finished =
                QDateTime(started.date().addDays(1 + i % 200), QTime((i * 7) % 24, (i * 11) % 60));
            books.append(figuresBook({started, finished}, std::nullopt, i + 1));
            // The expected value comes from the two instants, with the part of a day cut off. Both
            // are converted by Qt one by one, independently of the code under test.
            const std::int64_t days =
                (finished.toMSecsSinceEpoch() - started.toMSecsSinceEpoch()) / (24 * 3600 * 1000LL);
            daysSum += days;
            fewest = fewest ? std::min(*fewest, days) : days;
        }
        const ReadingFigures figures = ReadingFigures::build(books);
        EXPECT_EQ(figures.timedBooks, 400) << name;
        EXPECT_NEAR(figures.averageDays, double(daysSum) / 400.0, 1e-9) << name;
        ASSERT_TRUE(figures.fastest) << name;
        EXPECT_EQ(figures.fastest->days, *fewest) << name;
    }
}

TEST(StatisticsFigures, MonthsThisYearAndDaysSinceTheLastFinish)
{
    const QDateTime now = localAt(2026, 6, 20, 18);
    // The window runs from July 2025 to June 2026. Books 1 and 4 share a month name with a bucket
    // but lie a year too early, so matching by month alone would count 2 in March and 2 in June.
    const QList<Book> books = {
        figuresBook({{}, localAt(2025, 3, 10)}, std::nullopt, 1), // March last year
        figuresBook({{}, localAt(2026, 3, 10)}, std::nullopt, 2), // March this year
        figuresBook({{}, localAt(2025, 7, 1)}, std::nullopt, 3),  // eleven months ago
        figuresBook({{}, localAt(2025, 6, 30)}, std::nullopt, 4), // twelve months ago
        figuresBook({{}, localAt(2026, 6, 18, 20)}, std::nullopt, 5),
        figuresBook({{}, localAt(2026, 8, 1)}, std::nullopt, 6), // a later month: skipped there
    };
    const DatedReadingFigures dated = DatedReadingFigures::build(books, now);
    ASSERT_EQ(dated.months.size(), 12);
    QStringList names;
    QList<std::int64_t> counts;
    for (const MonthCount& m : dated.months) {
        names << m.name;
        counts << m.count;
    }
    // The buckets run from the oldest month to the current one, and months without a finish are
    // kept with 0.
    EXPECT_EQ(names, QString("Jul Aug Sep Oct Nov Dec Jan Feb Mar Apr May Jun").split(' '));
    EXPECT_EQ(counts, QList<std::int64_t>({1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1}));
    // Books 2, 5 and 6 finish in 2026. Book 6 has no bucket, so this figure can't be had by adding
    // up the months.
    EXPECT_EQ(dated.finishedThisYear, 3) << "the later finish counts in its year";
    ASSERT_TRUE(dated.daysSinceLast);
    EXPECT_LE(*dated.daysSinceLast, 0) << "the latest finish lies after now";
    EXPECT_EQ(dated.year, 2026);

    // Without the August book the latest finish is 18 June 20:00. From there to 20 June 18:00 is
    // 46 hours, one whole day, although the dates are two apart.
    const DatedReadingFigures earlier = DatedReadingFigures::build(books.mid(0, 5), now);
    EXPECT_EQ(*earlier.daysSinceLast, 1) << "46 hours";
    // With no finish in the list the figure is null and not 0, which would mean a finish today.
    EXPECT_FALSE(DatedReadingFigures::build({figuresBook({})}, now).daysSinceLast);
}

// The latest finish is the latest instant, though a time of another offset may carry a date two
// days before the latest date met.
TEST(StatisticsFigures, TheLatestFinishIsTheLatestInstantWhateverItsOffset)
{
    const ScopedTimeZone zone("Pacific/Kiritimati");                  // UTC+14
    const QDateTime local = localAt(2026, 6, 20, 0).addSecs(30 * 60); // 06-19 10:30 UTC
    const QDateTime later(QDate(2026, 6, 18), QTime(23, 0), Qt::OffsetFromUTC, -12 * 3600);
    ASSERT_EQ(later.toUTC(), QDateTime(QDate(2026, 6, 19), QTime(11, 0), Qt::UTC));
    // The added time tells the two books apart: 47 h 54 min after the later finish is 1 whole day,
    // but the local one lies 30 minutes earlier, at 48 h 24 min, and would give 2.
    const QDateTime now = later.addSecs(47 * 3600 + 54 * 60); // 1 day 23.9 h after the later one
    const QList<Book> books = {figuresBook({{}, local}, std::nullopt, 1),
                               figuresBook({{}, later}, std::nullopt, 2)};
    const DatedReadingFigures dated = DatedReadingFigures::build(books, now);
    ASSERT_TRUE(dated.daysSinceLast);
    EXPECT_EQ(*dated.daysSinceLast, 1) << "from the later finish, not the later date";
}

TEST(StatisticsFigures, StatusesAndDecades)
{
    const QList<Book> books = {
        figuresBook({{}, {}, QStringLiteral("read")}, 1809),
        figuresBook({{}, {}, QStringLiteral("to_read")}, 1801),
        figuresBook({{}, {}, std::nullopt}, 1800),
        figuresBook({{}, {}, QStringLiteral("read")}, 2024),
        figuresBook({{}, {}, std::nullopt}, 1950),
        figuresBook({{}, {}, QStringLiteral("lent")}, 1980),
        figuresBook({{}, {}, QStringLiteral("lent")}),
    };
    // The order is that of first occurrence, not of size: to_read with 1 book comes before unknown
    // with 2. A missing status counts as unknown, while a status such as lent keeps its own name.
    EXPECT_EQ(catalogue_figures::statusCounts(books),
              QList<StatusCount>({{"read", 2}, {"to_read", 1}, {"unknown", 2}, {"lent", 2}}));
    // Years must lie above 1800: 1809 and 1801 make the 2 of the 1800 decade and the book of 1800
    // is left out. Decades without books are not filled in, and the book without a year counts
    // nowhere.
    EXPECT_EQ(catalogue_figures::decadeCounts(books),
              QList<DecadeCount>({{1800, 2}, {1950, 1}, {1980, 1}, {2020, 1}}));
    // Neither the year 1800 itself nor a missing year makes a decade, so the result is an empty
    // list.
    EXPECT_TRUE(
        catalogue_figures::decadeCounts({figuresBook({}, 1800), figuresBook({})}).isEmpty());
}

// Many authors (the counting table grows several times on the way): counts stay with their
// authors, equal counts keep the order the authors first occur in, empty authors are left out.
TEST(StatisticsFigures, TopAuthorsAmongManyAuthors)
{
    auto byAuthor = [](std::optional<QString> author) {
        Book::Fields f;
        f.title = QStringLiteral("Book");
        f.author = std::move(author);
        return Book(std::move(f));
    };
    QList<Book> books;
    for (int i = 0; i < 3000; ++i)
        books.append(byAuthor(QStringLiteral("Author %1").arg(i)));
    // These come on top of the one book each author already has: author 7 gets three more and
    // reaches 4, 2999 gets two and reaches 3, 1500 gets one and reaches 2.
    for (const int i : {2999, 7, 1500, 7, 2999, 7})
        books.append(byAuthor(QStringLiteral("Author %1").arg(i)));
    // An empty author and a null one take different paths into the book but must both be left out.
    // The lower-case name after them is a new author, which makes 3000 + 1 = 3001.
    books.append(byAuthor(QString()));
    books.append(byAuthor(std::nullopt));
    books.append(byAuthor(QStringLiteral("author 7")));

    qsizetype distinct = 0;
    // The count of distinct authors covers the whole list, not just the 4 entries returned.
    const QList<NamedCount> top = catalogue_figures::topAuthors(books, 4, &distinct);
    EXPECT_EQ(distinct, 3001) << "case tells authors apart; no author is nobody";
    ASSERT_EQ(top.size(), 4);
    EXPECT_EQ(top[0].name, "Author 7");
    EXPECT_EQ(top[0].count, 4);
    EXPECT_EQ(top[1].name, "Author 2999");
    EXPECT_EQ(top[1].count, 3);
    EXPECT_EQ(top[2].name, "Author 1500");
    EXPECT_EQ(top[2].count, 2);
    EXPECT_EQ(top[3].name, "Author 0") << "of the authors with one book, the first met";
    EXPECT_EQ(top[3].count, 1);
}

// A decoded list shares one text per author, books made one by one hold theirs apart, and a list
// may mix both: the counts and the order of equal counts are the same whichever way.
TEST(StatisticsFigures, TopAuthorsWhetherBooksShareTheirAuthorsOrNot)
{
    // B occurs 3 times, C and A twice each. C is met first, so it must come before A, against the
    // alphabet.
    const char* const authors[] = {"C", "A", "B", "A", "B", "C", "B"};
    // One builder serves all the cases, so books that share an author's text share it across cases
    // too.
    BookListBuilder list;
    auto shared = [&list](const char* author) {
        BookListBuilder::Draft d;
        d.title = "Book";
        d.author = list.text(BookListBuilder::Shared::Author, author);
        return list.add(std::move(d));
    };
    auto apart = [](const char* author) {
        Book::Fields f;
        f.title = QStringLiteral("Book");
        f.author = QString::fromLatin1(author);
        return Book(std::move(f));
    };
    // The cases differ in which positions get a shared text. With the first of each apart, indexes
    // 0 to 2 hold their own text and the later books share one, so equal names must be joined by
    // content. With alternating, C is split between index 0 and index 5.
    const struct
    {
        const char* name;
        std::function<bool(int)> sharedAt;
    } cases[] = {
        {"all shared", [](int) { return true; }},
        {"all apart", [](int) { return false; }},
        {"first of each apart", [](int i) { return i > 2; }},
        {"alternating", [](int i) { return i % 2 == 1; }},
    };
    for (const auto& c : cases) {
        QList<Book> books;
        for (int i = 0; i < int(std::size(authors)); ++i)
            books.append(c.sharedAt(i) ? shared(authors[i]) : apart(authors[i]));
        qsizetype distinct = 0;
        EXPECT_EQ(catalogue_figures::topAuthors(books, 10, &distinct),
                  QList<NamedCount>(
                      {{"B", 3, std::nullopt}, {"C", 2, std::nullopt}, {"A", 2, std::nullopt}}))
            << c.name;
        EXPECT_EQ(distinct, 3) << c.name;
    }
}

TEST(StatisticsFigures, ShelvesAndCollections)
{
    QList<Tag> tags;
    int id = 0;
    // Six shelves with 32 books in all. The ranking keeps five, so shelf 6 with 1 book drops out
    // of it but stays in both totals. Shelves 3 and 5 tie at 7 and keep their input order.
    for (const int count : {3, 9, 7, 5, 7, 1}) {
        Tag::Fields f;
        f.id = ++id;
        f.name = QStringLiteral("Shelf %1").arg(id);
        f.count = count;
        tags.append(Tag(std::move(f)));
    }
    const ShelfFigures shelves = catalogue_figures::shelves(tags);
    EXPECT_EQ(shelves.shelves, 6);
    EXPECT_EQ(shelves.booksOnShelves, 32);
    QStringList top;
    for (const NamedCount& shelf : shelves.top)
        top << shelf.name + ':' + QString::number(shelf.count);
    EXPECT_EQ(top, QStringList({"Shelf 2:9", "Shelf 3:7", "Shelf 5:7", "Shelf 4:5", "Shelf 1:3"}));

    // The name repeats the id, so a ranking that gives only names can be checked against the same
    // text.
    auto collection = [](const char* cid, std::int64_t total, std::int64_t owned) {
        Collection::Fields f;
        f.id = QString::fromLatin1(cid);
        f.name = f.id;
        f.totalBooks = total;
        f.ownedBooks = owned;
        return Collection(std::move(f));
    };
    // The last argument gives the books read for each collection id; collections missing from it
    // have none. The total of 6 adds the listed books, 4 + 0 + 2, not the 5 owned.
    const CollectionFigures figures = catalogue_figures::collections(
        {collection("half", 4, 2), collection("empty", 0, 0), collection("over", 2, 3)},
        {{"half", 1}});
    EXPECT_EQ(figures.completed, 1) << "more owned than listed is complete; empty never is";
    // The 1.5 enters the average uncapped and the empty collection counts as 0 while staying in
    // the divisor: 2.0 / 3 is about 66.7 percent.
    EXPECT_NEAR(figures.averageCompletion, (0.5 + 1.5) / 3 * 100, 1e-9);
    ASSERT_EQ(figures.byCompletion.size(), 3);
    EXPECT_EQ(figures.byCompletion[0].id, "over");
    EXPECT_DOUBLE_EQ(figures.byCompletion[0].completion, 1.5);
    EXPECT_EQ(figures.byCompletion[1].read, 1);
    EXPECT_EQ(figures.byCompletion[2].id, "empty");
    EXPECT_FALSE(figures.byCompletion[2].complete);
    EXPECT_EQ(figures.booksInCollections, 6);
    EXPECT_EQ(figures.largest.first().name, "half");
}

TEST(StatisticsFigures, TheTimelineCurveAndItsGrid)
{
    const QList<QPointF> points = {{0, 0}, {1, 0}, {2, 5}};
    const QList<QPointF> curve = catalogue_figures::smoothCurve(points, 0.35, 8);
    // Two segments of 8 steps and the starting point make 17. Each given point therefore sits at a
    // multiple of 8, which the next checks rely on.
    ASSERT_EQ(curve.size(), 17);
    EXPECT_EQ(curve.first(), points[0]);
    EXPECT_EQ(curve[8], points[1]);
    EXPECT_EQ(curve.last(), points[2]);
    // Starting at 0, the level of the two lowest points, this turns negative only if the curve
    // itself goes below them.
    double lowest = 0;
    for (const QPointF& p : curve)
        lowest = std::min(lowest, p.y());
    EXPECT_LT(lowest, 0) << "the curve may dip below its points: no overshoot correction";
    // A single point has no segment to draw and comes back as it is.
    EXPECT_EQ(catalogue_figures::smoothCurve({{0, 3}}, 0.35, 8), QList<QPointF>({{0, 3}}));

    // Dividing the first argument by the second gives 0.8, 2.4 and 800; the steps are the round
    // numbers above these.
    EXPECT_EQ(catalogue_figures::gridStep(4, 5), 1);
    EXPECT_EQ(catalogue_figures::gridStep(12, 5), 5);
    EXPECT_EQ(catalogue_figures::gridStep(4000, 5), 1000);
}

} // namespace
