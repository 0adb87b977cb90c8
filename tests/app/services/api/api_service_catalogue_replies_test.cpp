// How the book, copy, shelf, look-up and search endpoints read the replies the real core never
// gives: other statuses, other body shapes, a library that stays missing, a stopped server.

#include "app/services/api/api_service_fixture.h"

#include "protocol/records/book_records.h"
#include "services/app_exception.h"

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// A facade whose contacts are given by the test (for the library id of a new copy).
class ContactsFfi : public FakeFfiService
{
public:
    // Both filters are ignored; whatever is asked for, the list set by the test comes back.
    QCoro::Task<QList<Contact>> getContacts(std::optional<std::int64_t>,
                                            std::optional<QString>) override
    {
        co_return contacts;
    }
    // Filled before the fake is handed to FfiService, since the test gives up its pointer there.
    QList<Contact> contacts;
};

using CatalogueRepliesTest = ApiServiceTest;

TEST_F(CatalogueRepliesTest, BookListBodiesAndStatuses)
{
    struct Case
    {
        int status;
        std::string body;
        int books;           // -1: fails
        const char* failure; // the start of its text
    };
    // Only status 200 counts as success, so 202 fails even with a well-formed body. With 200, a
    // body of another shape reads as an empty list, but one bad entry inside "books" fails the
    // whole load instead of being dropped. The doubled "Exception:" arises because the status
    // failure is itself caught and wrapped in the same wording.
    const Case cases[] = {
        {200, R"({"books":[{"title":"A"},{"title":"B"}]})", 2, nullptr},
        {200, R"([{"title":"A"}])", 0, nullptr},
        {200, R"({"books":"none"})", 0, nullptr},
        {200, R"({"total":3})", 0, nullptr},
        {204, "", -1,
         "Exception: Failed to load books: Exception: Failed to load books (Status: 204)"},
        {202, R"({"books":[]})", -1,
         "Exception: Failed to load books: Exception: Failed to load books (Status: 202)"},
        {500, R"({"error":"db"})", -1, "Exception: Failed to load books: "},
        {200, R"({"books":[{"title":"A"},7]})", -1, "Exception: Failed to load books: "},
        {200, "not json", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        // Only the list route is served, so the catalogue route is missing here and the client
        // falls back to the JSON list.
        LoopbackServer server(LoopbackServer::answering("/api/books", c.status, c.body));
        ApiService api(AuthService(), server.base());
        if (c.books >= 0) {
            EXPECT_EQ(awaitTask(api.getBooks()).size(), c.books);
        } else {
            const QString text = failureText(api.getBooks());
            // Only the start is compared, since some failures go on with the text of the
            // underlying error.
            EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.failure))) << text.toStdString();
        }
    }
}

