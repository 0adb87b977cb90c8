/*
 * Checks the shell's state objects without a scene: NotificationProvider over a scripted core,
 * PendingPeersProvider over a scripted API and once over a local HTTP server, and SnackBarHost
 * over a clock that the test moves by hand. The scripts work in both directions. Their fields set
 * the answers and also record the calls, so a test can show that something was not asked for.
 * Loads and refreshes are awaited to their end before their results are read.
 */
#include "app/support/await_task.h"
#include "app/ui/shell/scripted_notifications.h"
#include "providers/notification_provider.h"
#include "providers/pending_peers_provider.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/preference_store.h"
#include "ui/elements/sheets/snack_bar_host.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <thread>

using namespace vellumora;
using namespace vellumora::testing;
using protocol::CoreNotification;

namespace {

// Gives each test a provider over four seeded entries and a preference file in a temporary
// directory. Nothing is loaded or counted until the test asks for it.
class NotificationState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<PreferenceStore>(dir_.filePath("prefs.json"));
        // Entries 1, 2 and 4 are unread and 3 is read, so a full count is 3. The loans are 2 and
        // 4, both unread.
        ffi_.stored = {ScriptedNotifications::make(1, "connection_request", "connections", true),
                       ScriptedNotifications::make(2, "borrow_request", "loans", true),
                       ScriptedNotifications::make(3, "wishlist_match", "discoveries", false),
                       ScriptedNotifications::make(4, "book_returned", "loans", true)};
        state_ = std::make_unique<NotificationProvider>(ffi_, *prefs_);
    }
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const auto& n : state_->notifications())
            out.push_back(n.id);
        return out;
    }

    // Members are destroyed in reverse order: the provider goes first, then the core and the
    // preferences it was built on, and the directory last.
    QTemporaryDir dir_;
    std::unique_ptr<PreferenceStore> prefs_;
    ScriptedNotifications ffi_;
    std::unique_ptr<NotificationProvider> state_;
};

TEST_F(NotificationState, InitCountsUnreadStartsTheRefreshAndAsksForRemindersInTheLanguage)
{
    // Set before init, which reads the language for its reminder call.
    prefs_->setString("languageCode", "fr");
    awaitTask(state_->init());
    EXPECT_EQ(state_->unreadCount(), 3);
    EXPECT_TRUE(state_->timerActive());
    EXPECT_EQ(ffi_.reminderLanguages, QStringList{"fr"});
    EXPECT_TRUE(state_->notifications().empty()) << "no list before an explicit load";
}

TEST_F(NotificationState, SwitchesShapeTheCountAndTheList)
{
    // Master switch off: no count, no reminders, but an explicit load still lists.
    prefs_->setBool("notificationsEnabled", false);
    awaitTask(state_->refreshUnreadCount());
    awaitTask(state_->refreshTick());
    EXPECT_EQ(state_->unreadCount(), 0);
    // Zero calls show that the core is not even asked, which a count of 0 alone would not tell.
    EXPECT_EQ(ffi_.unreadCalls, 0);
    EXPECT_TRUE(ffi_.reminderLanguages.isEmpty());
    awaitTask(state_->loadNotifications());
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4}));

    // Loans off: loan entries leave the list but still count.
    prefs_->setBool("notificationsEnabled", true);
    prefs_->setBool("notifLoansEnabled", false);
    awaitTask(state_->loadNotifications());
    EXPECT_EQ(ids(), (std::vector<int>{1, 3}));
    awaitTask(state_->refreshUnreadCount());
    // The loans switch filters the list but not the number: entries 2 and 4 still count beside
    // entry 1.
    EXPECT_EQ(state_->unreadCount(), 3);

    // Every category off: nothing counts.
    prefs_->setBool("notifConnectionsEnabled", false);
    prefs_->setBool("notifDiscoveriesEnabled", false);
    awaitTask(state_->refreshUnreadCount());
    // The core still holds three unread entries, so this 0 comes from the switches and not from
    // the store.
    EXPECT_EQ(state_->unreadCount(), 0);
}

