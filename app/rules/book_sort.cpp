/*
 * Sorts the book list by title or author. Each book is first reduced to lower-cased keys, then a
 * list of positions is sorted by those keys, and finally the books are copied out in that order
 * and replace the caller's list.
 */
#include "rules/book_sort.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>
#include <vector>

namespace vellumora {

namespace {

// The keys of one book, computed once rather than in every comparison.
struct SortKeys
{
    QString title;
    bool hasAuthor = false;
    QString surname;
    QString author;
};

SortKeys keysOf(const Book& book)
{
    SortKeys keys;
    keys.title = book.title().toLower();
    const QString author = book.author().value_or(QString()).trimmed();
    if (!author.isEmpty()) {
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        keys.hasAuthor = true;
        // Any run of blanks separates words, so "A.  B. Stone" gives "stone". The text was trimmed
        // before, otherwise a trailing blank would make the last part empty.
        keys.surname = author.split(blanks).last().toLower();
        keys.author = book.author()->toLower();
    }
    return keys;
}

int compareText(const QString& a, const QString& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareAuthor(const SortKeys& a, const SortKeys& b)
{
    // Two books without author are equal (1 - 1 = 0); if only the first lacks one, 1 - 0 puts it
    // behind.
    if (!a.hasAuthor || !b.hasAuthor)
        return (a.hasAuthor ? 0 : 1) - (b.hasAuthor ? 0 : 1);
    if (const int bySurname = compareText(a.surname, b.surname))
        return bySurname;
    return compareText(a.author, b.author);
}

int compareBooks(const SortKeys& a, const SortKeys& b, SortBy by, SortDir dir)
{
    // Decided before the direction is applied: negating it for desc would bring the books without
    // author to the front.
    if (by == SortBy::author && a.hasAuthor != b.hasAuthor)
        return a.hasAuthor ? -1 : 1;
    int primary = by == SortBy::title ? compareText(a.title, b.title) : compareAuthor(a, b);
    if (dir == SortDir::desc)
        primary = -primary;
    if (primary != 0)
        return primary;
    return by == SortBy::title ? compareAuthor(a, b) : compareText(a.title, b.title);
}

} // namespace

void BookSortList::sortWith(QList<Book>& books, SortBy by, SortDir dir)
{
    std::vector<SortKeys> keys;
    keys.reserve(static_cast<std::size_t>(books.size()));
    for (const auto& book : books)
        keys.push_back(keysOf(book));
    // Positions are sorted instead of books, so keys[i] keeps belonging to books[i] throughout the
    // sort.
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return compareBooks(keys[a], keys[b], by, dir) < 0;
    });
    QList<Book> sorted;
    sorted.reserve(books.size());
    for (const auto i : order)
        sorted.append(books[static_cast<qsizetype>(i)]);
    books = std::move(sorted);
}

} // namespace vellumora
