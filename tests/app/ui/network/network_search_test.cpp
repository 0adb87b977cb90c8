// The search for a book across the connected libraries. Bridge mode: A is this application with
// its core, B a vellumora-core process it is connected to. HTTP mode: A's core serves the peer
// list, and the libraries are loopback stubs (one that answers late, one still pending, groups of
// 3, 5 and 12 that each answer only once all of their group were asked).

#include "app/services/peers/two_libraries_fixture.h"
#include "app/support/fake_timers.h"
#include "app/support/wait_until.h"
#include "utils/async/scheduled_wait.h"

#include "services/peers/peer_catalog_cache.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/search/network_search_controller.h"

#include <QElapsedTimer>

#include <gmock/gmock.h>
#include <httplib.h>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;
using ::testing::ElementsAre;

namespace {

// The controller over an API client, with the messages it shows and the lines it logs.
struct SearchHarness
{
    SearchHarness(ApiService& api, TimerScheduler& timers)
    {
        QObject::connect(&snackBars, &SnackBarHost::changed, [this] {
            if (snackBars.showing() && snackBars.serial() != serial) {
                serial = snackBars.serial();
                messages.append(snackBars.kind() + ": " + snackBars.message());
            }
        });
        ApiService* a = &api;
        controller = std::make_unique<NetworkSearchController>(NetworkSearchController::Deps{
            .peers = [a] { return a->getPeers(); },
            .books =
                [a](QString url, QString query, std::function<void()> received) {
                    return a->getPeerBooksByUrl(url, query, std::move(received));
                },
            .requestBook = [a](std::int64_t id, QString isbn,
                               QString title) { return a->requestBook(id, isbn, title); },
            .snackBars = snackBars,
            .timers = timers,
            .translate = [](const QString& key) { return key; },
            .queryInCore = api.useFfi(),
            .log = [this](const QString& line) { logged.append(line); },
        });
    }

    QStringList column(int role) const
    {
        QStringList out;
        auto* model = controller->results();
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->data(model->index(row), role).toString();
        return out;
    }
    QStringList titles() const { return column(NetworkSearchResults::TitleRole); }
    QStringList libraries() const { return column(NetworkSearchResults::LibraryRole); }

    SnackBarHost snackBars;
    int serial = -1;
    QStringList messages;
    QStringList logged;
    std::unique_ptr<NetworkSearchController> controller;
};

class NetworkSearchBetweenLibraries : public TwoLibraries
{
protected:
    std::int64_t connectToB()
    {
        ApiService::PeerConnection c;
        c.name = QStringLiteral("Library B");
        c.url = urlB;
        const ApiResponse connected = awaitTask(api->connectPeer(c));
        EXPECT_EQ(connected.statusCode, 200) << connected.data.dump();
        const auto theirs = awaitTask(onB.get("/api/peers")).data["data"];
        EXPECT_EQ(theirs.size(), 1u);
        awaitTask(onB.put(QStringLiteral("/api/peers/%1/status").arg(theirs[0]["id"].get<int>()),
                          ordered_json{{"status", "active"}}));
        const auto ours = awaitTask(api->getPeers()).data["data"];
        return ours.empty() ? 0 : ours[0]["id"].get<std::int64_t>();
    }
    void bookOnB(const std::string& title, const std::string& author)
    {
        awaitTask(onB.post("/api/books", ordered_json{{"title", title},
                                                      {"author", author},
                                                      {"isbn", "9780441013593"},
                                                      {"owned", true}}));
    }
};

INSTANTIATE_TEST_SUITE_P(Modes, NetworkSearchBetweenLibraries, kBothModes, modeName);

} // namespace