TEST_F(NotificationState, MarksAndDismissalsAdjustTheCountOnlyForUnreadEntries)
{
    // The count is fetched first, because the marks and dismissals below are measured from its 3.
    awaitTask(state_->refreshUnreadCount());
    awaitTask(state_->loadNotifications(QStringLiteral("loans")));
    EXPECT_EQ(ids(), (std::vector<int>{2, 4}));

    // Entry 2 was unread, so the count goes from 3 to 2, and the list is loaded again with the
    // loans filter.
    awaitTask(state_->markRead(2));
    EXPECT_EQ(state_->unreadCount(), 2);
    EXPECT_EQ(state_->currentCategory(), std::optional<QString>("loans"))
        << "reloaded in the filter";
    awaitTask(state_->markRead(2)); // already read
    EXPECT_EQ(state_->unreadCount(), 2);

    awaitTask(state_->dismiss(99)); // not in the list: the count stays, the core still hears
    EXPECT_EQ(state_->unreadCount(), 2);
    EXPECT_EQ(ffi_.dismissed, (std::vector<int>{99}));
    // Entry 4 is still unread, so its dismissal takes the count from 2 to 1. What remains is entry
    // 1, which the loans filter hides.
    awaitTask(state_->dismiss(4));
    EXPECT_EQ(state_->unreadCount(), 1);
    EXPECT_EQ(ids(), (std::vector<int>{2}));

    awaitTask(state_->markAllRead());
    EXPECT_EQ(state_->unreadCount(), 0);

    // The core refuses to clear (it removes nothing): the list shows what it still holds
    // instead of an empty page.
    ffi_.stored[0].readAt.reset();
    // After the dismissal above, stored[0] is entry 1, now unread again. The core answers 0, so
    // the list comes back with loan 2 alone, while the count of 1 comes from entry 1 outside the
    // filter.
    awaitTask(state_->clearAll());
    EXPECT_EQ(ids(), (std::vector<int>{2}));
    EXPECT_EQ(state_->unreadCount(), 1);

    ffi_.dismissAllWorks = true;
    // Now the core empties its store and answers 3, for entries 1, 2 and 3, so both the list and
    // the count end at nothing.
    awaitTask(state_->clearAll());
    EXPECT_TRUE(state_->notifications().empty());
    EXPECT_EQ(state_->unreadCount(), 0);
}

TEST_F(NotificationState, NudgesReloadTheListOnlyAfterAnExplicitLoadAndKeepItsCategory)
{
    state_->onNudgeEvent();
    // The nudge itself is not awaited; the check relies on this awaited count to let the work it
    // started run first.
    awaitTask(state_->refreshUnreadCount());
    EXPECT_TRUE(ffi_.listed.empty()) << "only the count before a load";

    awaitTask(state_->loadNotifications(QStringLiteral("loans")));
    // Drops the record of the explicit load, so the one entry expected below is the nudge's own.
    ffi_.listed.clear();
    state_->onNudgeEvent();
    awaitTask(state_->refreshUnreadCount());
    ASSERT_EQ(ffi_.listed.size(), 1u);
    EXPECT_EQ(ffi_.listed[0], std::optional<QString>("loans"));

    // The popover's load without a category clears the filter.
    awaitTask(state_->loadNotifications());
    EXPECT_FALSE(state_->currentCategory().has_value());
}

// The local API as a script: pending requests and the peer list, each answer replaceable.
struct ScriptedPeers
{
    nlohmann::ordered_json pending = nlohmann::ordered_json::object();
    nlohmann::ordered_json peers = nlohmann::ordered_json::array();
    bool pendingFails = false;
    int peerReads = 0;

    // The lambdas hold a pointer to this script, so it must outlive the provider; the tests
    // declare it first for that reason. They read the fields at each call, so a changed answer
    // counts from the next refresh on.
    PendingPeersProvider::Source source()
    {
        PendingPeersProvider::Source s;
        s.pendingPeers = [this]() -> QCoro::Task<nlohmann::ordered_json> {
            // The co_return below makes the lambda a coroutine, so the exception is kept in the
            // task and reaches whoever awaits it, not the caller that starts it.
            if (pendingFails)
                throw std::runtime_error("offline");
            co_return nlohmann::ordered_json(pending); // a copy: co_return of a member moves it
        };
        s.peers = [this]() -> QCoro::Task<nlohmann::ordered_json> {
            ++peerReads;
            nlohmann::ordered_json answer = nlohmann::ordered_json::object();
            // The list is wrapped under "data", the same shape as the HTTP answer in the server
            // test below.
            answer["data"] = peers;
            co_return answer;
        };
        return s;
    }
    void setPeers(std::initializer_list<nlohmann::ordered_json> entries)
    {
        peers = nlohmann::ordered_json::array();
        for (const auto& e : entries)
            peers.push_back(e);
    }
};

