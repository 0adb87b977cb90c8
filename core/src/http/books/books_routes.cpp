// /api/books: the catalogue's books in the book form of the local API, as the application's HTTP
// mode reads and writes them (and its port probe, GET /api/books?limit=1); and the whole
// catalogue as the core's own catalogue call answers it, which that mode loads the list from.

#include "core/base/core_error.h"
#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/http/books/book_body.h"
#include "core/http/books/book_json.h"
#include "core/http/record_request.h"
#include "core/http/route_table.h"
#include "core/store/books/book_extras.h"
#include "core/store/books/book_lookups.h"
#include "core/store/books/book_repository.h"
#include "core/store/library/library_data.h"
#include "core/store/sql/record_errors.h"

#include "base/http_front/guarded_server.h"

#include "protocol/records/book_records.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>

using namespace vellumora::core;
using nlohmann::ordered_json;
using store::BookExtras;
using store::BookRepository;

namespace {

// Books read at once for a piece of the whole list: as many as fill what is left of the piece at
// the size of the books written so far (a first guess before any), within bounds, so that a piece
// of large books is no larger than was reserved for it by more than a book.
constexpr std::size_t kMostBooksPerBatch = 256;
constexpr std::size_t kFirstGuessBookBytes = 4096;

std::size_t booksToFill(std::size_t room, std::size_t written, std::size_t bytes)
{
    const auto perBook = written ? std::max<std::size_t>(1, bytes / written) : kFirstGuessBookBytes;
    return std::clamp<std::size_t>(room / perBook + 1, 1, kMostBooksPerBatch);
}

// "limit": a whole number of books, 0 or more.
std::optional<std::int64_t> parseLimit(const std::string& text)
{
    std::int64_t value = -1;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

store::MissingRecord missingBookRecord(std::int32_t id)
{
    return store::MissingRecord("Book " + std::to_string(id) + " not found");
}

// The stored book in the book form, read in the writer's or reader's own transaction.
ordered_json bookJson(SQLite::Database& connection, std::int32_t id)
{
    const auto book = BookRepository::findIn(connection, id);
    if (!book)
        throw missingBookRecord(id);
    return http::BookJson::fromCore(*book, BookExtras::of(connection, id));
}

// Streams the books of `ids` in their order, a batch at a time as the reader takes them, between
// `head` and `tail`; `write` appends one book. A book gone meanwhile is left out, or cuts the
// answer when `everyBook`. The library is never held between pieces (a restore must be able to
// close it), and a library other than the listed one cuts the answer.
using WriteBook = std::function<void(std::string& piece, SQLite::Database& connection,
                                     const vellumora::protocol::CoreBook& book, bool first)>;
void streamBooks(httplib::Response& response, const std::string& contentType,
                 std::shared_ptr<const std::vector<std::int32_t>> ids, std::string head,
                 std::string tail, WriteBook write, bool everyBook = false)
{
    vellumora::http_front::GuardedServer::streamAnswer(
        response, contentType,
        [ids = std::move(ids), head = std::move(head), tail = std::move(tail),
         write = std::move(write), everyBook,
         listed = std::weak_ptr<store::Database>(CoreContext::instance().database()),
         at = std::size_t{0}, first = true, written = std::size_t{0},
         bytes = std::size_t{0}](std::string& piece) mutable {
            if (at == 0 && first)
                piece = head;
            const auto library = CoreContext::instance().database();
            if (library != listed.lock())
                throw CoreError("The library changed while its books were being sent");
            constexpr auto kPiece = vellumora::http_front::GuardedServer::kAnswerPiece;
            while (piece.size() < kPiece && at < ids->size()) {
                const auto batch =
                    std::min(booksToFill(kPiece - piece.size(), written, bytes), ids->size() - at);
                const auto before = piece.size();
                library->read([&](SQLite::Database& connection) {
                    const auto visited = BookRepository::forIdsIn(
                        connection, std::span(ids->data() + at, batch),
                        [&](const vellumora::protocol::CoreBook& book) {
                            write(piece, connection, book, std::exchange(first, false));
                        });
                    if (everyBook && visited != batch)
                        throw CoreError("A book was deleted while the catalogue was being sent");
                    written += visited;
                });
                bytes += piece.size() - before;
                at += batch;
            }
            if (at < ids->size())
                return true;
            piece += tail;
            return false;
        });
}

void listBooks(const httplib::Request& request, httplib::Response& response)
{
    store::BookQuery query;
    if (request.has_param("title"))
        query.title = request.get_param_value("title");
    if (request.has_param("tag"))
        query.tag = request.get_param_value("tag");
    if (request.has_param("limit")) {
        query.limit = parseLimit(request.get_param_value("limit"));
        if (!query.limit)
            return http::replyError(response, 400, "limit must be a whole number of 0 or more");
    }

    http::withDatabase(response, [&](store::Database& db) {
        if (query.limit) {
            // A page: the position index and the page's own extras, never the whole table.
            std::string body = R"({"books":[)";
            db.read([&](SQLite::Database& connection) {
                BookRepository::forEachIn(
                    connection, query, {}, [&](const vellumora::protocol::CoreBook& book) {
                        if (body.back() != '[')
                            body.push_back(',');
                        http::BookJson::append(body, book, BookExtras::of(connection, *book.id));
                    });
            });
            body += "]}";
            response.status = 200;
            response.set_content(std::move(body), "application/json");
            return;
        }
        // The whole list (100k books make tens of megabytes of JSON): which books, and in what
        // order, come from one snapshot, the books themselves a batch at a time as the reader
        // takes them (a book deleted meanwhile is left out).
        auto ids = std::make_shared<const std::vector<std::int32_t>>(
            db.read([&](SQLite::Database& connection) {
                return BookRepository::idsIn(connection, query);
            }));
        response.status = 200;
        streamBooks(response, "application/json", std::move(ids), R"({"books":[)", "]}",
                    [](std::string& piece, SQLite::Database& connection,
                       const vellumora::protocol::CoreBook& book, bool first) {
                        if (!first)
                            piece.push_back(',');
                        http::BookJson::append(piece, book, BookExtras::of(connection, *book.id));
                    });
    });
}

// GET /api/books/catalogue: the whole catalogue and the change watermark of one snapshot, in the
// wire form of the catalogue call's answer (the watermark, the count, the books in list order).
// The watermark, the count and which books come from that snapshot, the books themselves a batch
// at a time as the reader takes them: one that is edited meanwhile is sent as it is then (the
// changes after the watermark bring it again), and one that is deleted meanwhile cuts the answer,
// whose count it no longer matches.
void getLibraryCatalogue(const httplib::Request&, httplib::Response& response)
{
    static_assert(vellumora::protocol::CoreCatalogue::fieldCount == 2);
    http::withDatabase(response, [&](store::Database& db) {
        std::string head;
        auto ids = std::make_shared<const std::vector<std::int32_t>>(
            db.read([&](SQLite::Database& connection) {
                vellumora::wire::HeapWriter out;
                vellumora::protocol::encode(out, store::LibraryData::changeWatermarkIn(connection));
                auto listed = BookRepository::idsIn(connection, {});
                out.putCount(listed.size());
                head.assign(reinterpret_cast<const char*>(out.data()),
                            static_cast<std::size_t>(out.size()));
                return listed;
            }));
        response.status = 200;
        streamBooks(
            response, "application/octet-stream", std::move(ids), std::move(head), {},
            [](std::string& piece, SQLite::Database&, const vellumora::protocol::CoreBook& book,
               bool) {
                vellumora::wire::HeapWriter out(2048);
                vellumora::protocol::encode(out, book);
                piece.append(reinterpret_cast<const char*>(out.data()),
                             static_cast<std::size_t>(out.size()));
            },
            true);
    });
}

void getBook(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto id = http::pathId(request, 1, "Book");
        http::replyJson(response, 200, db.read([&](SQLite::Database& connection) {
            return bookJson(connection, id);
        }));
    });
}

