// GET /api/books on the core's local server, over a real catalogue.

#include "http/catalogue_api_fixture.h"

using namespace vellumora;

namespace {

class BooksRoute : public vellumora::testing::CatalogueApiFixture
{
protected:
    std::vector<std::string> titles(const std::string& target)
    {
        const auto reply = get(target);
        EXPECT_EQ(reply.status, 200) << target;
        std::vector<std::string> found;
        for (const auto& book : reply.body.at("books"))
            found.push_back(book.at("title"));
        return found;
    }
};

} // namespace

TEST_F(BooksRoute, ListsTheCatalogueInTheBookFormWithFilters)
{
    auto full = bookNamed("Le Petit Prince", R"(["Classiques", "Jeunesse > Contes", 7])");
    full.author = "Antoine de Saint-Exupéry";
    full.publicationYear = 1943;
    full.digitalFormats = std::vector<std::string>{"epub"};
    full.isPrivate = true;
    full.owned = true;
    core.call<protocol::CreateBook>(full);
    createBook("Dune");
    createBook("Dune ");

    const auto [status, body, text] = get("/api/books");
    ASSERT_EQ(status, 200) << text;
    ASSERT_EQ(body.at("books").size(), 3u);
    const auto& book = body["books"][0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : book.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id",
                                              "title",
                                              "isbn",
                                              "summary",
                                              "publisher",
                                              "publication_year",
                                              "reading_status",
                                              "finished_reading_at",
                                              "started_reading_at",
                                              "author",
                                              "subjects",
                                              "cover_url",
                                              "user_rating",
                                              "owned",
                                              "price",
                                              "digital_formats",
                                              "language",
                                              "available_copies",
                                              "private",
                                              "page_count",
                                              "added_at",
                                              "hub_cover_upload_failed_at",
                                              "created_at",
                                              "updated_at"}));
    EXPECT_TRUE(book["id"].is_number_integer());
    EXPECT_EQ(book["author"], "Antoine de Saint-Exupéry");
    EXPECT_EQ(book["publication_year"], 1943);
    // Read as the bridge gives it: no status is "to_read", subjects are a list of texts.
    EXPECT_EQ(book["reading_status"], "to_read");
    EXPECT_EQ(book["subjects"], nlohmann::ordered_json({"Classiques", "Jeunesse > Contes", "7"}));
    EXPECT_EQ(book["digital_formats"], nlohmann::ordered_json({"epub"}));
    EXPECT_EQ(book["private"], true);
    EXPECT_TRUE(book["isbn"].is_null());
    EXPECT_TRUE(body["books"][1]["subjects"].is_null());

    // The port probe's request, the exact-title filter and the shelf filter.
    EXPECT_EQ(titles("/api/books?limit=1"), std::vector<std::string>{"Le Petit Prince"});
    EXPECT_EQ(titles("/api/books?limit=0"), std::vector<std::string>{});
    EXPECT_EQ(titles("/api/books?title=Dune"), std::vector<std::string>{"Dune"});
    EXPECT_EQ(titles("/api/books?title="), std::vector<std::string>{});
    EXPECT_EQ(titles("/api/books?tag=Classiques"), std::vector<std::string>{"Le Petit Prince"});
    for (const char* bad : {"/api/books?limit=-1", "/api/books?limit=ten", "/api/books?limit="})
        EXPECT_EQ(get(bad).status, 400) << bad;
}

TEST(BooksRouteBeforeInit, AnswersUnavailableUntilTheCoreHasItsDatabase)
{
    vellumora::testing::CoreHarness core;
    const auto port = core.call<protocol::StartServer>(std::uint16_t{0});
    httplib::Client client("127.0.0.1", port);
    const auto response = client.Get("/api/books?limit=1");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 503);
    EXPECT_TRUE(nlohmann::json::parse(response->body).contains("error"));
}
