/*
 * Checks the index that filters and orders a list of books, and the list model that shows the
 * result. The index answers with positions in the list it was reset with, which the tests turn
 * into ids for comparison. Expected answers come from three sources: lists written by hand, the
 * data layer's sort, and plain loops that restate a filter rule. Further tests compare two indexes
 * of the same books, with shared or separate texts and in one slice or several. The model tests
 * watch its signals to tell a change in place from a replacement of the rows.
 */
#include "models/book_list/book_list_builder.h"
#include "models/book_list/book_list_index.h"
#include "models/book_list/book_list_model.h"
#include "support/sample_book.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vellumora;

namespace {

// Short form for the tables below: unless told otherwise a book is owned and has neither a status
// nor shelves, which makes it visible under the default filter.
Book book(std::int64_t id, QString title, std::optional<QString> author,
          std::optional<QString> status = std::nullopt, bool owned = true,
          std::optional<QStringList> subjects = std::nullopt)
{
    return vellumora::testing::sampleBook(id, std::move(title), std::move(author),
                                          std::move(status), owned, std::move(subjects));
}

// The positions refer to the list given to the index, so the same list has to be passed here,
// unsorted. The books must have an id, as it is dereferenced unchecked.
std::vector<std::int64_t> idsOf(const QList<Book>& books, const std::vector<int>& positions)
{
    std::vector<std::int64_t> ids;
    for (const int p : positions)
        ids.push_back(*books[p].id());
    return ids;
}

// Both keys in both directions order as the shared sort of the data layer.
void expectSharedSortOrders(const QList<Book>& books, BookListIndex& index)
{
    for (const SortBy by : {SortBy::title, SortBy::author}) {
        for (const SortDir dir : {SortDir::asc, SortDir::desc}) {
            // A copy is sorted because sortWith works in place, and the index's positions are
            // valid for the original sequence alone.
            QList<Book> sorted = books;
            BookSortList::sortWith(sorted, by, dir);
            std::vector<std::int64_t> expected;
            for (const Book& b : sorted)
                expected.push_back(*b.id());
            EXPECT_EQ(idsOf(books, index.order(by, dir)), expected) << int(by) << int(dir);
        }
    }
}

// A small catalogue with every case the filters distinguish.
QList<Book> shelfOfCases()
{
    // Ids run from 1 to 11 in the order of the list. The statuses come with and without ownership
    // where that matters: "wanting" and "read" both appear on an owned and on an unowned book, and
    // the missing status does too.
    return {
        book(1, "Dune", "Frank Herbert", "reading", true, QStringList{"SF", "Classics"}),
        book(2, "Solaris", "Stanisław Lem", "to_read", true, QStringList{"Fiction > SF"}),
        book(3, "Wished For", "Ana Lima", "wanting", false),
        book(4, "Owned Wish", "Ana Lima", "wanting", true),
        book(5, "Read Not Owned", "B", "read", false),
        book(6, "Read And Owned", "C", "read", true, QStringList{"sf"}),
        book(7, "Borrowed One", "D", "borrowed", false),
        book(8, "Lent One", "E", "lent", true),
        book(9, "No Status", std::nullopt, std::nullopt, true),
        book(10, "Empty Status", "F", QString(""), true),
        book(11, "Not Owned Plain", "G", std::nullopt, false),
    };
}

TEST(BookListIndexTest, FiltersByStatusShelfAndSearch)
{
    struct Case
    {
        const char* name;
        // Status, shelf and search text in that order, then a flag. With the flag off, borrowed
        // and lent books disappear from the default list, but asking for either status still finds
        // them.
        BookListFilter filter;
        std::vector<std::int64_t> ids; // in title order
    };
    // An absent status or shelf means no restriction, which differs from an empty text.
    const std::optional<QString> none;
    // In the first row, books 3, 5 and 11 are missing because they are not owned. Book 7 is not
    // owned either, but borrowed books are shown. Without the flag both 7 and 8 go, although 8 is
    // owned. A missing and an empty status both count as uncategorized, hence 10 and 9 but not the
    // unowned 11.
    const Case cases[] = {
        {"default shows owned and lending books",
         {none, none, "", true},
         {7, 1, 10, 8, 9, 4, 6, 2}},
        {"default without borrowed hides lending", {none, none, "", false}, {1, 10, 9, 4, 6, 2}},
        {"wanting, owned or not", {"wanting", none, "", true}, {4, 3}},
        {"read only when owned", {"read", none, "", true}, {6}},
        {"borrowed whatever the setting", {"borrowed", none, "", false}, {7}},
        {"lent whatever the setting", {"lent", none, "", false}, {8}},
        {"uncategorized: owned without status", {"uncategorized", none, "", true}, {10, 9}},
        {"a status nobody has", {"on_order", none, "", true}, {}},
        {"shelf compares whole subjects, lower-cased", {none, "SF", "", true}, {1, 6}},
        {"shelf path does not match its last part", {none, "Fiction > sf", "", true}, {2}},
        {"shelf and status together", {"reading", "sf", "", true}, {1}},
        {"search in title or author, any case", {none, none, "LIMA", true}, {4}},
        {"search is not trimmed", {none, none, "dune ", true}, {}},
        {"search in the title", {none, none, "one", true}, {7, 8}},
        {"search with accents", {none, none, "stanisław", true}, {2}},
        {"everything together", {"wanting", none, "wish", true}, {4, 3}},
    };
    const QList<Book> books = shelfOfCases();
    BookListIndex index;
    // The index is built once for all cases, so filtering must not alter it: a later row would
    // otherwise see what an earlier one left.
    index.reset(books);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsOf(books, index.filter(c.filter, SortBy::title, SortDir::asc)), c.ids);
    }
}