TEST_P(NetworkSearchBetweenLibraries, FindsBooksAtTheConnectedLibraryAndAsksItForOne)
{
    bookOnB("dune messiah", "Frank Herbert");
    bookOnB("Children of Dune", "Frank Herbert");
    bookOnB("Sandworms", "Kevin DuNe");
    bookOnB("Emma", "Jane Austen");
    const std::int64_t b = connectToB();
    FakeTimers timers;
    SearchHarness h(*api, timers);
    EXPECT_EQ(h.controller->bodyState(), "prompt");

    awaitTask(h.controller->search(QStringLiteral("   ")));
    EXPECT_EQ(h.controller->bodyState(), "prompt") << "spaces only do nothing";

    awaitTask(h.controller->search(QStringLiteral("DUNE")));
    EXPECT_EQ(h.controller->bodyState(), "results");
    EXPECT_EQ(h.titles(), QStringList({"dune messiah", "Children of Dune", "Sandworms"}));
    EXPECT_EQ(h.libraries(), QStringList(3, "Library B"));

    // The text is taken as typed: a trailing space misses a title that ends with the word.
    awaitTask(h.controller->search(QStringLiteral("DUNE ")));
    EXPECT_EQ(h.titles(), QStringList({"dune messiah"}));

    awaitTask(h.controller->request(0));
    EXPECT_EQ(h.messages, QStringList({"success: request_sent_to Library B"}));
    const auto incoming = awaitTask(onB.get("/api/peers/requests")).data;
    ASSERT_EQ(incoming.size(), 1u) << incoming.dump();
    EXPECT_EQ(incoming[0]["book_title"], "dune messiah");

    // The library is gone from A's list: the request is refused and says so.
    ASSERT_TRUE(awaitTask(api->deletePeer(b)).isSuccess());
    awaitTask(h.controller->request(0));
    ASSERT_EQ(h.messages.size(), 2);
    EXPECT_THAT(h.messages[1].toStdString(), ::testing::StartsWith("error: connection_error: "));

    awaitTask(h.controller->search(QStringLiteral("dune")));
    EXPECT_EQ(h.controller->bodyState(), "none");
    h.controller->clear();
    EXPECT_EQ(h.controller->bodyState(), "prompt");
}

namespace {

// Catalogues on loopback: each path prefix is a library with its own answer. "/late" holds its
// answer until released; every request is counted, and the most asked at once is kept.
class CatalogueStubs
{
public:
    CatalogueStubs()
    {
        server_.Get(R"((/\w+)/api/books)", [this](const httplib::Request& request,
                                                  httplib::Response& response) {
            const std::string library = request.matches[1];
            const int now = ++inFlight_;
            int seen = maxInFlight_.load();
            while (now > seen && !maxInFlight_.compare_exchange_weak(seen, now)) {
            }
            {
                std::unique_lock lock(mutex_);
                ++asked_[library];
                if (library == "/late")
                    released_.wait_for(lock, std::chrono::seconds(20), [this] { return release_; });
            }
            if (library.rfind("/many", 0) == 0) {
                // Each answers only once every one of the group was asked (or after 3 s, well
                // within a library's time limit): a search that asks fewer at once is seen.
                std::unique_lock lock(mutex_);
                ++groupAsked_;
                groupAskedChanged_.notify_all();
                groupAskedChanged_.wait_for(lock, std::chrono::seconds(3),
                                            [this] { return groupAsked_ >= groupSize_; });
            }
            --inFlight_;
            std::lock_guard lock(mutex_);
            if (const auto tag = etags_.find(library); tag != etags_.end()) {
                response.set_header("ETag", tag->second);
                if (request.get_header_value("If-None-Match") == tag->second) {
                    ++notModified_[library];
                    response.status = 304;
                    return;
                }
            }
            response.set_content(bodies_.count(library) ? bodies_[library] : R"({"books": []})",
                                 "application/json");
        });
        // Room for every library of the largest group to hold its answer at once, whatever the
        // machine's number of cores.
        server_.new_task_queue = [] { return new httplib::ThreadPool(24); };
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~CatalogueStubs()
    {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& library) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + library;
    }
    // With an entity tag, a request naming it is answered "not modified".
    void answer(const std::string& library, ordered_json books, const std::string& etag = {})
    {
        std::lock_guard lock(mutex_);
        bodies_[library] = ordered_json{{"books", std::move(books)}}.dump();
        if (!etag.empty())
            etags_[library] = etag;
    }
    int asked(const std::string& library)
    {
        std::lock_guard lock(mutex_);
        return asked_[library];
    }
    int notModified(const std::string& library)
    {
        std::lock_guard lock(mutex_);
        return notModified_[library];
    }
    int maxInFlight() const { return maxInFlight_; }
    // The libraries "/many…" of one search: how many there are; the counts start again.
    void startGroup(int size)
    {
        std::lock_guard lock(mutex_);
        groupSize_ = size;
        groupAsked_ = 0;
        maxInFlight_ = 0;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::map<std::string, std::string> bodies_;
    std::map<std::string, int> asked_;
    std::map<std::string, std::string> etags_;
    std::map<std::string, int> notModified_;
    std::atomic<int> inFlight_{0};
    std::atomic<int> maxInFlight_{0};
    std::condition_variable groupAskedChanged_;
    int groupSize_ = 0;
    int groupAsked_ = 0;
};

class NetworkSearchHttp : public CoreModesTest
{
protected:
    // Saved straight into A's database: the stubs have no identity to check.
    void savePeer(const std::string& name, const std::string& url,
                  const std::string& connection = "connected")
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path(QStringLiteral("vellumora.db")).toUtf8().constData(), &db),
                  SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        const std::string sql = "INSERT INTO peers (name, url, connection_status, created_at, "
                                "updated_at) VALUES ('" +
                                name + "', '" + url + "', '" + connection +
                                "', '2026-12-01', '2026-12-01')";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    static ordered_json book(const std::string& title, const std::string& author)
    {
        static int id = 0;
        return {{"id", ++id}, {"title", title}, {"author", author}, {"isbn", "9780000000000"}};
    }

