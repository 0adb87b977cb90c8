// Searching a connected library's catalogue: the in-memory keys answer as a book-by-book reading
// of the texts would, a catalogue just read answers as the stored copy does, and a copy read
// while another was stored never replaces the newer one.

#include "peers/peer_network_fixture.h"

#include "core/peers/peer_catalog_store.h"
#include "core/peers/peer_client.h"
#include "core/peers/search/peer_catalogue_index.h"
#include "core/store/sql/text_fold.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using core::peers::PeerCatalogueIndex;
using core::peers::RawCatalogBook;
using ::testing::ElementsAre;

namespace {

// A book holds a folded query when one of its text fields does: the rule the keys must follow.
bool holds(const std::string& text, const std::string& foldedQuery)
{
    // An empty query matches before the text is parsed, so even a text that is not JSON counts as
    // found.
    if (foldedQuery.empty())
        return true;
    // With exceptions turned off, a faulty text parses to a discarded value, which is not an
    // object and so matches nothing.
    const auto book = Json::parse(text, nullptr, false);
    if (!book.is_object())
        return false;
    // A field that is missing or not a string is passed over, so a title of 42 is not found by the
    // query "42". When a key is repeated in the text, the parser keeps its last value.
    for (const char* key : {"title", "author", "isbn"}) {
        const auto it = book.find(key);
        if (it != book.end() && it->is_string() &&
            core::store::foldCase(it->get<std::string>()).find(foldedQuery) != std::string::npos)
            return true;
    }
    return false;
}

// Texts a peer may send that the keys read differently from plain titles.
const std::vector<RawCatalogBook>& awkwardBooks()
{
    // The order matters, because the test below names these books by index. Id 4 stands at index 3
    // and again at index 8, and the first of the two has two title keys, of which "Emma" counts.
    // Book 3 has no string in the fields searched, book 7 holds a number too large for a 64-bit
    // integer, and book 8 spells a tab and the D of "Dune" as JSON escapes.
    static const std::vector<RawCatalogBook> books{
        {1, R"({"id":1,"title":"Le \"Horla\"","author":"Maupassant"})"},
        {2, R"({"id":2,"title":"L'ÉTRANGER","author":"Camus","isbn":"9782070360024"})"},
        {3, R"({"id":3,"title":42,"author":["Dune"],"isbn":null})"},
        {4, R"({"id":4,"title":"Dune","title":"Emma"})"},
        {5, R"({"id":5,"author":"Frank Herbert","isbn":"9780441013593"})"},
        {6, R"({"id":6,"title":"Война и мир","author":"ТОЛСТОЙ"})"},
        {7, R"({"id":7,"title":"Big number","pages":123456789012345678901234567890})"},
        {8, R"({"id":8,"title":"tab\there \u0044une"})"},
        {4, R"({"id":4,"title":"Dune again"})"},
    };
    return books;
}

const std::vector<std::string>& queries()
{
    // These are already in lower case, because holds() compares the query as it is and folds only
    // the book's text. The "\t" here is a real tab, which must match the escaped one in book 8.
    static const std::vector<std::string> list{
        "",     "dune", "\"horla\"", "l'étranger", "толстой", "9780441013593",
        "emma", "big",  "tab\there", "42",         "herbert", "nothing at all"};
    return list;
}

} // namespace

// Checks the keys against holds(), which parses each text anew, once for the books as they were
// read and once as they would be stored. A change to the fields searched has to be made in both.
TEST(PeerCatalogueKeys, FindTheBooksAReadingOfEachTextFinds)
{
    const auto& books = awkwardBooks();
    for (const bool asStored : {false, true}) {
        const auto keys = PeerCatalogueIndex::keysOf(books, asStored);
        // As stored, a repeated id keeps its first place and the text of its last appearance.
        std::vector<std::size_t> sources;
        // Index 8 repeats the id first seen at index 3, so place 3 takes its text from source 8,
        // and nine texts give eight places.
        if (asStored)
            sources = {0, 1, 2, 8, 4, 5, 6, 7};
        else
            for (std::size_t i = 0; i < books.size(); ++i)
                sources.push_back(i);
        ASSERT_EQ(keys.size(), sources.size()) << asStored;
        for (std::size_t place = 0; place < sources.size(); ++place) {
            EXPECT_EQ(keys.bookIds[place], books[sources[place]].id);
            EXPECT_EQ(keys.sources[place], sources[place]);
        }
        // Results are places in the keys, not book ids. For "dune" the books as read give places 7
        // and 8, and as stored 3 and 7. For "emma" they give place 3 as read and nothing as
        // stored, because the later text of id 4 has replaced that title.
        for (const auto& query : queries()) {
            std::vector<std::size_t> expected;
            for (std::size_t place = 0; place < sources.size(); ++place)
                if (holds(books[sources[place]].json, query))
                    expected.push_back(place);
            EXPECT_EQ(keys.find(query), expected)
                << "query \"" << query << "\", as stored " << asStored;
        }
    }
}

