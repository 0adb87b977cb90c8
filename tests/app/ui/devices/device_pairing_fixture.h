/*
 * Drives the pairing controller of this process against a second core that is reached over HTTP.
 * SetUp gives both cores the same library id, opens the other's device listener and puts its
 * address and key into `discovered`, which deps() hands to the controller as the discovery's
 * result. A test then calls open(), and typeCode() or pairBoth() leads to a link, while the
 * helpers that begin with "other" act on the second installation through `otherApi`. The pages,
 * the controller and the provider refer to one another and to the fixture, so TearDown releases
 * them in a fixed order.
 */
#pragma once

// Two installations of one library on loopback: this process's core (A, through the bridge) and
// a headless vellumora-core process (B) whose device listener is on 127.0.0.2 and which is what
// the discovery finds. Timers are moved by the test, the discovery wait takes no time, texts stay
// keys (counted ones end in " %d"), snack bars and navigation are recorded.

#include "app/data/core_modes_fixture.h"
#include "app/support/fake_timers.h"
#include "app/support/wait_until.h"
#include "app/ui/devices/guessed_offers.h"
#include "app/ui/support/snack_messages.h"
#include "app/ui/support/view_scene.h"

#include "platform/device_info.h"
#include "providers/devices/device_sync_provider.h"
#include "providers/theme_provider.h"
#include "services/peers/mdns_service.h"
#include "src/native/api/core_devices.h"
#include "src/native/api/core_system.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/devices/pairing/device_pairing_controller.h"
#include "ui/devices/sync_review/sync_review_controller.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/route_page.h"

#include <QCoro/QCoroTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <httplib.h>
#include <sqlite3.h>

#include <thread>