void createBook(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto body = http::BookBody::forCreate(http::objectBody(request));
        const auto json = db.write([&](SQLite::Database& connection) {
            const auto stored = BookRepository::createIn(connection, body.book);
            if (body.language)
                BookExtras::setLanguage(connection, *stored.id, *body.language);
            return bookJson(connection, *stored.id);
        });
        http::replyJson(response, 201, json);
    });
}

// The keys the body holds replace the stored ones; the others stay.
void updateBook(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto id = http::pathId(request, 1, "Book");
        const auto body = http::objectBody(request);
        const auto json = db.write([&](SQLite::Database& connection) {
            const auto stored = BookRepository::findIn(connection, id);
            if (!stored)
                throw missingBookRecord(id);
            const auto change = http::BookBody::forUpdate(body, *stored);
            BookRepository::updateIn(connection, id, change.book);
            if (change.language)
                BookExtras::setLanguage(connection, id, *change.language);
            return bookJson(connection, id);
        });
        http::replyJson(response, 200, json);
    });
}

void deleteBook(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto id = http::pathId(request, 1, "Book");
        if (!BookRepository(db).remove(id))
            throw missingBookRecord(id);
        http::replyJson(response, 200, {{"message", "Book deleted successfully"}});
    });
}

// The "book_ids" list of a body: ids of books, each within the id range.
std::vector<std::int32_t> bookIdList(const ordered_json& body)
{
    const auto it = body.find("book_ids");
    if (it == body.end() || !it->is_array())
        throw http::BadRequest("book_ids must be a list of book ids");
    std::vector<std::int32_t> ids;
    ids.reserve(it->size());
    for (const auto& item : *it) {
        const bool inRange = item.is_number_unsigned()
                                 ? item.get<std::uint64_t>() <= INT32_MAX
                                 : item.is_number_integer() && item.get<std::int64_t>() >= 0 &&
                                       item.get<std::int64_t>() <= INT32_MAX;
        if (!inRange)
            throw http::BadRequest("book_ids must be a list of book ids");
        ids.push_back(item.get<std::int32_t>());
    }
    return ids;
}

