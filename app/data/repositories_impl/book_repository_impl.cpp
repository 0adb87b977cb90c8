#include "data/repositories_impl/book_repository_impl.h"

#include "data/repositories_impl/repository_replies.h"
#include "services/api_service.h"

namespace vellumora {

using nlohmann::ordered_json;

namespace {

bool hasTitle(const ordered_json& body)
{
    return body.is_object() && body.contains("title");
}

} // namespace

QCoro::Task<QList<Book>> BookRepositoryImpl::getBooks(std::optional<QString> tag)
{
    co_return co_await api_.getBooks(std::move(tag));
}

QCoro::Task<Book> BookRepositoryImpl::getBook(std::int64_t bookId)
{
    co_return co_await api_.getBook(bookId);
}

QCoro::Task<Book> BookRepositoryImpl::createBook(ordered_json book)
{
    const ApiResponse reply = co_await api_.createBook(std::move(book));
    if (repository_replies::statusIn(reply, 201, 200)) {
        if (hasTitle(reply.data))
            co_return Book::fromJson(reply.data);
        if (reply.data.is_object() && reply.data.contains("id") &&
            reply.data["id"].is_number_integer())
            co_return co_await api_.getBook(reply.data["id"].get<std::int64_t>());
    }
    repository_replies::fail("create book", reply);
}

QCoro::Task<Book> BookRepositoryImpl::updateBook(std::int64_t bookId, ordered_json changes)
{
    const ApiResponse reply = co_await api_.updateBook(bookId, std::move(changes));
    if (!reply.hasStatus(200))
        repository_replies::fail("update book", reply);
    if (hasTitle(reply.data))
        co_return Book::fromJson(reply.data);
    co_return co_await api_.getBook(bookId);
}

QCoro::Task<void> BookRepositoryImpl::deleteBook(std::int64_t bookId)
{
    const ApiResponse reply = co_await api_.deleteBook(bookId);
    if (!reply.hasStatus(200))
        repository_replies::fail("delete book", reply);
}

QCoro::Task<std::optional<Book>> BookRepositoryImpl::findBookByIsbn(QString isbn)
{
    co_return co_await api_.findBookByIsbn(std::move(isbn));
}

QCoro::Task<void> BookRepositoryImpl::reorderBooks(QList<std::int64_t> bookIds)
{
    co_await api_.reorderBooks(std::move(bookIds));
}

QCoro::Task<QStringList> BookRepositoryImpl::getAllAuthors()
{
    co_return co_await api_.getAllAuthors();
}

} // namespace vellumora
