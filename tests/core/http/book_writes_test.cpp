// POST, PUT, DELETE and reorder of /api/books, and GET of one book, over the real server and
// database; the bridge sees what the local API writes and the reverse.

#include "http/catalogue_api_fixture.h"

using namespace vellumora;
using nlohmann::ordered_json;

namespace {

// Writes books through the local API and reads them back through it, through the bridge or by
// counting table rows. The tests cover what a create stores, how an update overlays a book, which
// bodies are refused, and what deleting and reordering do. Refusals are checked twice, by the
// status and by the catalogue staying as it was.
class BookWrites : public vellumora::testing::CatalogueApiFixture
{
protected:
    // Gives 0 when the answer holds no id. The status is only an EXPECT, as the function returns a
    // value, so a failed create is reported and the test goes on with that 0.
    std::int32_t postBook(const ordered_json& body)
    {
        const auto reply = send("POST", "/api/books", body);
        EXPECT_EQ(reply.status, 201) << reply.text;
        return reply.body.value("id", 0);
    }
};

// The application's book map as Book.toJson writes it.
ordered_json fullBookMap()
{
    // Some values are there to be ignored: 9 available copies and the 2020 stamps must not reach
    // the stored book.
    return {{"id", nullptr},
            {"title", "Le Petit Prince"},
            {"isbn", "978-2-07-040850-4"},
            {"summary", "Un aviateur..."},
            {"publisher", "Gallimard"},
            {"publication_year", 1943},
            {"reading_status", "reading"},
            {"finished_reading_at", nullptr},
            {"started_reading_at", "2024-03-01T10:00:00.000Z"},
            {"author", "Antoine de Saint-Exupéry"},
            {"subjects", {"Classiques", "Jeunesse > Contes"}},
            {"cover_url", "https://covers.example/1.jpg"},
            {"user_rating", 4},
            {"owned", true},
            {"price", 7.5},
            {"digital_formats", {"epub"}},
            {"language", "fr"},
            {"available_copies", 9},
            {"private", false},
            {"page_count", 96},
            {"added_at", nullptr},
            {"hub_cover_upload_failed_at", nullptr},
            {"created_at", "2020-01-01T00:00:00.000"},
            {"updated_at", "2020-01-01T00:00:00.000"}};
}

} // namespace

TEST_F(BookWrites, CreatedBookReadsBackInTheBookFormAndOverTheBridge)
{
    const auto id = postBook(fullBookMap());
    ASSERT_GT(id, 0);

    const auto one = get("/api/books/" + std::to_string(id));
    ASSERT_EQ(one.status, 200);
    // Compares only the keys whose values the caller decides; id, available_copies and the stamps
    // are left out because the store sets its own.
    for (const char* key :
         {"title", "isbn", "summary", "publisher", "publication_year", "reading_status",
          "started_reading_at", "author", "subjects", "cover_url", "user_rating", "owned", "price",
          "digital_formats", "language", "private", "page_count"})
        EXPECT_EQ(one.body[key], fullBookMap()[key]) << key;
    // The store's own: no copy yet, the stamps are its.
    EXPECT_EQ(one.body["available_copies"], 0);
    EXPECT_NE(one.body["created_at"], "2020-01-01T00:00:00.000");
    EXPECT_TRUE(one.body["added_at"].is_string());

    // The same book through the bridge, and on the shelf it names.
    const auto bridged = core.call<protocol::GetBookById>(id);
    EXPECT_EQ(bridged.title, "Le Petit Prince");
    // The bridge carries subjects as compact JSON text, where the local API gives a list.
    EXPECT_EQ(bridged.subjects, R"(["Classiques","Jeunesse > Contes"])");
    EXPECT_EQ(get("/api/books?tag=Classiques").body["books"].size(), 1u);
}

// Writes alternate between the two sides, each read back from the other, so a copy of the
// catalogue held by only one side would show as an old value.
TEST_F(BookWrites, BridgeAndLocalApiShareOneCatalogue)
{
    const auto bridged = createBook("Dune");
    const auto updated = send("PUT", "/api/books/" + std::to_string(*bridged.id),
                              ordered_json{{"author", "Frank Herbert"}, {"language", "en"}});
    ASSERT_EQ(updated.status, 200) << updated.text;
    EXPECT_EQ(core.call<protocol::GetBookById>(*bridged.id).author, "Frank Herbert");

    // A bridge update (which knows no language) keeps the language the local API stored.
    auto record = core.call<protocol::GetBookById>(*bridged.id);
    // The record is read after the local API's update, so it already holds the new author when it
    // is written back whole.
    record.publisher = "Chilton";
    core.call<protocol::UpdateBook>(*bridged.id, record);
    const auto after = get("/api/books/" + std::to_string(*bridged.id)).body;
    EXPECT_EQ(after["publisher"], "Chilton");
    EXPECT_EQ(after["language"], "en");
}

