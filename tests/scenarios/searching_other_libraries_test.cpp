// A book looked for across the connected libraries as the search screen does it in HTTP mode: A's
// application asks its core for the libraries it is connected to, reads each one's catalogue from
// that library's own listener and lists the books that match, library by library in A's order.
// In the application's own mode its core reads them: one library that stalls right after its
// answer holds back none of the others, in that search or the next.

#include "support/library_network.h"
#include "support/stalling_proxy.h"

#include "app/support/await_task.h"
#include "platform/timer_scheduler.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/search/network_search_controller.h"

#include <future>

namespace vellumora::scenarios {
namespace {

class SearchingOtherLibraries : public Scenario
{
protected:
    Installation& a = add("Library A", {.address = "127.0.0.2"});
    Installation& b = add("Library B", {.address = "127.0.0.3"});
    Installation& c = add("Library C", {.address = "127.0.0.4"});
};

TEST_F(SearchingOtherLibraries, BooksOfEveryConnectedLibraryAreFoundInTheirOrder)
{
    addBookWithCopy(b, "Dune", "9780441013593");
    addBookWithCopy(b, "Solaris", "9780156027601");
    addBookWithCopy(c, "Dune Messiah", "9780593098233");
    connectOverNetwork(a, b);
    connectOverNetwork(a, c);

    ApiService api(AuthService(), QStringLiteral("http://127.0.0.1:%1").arg(a.localPort()));
    ASSERT_FALSE(api.useFfi());
    SnackBarHost snackBars;
    NetworkSearchController screen(NetworkSearchController::Deps{
        .peers = [&api] { return api.getPeers(); },
        .books =
            [&api](QString url, QString query, std::function<void()> received) {
                return api.getPeerBooksByUrl(url, query, std::move(received));
            },
        .requestBook = [&api](std::int64_t id, QString isbn,
                              QString title) { return api.requestBook(id, isbn, title); },
        .snackBars = snackBars,
        .timers = TimerScheduler::system(),
        .translate = [](const QString& key) { return key; },
    });

    testing::awaitTask(screen.search(QStringLiteral("dune")));

    ASSERT_EQ(screen.bodyState(), "results") << snackBars.message().toStdString();
    QStringList found;
    for (const auto& hit : screen.results()->hits())
        found << hit.title + " @ " + hit.peerName;
    EXPECT_EQ(found, QStringList({"Dune @ Library B", "Dune Messiah @ Library C"}));
    EXPECT_EQ(screen.results()->hits()[0].peerId, peerIdOf(a, "Library B"));
    EXPECT_EQ(screen.results()->hits()[1].peerId, peerIdOf(a, "Library C"));

    // C is gone: the next search still lists B's books.
    c.crash();
    testing::awaitTask(screen.search(QStringLiteral("dune")));
    found.clear();
    for (const auto& hit : screen.results()->hits())
        found << hit.title + " @ " + hit.peerName;
    EXPECT_EQ(found, QStringList({"Dune @ Library B"}));
}

class SearchingPastAStallingLibrary : public Scenario
{
protected:
    // Four that answer and Library F, which A reaches through a relay that stalls on demand.
    Installation& a = add("Library A", {.address = "127.0.0.2", .relay = false});
    std::vector<Installation*> fast{&add("Library B", {.address = "127.0.0.3", .relay = false}),
                                    &add("Library C", {.address = "127.0.0.4", .relay = false}),
                                    &add("Library D", {.address = "127.0.0.5", .relay = false}),
                                    &add("Library E", {.address = "127.0.0.6", .relay = false})};
    Installation& f = add("Library F", {.address = "127.0.0.7", .relay = false});

    // One search as the application makes it through its core: every library asked at once,
    // each given the application's 5 s. Answers each library's status (0: no answer in time).
    std::map<std::string, int> search(const std::vector<std::string>& urls)
    {
        std::vector<std::future<Reply>> asked;
        for (const auto& url : urls)
            asked.push_back(std::async(std::launch::async, [this, url] {
                return a.call("POST", "/api/peers/proxy_search",
                              Json{{"peer_url", url}, {"query", "dune"}}, std::chrono::seconds(5));
            }));
        std::map<std::string, int> answered;
        for (std::size_t i = 0; i < urls.size(); ++i)
            answered[urls[i]] = asked[i].get().status;
        return answered;
    }
};

TEST_F(SearchingPastAStallingLibrary, TheOthersAnswerInThatSearchAndTheNext)
{
    std::vector<std::string> urls;
    for (auto* library : fast) {
        addBookWithCopy(*library, "Dune", "9780441013593");
        connectOverNetwork(a, *library);
        urls.push_back(library->url());
    }
    addBookWithCopy(f, "Dune Messiah", "9780593098233");
    connectOverNetwork(a, f);
    testing::StallingProxy relay("127.0.0.7", f.listenerPort(), std::chrono::seconds(30));
    ASSERT_EQ(a.put("/api/peers/" + std::to_string(peerIdOf(a, "Library F")) + "/url",
                    {{"url", relay.url()}})
                  .status,
              200);
    urls.push_back(relay.url());

    // F answers this search and then stalls (its profile, its next key check find nobody).
    relay.arm();
    for (const auto& [url, status] : search(urls))
        EXPECT_EQ(status, 200) << url;
    // At once, the next search and a read of a stored copy: the four answer, F does not.
    const auto again = search(urls);
    for (std::size_t i = 0; i < fast.size(); ++i)
        EXPECT_EQ(again.at(urls[i]), 200) << fast[i]->name();
    EXPECT_NE(again.at(relay.url()), 200);
    const auto stored = a.call("POST", "/api/peers/cached_books_by_url", Json{{"url", urls[0]}},
                               std::chrono::seconds(5));
    ASSERT_EQ(stored.status, 200);
    EXPECT_EQ(stored.body["books"].size(), 1u);
}

} // namespace
} // namespace vellumora::scenarios
