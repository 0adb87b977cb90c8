#pragma once

#include "models/books/book.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace vellumora {

// The dashboard's book lists as positions in the catalogue list it was given (shared, never
// copied): the books kept after the borrowed filter in one order, highest id first (a book
// without id counts as 0), and the reading, to-read and recent lists over that order.
struct DashboardBooks
{
    static constexpr int kRecentCount = 10;
    static constexpr int kStripCount = 10;

    QList<Book> source;
    // The books kept, in the catalogue's order, then highest id first.
    std::vector<int> kept;
    std::vector<int> byIdDescending;
    std::vector<int> reading;
    std::vector<int> toRead;
    std::vector<int> recent;

    // `dropBorrowed`: leave out the books whose status is "borrowed". Meant for the thread pool.
    static DashboardBooks build(QList<Book> books, bool dropBorrowed);

    int total() const { return static_cast<int>(kept.size()); }
    // The first `kStripCount` books of a list as {id, title, author, coverUrl, readingStatus}.
    QVariantList strip(const std::vector<int>& list) const;
};

// What a cover card of a strip shows of a book: {id, title, author, coverUrl}.
QVariantMap bookCardItem(const Book& book);

} // namespace vellumora