// The whole catalogue comes from the catalogue route in the core's wire form; bytes that do not
// read as a whole catalogue fail the load (never a partial list), and only a server without the
// route (404) is asked for the JSON list instead.
TEST_F(CatalogueRepliesTest, TheWholeCatalogueInTheWireForm)
{
    protocol::CoreCatalogue catalogue;
    catalogue.watermark = "w1";
    for (const char* title : {"Emma", "Dune"}) {
        protocol::CoreBook book{};
        // The size is read before the book is added, so the ids are 1 and 2.
        book.id = catalogue.books.size() + 1;
        book.title = title;
        catalogue.books.push_back(book);
    }
    wire::HeapWriter writer;
    protocol::encode(writer, catalogue);
    // The length is given explicitly because the encoded bytes may contain zeros, where a plain C
    // string would end.
    const std::string whole(reinterpret_cast<const char*>(writer.data()),
                            std::size_t(writer.size()));
    // A count of books far beyond the bytes that follow it.
    wire::HeapWriter claim;
    // Written piece by piece, since encoding a real catalogue would give a count that fits its
    // books: here the watermark, a count of one million, and a single byte after it.
    protocol::encode(claim, std::optional<std::string>("w1"));
    claim.putCount(1'000'000);
    claim.putByte(0);
    const std::string tooMany(reinterpret_cast<const char*>(claim.data()),
                              std::size_t(claim.size()));

    struct Case
    {
        const char* what;
        int status;
        std::string body;
        QStringList titles; // empty: fails
    };
    // Apart from the first, each row must fail as a whole. A body cut by three bytes may still
    // hold a readable first book, which must not come back alone. The 500 row separates a failing
    // route from a missing one.
    const Case cases[] = {
        {"whole", 200, whole, {"Emma", "Dune"}},
        {"cut short", 200, whole.substr(0, whole.size() - 3), {}},
        {"more books than bytes", 200, tooMany, {}},
        {"empty", 200, "", {}},
        {"not the wire form", 200, R"({"books":[]})", {}},
        {"a failure is no reason to read the list", 500, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the server, so it is destroyed after it and the handler's reference
        // stays valid for as long as requests can arrive.
        int listAsked = 0;
        LoopbackServer server([&](httplib::Server& s) {
            s.Get("/api/books/catalogue", [&](const httplib::Request&, httplib::Response& res) {
                res.status = c.status;
                res.set_content(c.body, "application/octet-stream");
            });
            s.Get("/api/books", [&](const httplib::Request&, httplib::Response& res) {
                ++listAsked;
                // This title is in none of the expected lists, so falling back to this route would
                // also show in the result.
                res.set_content(R"({"books":[{"title":"From the list"}]})", "application/json");
            });
        });
        ApiService api(AuthService(), server.base());
        if (c.titles.isEmpty()) {
            const QString text = failureText(api.getBooks());
            EXPECT_TRUE(text.startsWith("Exception: Failed to load books: ")) << text.toStdString();
        } else {
            QStringList titles;
            for (const Book& book : awaitTask(api.getBooks()))
                titles.append(book.title());
            EXPECT_EQ(titles, c.titles);
        }
        // The catalogue route exists in every case, even where it fails, so the list must never be
        // asked for.
        EXPECT_EQ(listAsked, 0);
    }
}

TEST_F(CatalogueRepliesTest, BookListSendsOnlyTheFiltersGiven)
{
    std::vector<std::string> targets;
    LoopbackServer server([&](httplib::Server& s) {
        s.Get("/api/books", [&](const httplib::Request& req, httplib::Response& res) {
            // The target is the raw path with its query, so the test sees the escaping and the
            // order of the parameters as they were sent.
            targets.push_back(req.target);
            res.set_content(R"({"books":[]})", "application/json");
        });
    });
    ApiService api(AuthService(), server.base());
    awaitTask(api.getBooks());
    // An empty title is still a filter and is sent as "title="; only an absent one is left out.
    awaitTask(api.getBooks(std::nullopt, QString("")));
    // The tag is the first argument but comes second in the query. Its ampersand has to be escaped
    // as %26, or the server would read it as the start of another parameter.
    awaitTask(api.getBooks(QStringLiteral("SF & co"), QStringLiteral("Dune")));
    EXPECT_EQ(targets, (std::vector<std::string>{"/api/books", "/api/books?title=",
                                                 "/api/books?title=Dune&tag=SF%20%26%20co"}));
}

TEST_F(CatalogueRepliesTest, OneBookAndShelvesWrapTheirFailures)
{
    LoopbackServer server([](httplib::Server& s) {
        s.Get("/api/books/1", [](const httplib::Request&, httplib::Response& res) {
            // The body reads as a book, so it is the status alone that makes the load fail.
            res.status = 202;
            res.set_content(R"({"title":"A"})", "application/json");
        });
        s.Get("/api/books/tags", [](const httplib::Request&, httplib::Response& res) {
            // The tags are expected as a bare list; wrapped in an object they are refused, not
            // read as empty.
            res.set_content(R"({"tags":[]})", "application/json");
        });
    });
    ApiService api(AuthService(), server.base());
    EXPECT_EQ(failureText(api.getBook(1)),
              "Exception: Failed to load book: Exception: Failed to load book");
    // Book 2 has no route, so the server's 404 is wrapped in the same way.
    EXPECT_TRUE(failureText(api.getBook(2)).startsWith("Exception: Failed to load book: "));
    EXPECT_TRUE(failureText(api.getTags()).startsWith("Exception: Failed to load tags: "));
}

// The core keeps answering that the library row is missing.
struct MissingLibraryServer
{
    explicit MissingLibraryServer(int setupStatus = 200)
        : server([this, setupStatus](httplib::Server& s) {
              // The handler keeps a pointer to this object, so the object must stay where it was
              // built while the server runs.
              s.Post("/api/copies", [this](const httplib::Request& req, httplib::Response& res) {
                  sent.push_back(ordered_json::parse(req.body));
                  // The failure is an ordinary 500; the foreign key text in the body is what marks
                  // it as a missing library.
                  res.status = 500;
                  res.set_content(R"({"error":"FOREIGN KEY constraint failed"})",
                                  "application/json");
              });
              // The status is captured by value because the constructor's parameter is gone by the
              // time a request comes in.
              s.Post("/api/setup", [setupStatus](const httplib::Request&, httplib::Response& res) {
                  res.status = setupStatus;
                  res.set_content(R"({"success":true,"user_id":1,"library_id":3})",
                                  "application/json");
              });
          })
    {
    }
    // Must stay above the server: members are built in order and destroyed in reverse, so the list
    // exists for as long as the handler can write to it.
    std::vector<ordered_json> sent;
    LoopbackServer server;
};

TEST_F(CatalogueRepliesTest, MissingLibraryTwiceIsBorrowSetupAfterOneSetUpAndOneRetry)
{
    MissingLibraryServer core;
    ApiService api(AuthService(), core.server.base());
    LogCapture log;
    // The first copy goes out without a library and fails, the set-up answers with library 3, and
    // the second copy carries 3 and fails again. That ends in BORROW_SETUP, with no second set-up
    // and no third copy.
    const QString text = failureText(api.createCopy({{"book_id", 5}}));
    EXPECT_EQ(text, "Exception: BORROW_SETUP");
    EXPECT_EQ(core.server.hits("/api/setup"), 1);
    ASSERT_EQ(core.sent.size(), 2u);
    EXPECT_EQ(core.sent[0]["library_id"], nullptr) << "no id anywhere: sent as null";
    // The caller gave no such field; the service fills it in with false.
    EXPECT_EQ(core.sent[0]["is_temporary"], false);
    EXPECT_EQ(core.sent[1]["library_id"], 3) << "the retry carries the set-up's library";
    EXPECT_EQ(log.count("❌ Db Uninitialized Error: Missing Default Library (ID 1)."), 1);
    EXPECT_EQ(log.count("✅ Auto-Setup Successful! Retrying createCopy with new Library ID: 3"), 1);
    // The failure of the retry is logged under this text too, although the set-up itself went
    // through and was logged as a success just before.
    EXPECT_EQ(log.count("❌ Auto-Setup Failed: "), 1);
}

TEST_F(CatalogueRepliesTest, MissingLibraryWithAFailingSetUpIsBorrowSetupWithoutRetry)
{
    MissingLibraryServer core(500);
    ApiService api(AuthService(), core.server.base());
    // The set-up fails, so there is no new library id to try again with, and the caller sees the
    // same BORROW_SETUP text as after a failed retry.
    EXPECT_EQ(failureText(api.createCopy({{"book_id", 5}, {"library_id", 8}})),
              "Exception: BORROW_SETUP");
    ASSERT_EQ(core.sent.size(), 1u);
    // An id given by the caller is sent as it is, without asking for another.
    EXPECT_EQ(core.sent[0]["library_id"], 8);
}

TEST_F(CatalogueRepliesTest, OtherCopyFailuresReachTheCallerAsTheyCame)
{
    LoopbackServer server([](httplib::Server& s) {
        s.Post("/api/copies", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(R"({"error":"disk full"})", "application/json");
        });
    });
    ApiService api(AuthService(), server.base());
    LogCapture log;
    // The request error arrives unwrapped, with its response still readable.
    EXPECT_EQ(requestFailure(api.createCopy({{"book_id", 5}})).response()->statusCode, 500);
    // The status is 500 here as well, so it is the error text, not the status, that decides
    // whether a set-up is tried.
    EXPECT_EQ(server.hits("/api/setup"), 0);
    EXPECT_EQ(log.count(R"(❌ createCopy error details: {"error":"disk full"})"), 1);
    // A library id of the wrong kind is refused before anything is sent.
    EXPECT_THROW(awaitTask(api.createCopy({{"book_id", 5}, {"library_id", "1"}})), AppException);
    // Still the one request from the first call: the refused copy never reached the server.
    EXPECT_EQ(server.hits("/api/copies"), 1);
}

