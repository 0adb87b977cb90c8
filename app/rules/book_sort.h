#pragma once

#include "models/books/book.h"

#include <QList>

namespace vellumora {

// The sort key and direction of the book list.
enum class SortBy { author, title };
enum class SortDir { asc, desc };

// The order of the book list:
//  - by author, books without author (none or blank) come last in both directions;
//  - the primary key (title or author) follows the direction; a tie falls to the other key, always
//    ascending;
//  - titles compare lower-cased, by UTF-16 code units; authors by surname (the last word,
//    lower-cased), then by the whole author lower-cased.
// The sort is stable: books equal on both keys keep their order.
class BookSortList
{
public:
    static void sortWith(QList<Book>& books, SortBy by, SortDir dir);
};

} // namespace vellumora
