// Collections through the local API. Bridge mode sends the same requests to the core's own server,
// most of them on the retrying local client so that a stopped server is started again first.

#include "services/api/api_service.h"

#include "booklist/book_list_text.h"
#include "services/api/api_service_support.h"
#include "services/app_exception.h"
#include "utils/json/json_errors.h"

#include <QFile>

namespace vellumora {

using namespace api_support;
using nlohmann::ordered_json;

namespace {

QString collectionPath(const QString& collectionId)
{
    return QStringLiteral("/api/collections/") + collectionId;
}

// The file an import sends: the bytes as they are, or read from a path. Either is refused above
// the book list import's bound, a file before it is read.
QByteArray importedFile(const QVariant& source)
{
    if (source.typeId() == QMetaType::QByteArray) {
        booklist::checkFileSize(static_cast<std::uint64_t>(source.toByteArray().size()));
        return source.toByteArray();
    }
    if (source.typeId() != QMetaType::QString)
        throw AppException(QStringLiteral("Unsupported file source type"));
    const QString path = source.toString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") +
                           file.errorString());
    booklist::checkFileSize(static_cast<std::uint64_t>(file.size()));
    return file.readAll();
}

// HTTP mode sends on the main client; bridge mode on the core's own server, through the retrying
// local client unless `retrying` is false.
QCoro::Task<ApiResponse> send(const ApiService& api, HttpRequest request, bool retrying = true)
{
    // No co_await inside a conditional expression: GCC 12 destroys its temporaries twice.
    HttpClient client = api.mainClient();
    if (api.useFfi() && retrying)
        client = co_await ApiService::getLocalClient();
    else if (api.useFfi())
        client = ApiService::localServerClient();
    co_return ApiResponse::fromHttp(co_await client.send(std::move(request)));
}

// A reply holding a list of collections; `what` names it in the type error of anything else.
QList<Collection> collectionsOf(const ApiResponse& reply, const char* what)
{
    if (!reply.data.is_array())
        throw JsonTypeError(std::string("Type error in ") + what +
                            ": the reply must be a list, found " + reply.data.type_name());
    QList<Collection> out;
    out.reserve(static_cast<qsizetype>(reply.data.size()));
    for (const auto& element : reply.data)
        out.append(Collection::fromJson(element));
    return out;
}

} // namespace

QCoro::Task<QList<Collection>> ApiService::getCollections()
{
    const ApiResponse reply =
        co_await send(*this, HttpRequest::make("GET", QStringLiteral("/api/collections")));
    co_return collectionsOf(reply, "collections");
}

QCoro::Task<QList<Collection>> ApiService::getBookCollections(std::int64_t bookId)
{
    const ApiResponse reply = co_await send(
        *this, HttpRequest::make("GET", QStringLiteral("/api/books/%1/collections").arg(bookId)));
    co_return collectionsOf(reply, "a book's collections");
}

QCoro::Task<void> ApiService::updateBookCollections(std::int64_t bookId, QStringList collectionIds)
{
    ordered_json ids = ordered_json::array();
    for (const QString& id : collectionIds)
        ids.push_back(utf8(id));
    HttpRequest request =
        HttpRequest::make("PUT", QStringLiteral("/api/books/%1/collections").arg(bookId),
                          ordered_json{{"collection_ids", std::move(ids)}});
    co_await send(*this, std::move(request), false);
}

QCoro::Task<Collection> ApiService::createCollection(QString name,
                                                     std::optional<QString> description)
{
    HttpRequest request = HttpRequest::make(
        "POST", QStringLiteral("/api/collections"),
        ordered_json{
            {"name", utf8(name)},
            {"description", description ? ordered_json(utf8(*description)) : ordered_json()},
            {"source", "manual"}});
    const ApiResponse reply = co_await send(*this, std::move(request));
    co_return Collection::fromJson(reply.data);
}

QCoro::Task<void> ApiService::deleteCollection(QString collectionId)
{
    HttpRequest request = HttpRequest::make("DELETE", collectionPath(collectionId));
    co_await send(*this, std::move(request));
}

QCoro::Task<ordered_json> ApiService::getCollectionBooks(QString collectionId)
{
    HttpRequest request = HttpRequest::make("GET", collectionPath(collectionId) + "/books");
    ordered_json body;
    try {
        body = (co_await send(*this, std::move(request))).data;
    } catch (...) {
        co_return ordered_json::array();
    }
    if (body.is_array())
        co_return body;
    if (body.is_object()) {
        if (const auto books = body.find("books"); books != body.end() && books->is_array())
            co_return *books;
    }
    co_return ordered_json::array();
}

QCoro::Task<void> ApiService::addBookToCollection(QString collectionId, std::int64_t bookId)
{
    HttpRequest request = HttpRequest::make("POST", collectionPath(collectionId) +
                                                        QStringLiteral("/books/%1").arg(bookId));
    co_await send(*this, std::move(request), false);
}

QCoro::Task<ApiResponse> ApiService::importCollectionBooks(QString collectionId, QVariant source,
                                                           QString fileName, bool owned)
{
    HttpMultipartBody form;
    form.addFile(QStringLiteral("file"), fileName, importedFile(source));
    HttpRequest request =
        HttpRequest::make("POST", collectionPath(collectionId) + "/books", std::move(form));
    request.queryParameters.append(
        {QStringLiteral("owned"), owned ? QStringLiteral("true") : QStringLiteral("false")});
    co_return co_await send(*this, std::move(request), false);
}

} // namespace vellumora