TEST_F(CatalogueRepliesTest, BridgeCopyTakesTheLibraryOfTheFirstContact)
{
    auto fake = std::make_unique<ContactsFfi>();
    fake->contacts = {Contact(Contact::Fields{.id = 1, .name = "Ana", .libraryOwnerId = 12})};
    FfiService::replaceInstanceForTests(std::move(fake));
    std::vector<ordered_json> sent;
    LoopbackServer server([&](httplib::Server& s) {
        s.Post("/api/copies", [&](const httplib::Request& req, httplib::Response& res) {
            sent.push_back(ordered_json::parse(req.body));
            res.status = 201;
            res.set_content(R"({"copy":{}})", "application/json");
        });
    });
    // In bridge mode the copy still travels over HTTP, to the port set here, not to the base
    // address passed to the constructor.
    ApiService::setHttpPort(server.port());
    ApiService bridge(AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true);
    EXPECT_TRUE(awaitTask(bridge.createCopy({{"book_id", 5}})).hasStatus(201));
    ASSERT_EQ(sent.size(), 1u);
    // The call names no library, so the id comes from the first contact's library owner.
    EXPECT_EQ(sent[0]["library_id"], 12);
    // The store holds text, hence "12" and not the number sent in the request.
    EXPECT_EQ(store->peek(AuthService::kLibraryId), "12") << "kept for the next copy";
}

