// /api/collections: collections, their books, and book list files imported into one; and
// /api/books/<id>/collections, the collections one book is in:
//
//   GET /api/books/<id>/collections     the collections holding the book, in list order
//   PUT /api/books/<id>/collections     {"collection_ids": [...]}: the book's complete new set

#include "core/base/json_reply.h"
#include "core/circulation/book_list_file.h"
#include "core/circulation/collection_file_import.h"
#include "core/http/books/book_json.h"
#include "core/http/circulation/circulation_json.h"
#include "core/http/record_request.h"
#include "core/http/route_table.h"
#include "core/store/books/book_repository.h"
#include "core/store/collections/collection_repository.h"
#include "core/store/sql/record_errors.h"

using namespace vellumora::core;
using nlohmann::ordered_json;

namespace {

// Collection ids are UUIDs, but any text without a slash routes here: an unknown one answers 404.
#define VL_COLLECTION_PATH R"(/api/collections/([^/]+))"

void listCollections(const httplib::Request&, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        ordered_json out = ordered_json::array();
        for (const auto& c : store::CollectionRepository(db).list())
            out.push_back(http::collectionJson(c));
        http::replyJson(response, 200, out);
    });
}

void createCollection(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto body = http::objectBody(request);
        const auto name = http::requiredText(body, "name");
        const auto description = http::textField(body, "description");
        const auto source = http::textField(body, "source").value_or("manual");
        const auto stored = store::CollectionRepository(db).create(name, description, source);
        http::replyJson(response, 201, http::collectionJson(stored));
    });
}

void deleteCollection(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        store::CollectionRepository(db).remove(request.matches[1].str());
        http::replyJson(response, 200, {{"message", "Collection deleted successfully"}});
    });
}

// The member books in the book form, in the order they joined the collection.
void collectionBooks(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        store::BookRepository catalogue(db);
        ordered_json out = ordered_json::array();
        for (const auto id : store::CollectionRepository(db).bookIds(request.matches[1].str()))
            if (const auto book = catalogue.find(id))
                out.push_back(http::BookJson::fromCore(*book));
        http::replyJson(response, 200, out);
    });
}

void addBook(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto bookId = http::pathId(request, 2, "Book");
        store::CollectionRepository(db).addBook(request.matches[1].str(), bookId);
        http::replyJson(response, 200, {{"message", "Book added to collection"}});
    });
}

// A multipart upload whose "file" field holds a book list; "owned" (true or false) says whether
// the user owns the books.
void importBooks(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const std::string collectionId = request.matches[1].str();
        store::CollectionRepository(db).get(collectionId); // 404 before the file is looked at
        if (!request.has_file("file"))
            throw http::BadRequest("A book list file is required in the form field \"file\"");
        bool owned = false;
        if (request.has_param("owned")) {
            const auto flag = request.get_param_value("owned");
            if (flag != "true" && flag != "false")
                throw http::BadRequest("owned must be true or false");
            owned = flag == "true";
        }
        const auto file = request.get_file_value("file");
        const auto list = circulation::readBookListFile(file.filename, file.content);
        const auto result = circulation::CollectionFileImport(db).run(collectionId, list, owned);
        http::replyJson(response, 200, {{"imported", result.imported}, {"errors", result.errors}});
    });
}

// The book's collections; 404 for a book that is not in the catalogue.
void bookCollections(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto bookId = http::pathId(request, 1, "Book");
        if (!store::BookRepository(db).find(bookId))
            throw store::MissingRecord("Book " + std::to_string(bookId) + " not found");
        ordered_json out = ordered_json::array();
        for (const auto& c : store::CollectionRepository(db).listForBook(bookId))
            out.push_back(http::collectionJson(c));
        http::replyJson(response, 200, out);
    });
}

void setBookCollections(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto bookId = http::pathId(request, 1, "Book");
        const auto body = http::objectBody(request);
        const auto list = body.find("collection_ids");
        if (list == body.end() || !list->is_array())
            throw http::BadRequest("collection_ids must be a list of collection ids");
        std::vector<std::string> ids;
        for (const auto& id : *list) {
            if (!id.is_string())
                throw http::BadRequest("collection_ids must be a list of collection ids");
            ids.push_back(id.get<std::string>());
        }
        // An unknown book or collection is refused before anything changes (404).
        store::CollectionRepository(db).setBookCollections(bookId, ids);
        http::replyJson(response, 200, {{"message", "Book collections updated"}});
    });
}

} // namespace

VL_HTTP_ROUTES(collections)
{
    routes.get("/api/collections", listCollections);
    routes.post("/api/collections", createCollection);
    routes.del(VL_COLLECTION_PATH, deleteCollection);
    routes.get(VL_COLLECTION_PATH "/books", collectionBooks);
    routes.post(VL_COLLECTION_PATH "/books", importBooks);
    routes.post(VL_COLLECTION_PATH R"(/books/(\d+))", addBook);
    routes.get(R"(/api/books/(\d+)/collections)", bookCollections);
    routes.put(R"(/api/books/(\d+)/collections)", setBookCollections);
}