namespace vellumora::testing {

// Gives a key back as its own text, with a placeholder where the caller fills in a value:
// "pairing_code_expires" becomes "pairing_code_expires %s", which a test then sees as
// "pairing_code_expires 5:00". A key found in none of the three tables comes back unchanged, so a
// new text with an argument has to be entered here, or its argument will not show.
inline QString deviceTestText(const QString& key)
{
    static const QStringList counted = {"pairing_pending_review", "sync_done_with_pending",
                                        "sync_review_banner",     "sync_review_approved",
                                        "sync_review_rejected",   "synced_minutes_ago",
                                        "synced_hours_ago",       "synced_days_ago"};
    static const QStringList named = {"pairing_code_expires", "pairing_last_paired",
                                      "pairing_check_instruction"};
    // Texts the review fills by name keep the names they fill.
    static const QHash<QString, QString> filled = {
        {"sync_review_not_applied", "sync_review_not_applied {reason}"},
        {"sync_review_applied_and_stay", "{applied}, {stay}"},
        {"sync_review_goes_with", "sync_review_goes_with {items}"},
        {"sync_review_loan_to", "sync_review_loan_to {name}"},
        {"sync_review_in_collection", "sync_review_in_collection {name}"},
        {"sync_review_take_incoming", "sync_review_take_incoming {device}"},
        {"sync_review_take_delete", "sync_review_take_delete {device}"},
        {"sync_review_reason_unknown_reference", "sync_review_reason_unknown_reference {type}"}};
    if (counted.contains(key))
        return key + QStringLiteral(" %d");
    if (named.contains(key))
        return key + QStringLiteral(" %s");
    return filled.value(key, key);
}

// An HTTP server on 127.0.0.1 in its own thread; `answer` serves every POST.
class LoopbackPeer
{
public:
    explicit LoopbackPeer(std::function<void(const httplib::Request&, httplib::Response&)> answer)
    {
        // The handler is in place before the server listens, so no request can arrive without an
        // answer ready for it.
        server_.Post(".*", std::move(answer));
        // Binding happens on the calling thread, before the other one starts, so port() is already
        // valid when the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Returns only once the loop runs, so that the destructor's stop() meets a running server.
        // A stop that came too early could leave join() waiting for a loop that starts afterwards.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~LoopbackPeer()
    {
        // Stopping makes listen_after_bind() return and so ends the thread. The join has to
        // follow, because destroying a thread that is still joinable terminates the program.
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }

private:
    httplib::Server server_;
    int port_ = 0;
    // Its lambda holds `this`, so the object must stay where it was built.
    std::thread thread_;
};

// A fixed host name makes the other installation list this one as "Laptop" on whatever machine the
// tests run; the remaining values stay empty.
class NamedDevice : public DeviceInfo
{
public:
    QString hostName() const override { return QStringLiteral("Laptop"); }
    QString machineId() const override { return {}; }
    QString productName() const override { return {}; }
    Package package() const override { return {}; }
};

class DevicePairingTest : public CoreModesTest
{
protected:
    void SetUp() override
    {
        CoreModesTest::SetUp();
        setUpLibrary();
        // Set before loadSettings(), so that the provider made below finds discovery turned on
        // when it loads.
        prefs().set(QStringLiteral("networkDiscoveryEnabled"), true);
        settings = std::make_unique<ThemeProvider>(prefs());
        awaitTask(settings->loadSettings());
        // The same id is given to the other program and returned by deps(), so both sides count as
        // installations of one library.
        awaitTask(native::initIdentityFfi("library-1"));
        other = std::make_unique<CoreProgram>(path(QStringLiteral("office.db")),
                                              QStringList{"--library-uuid", "library-1"});
        otherApi = HttpClient(QStringLiteral("http://127.0.0.1:%1").arg(other->port()));
        // Port 0 lets the system pick a free port, and the answer names the one it took. It is
        // kept because the listener's address is needed again for syncs and for a restart.
        const HttpResponse listener =
            awaitTask(otherApi.post("/api/devices/listener",
                                    nlohmann::ordered_json{{"address", "127.0.0.2"}, {"port", 0}}));
        ASSERT_EQ(listener.statusCode, 200);
        otherListenerPort = listener.data["port"].get<int>();
        const HttpResponse config = awaitTask(otherApi.get("/api/config"));
        otherEd25519 = QString::fromStdString(config.data["ed25519_public_key"].get<std::string>());
        // Needs both the port and the key read just above, since it copies them into the announced
        // peer.
        announceOther(QStringLiteral("127.0.0.2"), otherListenerPort);
        provider = std::make_unique<DeviceSyncProvider>();
        // From here on each snack bar is recorded as its kind and its text, such as "success:
        // pairing_success".
        recordSnackMessages(snackBars, messages);
    }
    void TearDown() override
    {
        // Users go before what they use: the window and its scene, then the page, then the
        // controller, and last the provider that the controller holds by reference.
        window.reset();
        scene.reset();
        routePage.reset();
        controller.reset();
        provider.reset();
        // The client's connections close first: a kept-alive one would hold the program's stop.
        otherApi = HttpClient();
        // Carries out deletions that were put off with deleteLater() while the fixture's members
        // still exist, so that none of them runs later against destroyed ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        other.reset();
        CoreModesTest::TearDown();
    }

    // What the discovery finds: the other installation, announcing its key, at that address.
    void announceOther(const QString& address, int port)
    {
        DiscoveredPeer peer;
        peer.name = QStringLiteral("Office PC");
        peer.host = address;
        peer.port = port;
        peer.addresses = {address};
        peer.deviceName = QStringLiteral("office");
        peer.ed25519PublicKey = otherEd25519;
        // The list is replaced, not extended, so index 0 is always the peer announced last. A test
        // can call this again before open() to point the controller at another server.
        discovered = {peer};
    }

