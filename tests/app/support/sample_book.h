#pragma once

#include "models/books/book.h"

#include <optional>

namespace vellumora::testing {

// A catalogue book with the fields the book lists filter and sort by.
inline Book sampleBook(std::int64_t id, QString title, std::optional<QString> author,
                       std::optional<QString> status = std::nullopt, bool owned = true,
                       std::optional<QStringList> subjects = std::nullopt)
{
    Book::Fields f;
    f.id = id;
    f.title = std::move(title);
    f.author = std::move(author);
    f.readingStatus = std::move(status);
    f.owned = owned;
    f.subjects = std::move(subjects);
    return Book(std::move(f));
}

} // namespace vellumora::testing