TEST_F(CatalogueRepliesTest, BridgeCopiesWithTheServerDown)
{
    // Nothing listens on this port, so every HTTP request of the bridge fails to connect.
    ApiService::setHttpPort(closedPort());
    ApiService bridge(AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true);
    LogCapture log;
    // Reading copies hides the failure: the caller gets a made-up 200 with an empty list, and only
    // the log tells it from a book without copies.
    const ApiResponse copies = awaitTask(bridge.getBookCopies(9));
    EXPECT_TRUE(copies.hasStatus(200));
    EXPECT_EQ(copies.data, ordered_json::parse(R"({"copies":[],"total":0})"));
    EXPECT_EQ(copies.requestPath, "/api/books/9/copies");
    EXPECT_EQ(log.count("📦 getBookCopies: bookId=9"), 1);
    EXPECT_EQ(log.count("❌ getBookCopies error: "), 1);

    // Changes are treated differently from reads: an update or delete that did not happen is
    // thrown to the caller, not answered as if it had worked.
    EXPECT_THROW(awaitTask(bridge.updateCopy(3, {{"status", "lost"}})), ApiRequestError);
    EXPECT_EQ(log.count("❌ updateCopy error: "), 1);
    EXPECT_THROW(awaitTask(bridge.deleteCopy(3)), ApiRequestError);
}