TEST(BookListIndexTest, OrdersByAuthorOrTitleWithTiesMissingAuthorsAndAccents)
{
    // The author's last word decides, and spaces around or between the words do not count: "
    // Vuvodu   Revu " sorts under revu, and "Zed Alpha" comes first under alpha. Books 2, 7 and 8
    // have no usable author, being either missing or blank.
    const QList<Book> books = {
        book(1, "B", "Paul Durand"),         book(2, "A", std::nullopt),
        book(3, "C", "Lise Morel"),          book(4, "D", "durand"),
        book(5, "same", "  Vuvodu   Revu "), book(6, "Same", "Zed Alpha"),
        book(7, "same", std::nullopt),       book(8, "Émile", "   "),
        book(9, "Zola", "Émile Zola"),       book(10, "apple", "Ödön Ábel"),
    };
    struct Case
    {
        // Descending order is not simply the ascending one reversed: the books without an author
        // stay last in both directions, and in the same title order 2, 7, 8.
        SortBy by;
        SortDir dir;
        std::vector<std::int64_t> ids;
    };
    // Authors: durand < paul durand (same surname, whole author next), morel, revu, zola, ábel
    // (accented letters come after z by code unit), then the blank ones in title order.
    const Case cases[] = {
        {SortBy::author, SortDir::asc, {6, 4, 1, 3, 5, 9, 10, 2, 7, 8}},
        {SortBy::author, SortDir::desc, {10, 9, 5, 3, 1, 4, 6, 2, 7, 8}},
        // Equal titles (any case) fall to the author, ascending, the missing one last.
        {SortBy::title, SortDir::asc, {2, 10, 1, 3, 4, 6, 5, 7, 9, 8}},
        {SortBy::title, SortDir::desc, {8, 9, 6, 5, 7, 4, 3, 1, 10, 2}},
    };
    BookListIndex index;
    index.reset(books);
    for (const Case& c : cases) {
        // Combines key and direction into one number, so that a failure names its row.
        SCOPED_TRACE(int(c.by) * 2 + int(c.dir));
        EXPECT_EQ(idsOf(books, index.order(c.by, c.dir)), c.ids);
        // The default filter keeps all ten books, since they are owned and have no status, so the
        // filtered result must equal the full order.
        EXPECT_EQ(idsOf(books, index.filter({}, c.by, c.dir)), c.ids) << "filters keep the order";
    }
    // The same order as the shared sort of the data layer.
    for (const Case& c : cases) {
        // The same hand-written lists are held against the data layer's sort, so the two
        // implementations cannot drift apart together without notice.
        QList<Book> sorted = books;
        BookSortList::sortWith(sorted, c.by, c.dir);
        std::vector<std::int64_t> ids;
        for (const Book& b : sorted)
            ids.push_back(*b.id());
        EXPECT_EQ(ids, c.ids);
    }
}

