/*
 * Builds the surroundings a network page needs, opens the page over them and records what it asks
 * of the application. SetUp starts the libraries, replaces the discovery platform with fakes and
 * then creates the providers. openScreen() hands these to new controllers through deps() and
 * makeDiscover() and waits for the first tab's load. From there a test acts through network() or
 * screen and reads the results from rows, pushed routes, messages and counters. The cached lists
 * and the preferences belong to the fixture and carry over from one page to the next within a
 * test.
 */
#pragma once

// The network page over two real libraries, built as the route registry builds it (both tabs, and
// this library's id as the application stores it at set-up): A
// (the application, its core through the bridge), B (a core process with its peer listener on
// 127.0.0.2) and a hub process, with discovery played through the scripted service-discovery
// platform and timers the test moves. Texts stay keys; snack-bar messages are kept as "kind:
// message".

#include "app/services/closed_port.h"
#include "app/services/fake_discovery_platform.h"
#include "app/services/peers/two_libraries_fixture.h"
#include "app/support/fake_timers.h"
#include "app/ui/support/snack_messages.h"

#include "data/repositories_impl/contact_repository_impl.h"
#include "providers/hub_directory_provider.h"
#include "providers/pending_peers_provider.h"
#include "providers/theme_provider.h"
#include "services/auth_service.h"
#include "services/hub/city_repository.h"
#include "services/hub/hub_city_data_source.h"
#include "services/peers/mdns_service.h"
#include "services/peers/sync_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/connections/network_screen_controller.h"
#include "ui/network/discover/discover_controller.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include <atomic>
#include <thread>