    CatalogueStubs stubs;
};

INSTANTIATE_TEST_SUITE_P(Http, NetworkSearchHttp, ::testing::Values(false));

} // namespace

TEST_P(NetworkSearchHttp, SlowAndPendingLibrariesCostNothingAndOneBookAtTwoIsTwoCards)
{
    stubs.answer("/bee", {book("The Dune Road", "Ann Lee"), book("Emma", "Jane Austen")});
    stubs.answer("/cee", {book("Dune", "Frank Herbert")});
    stubs.answer("/dee", {book("Dune", "Frank Herbert")});
    stubs.answer("/two", {book("The Dune Road", "Ann Lee"), book("", "Dune Collective")});
    savePeer("B", stubs.url("/bee"));
    savePeer("C", stubs.url("/late"));
    savePeer("D", stubs.url("/dee"), "pending");
    savePeer("Two", stubs.url("/two"));
    savePeer("Relay only", "");

    FakeTimers timers;
    SearchHarness h(*api, timers);
    QCoro::Task<void> searching = h.controller->search(QStringLiteral("dune"));
    EXPECT_EQ(h.controller->bodyState(), "loading");
    // Only C's time limit is left once B and Two have answered.
    waitUntil([&] { return stubs.asked("/late") == 1 && timers.pendingCount() == 1; }, 10000);
    timers.advance(NetworkSearchController::kPeerTimeout.count());
    awaitTask(std::move(searching));

    EXPECT_EQ(h.controller->bodyState(), "results");
    EXPECT_EQ(h.titles(), QStringList({"The Dune Road", "The Dune Road", "unknown_title"}));
    EXPECT_EQ(h.libraries(), QStringList({"B", "Two", "Two"}));
    EXPECT_EQ(stubs.asked("/dee"), 0) << "a pending library is not asked";
    EXPECT_THAT(h.logged,
                ElementsAre(QStringLiteral("Error fetching books from peer C: Peer C timed out")));
}

