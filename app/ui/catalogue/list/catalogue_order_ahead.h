#pragma once

#include "models/book_list/book_list_index.h"

#include <QFuture>
#include <QList>

#include <optional>

namespace vellumora {

// The order of the whole catalogue by the saved sort, made on a worker the moment the read that
// start-up began has the books, while the window is still being built: the library page's first
// load takes it instead of making it after the page exists. One at a time; what is made is kept
// only until the next load asks, and at most kKeptMs.
class CatalogueOrderAhead
{
public:
    static constexpr int kKeptMs = 30'000;

    // Starts making the order of `books` by `by` / `dir`; from any thread.
    static void make(const QList<Book>& books, SortBy by, SortDir dir);
    // The order made for exactly `books` (the same list, not an equal one) by the same sort;
    // none otherwise. What was made is given up either way.
    static std::optional<QFuture<BookListIndex>> take(const QList<Book>& books, SortBy by,
                                                      SortDir dir);
};

} // namespace vellumora
