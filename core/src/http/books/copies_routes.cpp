// The copies of the books: /api/books/<id>/copies, /api/copies, the copies this library borrowed
// (/api/copies/borrowed) and giving one back (/api/peers/return_book).

#include "core/base/json_or_null.h"
#include "core/base/json_reply.h"
#include "core/http/record_request.h"
#include "core/http/route_table.h"
#include "core/peers/peer_loans.h"
#include "core/store/books/copy_repository.h"

using namespace vellumora::core;
using nlohmann::ordered_json;
using store::BookCopy;
using store::CopyRepository;

namespace {

using vellumora::core::http::orNull;

ordered_json copyJson(const BookCopy& c)
{
    return {{"id", c.id},
            {"book_id", c.bookId},
            {"library_id", c.libraryId},
            {"acquisition_date", orNull(c.acquisitionDate)},
            {"notes", orNull(c.notes)},
            {"status", c.status},
            {"is_temporary", c.isTemporary},
            {"price", orNull(c.price)},
            {"lender_display_name", orNull(c.lenderDisplayName)},
            {"lender_peer_id", orNull(c.lenderPeerId)},
            {"borrow_due_date", orNull(c.borrowDueDate)},
            {"borrow_source", orNull(c.borrowSource)},
            {"created_at", c.createdAt},
            {"updated_at", c.updatedAt}};
}

// Puts the keys the body holds over `copy`, as the application's copy map has them: a null
// "status" is "available" and a null "is_temporary" false, as the application reads a copy; a
// null "book_id" or "library_id" keeps the copy's own. "id" and the stamps are the store's.
BookCopy applyBody(const ordered_json& body, BookCopy copy)
{
    if (auto bookId = http::int32Field(body, "book_id"))
        copy.bookId = *bookId;
    if (auto libraryId = http::int32Field(body, "library_id"))
        copy.libraryId = *libraryId;
    const std::pair<const char*, std::optional<std::string> BookCopy::*> texts[] = {
        {"acquisition_date", &BookCopy::acquisitionDate},
        {"notes", &BookCopy::notes},
        {"lender_display_name", &BookCopy::lenderDisplayName},
        {"borrow_due_date", &BookCopy::borrowDueDate},
        {"borrow_source", &BookCopy::borrowSource},
    };
    for (const auto& [key, field] : texts)
        if (body.contains(key))
            copy.*field = http::textField(body, key);
    if (body.contains("status"))
        copy.status = http::textField(body, "status").value_or("available");
    if (body.contains("is_temporary"))
        copy.isTemporary = http::boolField(body, "is_temporary").value_or(false);
    if (body.contains("price"))
        copy.price = http::numberField(body, "price");
    if (body.contains("lender_peer_id"))
        copy.lenderPeerId = http::int32Field(body, "lender_peer_id");
    return copy;
}

// The copy path id: beyond the id range it names no copy.
std::int64_t copyId(const httplib::Request& request)
{
    return http::pathId(request, 1, "Copy");
}

// Runs a write that may meet a library without its row: that answers 500 with the "FOREIGN KEY"
// text, on which the application runs its first-run set-up and tries once more.
void withLibraryCheck(httplib::Response& response, const std::function<void()>& work)
{
    try {
        work();
    } catch (const store::MissingLibrary& e) {
        http::replyError(response, 500, e.what());
    }
}

void listBookCopies(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto copies = CopyRepository(db).forBook(http::pathId(request, 1, "Book"));
        ordered_json list = ordered_json::array();
        for (const auto& c : copies)
            list.push_back(copyJson(c));
        http::replyJson(response, 200, {{"copies", std::move(list)}, {"total", copies.size()}});
    });
}

void createCopy(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto body = http::objectBody(request);
        const auto bookId = http::requiredInt32(body, "book_id");
        const auto libraryId = http::int32Field(body, "library_id");
        BookCopy copy = applyBody(body, BookCopy{});
        copy.bookId = bookId;
        withLibraryCheck(response, [&] {
            const auto stored = CopyRepository(db).create(copy, libraryId);
            http::replyJson(response, 201,
                            {{"copy", copyJson(stored)}, {"message", "Copy created successfully"}});
        });
    });
}

void updateCopy(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto id = copyId(request);
        const auto body = http::objectBody(request);
        CopyRepository copies(db);
        const auto changed = applyBody(body, copies.get(id));
        withLibraryCheck(response, [&] {
            const auto stored = copies.replace(id, changed);
            http::replyJson(response, 200,
                            {{"copy", copyJson(stored)}, {"message", "Copy updated successfully"}});
        });
    });
}

void deleteCopy(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        CopyRepository(db).remove(copyId(request));
        http::replyJson(response, 200, {{"message", "Copy deleted successfully"}});
    });
}

// The borrowed copies with what the borrowed list shows of their books ("title", "cover").
void listBorrowed(const httplib::Request&, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        ordered_json list = ordered_json::array();
        for (const auto& item : CopyRepository(db).borrowed()) {
            auto json = copyJson(item.copy);
            json["title"] = item.title;
            json["author"] = orNull(item.author);
            json["cover"] = orNull(item.coverUrl);
            json["isbn"] = orNull(item.isbn);
            list.push_back(std::move(json));
        }
        http::replyJson(response, 200, {{"loans", std::move(list)}});
    });
}

// {"copy_id"}: a borrowed copy goes back to its lender and leaves this library; a lender that
// is a connected library is told ("notification_sent": whether it took the message now, else it
// waits to be delivered).
void returnBorrowed(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database&) {
        const auto id = http::requiredInt32(http::objectBody(request), "copy_id");
        const auto [returned, told] =
            peers::PeerLoans(devices::LocalInstallation::current()).handBack(id);
        http::replyJson(response, 200,
                        {{"success", true},
                         {"message", "Book returned"},
                         {"copy", copyJson(returned)},
                         {"notification_sent", told}});
    });
}

} // namespace

VL_HTTP_ROUTES(copies)
{
    routes.get(R"(/api/books/(\d+)/copies)", listBookCopies);
    routes.post("/api/copies", createCopy);
    routes.get("/api/copies/borrowed", listBorrowed);
    routes.put(R"(/api/copies/(\d+))", updateCopy);
    routes.del(R"(/api/copies/(\d+))", deleteCopy);
    routes.post("/api/peers/return_book", returnBorrowed);
}
