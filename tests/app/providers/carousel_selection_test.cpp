// The recently-added strip's choice at a fixed moment: reading books first, then new ones, then
// the newest others; when it hides itself; its badges.

#include "providers/carousel_selection.h"

#include <gtest/gtest.h>

namespace {

using vellumora::Book;
using vellumora::CarouselSelection;

const QDateTime kNow(QDate(2026, 6, 10), QTime(12, 0));

// One row of a test list. Ages count back from kNow in whole days, and a negative age leaves that
// date unset.
struct CarouselBook
{
    const char* status = nullptr;
    int addedDaysAgo = 30;
    int startedDaysAgo = -1;
};

QList<Book> carouselBooks(const std::vector<CarouselBook>& wantedBooks)
{
    QList<Book> books;
    std::int64_t id = 1;
    for (const CarouselBook& wanted : wantedBooks) {
        Book::Fields f;
        f.id = id;
        // The title takes the number before it is raised, so the row at index 0 has id 1 and is
        // "Book 1".
        f.title = QStringLiteral("Book %1").arg(id++);
        if (wanted.status)
            f.readingStatus = QString::fromLatin1(wanted.status);
        if (wanted.addedDaysAgo >= 0)
            f.addedAt = kNow.addDays(-wanted.addedDaysAgo);
        if (wanted.startedDaysAgo >= 0)
            f.startedReadingAt = kNow.addDays(-wanted.startedDaysAgo);
        books << Book(std::move(f));
    }
    return books;
}

// The selection holds indexes, so the list passed here must be the one it was made from.
QStringList selectedTitles(const QList<Book>& books, const CarouselSelection& selection)
{
    QStringList out;
    for (const int i : selection.selected)
        out << books[i].title();
    return out;
}

TEST(CarouselSelection, AReadingBookComesFirstThenNewThenTheNewestOthers)
{
    // Book 3 is being read and leads although it was added 90 days ago. Book 2 is new at 2 days,
    // then come Book 4 at 20 and Book 1 at 40. Book 5 has no added date and is left out.
    const QList<Book> books =
        carouselBooks({{"read", 40}, {nullptr, 2}, {"reading", 90, 5}, {"read", 20}, {"read", -1}});
    const CarouselSelection selection = CarouselSelection::select(books, kNow);
    EXPECT_FALSE(selection.hidden);
    EXPECT_EQ(selectedTitles(books, selection),
              (QStringList{"Book 3", "Book 2", "Book 4", "Book 1"}));
}

TEST(CarouselSelection, SmallOrMostlyNewListsHideTheStrip)
{
    struct Case
    {
        int total;
        int fresh;
        bool hidden;
    };
    // Nine books are too few. Of ten books, 6 new ones still show the strip and 7 hide it. Thirty
    // books with none new and none being read hide it too.
    const Case cases[] = {{9, 2, true}, {10, 6, false}, {10, 7, true}, {30, 0, true}};
    for (const Case& c : cases) {
        std::vector<CarouselBook> wantedBooks;
        for (int n = 0; n < c.total; ++n)
            wantedBooks.push_back({"read", n < c.fresh ? 1 : 40});
        const QList<Book> books = carouselBooks(wantedBooks);
        EXPECT_EQ(CarouselSelection::select(books, kNow).hidden, c.hidden)
            << c.total << " books, " << c.fresh << " new";
    }
}

TEST(CarouselSelection, TwentyFiveReadingBooksShowTheTwentyStartedLast)
{
    std::vector<CarouselBook> wantedBooks;
    for (int n = 0; n < 25; ++n)
        wantedBooks.push_back({"reading", 60, n});
    // Index n was started n days ago, so the twenty latest starts are indexes 0 to 19. This new
    // book, at index 25, gets no place because the reading books fill all twenty.
    wantedBooks.push_back({nullptr, 1});
    const QList<Book> books = carouselBooks(wantedBooks);
    const CarouselSelection selection = CarouselSelection::select(books, kNow);
    ASSERT_EQ(selection.selected.size(), 20u);
    EXPECT_EQ(selection.selected.front(), 0);
    EXPECT_EQ(selection.selected.back(), 19);
}

TEST(CarouselSelection, BadgesFollowTheStatusAndTheDates)
{
    // A start today gives an empty label, 12 days gives "12" and 150 days is capped to "99+". The
    // last two books were both added 3 days ago and differ only in status: "to_read" takes the new
    // badge away.
    const QList<Book> books = carouselBooks({{"reading", 30, 0},
                                             {"reading", 300, 150},
                                             {"reading", 30, 12},
                                             {"to_read", 3},
                                             {nullptr, 3}});
    const QDate today = kNow.date();
    EXPECT_EQ(CarouselSelection::daysSinceStartLabel(books[0], today), QString());
    EXPECT_EQ(CarouselSelection::daysSinceStartLabel(books[1], today), QStringLiteral("99+"));
    EXPECT_EQ(CarouselSelection::daysSinceStartLabel(books[2], today), QStringLiteral("12"));
    EXPECT_FALSE(CarouselSelection::showsNewBadge(books[3], kNow));
    EXPECT_TRUE(CarouselSelection::showsNewBadge(books[4], kNow));
}

} // namespace
