// GET /api/books and /api/books/catalogue on the core's local server, over a real catalogue.

#include "http/catalogue_api_fixture.h"
#include "support/book_wire_keys.h"
#include "support/stranger_http.h"

#include <sys/socket.h>

#include <thread>

using namespace vellumora;
using namespace std::chrono_literals;
namespace stranger = vellumora::testing::stranger;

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
    EXPECT_EQ(keys, vellumora::testing::bookWireKeys());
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

// The list is written as text book by book, from one pass over the table put in list order: each
// of its books must read exactly as the same book alone, in the manual order, whole or as a page.
TEST_F(BooksRoute, ListedBooksReadAsEachBookAloneInTheManualOrder)
{
    auto full = bookNamed("Tab\there \"quoted\" \\ done", R"(["Classiques","Jeunesse > Contes"])");
    full.summary = std::string("control \x01 and \xC3\xA9");
    full.price = 12.0;
    full.digitalFormats = std::vector<std::string>{"epub", "pdf"};
    full.userRating = 4;
    const auto first = core.call<protocol::CreateBook>(full);
    const auto second = createBook("Spaced subjects", R"([ "a" , "b" ])");
    const auto third = createBook("Odd subjects", R"(["x", 7, {"k": 1}])");
    const auto fourth = createBook("No subjects");
    {
        auto db = openDatabase();
        // Bytes that are not UTF-8, as an older writer could have stored them.
        db.exec("UPDATE books SET subjects = CAST(X'5B2261FF225D' AS TEXT), language = 'fr' "
                "WHERE id = " +
                std::to_string(*fourth.id));
    }
    setUpLibrary();
    ASSERT_EQ(send("POST", "/api/copies", nlohmann::ordered_json{{"book_id", *third.id}}).status,
              201);
    core.call<protocol::ReorderBooks>(std::vector<std::int32_t>{*third.id, *first.id});

    const std::vector<std::int32_t> order = {*third.id, *first.id, *second.id, *fourth.id};
    const auto whole = get("/api/books");
    ASSERT_EQ(whole.status, 200) << whole.text;
    ASSERT_EQ(whole.body.at("books").size(), order.size()) << whole.text;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto alone = get("/api/books/" + std::to_string(order[i]));
        ASSERT_EQ(alone.status, 200);
        EXPECT_EQ(whole.body["books"][i], alone.body) << i;
    }
    const auto page = get("/api/books?limit=2");
    ASSERT_EQ(page.status, 200) << page.text;
    ASSERT_EQ(page.body.at("books").size(), 2u);
    EXPECT_EQ(page.body["books"][0], whole.body["books"][0]);
    EXPECT_EQ(page.body["books"][1], whole.body["books"][1]);
    EXPECT_EQ(whole.body["books"][0]["available_copies"], 1);
    EXPECT_EQ(whole.body["books"][3]["language"], "fr");
}

// The catalogue route answers the catalogue call's answer in its wire form: the same books in the
// manual order, with the same watermark.
TEST_F(BooksRoute, TheCatalogueRouteAnswersAsTheCatalogueCall)
{
    createBook("Dune");
    const auto emma = createBook("Emma");
    createBook("Ubik", R"(["SF"])");
    core.call<protocol::ReorderBooks>(std::vector<std::int32_t>{*emma.id});

    const auto reply = get("/api/books/catalogue");
    ASSERT_EQ(reply.status, 200);
    wire::Reader reader(reinterpret_cast<const std::uint8_t*>(reply.text.data()),
                        reply.text.size());
    const auto served = protocol::decode<protocol::CoreCatalogue>(reader);
    EXPECT_EQ(reader.remaining(), 0u);
    const auto called = core.call<protocol::GetLibraryCatalogue>();
    EXPECT_EQ(served, called);
    ASSERT_EQ(served.books.size(), 3u);
    EXPECT_EQ(served.books[0].title, "Emma");
    EXPECT_TRUE(served.watermark);
}

// The whole list and the catalogue are sent a batch of books at a time as the reader takes them,
// which books from one snapshot: a book deleted before a slow reader has it is left out of the
// list (which stays a valid list of every other book once), and cuts the catalogue, whose count
// it would no longer match.
TEST_F(BooksRoute, ABookDeletedWhileASlowReaderTakesTheListIsLeftOutOrCutsTheCatalogue)
{
    struct Case
    {
        const char* target;
        bool cut;
    };
    for (const auto& c : {Case{"/api/books", false}, Case{"/api/books/catalogue", true}}) {
        SCOPED_TRACE(c.target);
        {
            // 6,000 books of 2 kB: more than the sockets take at once.
            auto db = openDatabase();
            db.exec("DELETE FROM books");
            db.exec(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
                "INSERT INTO books (title, summary, shelf_position, created_at, updated_at) "
                "SELECT 'Book ' || i, replace(hex(zeroblob(1000)), '0', 's'), i, 't', 't' "
                "FROM n");
        }
        const int reader = stranger::connectFrom("127.0.0.1", port);
        const int small = 64 * 1024;
        ::setsockopt(reader, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        const std::string ask = std::string("GET ") + c.target +
                                " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                                "\r\nConnection: close\r\n\r\n";
        ::send(reader, ask.data(), ask.size(), MSG_NOSIGNAL);
        std::this_thread::sleep_for(300ms);
        openDatabase().exec("DELETE FROM books WHERE title = 'Book 5999'");
        const auto answer = stranger::readAnswer(reader, 10s);
        ::close(reader);
        ASSERT_EQ(answer.status, 200);
        if (c.cut) {
            wire::Reader wire(reinterpret_cast<const std::uint8_t*>(answer.body.data()),
                              answer.body.size());
            EXPECT_THROW(protocol::decode<protocol::CoreCatalogue>(wire), std::exception);
            continue;
        }
        const auto list = nlohmann::json::parse(answer.body, nullptr, false);
        ASSERT_FALSE(list.is_discarded()) << answer.body.substr(answer.body.size() - 200);
        const auto& books = list.at("books");
        ASSERT_EQ(books.size(), 5999u);
        for (std::size_t i = 0; i < books.size(); ++i)
            ASSERT_EQ(books[i].at("title"), "Book " + std::to_string(i < 5998 ? i + 1 : 6000));
    }
}
