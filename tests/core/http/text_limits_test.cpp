// The core's text limits (store/text_limits.h) hold for every entity and every way in: the record
// routes, the bridge, book list imports, the catalogue restore, linked devices and peers. An
// overlong text is refused by name and nothing is stored.

#include "http/catalogue_api_fixture.h"

#include "core/core_context.h"
#include "core/devices/sync/sync_review.h"
#include "core/store/database.h"
#include "core/transfer/book_list_import.h"
#include "devices/received_operations.h"
#include "fixtures/book_lists/xlsx_writer.h"
#include "protocol/calls/collection_calls.h"
#include "protocol/calls/contact_calls.h"
#include "protocol/calls/loan_calls.h"

#include <gmock/gmock.h>

#include <algorithm>

using namespace vellumora;
using nlohmann::ordered_json;

namespace {

class TextLimitsRoutes : public vellumora::testing::CatalogueApiFixture
{
};

TEST_F(TextLimitsRoutes, EveryRecordRouteRefusesOverlongTextsByName)
{
    // Over the long-text limit too.
    const std::string longText(5 * 1024 * 1024, 'x');
    const struct
    {
        const char* method;
        const char* path;
        ordered_json body;
        const char* error;
    } cases[] = {
        {"POST", "/api/contacts", {{"name", longText}}, "name is longer than 4096 bytes"},
        {"POST",
         "/api/contacts",
         {{"name", "Ann"}, {"notes", longText}},
         "notes is longer than 100000 bytes"},
        {"POST", "/api/collections", {{"name", longText}}, "name is longer than 4096 bytes"},
        {"POST",
         "/api/collections",
         {{"name", "Winter"}, {"description", longText}},
         "description is longer than 100000 bytes"},
        {"POST", "/api/tags", {{"name", longText}}, "name is longer than 4096 bytes"},
        {"POST",
         "/api/copies",
         {{"book_id", 1}, {"notes", longText}},
         "notes is longer than 100000 bytes"},
        {"POST",
         "/api/copies",
         {{"book_id", 1}, {"lender_display_name", longText}},
         "lender_display_name is longer than 4096 bytes"},
        {"POST",
         "/api/loans",
         {{"copy_id", 1}, {"contact_id", 1}, {"loan_date", longText}, {"due_date", "2030-01-01"}},
         "loan_date is longer than 4096 bytes"},
        {"POST",
         "/api/sales",
         {{"copy_id", 1}, {"sale_price", 3}, {"notes", longText}},
         "\"notes\" is longer than 100000 bytes"},
    };
    for (const auto& c : cases) {
        const auto reply = send(c.method, c.path, c.body);
        EXPECT_EQ(reply.status, 400) << c.path << " " << c.error;
        EXPECT_EQ(reply.body.value("error", ""), c.error) << c.path;
    }
    for (const char* table : {"contacts", "collections", "tags", "copies", "loans", "sales"})
        EXPECT_EQ(count(table), 0) << table;

    // A long text's own keys take more than a short one's.
    const auto kept =
        send("POST", "/api/contacts", {{"name", "Ann"}, {"notes", std::string(5000, 'n')}});
    EXPECT_EQ(kept.status, 201) << kept.text;
}

TEST_F(TextLimitsRoutes, ARestoredCatalogueWithAnOverlongTextChangesNothing)
{
    ASSERT_EQ(send("POST", "/api/books", {{"title", "Dune"}}).status, 201);
    auto document = get("/api/export").body;
    ASSERT_TRUE(document.is_object());
    // The one book's title, made overlong.
    auto& books = document["tables"]["books"];
    const auto& columns = books["columns"];
    const auto title = std::find(columns.begin(), columns.end(), "title") - columns.begin();
    books["rows"][0][static_cast<std::size_t>(title)] = std::string(5 * 1024 * 1024, 't');

    const auto reply = send("POST", "/api/import", document);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body.value("error", ""),
              "Table \"books\", row 1: title is longer than 4096 bytes");
    EXPECT_EQ(get("/api/books").body["books"][0]["title"], "Dune");
}