TEST_P(NetworkSearchHttp, AKeptCatalogueFindsTheSameBooksAgainAndAReplacedOneItsNewBooks)
{
    // Finds on both sides of a packed group's edge and in the last, partial group.
    ordered_json books = ordered_json::array();
    for (int i = 0; i < 150; ++i)
        books.push_back(book("Filler " + std::to_string(i), "Some Author"));
    books[63] = book("Dune, \"the\" first \\ one", "Frank Herbert");
    books[64] = book("Children of Dune", "Frank Herbert");
    books[149] = book("Œuvres", "ÉCOLE DUNE");
    stubs.answer("/kept", books, "\"v1\"");
    savePeer("Kept", stubs.url("/kept"));

    SearchHarness h(*api, TimerScheduler::system());
    for (int round = 0; round < 3; ++round) {
        awaitTask(h.controller->search(QStringLiteral("dune")));
        EXPECT_EQ(h.titles(),
                  QStringList({QStringLiteral("Dune, \"the\" first \\ one"),
                               QStringLiteral("Children of Dune"), QStringLiteral("Œuvres")}))
            << round;
        awaitTask(h.controller->search(QStringLiteral("école d")));
        EXPECT_EQ(h.titles(), QStringList({QStringLiteral("Œuvres")})) << round;
    }
    EXPECT_EQ(stubs.notModified("/kept"), 5) << "the later searches read the kept catalogue";
    const auto kept = api->peerCatalogCache().find(QString::fromStdString(stubs.url("/kept")) +
                                                   QStringLiteral("/api/books?owned_only=true"));
    ASSERT_TRUE(kept && kept->bookList());
    EXPECT_TRUE(kept->bookList()->packed());

    stubs.answer("/kept", {book("Dune Messiah", "Frank Herbert")}, "\"v2\"");
    awaitTask(h.controller->search(QStringLiteral("dune")));
    EXPECT_EQ(h.titles(), QStringList({QStringLiteral("Dune Messiah")}));
}

TEST_P(NetworkSearchHttp, EveryConnectedLibraryIsAskedOnceAndAllAtOnce)
{
    // Every library holds its answer until all of them were asked: a search that asked only some
    // at a time would have fewer under way at once, and wait out the holds.
    int saved = 0;
    for (const int libraries : {3, 5, 12}) {
        SCOPED_TRACE(libraries);
        for (; saved < libraries; ++saved) {
            const std::string library = "/many" + std::to_string(saved);
            stubs.answer(library, {book("Book " + std::to_string(saved), "Author")});
            savePeer("L" + std::to_string(saved), stubs.url(library));
        }
        stubs.startGroup(libraries);
        SearchHarness h(*api, TimerScheduler::system());
        QElapsedTimer took;
        took.start();
        awaitTask(h.controller->search(QStringLiteral("Book ") + QString::number(libraries - 1)));
        EXPECT_EQ(h.titles(), QStringList({QStringLiteral("Book %1").arg(libraries - 1)}));
        EXPECT_EQ(stubs.maxInFlight(), libraries);
        EXPECT_LT(took.elapsed(), 3000) << "no library waited for another's answer";
        EXPECT_TRUE(h.logged.isEmpty()) << h.logged.join('\n').toStdString();
    }
    for (int i = 0; i < saved; ++i)
        EXPECT_EQ(stubs.asked("/many" + std::to_string(i)), 3 - (i >= 3) - (i >= 5))
            << "once per search that had it";
}

// The client reports each answer as in once, a "not modified" one too.
TEST_P(NetworkSearchHttp, EachAnswerIsReportedInOnce)
{
    stubs.answer("/bee", {book("Dune", "Frank Herbert")}, "\"v1\"");
    const QString url = QString::fromStdString(stubs.url("/bee"));
    for (int round = 0; round < 2; ++round) {
        int reported = 0;
        const ApiResponse answer =
            awaitTask(api->getPeerBooksByUrl(url, {}, [&reported] { ++reported; }));
        const auto books = PeerCatalogCache::booksOf(answer);
        ASSERT_TRUE(books) << round;
        EXPECT_EQ(books->size(), 1u) << round;
        EXPECT_EQ(reported, 1) << round;
    }
    EXPECT_EQ(stubs.notModified("/bee"), 1);
}