    // The provider, settings, snack bars, timers and device go in as references to fixture
    // members. Codes are sent by the real ApiService and `now` is the real clock, while the
    // countdown follows `timers`, which moves only when a test advances it. go() and push() both
    // write to `went`, where the "push " prefix tells them apart.
    DevicePairingController::Deps deps()
    {
        return DevicePairingController::Deps{
            .provider = *provider,
            .settings = *settings,
            .snackBars = snackBars,
            .timers = timers,
            .device = device,
            .libraryUuid = []() -> QCoro::Task<QString> { co_return QStringLiteral("library-1"); },
            .sendPairingCode = ApiService::sendPairingCode,
            .startDiscovery = []() -> QCoro::Task<bool> { co_return true; },
            .discovered = [this] { return discovered; },
            .isAnnouncing = [] { return true; },
            .wait = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; },
            .now = [] { return QDateTime::currentDateTimeUtc(); },
            .go = [this](QString location) { went.append(location); },
            .push = [this](QString location) { went.append("push " + location); },
            .copy = [this](QString text) { copied = text; },
            .translate = deviceTestText,
            .listenToNudges = false,
        };
    }

    // Replaces an earlier controller, so references to that one end here. The short pause lets the
    // work that open() started run in the event loop before the test looks at the state.
    DevicePairingController& open()
    {
        controller = std::make_unique<DevicePairingController>(deps());
        controller->open();
        settle(50);
        return *controller;
    }

    // The other installation offers a code (as its user would press "show a pairing code").
    QString otherOffers()
    {
        const HttpResponse offer = awaitTask(otherApi.post(
            "/api/devices/pairing/offer", nlohmann::ordered_json{{"device_name", "Office PC"}}));
        EXPECT_EQ(offer.statusCode, 200);
        // A missing code gives an empty string instead of an exception, so the test goes on to
        // fail at its own checks.
        return QString::fromStdString(offer.data.value("code", std::string()));
    }
    nlohmann::ordered_json otherDevices()
    {
        return awaitTask(otherApi.get("/api/devices")).data["devices"];
    }
    // `deviceId` is the id that the other installation gave this one, as listed by otherDevices();
    // the ids of this side's links belong to another database.
    void otherConfirms(int deviceId)
    {
        const HttpResponse confirmed = awaitTask(otherApi.post(
            QStringLiteral("/api/devices/%1/confirm").arg(deviceId), nlohmann::ordered_json{}));
        EXPECT_EQ(confirmed.statusCode, 200);
    }

    // A types the code on the enter-code view with the other installation picked.
    void typeCode(const QString& code)
    {
        controller->startEnterCode();
        // Loading the installations clears the selection, so picking one before the list is there
        // would be lost.
        ASSERT_TRUE(waitUntil([&] { return !controller->isLoadingPeers(); }));
        controller->selectInstallation(0);
        controller->setTypedCode(code);
        // Waits for the whole exchange but returns no result: whether the code was taken shows in
        // controller->checking() and in `messages`.
        awaitTask(controller->acceptCode());
    }
    // Both installations linked, both confirmed; answers the other's id at A.
    std::int32_t pairBoth()
    {
        open();
        typeCode(otherOffers());
        EXPECT_TRUE(controller->checking());
        controller->confirmCheck();
        // confirmCheck() returns before the confirmation is stored, and the change of view is the
        // sign that it went through.
        EXPECT_TRUE(waitUntil([&] { return controller->view() == QLatin1String("devices"); }));
        otherConfirms(otherDevices().at(0)["id"].get<int>());
        const auto linked = awaitTask(native::deviceListLinked());
        EXPECT_EQ(linked.size(), 1u);
        // Zero stands for no link, after the EXPECT above has already reported the failure.
        return linked.empty() ? 0 : linked[0].id;
    }

