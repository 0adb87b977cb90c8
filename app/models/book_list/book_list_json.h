#pragma once

#include "models/books/book.h"

#include <QList>

#include <cstddef>
#include <string>
#include <string_view>

namespace vellumora {

// The bulk form of the book list, {"books": [...]}, as the local API's book list and the catalogue
// exports carry it. Reads with simdjson and writes with a streaming writer; each book follows
// exactly the rules of Book::fromJson and Book::toJson.
class BookListJson
{
public:
    // The books of the document's "books" list, in order; a document without a "books" list
    // gives an empty list. Throws JsonTypeError for a book that Book::fromJson would refuse and
    // JsonParseError for a text that is not JSON.
    static QList<Book> parse(std::string_view document);
    // The same over a text followed by `padding` readable, initialized bytes: with enough of them
    // (kPadding) the text is read where it is, not copied first.
    static QList<Book> parse(std::string_view document, std::size_t padding);
    static const std::size_t kPadding;

    // {"books":[…]} with every book in its 24-key form.
    static std::string write(const QList<Book>& books);
};

} // namespace vellumora
