// A book looked for across the connected libraries as the search screen does it in HTTP mode: A's
// application asks its core for the libraries it is connected to, reads each one's catalogue from
// that library's own listener and lists the books that match, library by library in A's order.

#include "support/library_network.h"

#include "app/support/await_task.h"
#include "platform/timer_scheduler.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/search/network_search_controller.h"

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

} // namespace
} // namespace vellumora::scenarios
