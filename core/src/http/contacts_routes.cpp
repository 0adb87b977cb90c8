// /api/contacts: the local address book.

#include "core/base/json_reply.h"
#include "core/http/circulation_json.h"
#include "core/http/record_request.h"
#include "core/http/route_table.h"
#include "core/store/contact_repository.h"

#include <charconv>

using namespace vellumora::core;
using nlohmann::ordered_json;

namespace {

// Gives nullopt when library_id is absent, so a missing filter differs from library 0. Otherwise
// the whole text must be a decimal number within 32 bits; an empty value is refused, not treated
// as absent.
std::optional<std::int32_t> libraryFilter(const httplib::Request& request)
{
    if (!request.has_param("library_id"))
        return std::nullopt;
    const std::string text = request.get_param_value("library_id");
    std::int32_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // from_chars stops quietly at the first character it cannot use, so "5x" yields 5 without an
    // error. Comparing `end` with the end of the text catches that, and `ec` catches text without
    // a number and values out of range.
    if (ec != std::errc() || end != text.data() + text.size())
        throw http::BadRequest("library_id must be a whole number");
    return id;
}

void listContacts(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        std::optional<std::string> type;
        if (request.has_param("type"))
            type = request.get_param_value("type");
        store::ContactRepository contacts(db);
        // The library filter is parsed while the arguments are built, so a bad library_id throws
        // before the list is read.
        const auto list = contacts.list(libraryFilter(request), type);
        ordered_json out = ordered_json::array();
        if (request.has_param("book_isbn")) {
            // The holders are fetched once as a set, so each contact costs a lookup in memory and
            // not a query of its own. The lookup needs every listed contact to have an id.
            const auto holders = contacts.holdersOfIsbn(request.get_param_value("book_isbn"));
            for (const auto& c : list)
                out.push_back(http::contactJson(c, holders.count(*c.id) > 0));
        } else {
            // Without book_isbn the second argument keeps its default, nullopt, and the objects
            // carry no "has_book" key.
            for (const auto& c : list)
                out.push_back(http::contactJson(c));
        }
        http::replyJson(response, 200, {{"contacts", std::move(out)}});
    });
}

void getContact(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto id = http::pathId(request, 1, "Contact");
        http::replyJson(response, 200,
                        {{"contact", http::contactJson(store::ContactRepository(db).get(id))}});
    });
}

void createContact(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        // newContact supplies whatever the body leaves out: a body with just a name gives an
        // active borrower of that name.
        const auto contact = http::contactFromJson(http::objectBody(request), http::newContact());
        // The reply uses the contact that create returns, not the one sent in.
        const auto stored = store::ContactRepository(db).create(contact);
        http::replyJson(
            response, 201,
            {{"contact", http::contactJson(stored)}, {"message", "Contact created successfully"}});
    });
}

// The keys the body holds replace the stored ones; the others stay.
void updateContact(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto id = http::pathId(request, 1, "Contact");
        const auto body = http::objectBody(request);
        store::ContactRepository contacts(db);
        // Reads, merges, then writes: replace receives a complete contact, so the stored one has
        // to be the base or the fields missing from the body would be lost.
        const auto updated = http::contactFromJson(body, contacts.get(id));
        const auto stored = contacts.replace(id, updated);
        http::replyJson(
            response, 200,
            {{"contact", http::contactJson(stored)}, {"message", "Contact updated successfully"}});
    });
}

void deleteContact(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        // A failure in remove leaves by exception, before the success reply is written.
        store::ContactRepository(db).remove(http::pathId(request, 1, "Contact"));
        http::replyJson(response, 200, {{"message", "Contact deleted successfully"}});
    });
}

} // namespace

// Collection and single contact share a prefix but differ in the trailing digits, which the
// handlers read as capture group 1.
VL_HTTP_ROUTES(contacts)
{
    routes.get("/api/contacts", listContacts);
    routes.post("/api/contacts", createContact);
    routes.get(R"(/api/contacts/(\d+))", getContact);
    routes.put(R"(/api/contacts/(\d+))", updateContact);
    routes.del(R"(/api/contacts/(\d+))", deleteContact);
}