namespace {

QCoro::Task<ApiResponse> peerListOfOne()
{
    co_return ApiResponse::withData(200, QStringLiteral("/api/peers"),
                                    ordered_json{{"data",
                                                  {{{"id", 3},
                                                    {"name", "Library B"},
                                                    {"url", "http://192.0.2.1:8001"},
                                                    {"status", "active"},
                                                    {"connection_status", "connected"}}}}});
}

QCoro::Task<ApiResponse> failingPeerList()
{
    throw std::runtime_error("no connection");
    co_return ApiResponse();
}

QCoro::Task<ApiResponse> catalogueAfter(TimerScheduler* timers, int delayMs, std::string title)
{
    co_await waitOn(*timers, std::chrono::milliseconds(delayMs));
    co_return ApiResponse::withData(200, QStringLiteral("/api/books"),
                                    ordered_json{{"books", {{{"id", 1}, {"title", title}}}}});
}

} // namespace

TEST(NetworkSearchSeams, OnlyTheLatestSearchWritesAndAFailedPeerListKeepsTheResults)
{
    FakeTimers timers;
    SnackBarHost snackBars;
    bool listFails = false;
    int searches = 0;
    NetworkSearchController controller(NetworkSearchController::Deps{
        .peers = [&] { return listFails ? failingPeerList() : peerListOfOne(); },
        // The first search's catalogue comes late, the second's at once.
        .books =
            [&](QString, QString, std::function<void()>) {
                ++searches;
                return catalogueAfter(&timers, searches == 1 ? 1000 : 0,
                                      searches == 1 ? "Dune, early" : "Dune, late");
            },
        .requestBook = {},
        .snackBars = snackBars,
        .timers = timers,
        .translate = [](const QString& key) { return key; },
    });
    QCoro::Task<void> first = controller.search(QStringLiteral("dune"));
    awaitTask(controller.search(QStringLiteral("dune")));
    timers.advance(1000);
    awaitTask(std::move(first));
    ASSERT_EQ(controller.results()->rowCount(), 1);
    EXPECT_EQ(controller.results()->hits()[0].title, "Dune, late");
    EXPECT_EQ(controller.bodyState(), "results");

    listFails = true;
    awaitTask(controller.search(QStringLiteral("emma")));
    EXPECT_EQ(controller.bodyState(), "results");
    EXPECT_EQ(controller.results()->hits()[0].title, "Dune, late");
    EXPECT_EQ(snackBars.message(), "search_failed: no connection");
}

namespace {

QCoro::Task<ApiResponse> peerListOf(int count)
{
    ordered_json peers = ordered_json::array();
    for (int i = 1; i <= count; ++i)
        peers.push_back({{"id", i},
                         {"name", "Library " + std::to_string(i)},
                         {"url", "http://192.0.2.1:" + std::to_string(8000 + i)},
                         {"status", "active"},
                         {"connection_status", "connected"}});
    co_return ApiResponse::withData(200, QStringLiteral("/api/peers"),
                                    ordered_json{{"data", peers}});
}

QCoro::Task<ApiResponse> twoBooksAfter(TimerScheduler* timers, int delayMs, std::string library)
{
    co_await waitOn(*timers, std::chrono::milliseconds(delayMs));
    co_return ApiResponse::withData(
        200, QStringLiteral("/api/books"),
        ordered_json{{"books",
                      {{{"id", 1}, {"title", "Dune at " + library}},
                       {{"id", 2}, {"title", "Emma at " + library}},
                       {{"id", 3}, {"title", "Dune again at " + library}}}}});
}

// The controller over `libraries` connected libraries answering through `books`.
std::unique_ptr<NetworkSearchController> controllerOver(int libraries,
                                                        NetworkSearchController::PeerBooks books,
                                                        SnackBarHost& snackBars,
                                                        TimerScheduler& timers)
{
    return std::make_unique<NetworkSearchController>(NetworkSearchController::Deps{
        .peers = [libraries] { return peerListOf(libraries); },
        .books = std::move(books),
        .requestBook = {},
        .snackBars = snackBars,
        .timers = timers,
        .translate = [](const QString& key) { return key; },
    });
}

// Runs the search on fake time, a tenth of a second per step.
void searchOnFakeTime(QCoro::Task<void> search, FakeTimers& timers)
{
    for (int step = 0; step < 30 && !search.isReady(); ++step) {
        timers.advance(100);
        waitUntil([&] { return search.isReady(); }, 50);
    }
    awaitTask(std::move(search));
}

// "title / library" of each result, in order.
QStringList hitsWithLibrary(NetworkSearchController& controller)
{
    QStringList titles;
    for (const auto& hit : controller.results()->hits())
        titles << hit.title + QStringLiteral(" / ") + hit.peerName;
    return titles;
}

// The libraries asked, in order, and how many were under way at most.
struct Asked
{
    std::vector<int> libraries;
    int underWay = 0;
    int most = 0;