// Titles that share long beginnings (the volumes of a series, editions of one work), titles that
// are the beginning of others, equal titles in other cases and beyond ASCII: the same order as
// the data layer's sort, in both directions and for both keys.
TEST(BookListIndexTest, LongSharedBeginningsOrderAsTheSharedSort)
{
    const QString series = QStringLiteral("The Collected Adventures of the Ship, volume ");
    QList<Book> books;
    std::int64_t id = 0;
    for (int i = 0; i < 300; ++i) {
        // Numbers repeat after 211 steps, which gives equal titles: books made with i = 1 and i =
        // 212 both end in "volume 112". The first has "Author 1" and the second has none, so the
        // tie is settled by the missing author going last.
        const QString number = QString::number((i * 7919) % 211);
        QString title = series + number;
        // Titles that differ in case alone must tie, so some are upper-cased.
        if (i % 5 == 0)
            title = title.toUpper();
        // The length runs from 8 to 31, well within the 45 characters of the series text. With i =
        // 11 the title is "The Collected Adven", the beginning of many others. This replaces the
        // title made above, upper-casing included.
        if (i % 11 == 0)
            title = series.left(8 + i % 24); // ends inside the shared beginning
        // The long dash lies above U+00FF, so these titles do not fit in 8 bits while their
        // neighbours do.
        if (i % 13 == 0)
            title += QStringLiteral(" — édition illustrée");
        books << book(++id, title,
                      i % 4 ? std::optional(QStringLiteral("Author %1").arg(i % 9)) : std::nullopt);
    }
    BookListIndex index;
    index.reset(books);
    expectSharedSortOrders(books, index);
}

// An empty library and a library of one book order and filter like any other.
TEST(BookListIndexTest, NoBookAndOneBookOrderAsTheSharedSort)
{
    // With no book there is nothing to compare and with one there is nothing to swap; both are
    // ends of the range where slicing or sorting code tends to break.
    for (const QList<Book>& books : {QList<Book>{}, QList<Book>{book(1, "Emma", "Austen")}}) {
        BookListIndex index;
        index.reset(books);
        expectSharedSortOrders(books, index);
        // The single book is owned and has no status, so the default filter must keep it.
        EXPECT_EQ(index.filter({}, SortBy::title, SortDir::asc).size(), std::size_t(books.size()));
    }
}

