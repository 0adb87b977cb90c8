#pragma once

#include "data/repositories/book_repository.h"

namespace vellumora {

class ApiService;

// The books over the application's ApiService, in either of its modes. Holds nothing else.
class BookRepositoryImpl : public BookRepository
{
public:
    // `api` must outlive the repository.
    explicit BookRepositoryImpl(ApiService& api) : api_(api) {}

    QCoro::Task<QList<Book>> getBooks(std::optional<QString> tag = std::nullopt) override;
    QCoro::Task<Book> getBook(std::int64_t bookId) override;
    // Accepts 201 and 200: the answered book when it has a title, else the book read again by the
    // answered id.
    QCoro::Task<Book> createBook(nlohmann::ordered_json book) override;
    // Accepts 200: the answered book when it has a title, else the book read again.
    QCoro::Task<Book> updateBook(std::int64_t bookId, nlohmann::ordered_json changes) override;
    QCoro::Task<void> deleteBook(std::int64_t bookId) override;
    QCoro::Task<std::optional<Book>> findBookByIsbn(QString isbn) override;
    QCoro::Task<void> reorderBooks(QList<std::int64_t> bookIds) override;
    QCoro::Task<QStringList> getAllAuthors() override;

private:
    ApiService& api_;
};

} // namespace vellumora