nlohmann::ordered_json peer(int id)
{
    // nlohmann turns a list of pairs that each begin with a string into an object, so this is one
    // peer and not an array.
    return {{"id", id}, {"name", "Peer " + std::to_string(id)}, {"connection_status", "pending"}};
}

TEST(PendingPeersState, CountsRequestsAndNotifiesOnlyOnAChange)
{
    ScriptedPeers api;
    api.pending["requests"] = nlohmann::ordered_json::array({peer(1), peer(2), peer(3)});
    PendingPeersProvider state(api.source(), false);
    QSignalSpy changed(&state, &PendingPeersProvider::changed);
    awaitTask(state.refresh());
    EXPECT_EQ(state.pendingCount(), 3);
    awaitTask(state.refresh());
    // Both refreshes find three requests, so only the first, from 0 to 3, is a change.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(api.peerReads, 0) << "no peer list without a callback";

    // A failed request keeps the count.
    api.pendingFails = true;
    // The source throws here. The provider has to absorb that, or the exception would leave the
    // awaited task and end the test.
    awaitTask(state.refresh());
    EXPECT_EQ(state.pendingCount(), 3);
    // An answer without "requests" counts none.
    api.pendingFails = false;
    api.pending = nlohmann::ordered_json::object();
    awaitTask(state.refresh());
    EXPECT_EQ(state.pendingCount(), 0);
}

TEST(PendingPeersState, ReportsPeersAddedAfterTheFirstLookOnce)
{
    ScriptedPeers api;
    PendingPeersProvider state(api.source(), false);
    QList<int> reported;
    // Registered before the first refresh: without a callback the peer list is not read, so there
    // would be no baseline.
    state.setOnNewPeer([&](const QVariantMap& p) { reported << p.value("id").toInt(); });

    api.setPeers({peer(1), peer(2)});
    awaitTask(state.refresh());
    EXPECT_TRUE(reported.isEmpty()) << "the first look is the baseline";

    api.setPeers({peer(1), peer(2), peer(5), {{"name", "no id"}}});
    awaitTask(state.refresh());
    awaitTask(state.refresh());
    // Peer 5 is reported by the first of the two refreshes and known to the second. The entry
    // without an id is passed over and does not spoil the look.
    EXPECT_EQ(reported, QList<int>{5});

    // Gone and back: new again. The pending count still runs when the peer look fails.
    api.setPeers({peer(1), peer(5)});
    // Peer 2 is missing from this look and so leaves the known set, which is why its return is
    // reported after 5.
    awaitTask(state.refresh());
    api.setPeers({peer(1), peer(2), peer(5)});
    awaitTask(state.refresh());
    EXPECT_EQ(reported, (QList<int>{5, 2}));

    // A text id fails the whole look; the known set stays, so 7 is reported on the next good one.
    api.setPeers({peer(1), peer(2), peer(5), peer(7), {{"id", "8"}}});
    awaitTask(state.refresh());
    EXPECT_EQ(reported, (QList<int>{5, 2}));
    api.setPeers({peer(1), peer(2), peer(5), peer(7)});
    awaitTask(state.refresh());
    EXPECT_EQ(reported, (QList<int>{5, 2, 7}));
}

