// Books: the list and one book, creation with the first copy, update, deletion and reordering,
// and the searches over the whole catalogue (by ISBN, the authors).

#include "services/api/api_service.h"
#include "utils/text/isbn_validator.h"

#include "models/book_list/book_list_json.h"
#include "services/api/api_request_error.h"
#include "services/api/api_service_support.h"
#include "services/app_exception.h"
#include "services/bridge/catalogue_runs.h"
#include "services/bridge/core_book_from_map.h"
#include "services/bridge/ffi_service.h"
#include "services/catalogue/catalogue_thread.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace vellumora {

using namespace api_support;
using nlohmann::ordered_json;

namespace {

QString bookPath(std::int64_t bookId)
{
    return QStringLiteral("/api/books/%1").arg(bookId);
}

// Raises AppException(`wrap` + the text of the failure `failure`).
[[noreturn]] void raiseWrapped(const QString& wrap, std::exception_ptr failure)
{
    throw AppException(wrap + errorText(std::move(failure)));
}

} // namespace

QCoro::Task<QList<Book>> ApiService::getBooks(std::optional<QString> tag,
                                              std::optional<QString> title)
{
    if (useFfi_)
        co_return co_await FfiService::instance().getBooks(tag, title);

    std::exception_ptr failure;
    try {
        if (!title && !tag) {
            std::optional<QList<Book>> whole = co_await wholeCatalogue();
            if (whole)
                co_return std::move(*whole);
        }
        HttpRequest request = HttpRequest::make("GET", QStringLiteral("/api/books"));
        if (title)
            request.queryParameters.append({QStringLiteral("title"), *title});
        if (tag)
            request.queryParameters.append({QStringLiteral("tag"), *tag});
        // The whole catalogue: read as bytes by the bulk reader, not as one JSON tree, and sent
        // as it is: compressing megabytes for the loopback costs the server far more than it saves.
        request.responseType = HttpResponseType::Bytes;
        request.setHeader("Accept-Encoding", "identity");
        HttpResponse response = co_await main_.send(std::move(request));
        if (response.statusCode != 200)
            throw AppException(
                QStringLiteral("Failed to load books (Status: %1)").arg(response.statusCode));
        // The reader's padding is added to the body itself (within the room the transport left
        // past its end), so that tens of megabytes are read where they arrived, not copied.
        QByteArray body = std::move(response.bytes);
        response = {};
        const qsizetype length = body.size();
        body.resize(length + qsizetype(BookListJson::kPadding), ' ');
        // Read on the catalogue thread: 100k books never stall the interface.
        // (The work and its task are named locals: g++ 12 destroys a temporary lambda of an
        // awaited call twice.)
        auto parse = [body = std::move(body), length] {
            return BookListJson::parse(std::string_view(body.constData(), std::size_t(length)),
                                       BookListJson::kPadding);
        };
        QCoro::Task<QList<Book>> parsing = onCatalogueThread(std::move(parse));
        QList<Book> books = co_await std::move(parsing);
        releaseFreedMemoryLater();
        co_return books;
    } catch (...) {
        failure = std::current_exception();
    }
    raiseWrapped(QStringLiteral("Failed to load books: "), failure);
}

QCoro::Task<std::optional<QList<Book>>> ApiService::wholeCatalogue()
{
    // As the core's catalogue call answers it, read as the bridge reads that answer (in runs side
    // by side); none from a server without that route, whose book list is read instead.
    HttpRequest request = HttpRequest::make("GET", QStringLiteral("/api/books/catalogue"));
    request.responseType = HttpResponseType::Bytes;
    request.setHeader("Accept-Encoding", "identity");
    HttpResponse response;
    try {
        response = co_await main_.send(std::move(request));
    } catch (const ApiRequestError& e) {
        if (e.kind() == ApiRequestError::Kind::BadResponse && e.response() &&
            e.response()->statusCode == 404)
            co_return std::nullopt;
        throw;
    }
    if (response.statusCode != 200)
        throw AppException(
            QStringLiteral("Failed to load books (Status: %1)").arg(response.statusCode));
    QByteArray body = std::move(response.bytes);
    response = {};
    // (A named local: g++ 12 destroys a temporary lambda of an awaited call twice.)
    auto read = [body = std::move(body)] {
        return readCatalogueAnswer(std::string_view(body.constData(), std::size_t(body.size())))
            .books;
    };
    QCoro::Task<QList<Book>> reading = onCatalogueThread(std::move(read));
    QList<Book> books = co_await std::move(reading);
    releaseFreedMemoryLater();
    co_return books;
}

