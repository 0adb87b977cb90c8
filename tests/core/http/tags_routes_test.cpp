// The shelf endpoints over the real server: the tag form with paths and counts, the shelf rules
// answered as 400, unknown shelves as 404, and the same shelves over the bridge.

#include "http/catalogue_api_fixture.h"

using namespace vellumora;
using nlohmann::ordered_json;

namespace {
using TagsRoutes = vellumora::testing::CatalogueApiFixture;
} // namespace

TEST_F(TagsRoutes, ShelvesCarryTheirPathAndCount)
{
    const auto fiction =
        send("POST", "/api/tags", ordered_json{{"name", "Fiction"}, {"parent_id", nullptr}});
    ASSERT_EQ(fiction.status, 201) << fiction.text;
    const auto fictionId = fiction.body["tag"]["id"].get<int>();
    const auto fantasy =
        send("POST", "/api/tags", ordered_json{{"name", "Fantasy"}, {"parent_id", fictionId}});
    ASSERT_EQ(fantasy.status, 201);
    EXPECT_EQ(fantasy.body["tag"]["path"], "Fiction");
    const auto epic = core.call<protocol::CreateTag>(std::string("Epic"),
                                                     fantasy.body["tag"]["id"].get<std::int32_t>());
    createBook("Dune", R"(["Fiction > Fantasy"])");

    const auto list = get("/api/books/tags");
    ASSERT_EQ(list.status, 200);
    ASSERT_TRUE(list.body.is_array());
    ASSERT_EQ(list.body.size(), 3u);
    EXPECT_EQ(list.body[0]["path"], "");
    EXPECT_EQ(list.body[1]["count"], 1);
    EXPECT_EQ(list.body[2]["id"], epic.id);
    EXPECT_EQ(list.body[2]["path"], "Fiction > Fantasy");
    EXPECT_TRUE(list.body[2]["children"].is_array());

    // A rename reaches the books' subjects; the bridge sees the shelf as renamed.
    const auto renamed = send("PUT", "/api/tags/" + std::to_string(fictionId),
                              ordered_json{{"name", "Novels"}, {"parent_id", nullptr}});
    ASSERT_EQ(renamed.status, 200) << renamed.text;
    EXPECT_EQ(renamed.body["tag"]["name"], "Novels");
    EXPECT_EQ(core.call<protocol::GetAllTags>()[0].name, "Novels");
    const auto books = get("/api/books");
    EXPECT_EQ(books.body["books"][0]["subjects"], ordered_json({"Novels > Fantasy"}));

    EXPECT_EQ(send("DELETE", "/api/tags/" + std::to_string(fictionId)).status, 200);
    EXPECT_EQ(get("/api/books/tags").body.size(), 0u);
}

TEST_F(TagsRoutes, BadShelvesAnswer400AndUnknownOnes404)
{
    ASSERT_EQ(send("POST", "/api/tags", ordered_json{{"name", "Fiction"}}).status, 201);
    for (const char* bad :
         {R"({})", R"({"name": ""})", R"({"name": "A > B"})", R"({"name": "fiction"})",
          R"({"name": "X", "parent_id": 99})", R"({"name": "X", "parent_id": "1"})", "nope"})
        EXPECT_EQ(sendRaw("POST", "/api/tags", bad).status, 400) << bad;
    EXPECT_EQ(get("/api/books/tags").body.size(), 1u);

    EXPECT_EQ(send("PUT", "/api/tags/99", ordered_json{{"name", "X"}}).status, 404);
    EXPECT_EQ(send("DELETE", "/api/tags/99").status, 404);
}