// Books read as one list share their authors and subject lists; the index must filter and order
// them exactly as books that each hold their own, interleaved and missing ones included.
TEST(BookListIndexTest, SharedAuthorsAndSubjectListsIndexLikeTheirOwn)
{
    // An absent list and an empty one are both included, and so are an absent and an empty author
    // below. One author ends in a space, which a search for "herbert " has to find.
    const std::vector<std::optional<QStringList>> lists = {
        QStringList{"SF", "Classics"}, QStringList{"Poetry"}, std::nullopt, QStringList{},
        QStringList{"Classics", "Fiction > SF"}};
    const std::vector<std::optional<QString>> authors = {
        QString("Ursula K. Le Guin"), std::nullopt,  QString("Stanisław Lem"), QString(""),
        QString("Frank Herbert "),    QString("Lem")};
    BookListBuilder builder;
    QList<Book> shared;
    QList<Book> own;
    std::vector<std::string> titles;
    // The texts are all made before the drafts and stay in this vector throughout, so a draft's
    // title refers to living text whether or not it is copied.
    for (int i = 0; i < 40; ++i)
        titles.push_back((i % 3 ? "Title " : "Lemma ") + std::to_string(i));
    for (int i = 0; i < 40; ++i) {
        // The shelf lists repeat every 5 books and the authors every 6. As 5 and 6 have no common
        // factor, the first 30 of the 40 books already cover all combinations.
        const std::optional<QStringList>& subjects = lists[std::size_t(i * 7 % 5)];
        const std::optional<QString>& author = authors[std::size_t(i * 5 % 6)];
        BookListBuilder::Draft d;
        d.id = i + 1;
        d.title = titles[std::size_t(i)];
        if (subjects) {
            // The list's entries joined with a control character form its key. The separator keeps
            // lists apart that would read the same when simply run together.
            const QString key = subjects->join(QChar(0x1f));
            d.subjects = builder.list(BookListBuilder::Shared::Subjects, key.toStdString(),
                                      [&] { return subjects; });
        }
        // A missing author leaves the draft's field unset, while an empty one is passed on as
        // empty text.
        if (author)
            d.author = builder.text(BookListBuilder::Shared::Author, author->toStdString());
        shared.append(builder.add(std::move(d)));
        // The counterpart with the same values but texts of its own; positions match in both
        // lists, so results can be compared directly.
        own.append(book(i + 1, QString::fromStdString(titles[std::size_t(i)]), author, std::nullopt,
                        true, subjects));
    }
    BookListIndex sharedIndex;
    sharedIndex.reset(shared);
    BookListIndex ownIndex;
    ownIndex.reset(own);
    const std::optional<QString> none;
    // The search with a zero character spans the end of the title and the start of the author,
    // which are joined by that character. It fits the book made with i = 25, "Title 25" by "Lem",
    // and must behave alike for shared and separate authors.
    const BookListFilter filters[] = {{none, "sf", "", true},
                                      {none, "CLASSICS", "", true},
                                      {none, "poetry", "", true},
                                      {none, "fiction > sf", "", true},
                                      {none, "", "", true},
                                      {none, none, "lem", true},
                                      {none, none, "LE GUIN", true},
                                      {none, none, "herbert ", true},
                                      {none, none, QString("5") + QChar(0) + "lem", true},
                                      {none, "sf", "title", true}};
    for (const BookListFilter& filter : filters) {
        SCOPED_TRACE((filter.tag.value_or("-") + " / " + filter.search).toStdString());
        const std::vector<int> kept = sharedIndex.filter(filter, SortBy::author, SortDir::asc);
        EXPECT_EQ(idsOf(shared, kept),
                  idsOf(own, ownIndex.filter(filter, SortBy::author, SortDir::asc)));
    }
    // Two empty results would also be equal, so one shelf and one search are checked to find
    // something.
    EXPECT_FALSE(sharedIndex.filter(filters[0], SortBy::title, SortDir::asc).empty());
    EXPECT_FALSE(sharedIndex.filter(filters[5], SortBy::title, SortDir::asc).empty());
    for (const SortDir dir : {SortDir::asc, SortDir::desc})
        EXPECT_EQ(idsOf(shared, sharedIndex.order(SortBy::author, dir)),
                  idsOf(own, ownIndex.order(SortBy::author, dir)));
    // The results agree above; this is the gain that sharing is for, measured on equal content.
    EXPECT_LT(sharedIndex.memoryBytes(), ownIndex.memoryBytes());
}