QCoro::Task<Book> ApiService::getBook(std::int64_t bookId)
{
    if (useFfi_)
        co_return co_await FfiService::instance().getBook(bookId);

    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await main_.get(bookPath(bookId));
        if (response.statusCode != 200)
            throw AppException(QStringLiteral("Failed to load book"));
        co_return Book::fromJson(response.data);
    } catch (...) {
        failure = std::current_exception();
    }
    raiseWrapped(QStringLiteral("Failed to load book: "), failure);
}

QCoro::Task<ApiResponse> ApiService::createBook(ordered_json book)
{
    const QString path = QStringLiteral("/api/books");
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("POST", path, book));

    std::exception_ptr failure;
    try {
        const protocol::CoreBook stored =
            co_await FfiService::instance().createBook(CoreBookFromMap::forCreate(book));
        // Only an explicit false makes a book that is not owned.
        if (valueOf(book, "owned") != false) {
            if (!stored.id)
                throw AppException(QStringLiteral("Native createBook returned null ID"));
            ordered_json firstCopy = {
                {"book_id", *stored.id}, {"is_temporary", false}, {"status", "available"}};
            co_await createCopy(std::move(firstCopy));
            // The book was stored as not owned until it had its copy.
            std::exception_ptr ownership;
            try {
                ordered_json owned = {{"owned", true}};
                co_await updateBook(*stored.id, std::move(owned));
                log(QStringLiteral("✅ Ownership status updated to true for Book ID %1")
                        .arg(*stored.id));
            } catch (...) {
                ownership = std::current_exception();
            }
            if (ownership)
                log(QStringLiteral("⚠️ Failed to update ownership status: ") +
                    errorText(ownership));
        }
        co_return ApiResponse::withData(
            201, path,
            {{"id", stored.id ? ordered_json(*stored.id) : ordered_json()},
             {"title", stored.title}});
    } catch (...) {
        failure = std::current_exception();
    }
    const QString error = errorText(failure);
    log(QStringLiteral("FFI createBook error: ") + error);
    co_return ApiResponse::withMessage(500, path, error);
}

QCoro::Task<ApiResponse> ApiService::updateBook(std::int64_t bookId, ordered_json changes)
{
    const QString path = bookPath(bookId);
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("PUT", path, changes));

    std::exception_ptr failure;
    try {
        FfiService& ffi = FfiService::instance();
        const Book current = co_await ffi.getBook(bookId);
        const protocol::CoreBook stored =
            co_await ffi.updateBook(bookId, CoreBookFromMap::overlay(bookId, changes, current));
        co_return ApiResponse::withData(
            200, path,
            {{"id", stored.id ? ordered_json(*stored.id) : ordered_json(bookId)},
             {"title", stored.title},
             {"message", "Book updated successfully"}});
    } catch (...) {
        failure = std::current_exception();
    }
    const QString error = errorText(failure);
    log(QStringLiteral("FFI updateBook error: ") + error);
    co_return ApiResponse::withMessage(500, path, error);
}

QCoro::Task<ApiResponse> ApiService::deleteBook(std::int64_t bookId)
{
    const QString path = bookPath(bookId);
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("DELETE", path));

    std::exception_ptr failure;
    try {
        co_await FfiService::instance().deleteBook(bookId);
        co_return ApiResponse::withData(200, path, {{"message", "Book deleted successfully"}});
    } catch (...) {
        failure = std::current_exception();
    }
    const QString error = errorText(failure);
    log(QStringLiteral("FFI deleteBook error: ") + error);
    co_return ApiResponse::withMessage(500, path, error);
}

