/*
 * Implements the helpers that circulation tests use to prepare data and to talk to the local
 * server. Copies and row counts go straight to the database of the running core, while contacts
 * and loans pass through the bridge calls and their checks. The HTTP helpers share one client,
 * created together with the server on first use, and turn each result into a status and a JSON
 * body. Tear-down undoes this in reverse: client, server, then the core.
 */
#include "circulation/circulation_fixture.h"

#include "core/core_context.h"
#include "core/http/local_server.h"
#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::testing {

protocol::CoreContact sampleLibraryContact()
{
    protocol::CoreContact c;
    c.id = 77; // ignored on creation
    c.contactType = "library";
    c.name = "Médiathèque";
    c.firstName = "Centre";
    c.email = "contact@mediatheque.example";
    c.phone = "+33 1 23 45 67 89";
    c.address = "1 place du Marché, 75001 Paris";
    c.streetAddress = "1 place du Marché";
    c.postalCode = "75001";
    c.city = "Paris";
    c.country = "France";
    c.latitude = 48.8606;
    c.longitude = 2.3376;
    c.notes = "Ouvert le samedi";
    c.userId = 4;
    c.libraryOwnerId = 1;
    // A contact posted without this key comes out active, so false shows that the value itself was
    // carried through.
    c.isActive = false;
    return c;
}

void CirculationFixture::TearDown()
{
    client_.reset();
    // Stopped before the base class takes the core down, because the routes answer from that
    // core's database. Tests that never called client() pass here too.
    core::http::LocalServer::instance().stop();
    CoreFixture::TearDown();
}

std::int32_t CirculationFixture::addCopy(std::int32_t bookId, const std::string& status)
{
    return core::CoreContext::instance().database()->write([&](SQLite::Database& db) {
        // ?3 appears twice but is bound once, so both timestamps are identical.
        SQLite::Statement insert(db, "INSERT INTO copies (book_id, library_id, status, "
                                     "created_at, updated_at) VALUES (?1, 1, ?2, ?3, ?3)");
        insert.bind(1, bookId);
        insert.bind(2, status);
        insert.bind(3, core::store::utcNowText());
        insert.exec();
        // The row id belongs to the connection, so it is read inside the same write callback as
        // the insert.
        return static_cast<std::int32_t>(db.getLastInsertRowid());
    });
}

std::string CirculationFixture::copyStatus(std::int32_t copyId)
{
    return core::CoreContext::instance().database()->read([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT status FROM copies WHERE id = ?");
        query.bind(1, copyId);
        // A missing copy gives "(none)", which makes a comparison fail readably instead of
        // throwing.
        return query.executeStep() ? query.getColumn(0).getString() : std::string("(none)");
    });
}

protocol::CoreContact CirculationFixture::createContact(const std::string& name,
                                                        std::optional<std::string> firstName)
{
    protocol::CoreContact contact;
    contact.contactType = "borrower";
    contact.name = name;
    contact.firstName = std::move(firstName);
    contact.isActive = true;
    return core.call<protocol::CreateContact>(contact);
}

std::int32_t CirculationFixture::lend(std::int32_t copyId, std::int32_t contactId,
                                      const std::string& loanDate, const std::string& dueDate)
{
    return core.call<protocol::CreateLoan>(copyId, contactId, 0, loanDate, dueDate,
                                           std::optional<std::string>());
}

std::int64_t CirculationFixture::countRows(const std::string& table)
{
    return core::CoreContext::instance().database()->read([&](SQLite::Database& db) {
        // A table name cannot be a bound parameter, so it is joined into the text; pass fixed
        // names only.
        return db.execAndGet("SELECT count(*) FROM " + table).getInt64();
    });
}

httplib::Client& CirculationFixture::client()
{
    if (!client_) {
        // Port 0 asks for a free one, and the call returns the port really taken.
        const auto port = core.call<protocol::StartServer>(std::uint16_t{0});
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port);
    }
    return *client_;
}

CirculationFixture::Reply CirculationFixture::replyOf(const httplib::Result& result)
{
    // Without any HTTP answer the reply keeps status 0 and a null body, so a status check fails
    // instead of the test crashing.
    if (!result)
        return {};
    // With exceptions off, an empty or non-JSON body becomes a discarded value and the status can
    // still be checked.
    return {result->status, nlohmann::ordered_json::parse(result->body, nullptr, false)};
}

CirculationFixture::Reply CirculationFixture::get(const std::string& target)
{
    return replyOf(client().Get(target));
}

CirculationFixture::Reply CirculationFixture::del(const std::string& target)
{
    return replyOf(client().Delete(target));
}

CirculationFixture::Reply CirculationFixture::post(const std::string& target,
                                                   const std::string& body)
{
    return replyOf(client().Post(target, body, "application/json"));
}

CirculationFixture::Reply CirculationFixture::put(const std::string& target,
                                                  const std::string& body)
{
    return replyOf(client().Put(target, body, "application/json"));
}

CirculationFixture::Reply CirculationFixture::upload(const std::string& target,
                                                     const std::string& fileName,
                                                     const std::string& content)
{
    // The fields of an item are name, content, file name and content type, in that order.
    const httplib::MultipartFormDataItems items = {{"file", content, fileName, "text/plain"}};
    return replyOf(client().Post(target, items));
}

} // namespace vellumora::testing