// {"book_ids": [ids in the new order]}: those books first, the others after them.
void reorderBooks(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        BookRepository(db).reorder(bookIdList(http::objectBody(request)));
        http::replyJson(response, 200, {{"success", true}});
    });
}

struct RemovedInOrder
{
    std::int64_t deleted = 0;
    std::optional<std::string> failure;
};

// One transaction; stops at the first book that is missing or cannot be deleted and keeps the
// deletions before it. Each deletion is logged like a single one (the table's triggers).
RemovedInOrder removeInOrder(store::Database& db, const std::vector<std::int32_t>& ids)
{
    return db.write([&ids](SQLite::Database& connection) {
        RemovedInOrder result;
        SQLite::Statement del(connection, "DELETE FROM books WHERE id = ?");
        for (const auto id : ids) {
            try {
                del.bind(1, id);
                const int changed = del.exec();
                del.reset();
                if (changed == 0) {
                    result.failure = "Book " + std::to_string(id) + " not found";
                    break;
                }
            } catch (const std::exception& e) {
                result.failure = "Book " + std::to_string(id) + ": " + e.what();
                break;
            }
            ++result.deleted;
        }
        return result;
    });
}

// {"book_ids": [ids]}: deletes them in that order in one transaction, stopping at the first that
// cannot be deleted. Answers {"deleted": n, "error": message or null}.
void deleteBooksInOrder(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto ids = bookIdList(http::objectBody(request));
        const auto removed = removeInOrder(db, ids);
        http::replyJson(
            response, 200,
            {{"deleted", removed.deleted},
             {"error", removed.failure ? ordered_json(*removed.failure) : ordered_json(nullptr)}});
    });
}

// The first book in list order with this ISBN (compared as digits and capital X), or 404.
void findBookByIsbn(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const std::string key = store::BookLookups::isbnKey(request.matches[1].str());
        const auto json = db.read([&](SQLite::Database& connection) -> std::optional<ordered_json> {
            const auto id = store::BookLookups::firstWithIsbn(connection, key);
            if (!id)
                return std::nullopt;
            return bookJson(connection, *id);
        });
        if (!json) {
            http::replyError(response, 404, "No book with this ISBN");
            return;
        }
        http::replyJson(response, 200, {{"book", *json}});
    });
}

// {"isbns": [texts]}: which of them some book has, compared as digits and capital X. Answers
// {"isbns": [the held keys, reduced, each once, in the order asked]}.
void findCataloguedIsbns(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const ordered_json body = http::objectBody(request);
        const auto it = body.find("isbns");
        if (it == body.end() || !it->is_array())
            throw http::BadRequest("isbns must be a list of texts");
        std::vector<std::string> keys;
        keys.reserve(it->size());
        for (const auto& item : *it) {
            if (!item.is_string())
                throw http::BadRequest("isbns must be a list of texts");
            keys.push_back(store::BookLookups::isbnKey(item.get<std::string>()));
        }
        const auto held = db.read([&](SQLite::Database& connection) {
            return store::BookLookups::cataloguedKeys(connection, keys);
        });
        http::replyJson(response, 200, {{"isbns", held}});
    });
}

// Every distinct author text of the catalogue, as stored.
void listAuthors(const httplib::Request&, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto texts = db.read([](SQLite::Database& connection) {
            return store::BookLookups::distinctAuthors(connection);
        });
        http::replyJson(response, 200, {{"authors", texts}});
    });
}

} // namespace

VL_HTTP_ROUTES(books)
{
    routes.get("/api/books", listBooks);
    routes.post("/api/books", createBook);
    routes.patch("/api/books/reorder", reorderBooks);
    routes.post("/api/books/delete-in-order", deleteBooksInOrder);
    routes.get(R"(/api/books/isbn/([0-9X]{10}|[0-9X]{13}))", findBookByIsbn);
    routes.get("/api/books/authors", listAuthors);
    routes.get("/api/books/catalogue", getLibraryCatalogue);
    routes.post("/api/books/isbns/catalogued", findCataloguedIsbns);
    routes.get(R"(/api/books/(\d+))", getBook);
    routes.put(R"(/api/books/(\d+))", updateBook);
    routes.del(R"(/api/books/(\d+))", deleteBook);
}
