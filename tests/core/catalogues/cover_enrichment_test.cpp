/*
 * Runs the call that fills missing covers against a loopback HTTP server playing the catalogue.
 * The fixture points the shared catalogue settings at that server, then each test stores books,
 * makes the call and compares its returned count with the stored covers and the requests received.
 * The request counter and failure switch are atomic because the server answers on its own thread
 * while the test reads and writes them. The last test needs no HTTP: it asks SQLite for the plan
 * of the search query.
 */
#include "support/core_fixture.h"

#include "core/base/httplib_config.h"
#include "core/catalogues/catalogue_settings.h"
#include "core/catalogues/search_sources.h"
#include "core/store/books/missing_covers.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <atomic>
#include <thread>

using namespace vellumora;
using core::catalogues::CatalogueSettings;
using core::catalogues::SearchSources;

namespace {

// Open Library's edition look-up on a loopback port: it knows one ISBN, and fails on demand.
class FakeOpenLibrary
{
public:
    FakeOpenLibrary()
    {
        server_.Get("/api/books",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        // Counted before the failure check, so a request answered with 500 shows
                        // up in the count too.
                        ++requests;
                        if (failing) {
                            response.status = 500;
                            return;
                        }
                        // The key has no hyphens while the first test stores "978-2-07-036822-8",
                        // so a match also proves that the ISBN was normalised before it was sent.
                        if (request.get_param_value("bibkeys") == "ISBN:9782070368228")
                            response.set_content(R"({"ISBN:9782070368228": {"title": "L'Étranger",
                    "cover": {"large": "https://covers.example/b/id/7-L.jpg"}}})",
                                                 "application/json");
                        else
                            response.set_content("{}", "application/json");
                    });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits for the accept loop, so the destructor's stop() cannot come before the loop it has
        // to end.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeOpenLibrary()
    {
        // Must come before join(): listen_after_bind() returns only once the server is stopped.
        server_.stop();
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    std::atomic<int> requests{0};
    std::atomic<bool> failing{false};

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

class CoverEnrichment : public vellumora::testing::CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        CatalogueSettings s;
        s.openLibraryUrl = openLibrary.base();
        // One connection and one read at their limits take 300 + 400 = 700 ms, inside the 800 ms
        // budget.
        s.connectTimeout = std::chrono::milliseconds(300);
        s.readTimeout = std::chrono::milliseconds(400);
        s.lookupBudget = std::chrono::milliseconds(800);
        CatalogueSettings::set(s);
        SearchSources openLibraryOnly;
        openLibraryOnly.inventaire = false;
        // The lambda holds its own copy, since the local is gone when the provider is called.
        SearchSources::setProvider([openLibraryOnly] { return openLibraryOnly; });
    }
    void TearDown() override
    {
        // The provider is static state and would otherwise carry over into later tests of the
        // process.
        SearchSources::setProvider(nullptr);
        CoreFixture::TearDown();
    }

    std::int32_t bookWith(const std::string& title, std::optional<std::string> isbn,
                          std::optional<std::string> cover = std::nullopt)
    {
        auto b = bookNamed(title);
        b.isbn = std::move(isbn);
        b.coverUrl = std::move(cover);
        return *core.call<protocol::CreateBook>(b).id;
    }
    std::optional<std::string> coverOf(std::int32_t id)
    {
        return core.call<protocol::GetBookById>(id).coverUrl;
    }

    FakeOpenLibrary openLibrary;
};

} // namespace

TEST_F(CoverEnrichment, FillsOnlyMissingCoversAndDoesNotAskAgainAtOnce)
{
    // A cover of blanks only counts as missing, so this book is filled.
    const auto known = bookWith("known", std::string("978-2-07-036822-8"), std::string("  "));
    const auto unknown = bookWith("unknown", std::string("9780000000002"));
    const auto covered =
        bookWith("covered", std::string("9782070368228"), std::string("/api/c.jpg"));
    const auto noIsbn = bookWith("no isbn", std::nullopt);
    const auto before = core.call<protocol::LatestUserDataChangeAtFfi>();

    EXPECT_EQ(core.call<protocol::EnrichMissingCovers>(), 1);
    EXPECT_EQ(coverOf(known), "https://covers.example/b/id/7-L.jpg");
    EXPECT_FALSE(coverOf(unknown).has_value());
    EXPECT_EQ(coverOf(covered), "/api/c.jpg");
    EXPECT_FALSE(coverOf(noIsbn).has_value());
    EXPECT_NE(core.call<protocol::LatestUserDataChangeAtFfi>(), before);
    // One request each for "known" and "unknown"; a present cover or an absent ISBN costs none.
    EXPECT_EQ(openLibrary.requests.load(), 2);

    // The book nobody knew waits for a later week; nothing is asked now, and nothing changes.
    const auto watermark = core.call<protocol::LatestUserDataChangeAtFfi>();
    EXPECT_EQ(core.call<protocol::EnrichMissingCovers>(), 0);
    EXPECT_EQ(openLibrary.requests.load(), 2);
    EXPECT_EQ(core.call<protocol::LatestUserDataChangeAtFfi>(), watermark);
}

TEST_F(CoverEnrichment, AFailingCatalogueFillsNothing)
{
    openLibrary.failing = true;
    const auto id = bookWith("x", std::string("9782070368228"));
    EXPECT_EQ(core.call<protocol::EnrichMissingCovers>(), 0);
    EXPECT_FALSE(coverOf(id).has_value());
    // Exactly one request: a 500 is not retried within the call.
    EXPECT_EQ(openLibrary.requests.load(), 1);
}

// The search runs at every start: on a large catalogue it must read only the books it is after.
TEST_F(CoverEnrichment, TheSearchReadsTheMissingCoverIndexOnly)
{
    bookWith("x", std::string("9782070368228"));
    SQLite::Database db(dbPath().string(), SQLite::OPEN_READONLY);
    // Prefixing the store's own constant checks the query really in use; SQLite describes the plan
    // without running it.
    SQLite::Statement plan(db, std::string("EXPLAIN QUERY PLAN ") +
                                   core::store::MissingCovers::kNextQuery);
    std::string steps;
    // Column 3 of a plan row is its readable detail text.
    while (plan.executeStep())
        steps += plan.getColumn(3).getString() + "\n";
    // "COVERING" means that the index alone answers for b, without visiting the table's rows.
    EXPECT_NE(steps.find("SCAN b USING COVERING INDEX books_missing_cover"), std::string::npos)
        << steps;
}