// Five megabytes in one text, through every way in that is not a record route.
TEST_F(TextLimitsRoutes, FiveMegabyteTextsAreRefusedOnEveryOtherWayIn)
{
    const std::string huge(5 * 1024 * 1024, 'x');
    const auto book = createBook("Dune");
    const auto note = core.call<protocol::CreateBookNote>(book.id.value(), std::string("Spice"),
                                                          std::optional<std::int32_t>());
    const auto shelf =
        core.call<protocol::CreateTag>(std::string("Sand"), std::optional<std::int32_t>());
    protocol::CoreContact contact;
    contact.contactType = "borrower";
    contact.name = "Ann";
    const auto ann = core.call<protocol::CreateContact>(contact);
    auto longNamed = contact;
    longNamed.name = huge;
    auto longNotes = ann;
    longNotes.notes = huge;
    auto longCity = ann;
    longCity.city = huge;

    const std::pair<const char*, std::function<std::string()>> bridge[] = {
        {"contact", [&] { return errorOf<protocol::CreateContact>(longNamed); }},
        {"contact notes", [&] { return errorOf<protocol::UpdateContact>(longNotes); }},
        {"contact city", [&] { return errorOf<protocol::UpdateContact>(longCity); }},
        {"collection",
         [&] { return errorOf<protocol::CreateCollection>(huge, std::optional<std::string>()); }},
        {"collection description",
         [&] {
             return errorOf<protocol::CreateCollection>(std::string("Winter"),
                                                        std::optional<std::string>(huge));
         }},
        {"shelf",
         [&] { return errorOf<protocol::CreateTag>(huge, std::optional<std::int32_t>()); }},
        {"shelf renamed",
         [&] {
             return errorOf<protocol::UpdateTag>(shelf.id, huge, std::optional<std::int32_t>());
         }},
        {"note",
         [&] {
             return errorOf<protocol::CreateBookNote>(book.id.value(), huge,
                                                      std::optional<std::int32_t>());
         }},
        {"note changed",
         [&] {
             return errorOf<protocol::UpdateBookNote>(note.id, huge, std::optional<std::int32_t>());
         }},
    };
    for (const auto& [what, call] : bridge)
        EXPECT_THAT(call(), ::testing::HasSubstr(" is longer than ")) << what;

    // A linked device's rows, and a peer saved from what it says of itself.
    auto& db = *core::CoreContext::instance().database();
    const auto device = vellumora::testing::linkedDevice(db, "Laptop", 1);
    core::devices::SyncQueue queue(db);
    std::int64_t sentId = 1;
    for (const char* entity : {"tag", "contact"}) {
        const auto payload = vellumora::testing::payloadOf(
            db, entity, vellumora::testing::uidOf('a' + static_cast<char>(sentId)),
            {{{"id", 9000},
              {"name", huge},
              {"contact_type", "borrower"},
              {"is_active", 1},
              {"created_at", "c"},
              {"updated_at", "u"}}});
        queue.receive(
            device, {vellumora::testing::sentOperation(sentId++, entity, 9000, "INSERT", payload)});
        // The approval that could not apply it keeps it and says why.
        EXPECT_EQ(core::devices::SyncReview(db).approveAll(), 0u) << entity;
        const auto pending = queue.pendingReview();
        ASSERT_EQ(pending.size(), 1u) << entity;
        const auto review = nlohmann::json::parse(pending[0].review);
        EXPECT_EQ(review["reason"]["code"], "apply_failed") << entity;
        EXPECT_EQ(review["reason"]["detail"], "name is longer than 4096 bytes") << entity;
        core::devices::SyncReview(db).rejectAll();
    }
    const auto peer = send("POST", "/api/peers/connect", {{"name", huge}, {"url", ""}});
    EXPECT_EQ(peer.status, 400) << peer.text.substr(0, 200);

    // A workbook whose shelves column names one shelf of 5 MB: neither the shelf nor the book is
    // made, and the report does not carry the name whole.
    using Row = std::vector<vellumora::fixtures::XlsxValue>;
    const auto imported = core::transfer::BookListImport::run(
        db, "list.xlsx",
        vellumora::fixtures::rowsXlsx(
            {Row{std::string("Title"), std::string("shelves")}, Row{std::string("Nadja"), huge}}));
    EXPECT_EQ(imported.body["imported"], 0);
    EXPECT_LT(imported.body.dump().size(), 4096u);

    EXPECT_EQ(count("contacts"), 1);
    EXPECT_EQ(count("collections"), 0);
    EXPECT_EQ(count("tags"), 1);
    EXPECT_EQ(count("books"), 1);
    EXPECT_EQ(count("peers"), 0);
    EXPECT_EQ(openDatabase().execAndGet("SELECT MAX(length(content)) FROM book_notes").getInt(), 5);
}

} // namespace