namespace vellumora::testing {

// A server on another loopback address that only counts what reaches it: an installation that
// announces a library it is not.
class TrapServer
{
public:
    explicit TrapServer(const char* address)
    {
        // The pre-routing handler runs before route matching, so a request to whatever path or
        // method is counted and answered with an empty JSON object; no routes have to be
        // registered.
        server_.set_pre_routing_handler([this](const httplib::Request&, httplib::Response& res) {
            ++hits_;
            res.status = 200;
            res.set_content("{}", "application/json");
            return httplib::Server::HandlerResponse::Handled;
        });
        // The system picks a free port. Binding here, before the thread starts, means port() is
        // already valid once the constructor returns.
        port_ = server_.bind_to_any_port(address);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // The constructor returns only when the server is running. httplib's stop() does nothing
        // to a server that is not running yet, so a trap destroyed too early would wait in join()
        // for ever.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TrapServer()
    {
        // stop() makes listen_after_bind() return, which lets the thread end. The join has to
        // follow, because destroying a std::thread that is still joinable terminates the process.
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    int hits() const { return hits_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Atomic because httplib's worker threads increment it while the test thread reads it.
    std::atomic<int> hits_{0};
};

class NetworkScreenTest : public TwoLibraries
{
protected:
    void SetUp() override
    {
        // The base goes first: api, prefs(), server and onB, all used further down, come from it.
        TwoLibraries::SetUp();
        // MdnsService is used through static functions, so its state outlives a single test. It is
        // reset first, and the three fakes are in place before startDiscovery() so that discovery
        // runs on them. The FakeDnsSd shares `discovery` with the fixture, which is how announce()
        // can send it events later.
        MdnsService::resetForTests();
        MdnsService::setBackend(std::make_unique<FakeDnsSd>(discovery));
        MdnsService::setNetworkInfo(std::make_unique<FakeNetworkInfo>());
        MdnsService::setHostResolver(std::make_unique<FakeHostResolver>());
        ASSERT_TRUE(awaitTask(MdnsService::startDiscovery()));
        settings = std::make_unique<ThemeProvider>(prefs());
        awaitTask(settings->loadSettings());
        contacts = std::make_unique<ContactRepositoryImpl>(*api);
        HubDirectoryProvider::Dependencies deps;
        // Relay retries wait 10 ms, which keeps the tests that go through them short.
        deps.relayRetryDelayMs = 10;
        directory =
            std::make_unique<HubDirectoryProvider>(*api, FfiService::instance(), prefs(), deps);
        pendingPeers =
            std::make_unique<PendingPeersProvider>(PendingPeersProvider::localApiSource(), false);
        // Both callbacks give fixed answers, so the service does not depend on the connection of
        // the machine running the tests.
        sync = std::make_unique<SyncService>(
            *api, [] { return true; }, []() -> QCoro::Task<QStringList> { co_return {"wifi"}; });
        recordSnackMessages(snackBars, messages);
        // B's identity is read from B itself, so an announcement or a saved peer made with these
        // values matches the running process.
        const nlohmann::ordered_json config = awaitTask(onB.get("/api/config")).data;
        uuidB = QString::fromStdString(config["library_uuid"].get<std::string>());
        signingKeyB = QString::fromStdString(config["ed25519_public_key"].get<std::string>());
        agreementKeyB = QString::fromStdString(config["x25519_public_key"].get<std::string>());
        // The application keeps A's library id from its set-up; the page reads it from there.
        const nlohmann::ordered_json me = awaitTask(server.get("/api/auth/me")).data;
        // Checked before the conversion: the assertion leaves SetUp with the server's answer
        // printed, and no wrong id gets stored.
        ASSERT_TRUE(me["library_id"].is_number_integer()) << me.dump();
        libraryIdA = me["library_id"].get<qint64>();
        awaitTask(AuthService().saveLibraryId(libraryIdA));
    }
    void TearDown() override
    {
        // The page goes before the providers its controllers were built over, and these go before
        // the base takes down the libraries. Discovery is reset as well, so the next test does not
        // start with this one's fakes.
        screen.reset();
        directory.reset();
        pendingPeers.reset();
        sync.reset();
        MdnsService::resetForTests();
        TwoLibraries::TearDown();
    }

    // Each call makes a new set over the same fixture members, so two controllers built one after
    // the other share cache, timers and preferences. A test can change its copy before building a
    // controller, for instance to make `discovered` throw.
    MyNetworkController::Deps deps()
    {
        // Designated initialisers have to keep the order in which Deps declares its fields. The
        // lambdas capture the fixture, so a controller must not call them after the fixture is
        // gone.
        return MyNetworkController::Deps{
            .api = *api,
            .contacts = *contacts,
            .directory = *directory,
            .pendingPeers = *pendingPeers,
            .sync = *sync,
            .settings = *settings,
            .prefs = prefs(),
            .snackBars = snackBars,
            .timers = timers,
            .cache = cache,
            .libraryId = &AuthService::storedLibraryId,
            .discovered = [] { return MdnsService::peers(); },
            .push = [this](QString location,
                           QVariant extra) { return recordPush(location, extra); },
            .shareInvite = [this] { ++shared; },
            .showInviteSheet = [this] { ++sheetsShown; },
            .translate = [](const QString& key) { return key; },
            .screenBuilt = [this](const QString& screen) { return builtScreens.contains(screen); },
            .discoverAvailable = true,
            .probe = probe,
        };
    }

    // The discover tab's controller, as the route registry makes it beside the page.
    DiscoverController* makeDiscover()
    {
        // The prompts belong to the page, which does not exist yet when this runs as an argument
        // of its constructor. They stay null here and openScreen() sets them afterwards. The raw
        // pointer is handed on to the page; nothing in the fixture deletes it.
        return new DiscoverController(DiscoverController::Deps{
            .directory = *directory,
            .cities = *cities,
            .settings = *settings,
            .snackBars = snackBars,
            .prompts = nullptr,
            .push = [this](QString location,
                           QVariant extra) { return recordPush(location, extra); },
            .translate = [](const QString& key) { return key; },
            .language = [] { return QStringLiteral("en"); },
        });
    }

    // The page as the route registry makes it, shown for the first time; waits for its load.
    NetworkScreenController& openScreen(int initialTab = 0)
    {
        // On a second call the new page is complete before the assignment destroys the old one, so
        // both exist for a moment over the same providers.
        screen = std::make_unique<NetworkScreenController>(
            NetworkScreenController::Deps{
                .directory = *directory,
                .push = [this](QString location,
                               QVariant extra) { return recordPush(location, extra); },
                .pushPage =
                    [this](QString page, QVariantMap args) {
                        return recordPush("page:" + page, QVariant(args));
                    },
                .shareInvite = [this] { ++shared; },
                .translate = [](const QString& key) { return key; },
                .discoverAvailable = true,
            },
            new MyNetworkController(deps()), initialTab, nullptr, makeDiscover());
        screen->discover()->setPrompts(screen->prompts());
        // Connected before open(), so that the first load is counted too.
        QObject::connect(screen->myNetwork(), &MyNetworkController::loaded,
                         [this] { ++loadCount; });
        // The count runs on across pages, so a load is recognised by growth. With one load behind
        // it, a second openScreen() takes 1 as `before` and waits for 2.
        const int before = loads();
        screen->open();
        // My network loads when it is the tab shown.
        if (screen->currentTab() == 0)
            waitFor([&] { return loads() > before; });
        return *screen;
    }
    // A test either keeps the page in `screen` or gives it to a window and leaves a pointer in
    // shownScreen. One of them must be set before network() is called, since it dereferences the
    // result.
    NetworkScreenController* current() const { return screen ? screen.get() : shownScreen.data(); }
    MyNetworkController& network() { return *current()->myNetwork(); }
    int loads() const { return loadCount; }

    // Stands in for navigation. A QCoro task starts running when it is called, so the route is
    // recorded at once, and the page "closes" immediately with the pushResult set at that time.
    // The parameters are taken by value because a coroutine may outlive its caller's arguments.
    QCoro::Task<QVariant> recordPush(QString location, QVariant extra)
    {
        pushed.append(location);
        pushedExtras.append(extra);
        QVariant result = pushResult;
        co_return result;
    }

    // An installation announces itself on the local network; waits until discovery lists it.
    void announce(const QString& name, const QString& host, qint64 port,
                  std::optional<QString> libraryId = {}, std::optional<QString> signingKey = {},
                  std::optional<QString> agreementKey = {})
    {
        // Only the attributes given are sent, so an installation without an id or keys can be
        // played too.
        QList<QPair<QString, QByteArray>> attributes;
        attributes.append({"ip", host.toUtf8()});
        if (libraryId)
            attributes.append({"library_id", libraryId->toUtf8()});
        if (signingKey)
            attributes.append({"ed25519", signingKey->toUtf8()});
        if (agreementKey)
            attributes.append({"x25519", agreementKey->toUtf8()});
        // The handler has to be there before an event can be sent, so discovery must be running. A
        // failed ASSERT leaves only this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(discovery->onEvent);
        discovery->onEvent({DnsSdEventKind::Found, DnsSdService{name, MdnsService::kServiceType,
                                                                std::nullopt, port, attributes}});
        // The signing key is part of the match, so announcing the same host and port again with
        // another key waits for the new entry and is not satisfied by the old one.
        ASSERT_TRUE(waitFor([&] {
            for (const DiscoveredPeer& peer : MdnsService::peers())
                if (peer.host == host && peer.port == port && peer.ed25519PublicKey == signingKey)
                    return true;
            return false;
        })) << "not discovered: "
            << name.toStdString();
    }

    // B saved in A with its UUID, keys and mailbox and no address: reached through the relay.
    std::int64_t saveBAsRelay()
    {
        ApiService::PeerConnection c = relayConnectionToB();
        c.libraryUuid = uuidB;
        c.ed25519PublicKey = signingKeyB;
        c.x25519PublicKey = agreementKeyB;
        const ApiResponse connected = awaitTask(api->connectPeer(c));
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros need a function returning
        // void. An answer without an id gives 0.
        EXPECT_EQ(connected.statusCode, 201) << connected.data.dump();
        return connected.data.value("id", std::int64_t(0));
    }
    // A's saved peers as its core lists them.
    nlohmann::ordered_json peersOfA() { return awaitTask(server.get("/api/peers")).data["data"]; }
    // The marker text keeps a peer that is missing from the list apart from one saved with an
    // empty URL.
    QString storedUrlOfB()
    {
        for (const auto& peer : peersOfA())
            if (peer["library_uuid"] == uuidB.toStdString())
                return QString::fromStdString(peer["url"].get<std::string>());
        return QStringLiteral("(not saved)");
    }
    qint64 portOfB() const { return QUrl(urlB).port(); }

    // Returns a pointer to the single rowCopy, or nullptr if no row matches. The next successful
    // call overwrites it, so copy the values before looking up a second row. Only the fields
    // assigned below are filled.
    const NetworkRow* row(const QString& section, const QString& key)
    {
        auto* model = network().rows();
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex at = model->index(i, 0);
            if (at.data(NetworkRowModel::SectionRole) == section &&
                at.data(NetworkRowModel::KeyRole) == key) {
                rowCopy.section = section;
                rowCopy.key = key;
                rowCopy.title = at.data(NetworkRowModel::TitleRole).toString();
                rowCopy.subtitle = at.data(NetworkRowModel::SubtitleRole).toString();
                rowCopy.mark = at.data(NetworkRowModel::MarkRole).toString();
                rowCopy.stale = at.data(NetworkRowModel::StaleRole).toBool();
                rowCopy.hubBadge = at.data(NetworkRowModel::HubBadgeRole).toBool();
                return &rowCopy;
            }
        }
        return nullptr;
    }
    // "section:title" of every row shown, in order.
    QStringList shownRows()
    {
        QStringList out;
        auto* model = network().rows();
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex at = model->index(i, 0);
            out << at.data(NetworkRowModel::SectionRole).toString() + ":" +
                       at.data(NetworkRowModel::TitleRole).toString();
        }
        return out;
    }

    // Runs the event loop in 10 ms steps so that signals, replies and coroutines can proceed. The
    // condition is tested before the first wait and once more at the end, so it must bear repeated
    // calls; false means the time ran out.
    static bool waitFor(const std::function<bool()>& done, int ms = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QTest::qWait(10);
        return done();
    }
    // Moves the timers by the 3 s look at the discovery, `times` times.
    void localTicks(int times = 1)
    {
        // One period at a time, each followed by 20 ms of real event loop, so that work started by
        // a tick can run before the next. Three ticks move the timers by 9 s but take about 60 ms.
        for (int i = 0; i < times; ++i) {
            timers.advance(MyNetworkController::kLocalRefreshMs);
            QTest::qWait(20);
        }
    }

    std::shared_ptr<FakeDnsSd::Shared> discovery = std::make_shared<FakeDnsSd::Shared>();
    std::unique_ptr<ThemeProvider> settings;
    std::unique_ptr<ContactRepositoryImpl> contacts;
    // Declared before `cities`, whose callback reads its path: members are destroyed in reverse
    // order, so the folder outlasts the repository.
    QTemporaryDir cityCache;
    // The hub's city files out of reach: the discover tab keeps to its cache folder.
    std::unique_ptr<CityRepository> cities = std::make_unique<CityRepository>(
        std::make_shared<HubCityDataSource>(
            [] { return QStringLiteral("http://127.0.0.1:%1").arg(closedPort()); }),
        [this] { return cityCache.path(); });
    std::unique_ptr<HubDirectoryProvider> directory;
    std::unique_ptr<PendingPeersProvider> pendingPeers;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<NetworkScreenController> screen;
    // The page shown in a window owns its controller.
    QPointer<NetworkScreenController> shownScreen;
    SnackBarHost snackBars;
    FakeTimers timers;
    // Filled by a controller's load and passed to the next one through deps(), which can then show
    // rows before its own load has ended.
    NetworkLists cache;
    QStringList messages;
    QStringList pushed;
    QVariantList pushedExtras;
    // What each recorded page closes with; an invalid QVariant stands for closing without a
    // result.
    QVariant pushResult;
    // Names of the pages reported as built. It starts empty, so entries that depend on such a page
    // are missing until a test inserts its name.
    QSet<QString> builtScreens;
    // Absent: the real reachability probe.
    MyNetworkController::Probe probe;
    int shared = 0;
    int sheetsShown = 0;
    int loadCount = 0;
    NetworkRow rowCopy;
    qint64 libraryIdA = 0;
    QString uuidB;
    QString signingKeyB;
    QString agreementKeyB;
};

} // namespace vellumora::testing