TEST_F(BookWrites, NumbersGivenAsTextAreReadLikeTheBridgeModeReadsThem)
{
    struct Case
    {
        ordered_json year;
        ordered_json expectedYear;
        ordered_json price;
        ordered_json expectedPrice;
    };
    // Text is read as a year only if all of it is a number: "19a3" gives null, not 19. A year of
    // 1943.5 is dropped rather than cut to 1943, and a price given as text is not read at all.
    // None of these refuses the book, since postBook expects 201.
    const Case cases[] = {
        {"1943", 1943, 12, 12.0},
        {"19a3", nullptr, "12", nullptr},
        {1943.5, nullptr, nullptr, nullptr},
        {nullptr, nullptr, 3.25, 3.25},
    };
    for (const auto& c : cases) {
        const auto id =
            postBook({{"title", "T"}, {"publication_year", c.year}, {"price", c.price}});
        const auto book = get("/api/books/" + std::to_string(id)).body;
        EXPECT_EQ(book["publication_year"], c.expectedYear) << c.year;
        EXPECT_EQ(book["price"], c.expectedPrice) << c.price;
    }
    // "description" wins over "summary" whenever it is present.
    const auto id = postBook({{"title", "T"}, {"description", "D"}, {"summary", "S"}});
    EXPECT_EQ(get("/api/books/" + std::to_string(id)).body["summary"], "D");
}

// Apart from the bodies that are no object or lack a usable title, each has the good title "T" and
// one bad value, so that value alone must cause the 400. The last year, 99999999999, is too large
// for 32 bits.
TEST_F(BookWrites, InvalidBodiesAnswer400AndWriteNothing)
{
    const std::string bodies[] = {
        "not json",
        "[1, 2]",
        R"({"author": "No title"})",
        R"({"title": "   "})",
        R"({"title": 7})",
        R"({"title": "T", "owned": "yes"})",
        R"({"title": "T", "subjects": "Classiques"})",
        R"({"title": "T", "subjects": ["ok", 3]})",
        R"({"title": "T", "digital_formats": [1]})",
        R"({"title": "T", "user_rating": "5"})",
        R"({"title": "T", "language": 33})",
        R"({"title": "T", "publication_year": 99999999999})",
    };
    for (const auto& body : bodies) {
        // Sent raw because "not json" could not pass through a JSON value.
        const auto reply = sendRaw("POST", "/api/books", body);
        EXPECT_EQ(reply.status, 400) << body;
        EXPECT_TRUE(reply.body.contains("error")) << body;
    }
    EXPECT_EQ(count("books"), 0);
    // A refused create must leave no log entry either.
    EXPECT_EQ(count("operation_log"), 0);
}

TEST_F(BookWrites, NumbersOutOfRangeAndOverlongTextsAreRefusedByName)
{
    // Longer than any limit, short enough to send quickly.
    const std::string longText(200000, 'a');
    // Each body is paired with the start of the error it must give. The range is checked for
    // numbers written as text, for floating values such as -1e12 and for unsigned ones beyond the
    // signed 64-bit range. The list of 1001 subjects is one over its limit.
    const std::pair<ordered_json, std::string> cases[] = {
        {{{"title", "T"}, {"publication_year", "99999999999"}}, "publication_year is out of range"},
        {{{"title", "T"}, {"publication_year", -1e12}}, "publication_year is out of range"},
        {{{"title", "T"}, {"page_count", 18446744073709551615ULL}}, "page_count is out of range"},
        {{{"title", longText}}, "title is longer than 4096 bytes"},
        {{{"title", "T"}, {"author", longText}}, "author is longer than 4096 bytes"},
        {{{"title", "T"}, {"description", longText}}, "description is longer than 100000 bytes"},
        {{{"title", "T"}, {"subjects", {longText}}}, "subjects holds a text longer than"},
        {{{"title", "T"}, {"subjects", std::vector<std::string>(1001, "s")}},
         "subjects holds more than 1000 texts"},
    };
    for (const auto& [body, error] : cases) {
        const auto reply = sendRaw("POST", "/api/books", body.dump());
        // Asking a body that is not an object for a key would throw, so such an answer counts as
        // an empty text and fails the comparison below.
        const std::string text =
            reply.body.is_object() ? reply.body.value("error", "") : std::string();
        EXPECT_EQ(reply.status, 400) << error;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. The table can therefore leave out the end of a message, as it does for the
        // overlong subject.
        EXPECT_EQ(text.rfind(error, 0), 0u) << error << " → " << text;
    }
    EXPECT_EQ(count("books"), 0);
    // At the limit is still a book.
    EXPECT_GT(postBook({{"title", std::string(4096, 't')}, {"publication_year", "-2147483648"}}),
              0);
}