QCoro::Task<void> ApiService::reorderBooks(QList<std::int64_t> bookIds)
{
    if (useFfi_) {
        co_await rethrowLogged(QStringLiteral("FFI reorderBooks error: "),
                               FfiService::instance().reorderBooks(bookIds));
        co_return;
    }
    ordered_json ids = ordered_json::array();
    for (const std::int64_t id : bookIds)
        ids.push_back(id);
    auto request = [](HttpClient client, ordered_json body) -> QCoro::Task<void> {
        co_await client.patch(QStringLiteral("/api/books/reorder"), body);
    }(main_, {{"book_ids", std::move(ids)}});
    co_await rethrowLogged(QStringLiteral("Error reordering books: "), std::move(request));
}

QCoro::Task<std::optional<Book>> ApiService::findBookByIsbn(QString isbn)
{
    if (isbn.isEmpty())
        co_return std::nullopt;
    const QString wanted = IsbnValidator::key(isbn);
    if (wanted.size() != 10 && wanted.size() != 13)
        co_return std::nullopt;
    // The core answers from its ISBN index: the first book in list order, as a pass over the
    // whole list would. In bridge mode it is one bridge call: the form asks on every ISBN typed,
    // and a loopback round trip costs more than the look-up itself.
    if (useFfi_) {
        std::optional<Book> found = co_await FfiService::instance().findBookByIsbn(wanted);
        co_return found;
    }
    try {
        const HttpResponse response =
            co_await main_.get(QStringLiteral("/api/books/isbn/") + wanted);
        if (response.statusCode == 200 && response.data.contains("book"))
            co_return Book::fromJson(response.data["book"]);
    } catch (...) {
        // Not found, whatever the reason.
    }
    co_return std::nullopt;
}

QCoro::Task<QSet<QString>> ApiService::findCataloguedIsbns(QStringList isbns)
{
    QSet<QString> held;
    if (isbns.isEmpty())
        co_return held;
    if (useFfi_) {
        const QStringList keys = co_await FfiService::instance().findCataloguedIsbns(isbns);
        held = QSet<QString>(keys.begin(), keys.end());
        co_return held;
    }
    ordered_json body{{"isbns", ordered_json::array()}};
    for (const QString& isbn : isbns)
        body["isbns"].push_back(isbn.toStdString());
    const HttpResponse response =
        co_await main_.post(QStringLiteral("/api/books/isbns/catalogued"), body);
    const auto keys = response.data.find("isbns");
    if (keys == response.data.end() || !keys->is_array())
        throw AppException(QStringLiteral("The core's answer holds no ISBN list"));
    for (const auto& key : *keys)
        if (key.is_string())
            held.insert(QString::fromStdString(key.get<std::string>()));
    co_return held;
}

QCoro::Task<QStringList> ApiService::getAllAuthors()
{
    std::exception_ptr failure;
    try {
        static const QRegularExpression separator(QStringLiteral("[,;]\\s*"));
        // The core sends each distinct author text once, from its author index.
        const HttpClient client = useFfi_ ? localServerClient() : main_;
        const HttpResponse response = co_await client.get(QStringLiteral("/api/books/authors"));
        const auto texts = response.data.find("authors");
        if (texts == response.data.end() || !texts->is_array())
            throw AppException(QStringLiteral("Failed to load authors"));
        std::set<QString> names;
        for (const auto& text : *texts) {
            if (!text.is_string())
                continue;
            for (const QString& piece :
                 QString::fromStdString(text.get<std::string>()).split(separator)) {
                const QString name = piece.trimmed();
                if (!name.isEmpty())
                    names.insert(name);
            }
        }
        QStringList sorted(names.begin(), names.end());
        std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
            return a.toLower() < b.toLower();
        });
        co_return sorted;
    } catch (...) {
        failure = std::current_exception();
    }
    log(QStringLiteral("Error fetching all authors: ") + errorText(failure));
    co_return QStringList();
}

} // namespace vellumora
