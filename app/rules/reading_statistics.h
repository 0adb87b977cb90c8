#pragma once

#include "models/books/book.h"

#include <QList>

#include <cstdint>

namespace vellumora {

// The pages read in finished books: the page counts above 0 of the books whose reading status is
// "read" or that have a finish date.
std::int64_t totalPagesReadFromFinishedBooks(const QList<Book>& books);

} // namespace vellumora
