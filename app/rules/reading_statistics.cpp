/*
 * Sums the page counts of finished books in one pass.
 */
#include "rules/reading_statistics.h"

namespace vellumora {

std::int64_t totalPagesReadFromFinishedBooks(const QList<Book>& books)
{
    std::int64_t pages = 0;
    for (const auto& book : books) {
        const std::optional<QString>& status = book.readingStatus();
        // Either sign is enough, and a book with both is still added once.
        const bool finished = (status && *status == QLatin1StringView("read")) ||
                              book.finishedReadingAtIfAny() != nullptr;
        if (finished && book.pageCount() && *book.pageCount() > 0)
            pages += *book.pageCount();
    }
    return pages;
}

} // namespace vellumora