// Texts are kept in 8 bits when every lower-cased unit allows and in UTF-16 otherwise, per book
// (title and author together) and per shelf: searches, shelves and orders must come out as if
// every text were compared in UTF-16, across books of both kinds.
TEST(BookListIndexTest, TextsBeyondLatin1SearchShelveAndOrderLikeTheOthers)
{
    // Titles are UTF-8 literals converted when the books are made. An empty set of shelves stands
    // for a book without a list.
    struct Entry
    {
        const char* title;
        std::optional<QString> author;
        QStringList shelves;
    };
    // The lower-cased form decides the storage: "ÿ" is U+00FF and just fits in 8 bits, while the
    // capital "Ÿ" does not but fits once lower-cased. The Polish "ł" and the Greek letters need
    // UTF-16 in either case. "Straße" shares the list with them, so comparisons cross between the
    // two kinds.
    const Entry entries[] = {
        {"Plain Title", QString("Ann Smith"), {"Fiction"}},
        {"Élan vital", QString("Henri Bergson"), {"Philosophie"}},
        {"Straße", QString("Jürgen Ößmann"), {"Größe", "Fiction"}},
        {"Solaris", QString("Stanisław Lem"), {"Fiction"}},
        {"Łódź nocą", QString("Ann Smith"), {"Miasto ł"}},
        {"Ελληνικά", QString("Νίκος Καζαντζάκης"), {"Ελληνικά"}},
        {"İstanbul", QString("Orhan Pamuk"), {"İstanbul"}},
        {"ÿ and more", std::nullopt, {}},
        {"smith", QString("Élodie Ÿvain"), {"fiction"}},
        {"Lem", QString("lem"), {"philosophie"}},
        {"Δ plain", QString("Plain"), {}},
    };
    QList<Book> books;
    std::int64_t id = 0;
    for (const Entry& e : entries)
        books << book(++id, QString::fromUtf8(e.title), e.author, std::nullopt, true,
                      e.shelves.isEmpty() ? std::nullopt : std::optional(e.shelves));
    BookListIndex index;
    index.reset(books);

    // A lone zero character finds the books that have an author, since it is what joins title and
    // author. "ße", zero and "jü" together find "Straße" by "Jürgen Ößmann", across the seam.
    const QString searches[] = {"smith",
                                "é",
                                "ÉLAN",
                                "straße",
                                "ß",
                                "ł",
                                "ŁÓDŹ",
                                "λλ",
                                "ελ",
                                "i̇stanbul",
                                "istanbul",
                                "ÿ",
                                "m",
                                "lem",
                                QString(QChar(0)),
                                QString("ße") + QChar(0) + "jü",
                                "Δ",
                                "plain",
                                "Ÿv"};
    for (const QString& search : searches) {
        SCOPED_TRACE(search.toStdString());
        std::vector<std::int64_t> expected;
        for (const Book& b : books) { // in title order, as the index gives them
            // The rule restated plainly: lower-cased title, then a zero character and the
            // lower-cased author if there is one. The zero keeps ordinary searches from matching
            // across the two.
            QString hay = b.title().toLower();
            if (b.author())
                hay += QChar(0) + b.author()->toLower();
            if (hay.contains(search.toLower()))
                expected.push_back(*b.id());
        }
        const std::vector<int> found =
            index.filter({std::nullopt, std::nullopt, search, true}, SortBy::title, SortDir::asc);
        std::vector<std::int64_t> ids = idsOf(books, found);
        // The index answers in title order, while the expected ids were gathered in list order and
        // so ascend; sorting brings both to the same sequence.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, expected);
    }
    const QString shelves[] = {"fiction",  "GRÖSSE",   "größe",      "miasto Ł",
                               "ελληνικά", "İSTANBUL", "philosophie"};
    for (const QString& shelf : shelves) {
        SCOPED_TRACE(shelf.toStdString());
        std::vector<std::int64_t> expected;
        for (const Book& b : books) {
            // Shelves match as whole names in lower case, unlike the search, which looks for a
            // part. The loop stops at the first hit so that a book is listed once.
            for (const QString& s : b.subjects().value_or(QStringList())) {
                if (s.toLower() == shelf.toLower()) {
                    expected.push_back(*b.id());
                    break;
                }
            }
        }
        std::vector<std::int64_t> ids = idsOf(
            books, index.filter({std::nullopt, shelf, "", true}, SortBy::title, SortDir::asc));
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, expected);
    }
    expectSharedSortOrders(books, index);
}

