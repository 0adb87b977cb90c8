// The catalogue cache's own pieces, and its requests against a scripted peer (a loopback server
// whose answers each test decides).

#include "app/services/api/api_service_fixture.h"

#include "services/api/api_service.h"
#include "services/peers/peer_catalog_cache.h"

#include <httplib.h>

#include <gmock/gmock.h>

#include <mutex>
#include <thread>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// Ids may repeat here, since fromJson takes the array as it is; the test of duplicate ids relies
// on that.
PeerBookList books(std::initializer_list<std::pair<int, const char*>> items)
{
    ordered_json list = ordered_json::array();
    for (const auto& [id, title] : items)
        list.push_back({{"id", id}, {"title", title}});
    return PeerBookList::fromJson(list);
}

std::vector<std::string> titlesOf(const PeerBookList& list)
{
    // A book without a title still adds "?", so the result has one entry for each book and a
    // place-by-place comparison can't slip.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        out.push_back(list.bookJson(i).value("title", "?"));
    return out;
}

std::vector<std::string> titlesOf(const ApiResponse& answer)
{
    // An answer without a book list gives an empty vector, the same as an answer with an empty
    // list. Tests that must tell the two apart need another check.
    const auto list = PeerCatalogCache::booksOf(answer);
    return list ? titlesOf(*list) : std::vector<std::string>{};
}

TEST(PeerCatalogPieces, DeltasKeepPlacesAppendNewAndSkipMalformed)
{
    // The base is A, B, C. The upsert of 2 replaces B where it stands, 9 is unknown and goes to
    // the end, and deleting 1 removes A. Deleting the unknown 77 changes nothing, and the last
    // four operations (no id, unknown op, not an object, no book_id) are skipped without an
    // exception. That leaves B2, C, N.
    const auto base = books({{1, "A"}, {2, "B"}, {3, "C"}});
    const ordered_json ops = ordered_json::parse(R"([
        {"op": "upsert", "book": {"id": 2, "title": "B2"}},
        {"op": "upsert", "book": {"id": 9, "title": "N"}},
        {"op": "delete", "book_id": 1},
        {"op": "delete", "book_id": 77},
        {"op": "upsert", "book": {"title": "no id"}},
        {"op": "rename", "book_id": 3},
        "junk",
        {"op": "delete"}
    ])");
    const auto result = PeerCatalogCache::applyBookDeltas(base, ops);
    EXPECT_THAT(titlesOf(result), ::testing::ElementsAre("B2", "C", "N"));

    // A book deleted and upserted again in one delta comes back at the end.
    const auto again =
        PeerCatalogCache::applyBookDeltas(base, ordered_json::parse(R"([{"op":"delete","book_id":1},
                                      {"op":"upsert","book":{"id":1,"title":"A2"}}])"));
    EXPECT_THAT(titlesOf(again), ::testing::ElementsAre("B", "C", "A2"));
}

