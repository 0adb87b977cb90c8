// The figures of one statistics load: summary figures, collection subtitle figures, rating
// groups, rankings and sales values, from hand-made lists.

#include "providers/statistics/statistics_snapshot.h"

#include <gtest/gtest.h>

using namespace vellumora;

namespace {

// The optional arguments are ordered so that tests can pass {} for those they don't care about.
Book book(std::int64_t id, std::optional<QString> author = std::nullopt,
          std::optional<QString> status = std::nullopt,
          std::optional<std::int64_t> year = std::nullopt,
          std::optional<std::int64_t> rating = std::nullopt, bool owned = true)
{
    Book::Fields f;
    f.id = id;
    f.title = QStringLiteral("Book %1").arg(id);
    f.author = std::move(author);
    f.readingStatus = std::move(status);
    f.publicationYear = year;
    f.userRating = rating;
    f.owned = owned;
    return Book(std::move(f));
}

// All loans share the id 1, so the figures under test can't depend on it. A null returned means no
// date, while QString() is a date that is present but empty; the two are told apart below.
Loan loan(std::int64_t contactId, QString contactName = {}, QString title = {},
          std::optional<QString> returned = std::nullopt, QString status = "active")
{
    Loan::Fields f;
    f.id = 1;
    f.contactId = contactId;
    f.contactName = std::move(contactName);
    f.bookTitle = std::move(title);
    f.loanDate = QStringLiteral("2026-01-01");
    f.dueDate = QStringLiteral("2026-02-01");
    f.returnDate = std::move(returned);
    f.status = std::move(status);
    return Loan(std::move(f));
}

Collection collection(const QString& id, std::int64_t total, std::int64_t owned)
{
    Collection::Fields f;
    f.id = id;
    f.name = QStringLiteral("Collection ") + id;
    f.totalBooks = total;
    f.ownedBooks = owned;
    return Collection(std::move(f));
}

StatisticsSnapshot build(const StatisticsData& data)
{
    // The text passed here stands in for a missing borrower name or title and appears in the
    // rankings.
    return StatisticsSnapshot::build(data, {QStringLiteral("Unknown")});
}

TEST(StatisticsSnapshot, SummaryFigures)
{
    struct Case
    {
        const char* name;
        QList<Book> books;
        std::int64_t authors;
        QString completion;
        QString oldest;
    };
    // 1 of 8 is 12.5 percent and shows as 13, 2 of 3 is 66.7 and shows as 67. The third book there
    // has the status Read with a capital, which does not count as read. The oldest year has to be
    // above 1800, and N/A appears when none qualifies.
    const Case cases[] = {
        {"empty library", {}, 0, "0", "N/A"},
        {"authors differ by case; an empty one counts none",
         {book(1, "Mara Quill"), book(2, "mara quill"), book(3, ""), book(4)},
         2,
         "0",
         "N/A"},
        {"1 read of 8 rounds its half up",
         {book(1, {}, "read"), book(2), book(3), book(4), book(5), book(6), book(7), book(8)},
         0,
         "13",
         "N/A"},
        {"2 of 3 read",
         {book(1, {}, "read"), book(2, {}, "read"), book(3, {}, "Read")},
         0,
         "67",
         "N/A"},
        {"1801 counts, 1650 does not",
         {book(1, {}, {}, 1801), book(2, {}, {}, 1650)},
         0,
         "0",
         "1801"},
        {"only years up to 1800", {book(1, {}, {}, 1800), book(2, {}, {}, 1650)}, 0, "0", "N/A"},
    };
    for (const Case& c : cases) {
        StatisticsData data;
        data.books = c.books;
        const StatisticsSnapshot s = build(data);
        EXPECT_EQ(s.totalBooks, c.books.size()) << c.name;
        EXPECT_EQ(s.uniqueAuthors, c.authors) << c.name;
        EXPECT_EQ(s.completion, c.completion) << c.name;
        EXPECT_EQ(s.oldestYear, c.oldest) << c.name;
    }
}

TEST(StatisticsSnapshot, OpenLoansCountAnEmptyReturnDateAsOpen)
{
    StatisticsData data;
    // The first loan has an empty return date, the second none and the third a real one. The first
    // two are open by the summary's rule despite the first one's status.
    data.loans = {loan(1, {}, {}, QString(), "returned"), loan(1, {}, {}, std::nullopt),
                  loan(1, {}, {}, QStringLiteral("2026-01-09"), "returned")};
    const StatisticsSnapshot s = build(data);
    EXPECT_EQ(s.openLoans, 2);
    // The loan figures count an empty date as returned, as their own rule says.
    EXPECT_EQ(s.loanFigures.active, 1);
}

TEST(StatisticsSnapshot, CollectionFiguresAndGroups)
{
    StatisticsData data;
    data.books = {book(1, {}, "read", {}, 4), book(2, {}, {}, {}, 6), book(3, {}, {}, {}, 8),
                  book(4, {}, {}, {}, 0), book(5, {}, "read", {}, 10)};
    // Collection b is empty to show that it stays in the average, and c has a total of 2 although
    // three rated books are listed as its members.
    data.collections = {collection("a", 4, 2), collection("b", 0, 0), collection("c", 2, 2)};
    data.collectionMembers = QHash<QString, QList<std::int64_t>>{
        {"a", {1, 2, 3, 4, 99}}, // 99 is not in the book list: neither read nor rated
        {"c", {5, 1, 2}}};
    const StatisticsSnapshot s = build(data);

    // Of the members of a, only book 1 is read. Book 5 is read too but belongs to c, where it
    // makes 2 together with book 1; a book may count in several collections.
    EXPECT_EQ(s.collectionReadCounts.value("a"), 1);
    EXPECT_EQ(s.collectionReadCounts.value("b"), 0);
    EXPECT_EQ(s.collectionReadCounts.value("c"), 2) << "kept although the collection is small";
    ASSERT_EQ(s.collectionRatingGroups.size(), 1) << "a total of 2 never makes a group";
    EXPECT_EQ(s.collectionRatingGroups[0].groupName, "Collection a");
    // The ratings 4, 6 and 8 average 6.0. Taking the 0 as a rating would give 4.5 over four books.
    EXPECT_DOUBLE_EQ(s.collectionRatingGroups[0].averageRating, 6.0) << "the 0 is no rating";
    EXPECT_EQ(s.collectionRatingGroups[0].ratedCount, 3);

    // (2/4 + 0 + 2/2) / 3 collections = 50 %; 3 read of 4 owned = 75 %.
    EXPECT_EQ(s.collectionCompletion, "50");
    EXPECT_EQ(s.collectionReadShare, "75");

    StatisticsData two;
    two.books = {book(1, {}, "read")};
    two.collections = {collection("a", 4, 2), collection("b", 0, 0)};
    two.collectionMembers = QHash<QString, QList<std::int64_t>>{{"a", {1}}};
    const StatisticsSnapshot t = build(two);
    // Without c the mean is (2/4 + 0) / 2 = 25 %, and 1 read of 2 owned makes 50 %.
    EXPECT_EQ(t.collectionCompletion, "25");
    EXPECT_EQ(t.collectionReadShare, "50");
}

TEST(StatisticsSnapshot, ShelfGroupsNeedThreeRatedBooks)
{
    StatisticsData data;
    // Each entry holds a name, the rated books and the sum of ratings. Poetry would lead with an
    // average of 10 but has only 2 ratings. The two SF entries stand for shelves named alike and
    // must not be merged.
    data.shelfRatingSums = {{"Poetry", 2, 20}, {"SF", 3, 18}, {"SF", 3, 18}};
    const StatisticsSnapshot s = build(data);
    ASSERT_EQ(s.tagRatingGroups.size(), 2);
    EXPECT_EQ(s.tagRatingGroups[0].groupName, "SF");
    EXPECT_DOUBLE_EQ(s.tagRatingGroups[0].averageRating, 6.0);

    // The sums are still in the data, so it is the flag alone that empties the groups.
    data.tab = false;
    EXPECT_TRUE(build(data).tagRatingGroups.isEmpty()) << "the page has no groups";
}

TEST(StatisticsSnapshot, RankingsKeepFiveByCountThenFirstLoan)
{
    Contact::Fields amara;
    amara.id = 1;
    amara.name = QStringLiteral("Okafor");
    amara.firstName = QStringLiteral("Amara");
    Contact::Fields lone;
    lone.id = 2;
    lone.name = QStringLiteral("Berg");
    // With an empty first name the ranking must show Berg alone, without a leading space.
    lone.firstName = QString();
    StatisticsData data;
    data.contacts = {Contact(amara), Contact(lone)};
    // Counts: F 1, C 3, Amara 4, D 3, Berg 2, E 1; C's first loan comes before D's.
    const QList<std::pair<std::int64_t, QString>> order = {
        {9, "F"}, {9, "C"}, {1, {}},  {9, "D"}, {1, {}}, {9, "C"}, {9, "D"}, {2, {}},
        {1, {}},  {9, "C"}, {9, "D"}, {2, {}},  {1, {}}, {9, "E"}, {9, {}}};
    for (const auto& [id, name] : order)
        data.loans.append(loan(id, name, name.isEmpty() ? QString() : "Title " + name));
    const StatisticsSnapshot s = build(data);
    // Fifth place is a tie at 1 between F, E and the loan without a name; F has the earliest loan
    // and takes it.
    const QList<RankEntry> expected = {
        {"Amara Okafor", 4}, {"C", 3}, {"D", 3}, {"Berg", 2}, {"F", 1}};
    EXPECT_EQ(s.topBorrowers, expected);
    // Titles: untitled loans count under the same fallback text.
    EXPECT_EQ(s.mostLentTitles[0], (RankEntry{"Unknown", 7}));
    EXPECT_EQ(s.mostLentTitles.size(), 5);
}

TEST(StatisticsSnapshot, BorrowedBooksAndSalesValues)
{
    StatisticsData data;
    // Books 1 and 2 are not owned, and book 2 has no author. With the five added below, 7 are not
    // owned.
    for (int i = 1; i <= 9; ++i)
        data.books.append(
            book(i, i == 2 ? std::nullopt : std::optional<QString>("A"), {}, {}, {}, i > 2));
    data.books.append(book(10, {}, {}, {}, {}, false));
    data.books.append(book(11, {}, {}, {}, {}, false));
    data.books.append(book(12, {}, {}, {}, {}, false));
    data.books.append(book(13, {}, {}, {}, {}, false));
    data.books.append(book(14, {}, {}, {}, {}, false));
    data.sales = nlohmann::ordered_json{
        {"total_revenue", "12"}, {"sales_count", 3.9}, {"average_price", 411.5}};
    const StatisticsSnapshot s = build(data);
    EXPECT_EQ(s.notOwnedBooks, 7);
    // The list keeps the first five in book order: 1, 2, 10, 11 and 12. Books 13 and 14 count in
    // the total above but are cut here.
    ASSERT_EQ(s.firstBorrowed.size(), 5);
    EXPECT_EQ(s.firstBorrowed[0].title, "Book 1");
    EXPECT_FALSE(s.firstBorrowed[1].author.has_value()) << "a book without author";
    EXPECT_EQ(s.firstBorrowed[4].title, "Book 12");
    ASSERT_TRUE(s.sales.has_value());
    EXPECT_EQ(s.sales->totalRevenue, 0) << "a value that is not a number counts 0";
    EXPECT_EQ(s.sales->salesCount, 3) << "a real count is truncated";
    EXPECT_EQ(s.sales->averagePrice, 411.5);

    // An object without any of the keys still gives sales figures, all counted as 0. Having no
    // object at all, as after the reset, gives none, so the two states stay distinct.
    data.sales = nlohmann::ordered_json::object();
    const StatisticsSnapshot empty = build(data);
    EXPECT_EQ(empty.sales->salesCount, 0);
    data.sales.reset();
    EXPECT_FALSE(build(data).sales.has_value());
}

} // namespace