TEST(PeerCatalogueKeys, ALargeCatalogueReadOnSeveralThreadsKeepsItsOrder)
{
    std::vector<RawCatalogBook> books;
    // Ids start at 1 and places at 0, so place p holds "Volume p+1".
    for (std::int64_t id = 1; id <= 9000; ++id)
        books.push_back({id, Json{{"id", id}, {"title", "Volume " + std::to_string(id)}}.dump()});
    const auto keys = PeerCatalogueIndex::keysOf(books, true);
    ASSERT_EQ(keys.size(), books.size());
    // Field 0 is the title, held in folded form, hence the lower-case "volume". One place at the
    // end and one in the middle would show parts joined in the wrong order.
    EXPECT_EQ(keys.field(8999, 0), "volume 9000");
    EXPECT_EQ(keys.field(4500, 0), "volume 4501");
    // The query matches inside a title too: "volume 777" is at place 776, and 7770 to 7779 are at
    // places 7769 to 7778, which makes eleven in ascending order.
    const std::vector<std::size_t> volume777{776,  7769, 7770, 7771, 7772, 7773,
                                             7774, 7775, 7776, 7777, 7778};
    EXPECT_EQ(keys.find("volume 777"), volume777);
}

TEST(PeerCatalogueAnswer, BooksAreCutFromTheTextAndAFaultyAnswerIsRefused)
{
    std::string text = R"({"books": [ {"id": 1, "title": "Dune" } ,
        "not a book", {"title": "no id"}, {"id": "2"},
        {"id": 3,
         "title": "Emma", "tags": ["a", "b"]}
    ], "cursor": 4})";
    // Entries that are not objects, or whose id is missing or is a string, are left out without
    // failing the answer. Of five entries, ids 1 and 3 remain.
    const auto books = core::peers::PeerClient::catalogueBooks(text);
    ASSERT_EQ(books.size(), 2u);
    EXPECT_EQ(books[0].id, 1);
    // The spaces and line breaks between the tokens are gone, while the keys keep the order in
    // which the peer sent them.
    EXPECT_EQ(books[0].json, R"({"id":1,"title":"Dune"})");
    EXPECT_EQ(books[1].id, 3);
    EXPECT_EQ(books[1].json, R"({"id":3,"title":"Emma","tags":["a","b"]})");

    // These are a text that breaks off, an object without "books", an array at the top and an
    // object closed by the wrong bracket. The first holds a complete book before it breaks off,
    // yet the whole answer is refused instead of returning that book.
    for (std::string faulty :
         {std::string(R"({"books": [{"id": 1}, )"), std::string(R"({"list": []})"),
          std::string("[]"), std::string(R"({"books": [{"id": 1, "title": "A"]})")})
        EXPECT_THROW(core::peers::PeerClient::catalogueBooks(faulty), core::peers::PeerCallError)
            << faulty;
}