TEST(PeerCatalogPieces, BodiesAreReadWithEachBookKeptAsSent)
{
    // What one parsed book must look like: an empty id stands for hasId being false, and text is
    // the book's JSON exactly as it stood in the body, inner spaces included.
    struct Book
    {
        std::optional<std::int64_t> id;
        std::string text;
    };
    // The ids show the reading rules: 2.7 is cut to 2, the string "3" is no id, and an id nested
    // under "shelf" doesn't count, even when it comes before the book's own, as in the second
    // body, where -5 wins over 4. Entries without an id, even a bare 7, stay in the list.
    const struct
    {
        const char* body;
        bool isMap;
        bool hasList;
        // What is left of the body once the book array is taken out: the other keys of a map, null
        // for a bare array, and the whole value where there is no array of books. In the third
        // body "books" is a string, so it stays here.
        ordered_json rest;
        std::vector<Book> books;
    } cases[] = {
        {R"({"books":[{"id":1,"title":"A","shelf":{"id":9}},{"title":"x"},{"id":2.7},{"id":"3"}],
             "total":4,"page":{"n":1}})",
         true,
         true,
         {{"total", 4}, {"page", {{"n", 1}}}},
         {{1, R"({"id":1,"title":"A","shelf":{"id":9}})"},
          {std::nullopt, R"({"title":"x"})"},
          {2, R"({"id":2.7})"},
          {std::nullopt, R"({"id":"3"})"}}},
        {"[ {\"shelf\": {\"id\": 4}, \"id\" : -5 } ,\n 7 ]",
         false,
         true,
         nullptr,
         {{-5, R"({"shelf": {"id": 4}, "id" : -5 })"}, {std::nullopt, "7"}}},
        {R"({"error":"busy","books":"none"})",
         true,
         false,
         {{"error", "busy"}, {"books", "none"}},
         {}},
        {R"("just text")", false, false, "just text", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto parsed = PeerCatalogCache::parseBody(c.body);
        EXPECT_EQ(parsed.bodyIsMap, c.isMap);
        EXPECT_EQ(parsed.rest, c.rest);
        ASSERT_EQ(parsed.bookList != nullptr, c.hasList);
        // Bodies without a list end here, because the checks below dereference the pointer.
        if (!parsed.bookList)
            continue;
        ASSERT_EQ(parsed.bookList->size(), c.books.size());
        for (std::size_t i = 0; i < c.books.size(); ++i) {
            const auto& book = (*parsed.bookList)[i];
            EXPECT_EQ(book.hasId, c.books[i].id.has_value()) << i;
            if (book.hasId)
                EXPECT_EQ(book.id, *c.books[i].id) << i;
            EXPECT_EQ(book.json(), c.books[i].text) << i;
        }
    }
    // Taking a body apart and putting it together again must give the same JSON. Comparing
    // ordered_json also compares key order, so "books" has to come back ahead of "total".
    const char* body = R"({"books":[{"id":1,"title":"A"},{"id":2,"title":"B"}],"total":2})";
    EXPECT_EQ(PeerCatalogCache::bodyJson(PeerCatalogCache::parseBody(body)),
              ordered_json::parse(body));
    // A body cut short, an empty one and one with text after a complete value must all throw; none
    // may pass as a partly read catalogue.
    for (const char* broken : {R"({"books":[{"id":1},)", "", "{\"a\":1} x"})
        EXPECT_THROW(PeerCatalogCache::parseBody(broken), std::runtime_error) << broken;
}

TEST(PeerCatalogPieces, ChangesMakeANewListThatSharesTheUnchangedBooks)
{
    const auto base = PeerCatalogCache::parseBody(
        R"({"books":[{"id":1,"title":"A"},{"id":2,"title":"B"},{"id":3,"title":"C"}]})");
    const PeerBookList& list = *base.bookList;
    const auto changed = list.withChanges(ordered_json::parse(
        R"([{"op":"upsert","book":{"id":2,"title":"B2"}},{"op":"delete","book_id":3}])"));
    EXPECT_THAT(titlesOf(changed), ::testing::ElementsAre("A", "B2"));
    EXPECT_THAT(titlesOf(list), ::testing::ElementsAre("A", "B", "C")) << "the shared list stays";
    // Comparing the data pointers, not the texts, proves that both lists refer to the same stored
    // bytes for book 1.
    EXPECT_EQ(changed[0].json().data(), list[0].json().data()) << "an unchanged book is not copied";

    // Of two books with one id, the later takes the earlier one's place.
    const auto twice = books({{1, "A"}, {2, "B"}, {1, "A2"}});
    // Even an empty list of operations merges duplicates: A, B, A2 with ids 1, 2, 1 becomes A2, B,
    // because the later book 1 moves into the first place.
    EXPECT_FALSE(twice.idsUnique());
    EXPECT_THAT(titlesOf(twice.withChanges(ordered_json::array())),
                ::testing::ElementsAre("A2", "B"));
}

TEST(PeerCatalogPieces, RepeatedEditsDoNotKeepOldTextsAlive)
{
    // Each of the six rounds replaces the 100 books with even ids. If replaced texts stayed in
    // memory, 600 dead books would pile up beside the 200 live ones, about four times the starting
    // size, while the check at the end allows one and a half times.
    ordered_json all = ordered_json::array();
    for (int i = 0; i < 200; ++i)
        all.push_back({{"id", i}, {"title", std::string(500, 'a')}});
    PeerBookList list = PeerBookList::fromJson(all);
    const auto liveBytes = list.bytes();
    for (int round = 0; round < 6; ++round) {
        ordered_json ops = ordered_json::array();
        for (int i = 0; i < 200; i += 2)
            ops.push_back({{"op", "upsert"},
                           {"book", {{"id", i}, {"title", std::string(500, char('b' + round))}}}});
        list = list.withChanges(ops);
    }
    EXPECT_EQ(list.size(), 200u);
    // Round 5 is the last and writes 'b' + 5, which is 'g'. Book 1 has an odd id, so it must still
    // hold its first text after all the rounds.
    EXPECT_EQ(list.bookJson(0)["title"], std::string(500, 'g'));
    EXPECT_EQ(list.bookJson(1)["title"], std::string(500, 'a'));
    EXPECT_LT(list.bytes(), liveBytes * 3 / 2);
}