    // Rows of the other installation's file (its core writes them; nothing else reads them).
    int otherCount(const char* sql)
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path(QStringLiteral("office.db")).toUtf8().constData(), &db),
                  SQLITE_OK);
        // The other program may be writing to its file at this moment, so a lock is waited for up
        // to five seconds instead of failing the query at once.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        // A query that fails or gives no row answers -1, which cannot be mistaken for a real count
        // of 0.
        const int count = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return count;
    }
    // Strangers' wrong codes against this installation's open offers.
    void strangersGuessed(int wrongCodes)
    {
        // Works on the database file and tells the controller nothing, so a test has to advance
        // the timers before the screen can notice the guesses.
        vellumora::testing::strangersGuessedOffers(path(QStringLiteral("vellumora.db")),
                                                   wrongCodes);
    }
    // Runs `sql` on this installation's file, for a state its screens cannot make.
    void ownSql(const std::string& sql)
    {
        vellumora::testing::execOnFile(path(QStringLiteral("vellumora.db")), sql);
    }
    // The other installation starts again on its file, as a build from before links were
    // brought level (it syncs without the level exchange), at the same address.
    void otherRunsAnOlderBuild()
    {
        otherApi = HttpClient();
        other.reset();
        // Set before the program starts, because a child process takes its environment at that
        // moment.
        qputenv("VELLUMORA_SYNC_WITHOUT_LEVEL", "1");
        other = std::make_unique<CoreProgram>(path(QStringLiteral("office.db")),
                                              QStringList{"--library-uuid", "library-1"});
        // Only that program: this installation's core reads the same environment.
        qunsetenv("VELLUMORA_SYNC_WITHOUT_LEVEL");
        // The restarted program may answer on another HTTP port, so the client is made anew from
        // it.
        otherApi = HttpClient(QStringLiteral("http://127.0.0.1:%1").arg(other->port()));
        // Asks for the old port by number and not for any free one, so the address this side
        // already knows still reaches the listener.
        const HttpResponse listener = awaitTask(otherApi.post(
            "/api/devices/listener",
            nlohmann::ordered_json{{"address", "127.0.0.2"}, {"port", otherListenerPort}}));
        ASSERT_EQ(listener.statusCode, 200);
    }
    void createOtherBook(const std::string& title)
    {
        const HttpResponse made =
            awaitTask(otherApi.post("/api/books", nlohmann::ordered_json{{"title", title}}));
        EXPECT_EQ(made.statusCode, 201);
    }

    // Draws `screenType` over a page that owns `pageController`.
    void showPage(const char* screenType, QObject* pageController)
    {
        scene = std::make_unique<ViewScene>(*settings);
        RoutePage::Contents contents;
        contents.screen = QString::fromLatin1(screenType);
        routePage = std::make_unique<RoutePage>(contents);
        // The page has its controller before the scene loads it, so the screen's bindings find it
        // from the start.
        routePage->setController(pageController);
        QString error;
        window = scene->showPage(screenType, routePage.get(),
                                 QUrl::fromLocalFile(path("Scene.qml")), error);
        ASSERT_TRUE(window) << error.toStdString();
        settle(300);
    }
    static void settle(int ms = 100) { vellumora::testing::pauseFor(ms); }
    static bool waitUntil(const std::function<bool()>& done)
    {
        // The full name is needed: a plain waitUntil() would find this member and call itself
        // without end.
        return vellumora::testing::waitUntil(done);
    }
    QQuickItem* shown(const char* name) const
    {
        return window ? ViewScene::findShown(window->contentItem(), name) : nullptr;
    }
    QString textOf(const char* name) const
    {
        QQuickItem* item = shown(name);
        // A missing item gives a text that names it, so a failed comparison says which item was
        // not found.
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    int countOf(const QString& message) const { return int(messages.count(message)); }

    std::unique_ptr<ThemeProvider> settings;
    std::unique_ptr<CoreProgram> other;
    HttpClient otherApi;
    int otherListenerPort = 0;
    QString otherEd25519;
    QList<DiscoveredPeer> discovered;
    std::unique_ptr<DeviceSyncProvider> provider;
    // Refers to `snackBars`, `timers` and `device`, which are declared after it and so would be
    // destroyed before it. The reset in TearDown is what makes the controller go first.
    std::unique_ptr<DevicePairingController> controller;
    SnackBarHost snackBars;
    FakeTimers timers;
    NamedDevice device;
    QStringList messages, went;
    QString copied;

    std::unique_ptr<ViewScene> scene;
    std::unique_ptr<RoutePage> routePage;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace vellumora::testing