// A long list is computed in slices side by side and joined. Texts in both pools, shelf lists
// shared across slices and each book's own, equal titles in different slices, and statuses that
// each slice meets in another order (past the 255 codes a table holds, within one slice and
// across them) must filter, order and count as new exactly as one pass over the list does.
QList<Book> bookListAcrossSlices(const QDateTime& now)
{
    // Large enough that every slice gets thousands of books. The largest product below, 19999 *
    // 7919, is about 158 million and still fits an int.
    constexpr int kBooks = 20000;
    BookListBuilder builder;
    QList<Book> books;
    for (int i = 0; i < kBooks; ++i) {
        // Splits the list into four quarters of 5000, numbered 0 to 3: i = 4999 gives 0 and i =
        // 5000 gives 1. Statuses and shelves vary by quarter, so slices meet them in different
        // orders.
        const int region = i * 4 / kBooks;
        // The numbers repeat every 5000 books, which puts equal titles in different quarters: i =
        // 0, 5000, 10000 and 15000 all become "Élan 0". Joining the slices has to settle these
        // ties as a single pass does.
        const int number = (i * 7919) % 5000;
        QString title = QStringLiteral("Title %1").arg(number);
        // The first matching branch wins, so i = 35 becomes an "Élan" title although it also
        // divides by 7.
        if (i % 5 == 0)
            title = QStringLiteral("Élan %1").arg(number);
        else if (i % 7 == 0)
            title = QStringLiteral("Ωmega %1").arg(number); // beyond 8 bits
        else if (i % 11 == 0)
            title = QStringLiteral("ŁÓDŹ %1").arg(number);
        std::optional<QString> author = QStringLiteral("Author %1").arg(i % 300);
        // Missing and blank authors are kept apart here, but both must sort last. The remaining
        // branches mix 8-bit and wider texts.
        if (i % 13 == 0)
            author = std::nullopt;
        else if (i % 17 == 0)
            author = QStringLiteral("   ");
        else if (i % 4 == 0)
            author = QStringLiteral("Zoë Ångström");
        else if (i % 9 == 0)
            author = QStringLiteral("Νίκος Καζαντζάκης");
        std::optional<QString> status;
        switch (region) {
        case 0:
            status = i % 3 ? std::optional<QString>(i % 2 ? "read" : "reading") : std::nullopt;
            break;
        case 1:
            status = QStringList{"borrowed", "lent", "", "read"}[i % 4];
            break;
        case 2:
            // 200 different values in this quarter, which pass 255 once added to the many of the
            // last one.
            status = QStringLiteral("custom-%1").arg(i % 200);
            break;
        default:
            // 301 different values, so the last quarter alone exceeds what a table of 255 codes
            // can hold.
            status = i % 10 ? QStringLiteral("late-%1").arg(i % 301) : QStringLiteral("wanting");
        }
        const bool owned = i % 6 != 0;
        if (i % 3 == 0) {
            // Read as one list: the shelf lists and authors are shared by books of every slice.
            const std::string titleText = title.toStdString();
            BookListBuilder::Draft d;
            d.id = i + 1;
            d.title = titleText;
            d.owned = owned;
            // The added date is set just for the books built here, where i divides by 3, so the
            // ages are 0, 3, 6 or 9 days. Those of 9 days are not new, nor are the books of the
            // other branch, which get no date.
            d.addedAt = now.addDays(-(i % 12));
            if (author)
                d.author = builder.text(BookListBuilder::Shared::Author, author->toStdString());
            if (status)
                d.readingStatus =
                    builder.text(BookListBuilder::Shared::Status, status->toStdString());
            const int list = i % 4;
            // A remainder of 3 leaves the book without shelves; the others use one of three lists,
            // with the number as key.
            if (list < 3) {
                d.subjects =
                    builder.list(BookListBuilder::Shared::Subjects, std::to_string(list), [list] {
                        const QStringList lists[] = {
                            {"SF", "Classics"}, {"Poésie"}, {"Ελληνικά", "sf"}};
                        return std::optional(lists[list]);
                    });
            }
            books << builder.add(std::move(d));
        } else {
            // One list per quarter, each book holding its own copy. In the last quarter the odd
            // books have no list and the even ones an empty list, which must filter alike.
            const QStringList own[] = {{"SF"}, {"Poésie", "sf"}, {"Ελληνικά"}, {}};
            books << book(i + 1, title, author, status, owned,
                          region == 3 && i % 2 ? std::nullopt : std::optional(own[region]));
        }
    }
    return books;
}