TEST(PendingPeersState, TheApplicationsSourceAsksTheAddressItsApiClientIsConfiguredWith)
{
    // The configured server answers one pending request; the core's own port answers nothing.
    httplib::Server configured;
    configured.Get("/api/peers", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"data": [{"id": 4, "name": "Attic", "connection_status": )"
                             R"("pending"}, {"id": 5, "name": "Loft", "connection_status": )"
                             R"("connected"}]})",
                             "application/json");
    });
    // One request for each connection, so no idle connection is left to hold up the stop at the
    // end.
    configured.set_keep_alive_max_count(1);
    // The system picks a free port, so the test does not collide with another server on the
    // machine.
    const int port = configured.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { configured.listen_after_bind(); });
    // The thread may not be listening yet; a request or a stop that came too early would miss the
    // server.
    while (!configured.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int before = ApiService::httpPort();
    // The port is static, shared by the whole process. Pointing it elsewhere makes a client that
    // used it in place of its configured address find no peers, and the old value is put back
    // below for the tests that follow.
    ApiService::setHttpPort(1);
    {
        // The client and the provider live in an inner scope, so they are gone before the server
        // stops.
        ApiService api(AuthService(), QStringLiteral("http://127.0.0.1:%1").arg(port));
        PendingPeersProvider state(PendingPeersProvider::apiSource(api), false);
        awaitTask(state.refresh());
        // Attic is pending and Loft is connected, so one of the two entries counts.
        EXPECT_EQ(state.pendingCount(), 1);
    }
    ApiService::setHttpPort(before);
    configured.stop();
    // A std::thread that is destroyed while still joinable ends the program, so it is joined once
    // the server has stopped.
    serving.join();
}

TEST(SnackBarHost, EveryMessageReplacesTheLastAndEndsAfterItsDuration)
{
    // Time is a plain variable, so durations are tested to the millisecond without waiting. It
    // moves only where the test sets it.
    qint64 now = 0;
    SnackBarHost host([&] { return now; });

    host.loading("Saving…");
    EXPECT_EQ(host.kind(), "loading");
    now = 10;
    host.success("Saved", 1000);
    EXPECT_EQ(host.kind(), "success") << "a loading message is replaced at once";
    EXPECT_EQ(host.message(), "Saved");
    // Shown at 10 for 1000, the message ends at 1010: it still shows at 1009 and is gone at
    // exactly 1010.
    now = 1009;
    host.checkExpiry();
    EXPECT_TRUE(host.showing());
    now = 1010;
    host.checkExpiry();
    EXPECT_FALSE(host.showing());

    // Each row shows a message and names how long it must last. The lambdas capture nothing, so
    // they convert to plain function pointers. The second info row passes its own duration, which
    // replaces the 3000 of the first.
    const struct
    {
        void (*show)(SnackBarHost&, const QString&);
        qint64 duration;
        const char* icon;
    } kinds[] = {
        {[](SnackBarHost& h, const QString& m) { h.error(m); }, 5000, "error_outline"},
        {[](SnackBarHost& h, const QString& m) { h.info(m); }, 3000, "info_outline"},
        {[](SnackBarHost& h, const QString& m) { h.warning(m); }, 3000, "warning"},
        {[](SnackBarHost& h, const QString& m) { h.info(m, 1000); }, 1000, "info_outline"},
        {[](SnackBarHost& h, const QString& m) { h.loading(m); }, 300000, ""},
    };
    for (const auto& k : kinds) {
        // Set back for each row, so the end is counted from a known start: an error shown at 50000
        // is there at 54999 and gone at 55000.
        now = 50000;
        k.show(host, "message");
        EXPECT_EQ(host.icon(), k.icon);
        now = 50000 + k.duration - 1;
        host.checkExpiry();
        EXPECT_TRUE(host.showing()) << k.duration;
        now = 50000 + k.duration;
        host.checkExpiry();
        EXPECT_FALSE(host.showing()) << k.duration;
    }
    host.success("Default");
    // The clock stands where the last row left it, at 350000, so the expected deadline is 353000.
    EXPECT_EQ(host.deadline() - now, 3000);
}

TEST(SnackBarHost, APersistentMessageStaysUntilItsActionOrItsClose)
{
    qint64 now = 0;
    SnackBarHost host([&] { return now; });
    int ran = 0;
    host.persistentWithAction("2 changes wait", "Review", [&] { ++ran; });
    EXPECT_TRUE(host.persistent());
    // A whole day in milliseconds, far beyond the durations tested above.
    now = 24LL * 3600 * 1000;
    host.checkExpiry();
    ASSERT_TRUE(host.showing());
    // Running the action also closes the message, with no separate hide.
    host.runAction();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(host.showing());

    host.persistentWithAction("again", "Review", [&] { ++ran; });
    // Closing drops the action without running it, so `ran` is still 1 at the end.
    host.hide();
    EXPECT_FALSE(host.showing());
    host.info("next");
    EXPECT_FALSE(host.persistent()) << "the next message goes by itself";
    EXPECT_EQ(ran, 1);
}

} // namespace
