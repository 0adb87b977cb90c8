// How a reload of the book list reaches the views: books only added or only removed arrive as
// rows inserted or removed (the views keep their place), anything else as one reset; the model's
// signals stay consistent throughout.

#include "app/support/log_capture.h"
#include "models/book_list/book_list_model.h"
#include "support/sample_book.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vellumora;

namespace {

// Books whose list order (by author) is the order of `ids` given.
QList<Book> booksInOrder(const std::vector<int>& ids)
{
    QList<Book> books;
    for (const int id : ids)
        books.append(vellumora::testing::sampleBook(
            id, QStringLiteral("Book %1").arg(id),
            QStringLiteral("Author %1").arg(id, 3, 10, QLatin1Char('0'))));
    return books;
}

TEST(BookListModelReload, AddedOrRemovedBooksAreRowEditsAndAnythingElseAReset)
{
    const struct
    {
        const char* what;
        std::vector<int> before, after;
        int resets, insertedRuns, removedRuns;
    } cases[] = {
        {"the same books", {1, 2, 3}, {1, 2, 3}, 0, 0, 0},
        {"books added among and after", {2, 4, 6}, {1, 2, 3, 4, 6, 7, 8}, 0, 3, 0},
        {"books gone", {1, 2, 3, 4, 5}, {2, 4}, 0, 0, 3},
        {"into an empty list", {}, {1, 2}, 1, 0, 0},
        {"every book gone", {1, 2}, {}, 1, 0, 0},
        {"added and gone at once", {1, 2, 3}, {1, 3, 4}, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const vellumora::testing::LogCapture logs; // the tester's findings
        BookListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        model.setBooks(booksInOrder(c.before));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy counted(&model, &BookListModel::countChanged);

        model.setBooks(booksInOrder(c.after));
        EXPECT_EQ(resets.count(), c.resets);
        EXPECT_EQ(inserted.count(), c.insertedRuns);
        EXPECT_EQ(removed.count(), c.removedRuns);
        EXPECT_EQ(counted.count(), c.before.size() == c.after.size() ? 0 : 1);
        QList<std::int64_t> expected(c.after.begin(), c.after.end());
        EXPECT_EQ(model.shownIds(), expected);
        for (int row = 0; row < model.count(); ++row)
            EXPECT_EQ(model.data(model.index(row), BookListModel::TitleRole).toString(),
                      QStringLiteral("Book %1").arg(c.after[std::size_t(row)]));
        EXPECT_EQ(logs.count(QStringLiteral("FAIL!")), 0) << logs.lines().join('\n').toStdString();
    }
}

} // namespace