TEST_F(CatalogueRepliesTest, LookupJoinsTheAuthorsAndReadsTheYear)
{
    struct Case
    {
        std::string body;
        ordered_json author;
        ordered_json year;
    };
    // Placeholder names such as "Unknown Author" are dropped, which leaves an empty string when
    // authors were given and null when there were none. A year in text becomes a number, and one
    // that does not read becomes null. In the last row the null and the entry without a name are
    // skipped, giving "A, B".
    const Case cases[] = {
        {R"({"title":"T","authors":["Unknown Author",{"name":"unknown"}],"publication_year":"1999"})",
         "", 1999},
        {R"({"title":"T","publication_year":"n.d."})", nullptr, nullptr},
        {R"({"authors":["A",{"name":"B"},null,{"role":"x"}],"publication_year":2001})", "A, B",
         2001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string lang;
        LoopbackServer server([&](httplib::Server& s) {
            // The ISBN is part of the path, so the route is a pattern.
            s.Get(R"(/api/lookup/(.+))", [&](const httplib::Request& req, httplib::Response& res) {
                lang = req.get_param_value("lang");
                res.set_content(c.body, "application/json");
            });
        });
        ApiService api(AuthService(), server.base());
        const auto found =
            awaitTask(api.lookupBook("9780441013593", AppLocale{QStringLiteral("fr"), {}}));
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ((*found)["author"], c.author);
        EXPECT_EQ((*found)["year"], c.year);
        // The authors are also passed on just as they came, placeholders included; without an
        // "authors" field this is null.
        EXPECT_EQ((*found)["authors_data"],
                  ordered_json::parse(c.body).value("authors", ordered_json()));
        EXPECT_EQ(lang, "fr");
    }
}

TEST_F(CatalogueRepliesTest, LookupAndSearchNeverRaise)
{
    LoopbackServer server([](httplib::Server& s) {
        s.Get(R"(/api/lookup/(.+))", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content(R"({"error":"none"})", "application/json");
        });
        s.Get("/api/integrations/search_unified",
              [](const httplib::Request&, httplib::Response& res) {
                  res.set_content(R"({"results":[]})", "application/json");
              });
    });
    ApiService api(AuthService(), server.base());
    // A 404 on a look-up means nothing was found, so it gives an empty optional instead of an
    // exception.
    EXPECT_FALSE(awaitTask(api.lookupBook("123")));
    // The search expects a bare array; an object around the results reads as no results.
    EXPECT_TRUE(awaitTask(api.searchBooks(QStringLiteral("en"), {.query = "dune"})).isEmpty());

    // A stopped server marks the core's server unhealthy, in either mode.
    ApiService::setHttpPort(closedPort());
    ApiService down(AuthService(), QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    EXPECT_TRUE(awaitTask(down.searchBooks(std::nullopt, {.title = "dune"})).isEmpty());
    // The flag is static, so a failed request of one service object is seen through all of them.
    EXPECT_FALSE(ApiService::serverHealthy());
}

TEST_F(CatalogueRepliesTest, SearchSendsOnlyTheTermsGiven)
{
    std::vector<std::string> targets;
    LoopbackServer server([&](httplib::Server& s) {
        s.Get("/api/integrations/search_unified",
              [&](const httplib::Request& req, httplib::Response& res) {
                  targets.push_back(req.target);
                  res.set_content(R"([{"title":"Dune"},{"title":"Emma"}])", "application/json");
              });
    });
    ApiService api(AuthService(), server.base());
    // An empty language is left out of the query, unlike an empty title in the book list, which is
    // sent.
    EXPECT_EQ(awaitTask(api.searchBooks(QString(""), {.autocomplete = true})).size(), 2);
    const auto results = awaitTask(api.searchBooks(
        QStringLiteral("fr,en"), {.query = "dune", .author = "Herbert", .source = "openlibrary"}));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[1]["title"], "Emma");
    // The query text travels as "q", the comma between languages is escaped as %2C, and
    // autocomplete appears only when it was set.
    EXPECT_EQ(targets,
              (std::vector<std::string>{
                  "/api/integrations/search_unified?autocomplete=true",
                  "/api/integrations/"
                  "search_unified?q=dune&author=Herbert&lang=fr%2Cen&source=openlibrary"}));
}

TEST_F(CatalogueRepliesTest, BridgeOnlySearchesAnswerNothingInHttpMode)
{
    // The served path does not matter; the server is there to count whatever requests arrive.
    LoopbackServer server(LoopbackServer::answering("/x", 200));
    ApiService api(AuthService(), server.base());
    EXPECT_FALSE(awaitTask(api.lookupBookMetadata("9780441013593", "en")));
    EXPECT_TRUE(awaitTask(api.searchAllCoversByTitle("Dune", std::nullopt, true)).isEmpty());
    EXPECT_TRUE(awaitTask(api.searchAllCoversForBook("9780441013593")).isEmpty());
    // Zero hits show that the three empty answers came without a request, not from a failed one.
    EXPECT_EQ(server.totalHits(), 0);
}

} // namespace
