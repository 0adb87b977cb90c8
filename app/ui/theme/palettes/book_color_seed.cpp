/*
 * Picks the first usable source for a book's colour seed, so an id of 0 or an empty ISBN falls
 * through to the next one.
 */
#include "ui/theme/palettes/book_color_seed.h"

#include "models/books/book.h"

namespace vellumora {

std::int64_t bookColorSeed(const Book& book)
{
    if (book.id() && *book.id() != 0)
        return *book.id();
    if (book.isbn() && !book.isbn()->isEmpty())
        return textHash(*book.isbn());
    return textHash(book.title() + QLatin1Char('|') + book.author().value_or(QString()));
}

} // namespace vellumora