TEST_F(BookWrites, UpdateOverlaysOnlyTheKeysGiven)
{
    const auto id = postBook(fullBookMap());
    const auto path = "/api/books/" + std::to_string(id);

    struct Case
    {
        ordered_json change;
        const char* key;
        ordered_json expected;
    };
    // The cases run in turn on one book, so their changes add up. A null clears author, cover,
    // subjects and language, but a null title keeps the old one. With a null description beside a
    // summary, the description still wins and the summary becomes null.
    const Case cases[] = {
        {{{"author", nullptr}}, "author", nullptr},
        {{{"title", nullptr}}, "title", "Le Petit Prince"},
        {{{"cover_url", nullptr}}, "cover_url", nullptr},
        {{{"description", nullptr}, {"summary", "kept?"}}, "summary", nullptr},
        {{{"subjects", nullptr}}, "subjects", nullptr},
        {{{"language", nullptr}}, "language", nullptr},
        {{{"owned", false}}, "owned", false},
        {{{"page_count", "120"}}, "page_count", 120},
    };
    for (const auto& c : cases) {
        const auto reply = send("PUT", path, c.change);
        ASSERT_EQ(reply.status, 200) << c.change << reply.text;
        EXPECT_EQ(reply.body[c.key], c.expected) << c.change;
        // Everything else stays.
        EXPECT_EQ(reply.body["publisher"], "Gallimard") << c.change;
    }
    // Clearing the subjects in the loop must also have taken the book off its shelf.
    EXPECT_EQ(get("/api/books?tag=Classiques").body["books"].size(), 0u);

    // A null flag is not a value: nothing changes.
    const auto before = get(path).body;
    // The second body also holds a good author: "X" must not be stored when the null flag beside
    // it is refused.
    for (const char* body :
         {R"({"owned": null})", R"({"private": null, "author": "X"})", R"({"title": ""})", "[]"}) {
        EXPECT_EQ(sendRaw("PUT", path, body).status, 400) << body;
        EXPECT_EQ(get(path).body, before) << body;
    }
}

TEST_F(BookWrites, UnknownIdsAnswer404)
{
    // The title in the body is valid, so the PUT is refused for its id and not its content. The
    // last id does not fit in 32 bits and must read as an unknown book, not as a bad request or a
    // shortened id.
    for (const auto& [method, target] :
         std::vector<std::pair<std::string, std::string>>{{"GET", "/api/books/999"},
                                                          {"PUT", "/api/books/999"},
                                                          {"DELETE", "/api/books/999"},
                                                          {"GET", "/api/books/99999999999999"}}) {
        const auto reply = sendRaw(method, target, R"({"title": "T"})");
        EXPECT_EQ(reply.status, 404) << method << " " << target;
        EXPECT_TRUE(reply.body.contains("error")) << method << " " << target;
    }
    // An update of an unknown id must not create the book.
    EXPECT_EQ(count("books"), 0);
}

// The note is added over the bridge and the book deleted over the local API, so the cascade has to
// work on what the other side wrote.
TEST_F(BookWrites, DeleteRemovesTheBookWithItsNotes)
{
    const auto id = postBook({{"title", "Gone"}});
    core.call<protocol::CreateBookNote>(id, std::string("note"), std::nullopt);
    const auto reply = send("DELETE", "/api/books/" + std::to_string(id));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body["message"], "Book deleted successfully");
    EXPECT_EQ(get("/api/books/" + std::to_string(id)).status, 404);
    EXPECT_EQ(count("book_notes"), 0);
}

// Created as A, B, C and reordered with C and A only: those two lead in the order given, and B,
// which was not named, follows them.
TEST_F(BookWrites, ReorderPutsTheGivenBooksFirst)
{
    const auto a = postBook({{"title", "A"}});
    postBook({{"title", "B"}});
    const auto c = postBook({{"title", "C"}});
    EXPECT_EQ(send("PATCH", "/api/books/reorder", ordered_json{{"book_ids", {c, a}}}).status, 200);
    std::vector<std::string> titles;
    const auto list = get("/api/books");
    for (const auto& book : list.body["books"])
        titles.push_back(book["title"]);
    EXPECT_EQ(titles, (std::vector<std::string>{"C", "A", "B"}));

    // One bad entry refuses the whole list, even when another is good, as in [1, "2"].
    for (const char* bad : {R"({})", R"({"book_ids": "1,2"})", R"({"book_ids": [1, "2"]})",
                            R"({"book_ids": [1.5]})", R"({"book_ids": [-1]})"})
        EXPECT_EQ(sendRaw("PATCH", "/api/books/reorder", bad).status, 400) << bad;
}
