#pragma once

#include "models/books/book.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <vector>

namespace vellumora {

// Which books the recently-added strip above a book list shows, for a given moment: the books
// being read (started last first), then the new ones (added in the last 7 days, newest first),
// then, when that is at least one and fewer than the bound, the other dated books, newest first.
// Positions in the list it was given; the list is not copied.
struct CarouselSelection
{
    static constexpr int kMaxItems = 20;

    std::vector<int> selected;
    bool hidden = true;

    static CarouselSelection select(const QList<Book>& books, const QDateTime& now,
                                    int maxItems = kMaxItems);
    // The empty selection, any selected book being read (shown), fewer than 10 books, or more
    // than 60 % new ones (hidden), in that order.
    static bool shouldAutoHide(const QList<Book>& books, const std::vector<int>& selected,
                               const QDateTime& now);
    static bool autoHide(const QList<Book>& books, const std::vector<int>& selected,
                         std::size_t freshTotal);
    // Whole calendar days since a reading book was started; empty for none or today; "99+" from
    // 100 days on.
    static QString daysSinceStartLabel(const Book& book, const QDate& today);
    // The "new" badge: added in the last 7 days and without a reading status.
    static bool showsNewBadge(const Book& book, const QDateTime& now);
};

} // namespace vellumora