TEST(BookListIndexTest, SlicesSideBySideIndexLikeOnePass)
{
    // One instant is passed to all the indexes, so the comparison of new books does not depend on
    // how long building takes.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<Book> books = bookListAcrossSlices(now);
    BookListIndex onePass;
    // The last argument is the number of slices; with 1 there is nothing to join, which makes this
    // index the reference.
    onePass.reset(books, now, 1);
    const std::optional<QString> none;
    std::vector<BookListFilter> filters = {{none, none, "", true}, {none, none, "", false}};
    // The first and last values of both generated ranges are included, custom-0 to custom-199 and
    // late-0 to late-300, so codes from below and beyond the limit of 255 are looked up.
    for (const char* status : {"read", "reading", "borrowed", "lent", "wanting", "uncategorized",
                               "", "custom-0", "custom-199", "late-0", "late-300"})
        filters.push_back({QString(status), none, "", true});
    // "fiction" is on no shelf of this list and has to give an empty result in all the variants.
    for (const char* shelf : {"sf", "CLASSICS", "poésie", "ελληνικά", "fiction"})
        filters.push_back({none, QString::fromUtf8(shelf), "", true});
    for (const QString& search :
         {QString("title 12"), QString("é"), QString("ωmega 4"), QString("łódź"), QString("zoë"),
          QString("νίκος"), QString("author 29"), QString(QChar(0)) + "author", QString(" ")})
        filters.push_back({none, none, search, true});
    filters.push_back({QString("custom-7"), QString("sf"), QString("title"), true});

    // Without a slice count the index chooses for itself; the 0 in the loop below stands for this
    // one.
    BookListIndex automatic;
    automatic.reset(books, now);
    for (const int slices : {0, 2, 3, 4}) {
        SCOPED_TRACE(slices);
        BookListIndex sliced;
        if (slices == 0)
            sliced = automatic;
        else
            sliced.reset(books, now, slices);
        ASSERT_EQ(sliced.size(), onePass.size());
        for (const SortBy by : {SortBy::title, SortBy::author}) {
            for (const SortDir dir : {SortDir::asc, SortDir::desc}) {
                // Positions are compared directly, without going through ids, since all the
                // indexes were built from the same list.
                ASSERT_EQ(sliced.order(by, dir), onePass.order(by, dir)) << int(by) << int(dir);
                for (const BookListFilter& filter : filters)
                    EXPECT_EQ(sliced.filter(filter, by, dir), onePass.filter(filter, by, dir))
                        << filter.status.value_or("-").toStdString() << " / "
                        << filter.tag.value_or("-").toStdString() << " / "
                        << filter.search.toStdString();
            }
        }
        // Stops at the first difference, as a fault here could otherwise print thousands of lines.
        for (int i = 0; i < books.size(); ++i)
            ASSERT_EQ(sliced.isNew(i), onePass.isNew(i)) << i;
    }

    // What the list keeps, matched plainly: the owned and lent books holding a search or shelf.
    for (const BookListFilter& filter :
         {BookListFilter{none, none, "zoë", true}, BookListFilter{none, "sf", "", true},
          BookListFilter{QString("custom-7"), none, "", true}}) {
        // Agreement with one pass would not reveal a mistake common to both, so three filters are
        // also worked out by a plain loop.
        std::vector<std::int64_t> expected;
        for (const Book& b : books) {
            const QString status = b.readingStatus().value_or(QString());
            QString hay = b.title().toLower();
            if (b.author())
                hay += QChar(0) + b.author()->toLower();
            bool onShelf = !filter.tag;
            for (const QString& s : b.subjects().value_or(QStringList()))
                onShelf = onShelf || s.toLower() == *filter.tag;
            // Holds for the status used here, "custom-7", which requires ownership. It would be
            // wrong for "wanting" or "borrowed", which the index lists whether owned or not.
            const bool shown = filter.status
                                   ? b.owned() && status == *filter.status
                                   : b.owned() || status == "borrowed" || status == "lent";
            // The search and shelf texts above are already in lower case and are compared
            // unchanged; a filter with capitals would need lower-casing first.
            if (shown && onShelf && hay.contains(filter.search))
                expected.push_back(*b.id());
        }
        std::vector<std::int64_t> ids =
            idsOf(books, automatic.filter(filter, SortBy::title, SortDir::asc));
        std::sort(ids.begin(), ids.end());
        // Guards against a filter that finds nothing, where equal empty lists would prove nothing.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(ids, expected);
    }
    expectSharedSortOrders(books, automatic);

    // Lists shorter than the slices asked for, down to none.
    for (const QList<Book>& few : {QList<Book>{}, QList<Book>{books[1]}, books.mid(0, 3)}) {
        // With 0, 1 or 3 books and four slices asked for, some slices would have nothing to do.
        // The order is checked for its size and the filtered result against the one-slice index.
        BookListIndex one;
        one.reset(few, now, 1);
        BookListIndex four;
        four.reset(few, now, 4);
        for (const SortBy by : {SortBy::title, SortBy::author}) {
            EXPECT_EQ(four.order(by, SortDir::asc).size(), std::size_t(few.size()));
            EXPECT_EQ(four.filter({}, by, SortDir::asc), one.filter({}, by, SortDir::asc));
        }
    }
}

