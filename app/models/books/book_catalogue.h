#pragma once

#include "models/books/book.h"

#include <QList>

#include <optional>
#include <string>

namespace vellumora {

// The whole catalogue in list order with the core's change watermark of that same state (none
// before the first change).
struct BookCatalogue
{
    QList<Book> books;
    std::optional<std::string> watermark;
};

} // namespace vellumora