TEST(PeerCatalogPieces, QueryParameters)
{
    // Removing the parameter must also mend the separators: the "?" goes when since stood alone,
    // and one "&" remains when it stood between two others. A URL without it comes back unchanged.
    const struct
    {
        const char* url;
        const char* stripped;
    } cases[] = {
        {"http://p:1/api/books?owned_only=true&since=7", "http://p:1/api/books?owned_only=true"},
        {"http://p:1/api/books?since=7", "http://p:1/api/books"},
        {"http://p:1/api/books?page=2&since=3&limit=20", "http://p:1/api/books?page=2&limit=20"},
        {"http://p:1/api/books?owned_only=true", "http://p:1/api/books?owned_only=true"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeerCatalogCache::stripSinceParam(c.url), c.stripped) << c.url;
    // Appending a parameter that is already there replaces its value, so the URL never carries two
    // cursors.
    EXPECT_EQ(PeerCatalogCache::appendQueryParam("http://p:1/api/books?owned_only=true&since=3",
                                                 "since", "42"),
              "http://p:1/api/books?owned_only=true&since=42");
}

TEST(PeerCatalogPieces, LeastRecentlyUsedCatalogueGoesFirstOverTheBudget)
{
    // Makes an entry whose size is set by its books: each title is 1000 characters, so 100 books
    // take a little over 100,000 bytes.
    const auto entry = [](int books) {
        PeerCatalogCacheEntry e;
        e.entityTag = "\"t\"";
        e.body.bodyIsMap = true;
        ordered_json list = ordered_json::array();
        for (int i = 0; i < books; ++i)
            list.push_back({{"id", i}, {"title", std::string(1000, 'x')}});
        e.body.bookList = std::make_shared<const PeerBookList>(PeerBookList::fromJson(list));
        return e;
    };
    // The budget is 256,000 bytes, so two entries of 100 books fit and a third doesn't. Storing c
    // must therefore push out exactly one, and since find has just refreshed a, that one is b.
    PeerCatalogCache cache(250 * 1024);
    cache.put("a", entry(100));
    cache.put("b", entry(100));
    ASSERT_TRUE(cache.find("a")); // a is now the most recent
    cache.put("c", entry(100));
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_TRUE(cache.contains("c"));
    EXPECT_LE(cache.bytes(), 250u * 1024u);
}

// A peer listener whose answers the test scripts; it records what it was asked.
class ScriptedPeer
{
public:
    struct Asked
    {
        std::string target;
        std::string ifNoneMatch;
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // The port is bound before the thread starts, so it is known at once, and the listening call
    // blocks, so it needs its own thread. Waiting for is_running keeps a test from asking, or the
    // destructor from stopping, a server that hasn't begun to listen.
    explicit ScriptedPeer(Handler handler) : handler_(std::move(handler))
    {
        server_.Get("/api/books", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // The lock covers just the recording, so a slow handler doesn't hold up asked().
                // The request is noted before it is answered, so whatever the client has had an
                // answer to is already in the list.
                std::lock_guard lock(mutex_);
                asked_.push_back({req.target, req.get_header_value("If-None-Match")});
            }
            handler_(req, res);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ScriptedPeer()
    {
        // Stopping the server makes the listening call return, which lets the join finish. Both
        // must happen before the members go, as the handlers use them.
        server_.stop();
        thread_.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    // Returns a copy made under the lock, so a test can walk through it while the server goes on
    // recording.
    std::vector<Asked> asked()
    {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    Handler handler_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<Asked> asked_;
};

const char* kTwoBooks = R"({"books":[{"id":1,"title":"A"},{"id":2,"title":"B"}],"total":2})";

class PeerCatalogFetch : public ApiServiceTest
{
protected:
    // The client's own address is port 1 of loopback; the tests hand over the scripted peer's
    // address with each call.
    ApiService api{AuthService(), QStringLiteral("http://127.0.0.1:1")};
};

TEST_F(PeerCatalogFetch, APeerThatNeverAdvancesItsCursorGetsAFullFetch)
{
    // The first fetch stores "v1" and cursor 5. The second asks since=5 and is told there is more,
    // yet the cursor stays at 5, so following it would loop for good. The client must give up on
    // deltas after one such answer and fetch everything.
    ScriptedPeer peer([](const httplib::Request& req, httplib::Response& res) {
        if (req.has_param("since")) {
            // "More to come" forever, at the same cursor.
            res.set_content(R"({"operations":[],"latest_cursor":5,"has_more":true})",
                            "application/json");
            return;
        }
        res.set_header("ETag", "\"v1\"");
        res.set_header("X-Catalog-Cursor", "5");
        res.set_content(kTwoBooks, "application/json");
    });
    awaitTask(api.getPeerBooksDelta(peer.url()));
    const ApiResponse second = awaitTask(api.getPeerBooksDelta(peer.url()));
    EXPECT_EQ(second.statusCode, 200);
    EXPECT_THAT(titlesOf(second), ::testing::ElementsAre("A", "B"));
    const auto asked = peer.asked();
    ASSERT_EQ(asked.size(), 3u) << "full, one delta, then a full fetch";
    EXPECT_EQ(asked[0].ifNoneMatch, "") << "the first fetch has nothing to match";
    EXPECT_THAT(asked[1].target, ::testing::HasSubstr("since=5"));
    EXPECT_EQ(asked[2].ifNoneMatch, "\"v1\"");
}

TEST_F(PeerCatalogFetch, WithoutEntityTagNothingIsCachedAndPagesNeverAskForChanges)
{
    int fulls = 0;
    ScriptedPeer peer([&](const httplib::Request& req, httplib::Response& res) {
        ++fulls;
        // Just the paged requests get an entity tag and a cursor. The whole catalogue comes
        // without a tag, so it must not be stored even though its answers succeed.
        if (req.has_param("page")) {
            res.set_header("ETag", "\"p" + req.get_param_value("page") + "\"");
            res.set_header("X-Catalog-Cursor", "3");
        }
        res.set_content(kTwoBooks, "application/json");
    });
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(awaitTask(api.getPeerBooksByUrl(peer.url() + "/")).data["total"], 2);
    EXPECT_EQ(api.peerCatalogCache().size(), 0u);
    // Two rounds over two pages: the second round has stored cursors to hand, and still no request
    // may carry since.
    for (int i = 0; i < 2; ++i) {
        awaitTask(api.getPeerBooksPage(peer.url(), 0));
        awaitTask(api.getPeerBooksPage(peer.url(), 1));
    }
    EXPECT_EQ(api.peerCatalogCache().size(), 2u) << "one entry per page";
    for (const auto& asked : peer.asked())
        EXPECT_THAT(asked.target, ::testing::Not(::testing::HasSubstr("since=")));
    // Requests 0 and 1 were for the whole catalogue, 2 and 3 for pages 0 and 1, and 4 is page 0
    // again, which must send that page's own tag.
    const auto asked = peer.asked();
    EXPECT_EQ(asked[2].target, "/api/books?owned_only=true&page=0&limit=20");
    EXPECT_EQ(asked[4].ifNoneMatch, "\"p0\"");
}

TEST_F(PeerCatalogFetch, GoneCursorFollowedByNotModifiedAnswersTheCachedBody)
{
    // The cursor 42 comes just with the full body, not with the 304. After the 410 the client
    // falls back to a conditional full fetch, gets "not modified", and must keep the cursor it
    // already had as well as the books.
    ScriptedPeer peer([](const httplib::Request& req, httplib::Response& res) {
        if (req.has_param("since")) {
            res.status = 410;
            return;
        }
        res.set_header("ETag", "\"v1\"");
        if (req.get_header_value("If-None-Match") == "\"v1\"") {
            res.status = 304;
            return;
        }
        res.set_header("X-Catalog-Cursor", "42");
        res.set_content(kTwoBooks, "application/json");
    });
    awaitTask(api.getPeerBooksDelta(peer.url()));
    const ApiResponse again = awaitTask(api.getPeerBooksDelta(peer.url()));
    EXPECT_EQ(again.statusCode, 200);
    EXPECT_THAT(titlesOf(again), ::testing::ElementsAre("A", "B"));
    // The books travel in peerBooks, so data holds what else the body had.
    EXPECT_EQ(again.data, (ordered_json{{"total", 2}}));
    // The cache key is the full address without since, so a delta and a full fetch share one
    // entry.
    const auto entry = api.peerCatalogCache().find(peer.url() + "/api/books?owned_only=true");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->latestCursor, 42) << "stored again after the 410";
    EXPECT_EQ(again.peerBooks, entry->bookList()) << "the answer shares the cached books";
}

TEST_F(PeerCatalogFetch, FailedAnswersRaiseAndLeaveTheCache)
{
    // A 500 must surface as an exception, not as an empty catalogue, and must leave no entry
    // behind that later calls would serve.
    ScriptedPeer peer([](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    EXPECT_THROW(awaitTask(api.getPeerBooksDelta(peer.url())), ApiRequestError);
    EXPECT_EQ(api.peerCatalogCache().size(), 0u);
}

} // namespace
