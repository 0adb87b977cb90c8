// /api/contacts: the local address book.

#include "core/base/json_reply.h"
#include "core/http/circulation/circulation_json.h"
#include "core/http/record_request.h"
#include "core/http/route_table.h"
#include "core/store/circulation/contact_repository.h"

#include <charconv>
#include <optional>
#include <set>
#include <string>

using namespace vellumora::core;
using nlohmann::ordered_json;

namespace {

// An absent library_id gives nullopt. A present one must be a plain decimal number that fits 32
// bits: "7" and "-3" pass, while "", "+7", " 7" and "99999999999" throw BadRequest.
std::optional<std::int32_t> libraryFilter(const httplib::Request& request)
{
    if (!request.has_param("library_id"))
        return std::nullopt;
    const std::string text = request.get_param_value("library_id");
    std::int32_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // Both tests are needed. For "12a" from_chars reads 12 and reports no error, and only `end`,
    // left at the "a", shows that text remains; a number out of range is reported through `ec`.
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
        const auto library = libraryFilter(request);
        store::ContactRepository contacts(db);
        // Unset and empty mean different things: without book_isbn this stays unset and "has_book"
        // is left out, while an ISBN with no holders gives an empty set and each contact gets
        // "has_book" false.
        std::optional<std::set<std::int32_t>> holders;
        if (request.has_param("book_isbn"))
            holders = contacts.holdersOfIsbn(request.get_param_value("book_isbn"));
        // Written contact by contact as JSON text: an address book of thousands as one JSON tree
        // costs several times the reading of it.
        std::string body = R"({"contacts":[)";
        // The id is dereferenced only when holders were asked for, and then each contact handed
        // over must have one.
        contacts.forEach(library, type, [&](const vellumora::protocol::CoreContact& c) {
            http::appendContactJson(
                body, c, holders ? std::optional(holders->count(*c.id) > 0) : std::nullopt);
            body.push_back(',');
        });
        // Each contact was followed by a comma; the last one closes the list instead.
        if (body.back() == ',')
            body.pop_back();
        // With no contacts the text still ends in "[", so no character was removed and the result
        // is {"contacts":[]}. The response is filled only here, after the loop, so a failure
        // part-way leaves no half-written list in it.
        body += "]}";
        response.status = 200;
        response.set_content(std::move(body), "application/json");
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
        // The body is laid over the defaults of a new contact, so a body without a type makes a
        // borrower.
        const auto contact = http::contactFromJson(http::objectBody(request), http::newContact());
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
        // The stored contact is the base of the merge and must be read before replace runs:
        // {"name": "X"} changes the name alone, and a key given as null clears its field.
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
        // The success message is reached only when remove returns without throwing.
        store::ContactRepository(db).remove(http::pathId(request, 1, "Contact"));
        http::replyJson(response, 200, {{"message", "Contact deleted successfully"}});
    });
}

} // namespace

VL_HTTP_ROUTES(contacts)
{
    routes.get("/api/contacts", listContacts);
    routes.post("/api/contacts", createContact);
    // The digits are the only captured group, which the handlers ask pathId for as group 1. A path
    // such as /api/contacts/abc matches none of these patterns.
    routes.get(R"(/api/contacts/(\d+))", getContact);
    routes.put(R"(/api/contacts/(\d+))", updateContact);
    routes.del(R"(/api/contacts/(\d+))", deleteContact);
}