TEST(BookListIndexTest, NewBooksAreThoseAddedLessThanSevenDaysAgo)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<Book> books;
    // Positions 0, 1 and 2: six days old, exactly seven, and one day ahead. Exactly seven days no
    // longer counts as new. These books have no id, so the checks go by position.
    for (const int days : {6, 7, -1}) {
        Book::Fields f;
        f.title = QString::number(days);
        f.addedAt = now.addDays(-days);
        books << Book(std::move(f));
    }
    books << book(9, "never", std::nullopt);
    // Adds positions 4 to 7: local and offset time at 3 days, then both at 10. The age must follow
    // the instant and not the way it is written.
    for (const int days : {3, 10}) { // stored in local time and with an offset
        Book::Fields local;
        local.title = QStringLiteral("local");
        local.addedAt = now.toLocalTime().addDays(-days);
        books << Book(std::move(local));
        Book::Fields offset;
        offset.title = QStringLiteral("offset");
        // The offset is in seconds, here five hours ahead of UTC.
        offset.addedAt = now.toOffsetFromUtc(5 * 3600).addDays(-days);
        books << Book(std::move(offset));
    }
    BookListIndex index;
    // The same instant that the dates were derived from; reading the clock again would move the
    // seven-day limit.
    index.reset(books, now);
    EXPECT_TRUE(index.isNew(0));
    EXPECT_FALSE(index.isNew(1));
    EXPECT_TRUE(index.isNew(2)) << "a date in the future counts as new";
    EXPECT_FALSE(index.isNew(3));
    EXPECT_TRUE(index.isNew(4));
    EXPECT_TRUE(index.isNew(5));
    EXPECT_FALSE(index.isNew(6));
    EXPECT_FALSE(index.isNew(7));
}

TEST(BookListModelTest, AReloadWithTheSameShownBooksKeepsTheRows)
{
    BookListModel model;
    // Both spies are attached before the first load so that its reset is counted, which gives the
    // base of 1 for the checks below.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setBooks(shelfOfCases());
    ASSERT_EQ(resets.size(), 1);
    const QList<std::int64_t> shown = model.shownIds();

    // Same books, one renamed and one hidden book changed: rows stay, data changes in place.
    QList<Book> again = shelfOfCases();
    // The longer title still sorts between "Borrowed One" and "Empty Status", so the row keeps its
    // place and the change can be reported without a reset.
    again[0] = book(1, "Dune (new edition)", "Frank Herbert", "reading", true);
    // Not owned and without a status, this book is hidden before and after, so its new title must
    // not disturb the rows.
    again[10] = book(11, "Still hidden", "G", std::nullopt, false);
    model.setBooks(again);
    EXPECT_EQ(resets.size(), 1);
    // A reload with the same shown books announces its changes with one signal and no further
    // reset.
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(model.shownIds(), shown);
    const int row = model.rowOfId(1);
    EXPECT_EQ(model.data(model.index(row), BookListModel::TitleRole).toString(),
              "Dune (new edition)");

    // Another book shown: the rows are replaced.
    again << book(12, "Arrived", "H");
    // The new book is owned and so becomes visible; the ids shown now differ, which calls for a
    // reset.
    model.setBooks(again);
    EXPECT_EQ(resets.size(), 2);
    EXPECT_EQ(model.count(), shown.size() + 1);
}

TEST(BookListModelTest, ManualOrderMovesRowsAndSortingShownKeepsTheSameBooks)
{
    BookListModel model;
    model.setBooks(shelfOfCases());
    // Narrows the rows to the two books on the "sf" shelf, so that the moves and sorts below can
    // be followed by hand.
    model.apply({std::nullopt, QStringLiteral("sf"), {}, true}, SortBy::title, SortDir::asc);
    ASSERT_EQ(model.shownIds(), (QList<std::int64_t>{1, 6}));
    model.moveRow(1, 0);
    EXPECT_EQ(model.shownIds(), (QList<std::int64_t>{6, 1}));
    // There are two rows, so 5 is no valid target and the order must stay as the first move left
    // it.
    model.moveRow(0, 5); // out of range: nothing
    EXPECT_EQ(model.shownIds(), (QList<std::int64_t>{6, 1}));
    // Book 6 by "C" already stands before book 1 by "Frank Herbert", so the visible order is the
    // same as after the manual move.
    model.sortShown(SortBy::author, SortDir::asc); // C before Frank Herbert
    EXPECT_EQ(model.shownIds(), (QList<std::int64_t>{6, 1}));
    // "Dune" comes before "Read And Owned", which undoes the manual order. Still just these two
    // books are shown: sorting does not drop the shelf filter.
    model.sortShown(SortBy::title, SortDir::asc);
    EXPECT_EQ(model.shownIds(), (QList<std::int64_t>{1, 6}));
}

} // namespace
