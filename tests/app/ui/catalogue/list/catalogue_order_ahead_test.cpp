// The order made ahead of the library page's first load goes only to the very list it was made
// for, by the same sort, and only once.

#include "app/support/sample_book.h"

#include "models/book_list/book_list_model.h"
#include "ui/catalogue/list/catalogue_order_ahead.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Checks who may collect an order prepared in advance. For each case a fresh order is made from
// one list, asked for with the case's own list and sort, then asked for again with the exact
// arguments it was made with. The second ask must come back empty even when the first was refused,
// and an order that was handed over must filter to the same result as an index prepared on the
// spot. The book list is built anew on each call, so two calls give lists that are equal but
// separate, which one case relies on.
QList<Book> orderAheadBooks()
{
    return {sampleBook(1, "Dune", "Frank Herbert"), sampleBook(2, "Solaris", "Stanisław Lem"),
            sampleBook(3, "Emma", "Jane Austen"), sampleBook(4, "Kindred", "Octavia Butler")};
}

TEST(CatalogueOrderAheadTest, GoesOnlyToTheListItWasMadeForAndOnlyOnce)
{
    const QList<Book> made = orderAheadBooks();
    QList<Book> renamed = made;
    // Writing through the index detaches this copy from the list it shared storage with, so the
    // original keeps its first book.
    renamed[0] = sampleBook(1, "Dune", "Aaron Zed"); // the same size, other books
    const struct
    {
        const char* name;
        QList<Book> asked;
        SortBy by;
        SortDir dir;
        bool taken;
    } cases[] = {
        {"the same list", made, SortBy::author, SortDir::asc, true},
        {"an equal list read again", orderAheadBooks(), SortBy::author, SortDir::asc, false},
        {"the list changed since", renamed, SortBy::author, SortDir::asc, false},
        {"another key", made, SortBy::title, SortDir::asc, false},
        {"another direction", made, SortBy::author, SortDir::desc, false},
    };
    for (const auto& c : cases) {
        // Made anew in each round, because the asks of the round before have used up the last one.
        CatalogueOrderAhead::make(made, SortBy::author, SortDir::asc);
        std::optional<QFuture<BookListIndex>> order =
            CatalogueOrderAhead::take(c.asked, c.by, c.dir);
        ASSERT_EQ(order.has_value(), c.taken) << c.name;
        EXPECT_FALSE(CatalogueOrderAhead::take(made, SortBy::author, SortDir::asc))
            << c.name << ": what was made is given up after one ask";
        if (!order)
            continue;
        order->waitForFinished();
        BookListIndex index = order->takeResult();
        BookListIndex fresh = BookListModel::prepare(made, SortBy::author, SortDir::asc);
        EXPECT_EQ(index.filter({}, SortBy::author, SortDir::asc),
                  fresh.filter({}, SortBy::author, SortDir::asc))
            << c.name;
    }
}

} // namespace
