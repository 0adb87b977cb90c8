/*
 * Turns a book or a text into a repeatable number; bookColorSeed() falls back to textHash() when
 * the book has no usable id.
 */
#include "ui/theme/book_color_seed.h"

#include "models/book.h"

namespace vellumora {

std::uint32_t textHash(const QString& text)
{
    std::uint32_t h = 0;
    for (const QChar unit : text) {
        h += unit.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    // Unsigned overflow has wrapped in the mixing above; the mask keeps 30 bits, and a 0 becomes
    // 1.
    h &= 0x3FFFFFFFu;
    return h == 0 ? 1 : h;
}

std::int64_t bookColorSeed(const Book& book)
{
    if (book.id() && *book.id() != 0)
        return *book.id();
    if (book.isbn() && !book.isbn()->isEmpty())
        return textHash(*book.isbn());
    return textHash(book.title() + QLatin1Char('|') + book.author().value_or(QString()));
}

} // namespace vellumora
