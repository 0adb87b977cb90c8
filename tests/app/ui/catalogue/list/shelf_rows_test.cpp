/*
 * Checks how spines are packed into shelf rows, first through the static breakRows on bare widths
 * and heights, then through the live model. In the second test a LibraryBookModel feeds a
 * ShelfRowsModel, which has no rows until it is given a width and then follows the shown books.
 * The steps there build on each other: each check relies on the books and the width set before it.
 */
#include "ui/catalogue/list/library_book_model.h"
#include "ui/catalogue/list/shelf_rows_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vellumora;

namespace {

using Slot = ShelfRowsModel::Slot;
using Row = ShelfRowsModel::Row;

void PrintTo(const Row& r, std::ostream* os)
{
    *os << "{" << r.first << "," << r.count << "," << r.height << "}";
}

TEST(ShelfRowsTest, BreaksSpinesIntoRowsAtTheShelfWidth)
{
    const std::vector<Slot> spaces = {{66, 220}, {72, 256}, {66, 232}, {78, 244}, {66, 220}};
    struct Case
    {
        qreal width;
        std::vector<Row> rows;
    };
    // A row takes spaces while their widths still fit and is as high as its tallest one. At 150
    // the first row holds 66 + 72 = 138, since a third space would make 204. A space wider than
    // the shelf still gets a row of its own, as 72 does at width 70.
    const Case cases[] = {
        {1000, {{0, 5, 256}}},
        {348, {{0, 5, 256}}},              // exactly full
        {347, {{0, 4, 256}, {4, 1, 220}}}, // one pixel short
        {150, {{0, 2, 256}, {2, 2, 244}, {4, 1, 220}}},
        {70, {{0, 1, 220}, {1, 1, 256}, {2, 1, 232}, {3, 1, 244}, {4, 1, 220}}},
        {0, {{0, 1, 220}, {1, 1, 256}, {2, 1, 232}, {3, 1, 244}, {4, 1, 220}}}, // one each
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(ShelfRowsModel::breakRows(spaces, c.width), c.rows);
    }
    EXPECT_TRUE(ShelfRowsModel::breakRows({}, 500).empty());
}

TEST(ShelfRowsTest, FollowsTheShownBooksAndNewBooksTakeMoreRoom)
{
    LibraryBookModel books;
    QList<Book> list;
    for (int id : {7, 12}) { // spines 66 and 60 wide
        Book::Fields f;
        f.id = id;
        f.title = id == 7 ? QStringLiteral("A") : QStringLiteral("B");
        f.addedAt = QDateTime::currentDateTime().addDays(id == 7 ? -1 : -30);
        list << Book(std::move(f));
    }
    books.setBooks(list);
    ShelfRowsModel rows(books);
    books.setBooks(list.mid(0, 1));
    EXPECT_TRUE(rows.rows().empty()) << "no rows before a shelf gives its width";
    books.setBooks(list);
    rows.setAvailableWidth(66 + 10 + 60 + 6); // the new book has 5 on each side
    ASSERT_EQ(rows.rows().size(), 1u);
    // One less than the width that held both books, so the second one moves to a new row.
    rows.setAvailableWidth(66 + 10 + 60 + 5);
    EXPECT_EQ(rows.rows().size(), 2u);

    const QVariantList spines = rows.data(rows.index(0), ShelfRowsModel::SpinesRole).toList();
    ASSERT_EQ(spines.size(), 1);
    const QVariantMap spine = spines[0].toMap();
    EXPECT_EQ(spine["spineHeight"].toInt(), 256);
    EXPECT_TRUE(spine["isNew"].toBool());

    // Created after the width changes, so their resets are not counted.
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    books.setBooks(list); // the same books: the rows stay
    EXPECT_EQ(resets.size(), 0);
    books.apply({std::nullopt, std::nullopt, QStringLiteral("b"), true}, SortBy::title,
                SortDir::asc);
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(rows.rows().size(), 1u);
}

} // namespace