    // The library at `url`, counted as under way.
    int ask(const QString& url)
    {
        const int library = url.section(':', 2).toInt() - 8000;
        libraries.push_back(library);
        most = std::max(most, ++underWay);
        return library;
    }
};

QStringList twoDunesAtEach(int libraries)
{
    QStringList expected;
    for (int i = 1; i <= libraries; ++i)
        expected << QStringLiteral("Dune at %1 / Library %1").arg(i)
                 << QStringLiteral("Dune again at %1 / Library %1").arg(i);
    return expected;
}

} // namespace

// Every library is asked at once; the results still follow the peer list, whichever library
// answered first.
TEST(NetworkSearchSeams, LibrariesAnsweringInAnyOrderGiveTheirBooksInPeerListOrder)
{
    FakeTimers timers;
    SnackBarHost snackBars;
    Asked asked;
    const auto controller = controllerOver(
        6,
        // Later libraries answer sooner.
        [&](QString url, QString, std::function<void()>) -> QCoro::Task<ApiResponse> {
            const int library = asked.ask(url);
            ApiResponse answer =
                co_await twoBooksAfter(&timers, (7 - library) * 100, std::to_string(library));
            --asked.underWay;
            co_return answer;
        },
        snackBars, timers);
    searchOnFakeTime(controller->search(QStringLiteral("dune")), timers);
    EXPECT_THAT(asked.libraries, ::testing::ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(asked.most, 6);
    EXPECT_EQ(hitsWithLibrary(*controller), twoDunesAtEach(6));
}

// No library waits for another's answer to be read: all are asked before any answer is in, a
// library reporting its answer twice asks nothing more, and the results keep peer-list order.
TEST(NetworkSearchSeams, NoLibraryWaitsForAnotherOnesAnswer)
{
    FakeTimers timers;
    SnackBarHost snackBars;
    Asked asked;
    const auto controller = controllerOver(
        7,
        // The first library's answer is in last; each is read for a second.
        [&](QString url, QString, std::function<void()> received) -> QCoro::Task<ApiResponse> {
            const int library = asked.ask(url);
            co_await waitOn(timers, std::chrono::milliseconds(library == 1 ? 500 : 100));
            --asked.underWay;
            received();
            // Told twice, as a late report after the end would be: no second slot.
            received();
            ApiResponse answer = co_await twoBooksAfter(&timers, 1000, std::to_string(library));
            co_return answer;
        },
        snackBars, timers);
    QCoro::Task<void> search = controller->search(QStringLiteral("dune"));
    EXPECT_THAT(asked.libraries, ElementsAre(1, 2, 3, 4, 5, 6, 7)) << "asked before any answer";
    searchOnFakeTime(std::move(search), timers);
    EXPECT_EQ(asked.libraries.size(), 7u);
    EXPECT_EQ(asked.most, 7);
    EXPECT_EQ(hitsWithLibrary(*controller), twoDunesAtEach(7));
}