TEST_F(PeerNetwork, TheFirstSearchAnswersFromWhatItReadAsLaterOnesDoFromTheStoredCopy)
{
    for (const auto& [title, isbn] :
         std::vector<std::pair<std::string, std::string>>{{"Dune", "9780441013593"},
                                                          {"Dune Messiah", "9780593098233"},
                                                          {"Le \"Horla\"", "9780000000011"},
                                                          {"L'ÉTRANGER", "9782070360024"},
                                                          {"Children of Dune", "9780593098240"},
                                                          {"Emma", "9780141439587"}})
        bookOnB(title, isbn);
    connectAtoB();
    const auto search = [&](const std::string& query, std::optional<int> page,
                            std::optional<int> limit) {
        // Page and limit are put in only when given, so a case without them tests a request that
        // lacks the keys, not one that sends null.
        Json body{{"peer_url", urlB()}, {"query", query}};
        if (page)
            body["page"] = *page;
        if (limit)
            body["limit"] = *limit;
        const auto found = onA("POST", "/api/peers/proxy_search", body);
        EXPECT_EQ(found.status, 200) << found.body.dump();
        return found.body;
    };
    // The first search reads the whole catalogue; each later one brings the stored copy up to
    // date and searches it.
    const auto first = search("DUNE", 1, 2);
    const auto again = search("DUNE", 1, 2);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first["total"], 3);
    // Pages count from 0. Three titles hold "dune", so with a limit of 2, page 0 has the first two
    // and page 1 only "Children of Dune".
    ASSERT_EQ(first["books"].size(), 1u);
    EXPECT_EQ(first["books"][0]["title"], "Children of Dune");

    struct Case
    {
        std::string query;
        std::optional<int> page;
        std::optional<int> limit;
        std::vector<std::string> titles;
        int total;
    };
    // The total counts all matches, whatever the page and limit: page 5 is past the end and gives
    // no books, but still a total of 3. Without a limit all matches come back, and a limit without
    // a page cuts from the start. "978014143" is the beginning of Emma's ISBN.
    const std::vector<Case> cases{
        {"",
         std::nullopt,
         std::nullopt,
         {"Dune", "Dune Messiah", "Le \"Horla\"", "L'ÉTRANGER", "Children of Dune", "Emma"},
         6},
        {"dune", 0, 2, {"Dune", "Dune Messiah"}, 3},
        {"dune", 5, 2, {}, 3},
        {"l'étranger", std::nullopt, std::nullopt, {"L'ÉTRANGER"}, 1},
        {"\"horla\"", std::nullopt, std::nullopt, {"Le \"Horla\""}, 1},
        {"978014143", std::nullopt, 1, {"Emma"}, 1},
        {"dune", std::nullopt, 2, {"Dune", "Dune Messiah"}, 3},
    };
    for (const auto& c : cases) {
        const auto found = search(c.query, c.page, c.limit);
        std::vector<std::string> titles;
        for (const auto& book : found["books"])
            titles.push_back(book["title"]);
        EXPECT_EQ(titles, c.titles) << c.query;
        EXPECT_EQ(found["total"], c.total) << c.query;
        // The answer names a page only when the request did.
        EXPECT_EQ(found.contains("page"), c.page.has_value()) << c.query;
    }
}

TEST_F(PeerNetwork, ACopyReadBeforeANewerOneWasStoredIsNotKept)
{
    bookOnB("Dune", "9780441013593");
    const auto idOfB = connectAtoB();
    const auto db = core::CoreContext::instance().database();
    core::peers::PeerCatalogStore copies(*db);
    // An empty query finds every book; this first search is what stores B's catalogue, so that
    // there is a state to read below.
    ASSERT_EQ(onA("POST", "/api/peers/proxy_search", {{"peer_url", urlB()}, {"query", ""}}).status,
              200);
    const auto readAt = copies.state(idOfB);
    ASSERT_TRUE(readAt.present);

    // A sync stores a newer copy between the read and its storing.
    const std::vector<RawCatalogBook> newer{{1, R"({"id":1,"title":"Emma"})"}};
    // Moving the cursor on by one makes the stored state differ from readAt, which is what the
    // refusal below depends on.
    copies.receiveFullCopyText(idOfB, newer, *readAt.cursor + 1);
    const std::vector<RawCatalogBook> older{{1, R"({"id":1,"title":"Dune"})"}};
    // Built with asStored set, because these keys are handed over together with the books that are
    // to be stored.
    const auto keys =
        std::make_shared<const core::peers::CatalogueKeys>(PeerCatalogueIndex::keysOf(older, true));
    EXPECT_FALSE(copies.receiveReadCopy(idOfB, older, readAt.cursor, readAt, keys));
    ASSERT_EQ(copies.books(idOfB).size(), 1u);
    EXPECT_EQ(copies.books(idOfB)[0]["title"], "Emma");
    // The keys of the refused copy do not answer for the stored one.
    const auto ids = db->read(
        [&](SQLite::Database& c) { return PeerCatalogueIndex::matching(*db, c, idOfB, "dune"); });
    // The refused keys hold "dune" for book 1, so an id here would mean that they had been taken
    // although their books were not.
    EXPECT_TRUE(ids.empty());
    const auto emma = db->read(
        [&](SQLite::Database& c) { return PeerCatalogueIndex::matching(*db, c, idOfB, "emma"); });
    EXPECT_THAT(emma, ElementsAre(1));

    // Read at the state that still stands, it is kept.
    const auto now = copies.state(idOfB);
    // The same books and keys are accepted this time. The decision rests on whether the state
    // passed in is still the stored one, not on what the books contain.
    EXPECT_TRUE(copies.receiveReadCopy(idOfB, older, now.cursor, now, keys));
    EXPECT_EQ(copies.books(idOfB)[0]["title"], "Dune");
}
