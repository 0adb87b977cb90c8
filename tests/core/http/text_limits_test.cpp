// The core's text limits (store/text_limits.h) hold on every record route and on the catalogue
// restore, not only on the book route: an overlong text is refused by name and nothing is
// stored.

#include "http/catalogue_api_fixture.h"

#include <algorithm>

using namespace vellumora;
using nlohmann::ordered_json;

namespace {

class TextLimitsRoutes : public vellumora::testing::CatalogueApiFixture
{
};

TEST_F(TextLimitsRoutes, EveryRecordRouteRefusesOverlongTextsByName)
{
    // Over the long-text limit too, small enough to send quickly.
    const std::string longText(200000, 'x');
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

} // namespace
