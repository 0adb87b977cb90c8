#pragma once

#include "models/books/book.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace vellumora {

// The catalogue's books as the screens reach them. Book maps carry the snake_case keys of the
// book JSON form.
class BookRepository
{
public:
    virtual ~BookRepository() = default;

    // The whole catalogue, or the books on the shelf named `tag`.
    virtual QCoro::Task<QList<Book>> getBooks(std::optional<QString> tag = std::nullopt) = 0;
    virtual QCoro::Task<Book> getBook(std::int64_t bookId) = 0;
    // The new book; at least its id and title (read it again for the rest).
    virtual QCoro::Task<Book> createBook(nlohmann::ordered_json book) = 0;
    // The changed book; at least its id and title.
    virtual QCoro::Task<Book> updateBook(std::int64_t bookId, nlohmann::ordered_json changes) = 0;
    virtual QCoro::Task<void> deleteBook(std::int64_t bookId) = 0;
    virtual QCoro::Task<std::optional<Book>> findBookByIsbn(QString isbn) = 0;
    virtual QCoro::Task<void> reorderBooks(QList<std::int64_t> bookIds) = 0;
    virtual QCoro::Task<QStringList> getAllAuthors() = 0;
};

} // namespace vellumora
