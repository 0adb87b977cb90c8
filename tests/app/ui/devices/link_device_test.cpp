// Copying a library from another installation: this process's core (A) and a headless
// vellumora-core (B) on loopback, the page's controller over the application's real services.
// A pairs with B's code, both confirm the same check code, and A's core pulls the copy sealed and
// takes it with B's UUID; a refused code, a source that does not pair, a check code turned down,
// a source that never confirms and a take-over that fails leave A's UUID and catalogue as they
// were. The share side makes an offer the other installation pairs with, and serves its copy
// only once its own user confirmed the check code.

#include "app/data/core_modes_fixture.h"
#include "app/services/closed_port.h"
#include "app/support/fake_timers.h"
#include "app/support/wait_until.h"
#include "app/ui/devices/guessed_offers.h"
#include "app/ui/support/snack_messages.h"
#include "app/ui/support/view_scene.h"
#include "support/scoped_connection.h"

#include "providers/theme_provider.h"
#include "services/api/api_request_error.h"
#include "ui/devices/link/link_device_controller.h"
#include "ui/devices/link/link_device_services.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/route_page.h"

#include <QCoro/QCoroTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

QString linkTestText(const QString& key)
{
    if (key == QLatin1String("reset_app_confirmation"))
        return QStringLiteral("This cannot be undone. Everything goes.");
    if (key == QLatin1String("pairing_check_instruction"))
        return QStringLiteral("pairing_check_instruction %s");
    if (key == QLatin1String("link_device_counts"))
        return QStringLiteral("{books}, {contacts}");
    return key;
}

class LinkDevice : public CoreModesTest
{
protected:
    void SetUp() override
    {
        CoreModesTest::SetUp();
        setUpLibrary();
        createBook("Own book");
        ownUuid = awaitTask(AuthService().getOrCreateLibraryUuid());
        awaitTask(native::initIdentityFfi(ownUuid.toStdString()));
        recordSnackMessages(snackBars, messages);
    }
    void TearDown() override
    {
        window.reset();
        scene.reset();
        routePage.reset();
        controller.reset();
        sourceApi = HttpClient();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        source.reset();
        CoreModesTest::TearDown();
    }

    // B: a library of `books` books and three contacts, under `uuid`.
    void startSource(int books, const QString& uuid = QStringLiteral("library-b"))
    {
        sourceUuid = uuid;
        sourceApi = HttpClient();
        source.reset();
        source = std::make_unique<CoreProgram>(path(uuid + QStringLiteral(".db")),
                                               QStringList{"--library-uuid", uuid});
        sourceApi = HttpClient(QStringLiteral("http://127.0.0.1:%1").arg(source->port()));
        ASSERT_EQ(awaitTask(sourceApi.post("/api/setup", ordered_json{{"library_name", "Office"}}))
                      .statusCode,
                  200);
        for (int i = 0; i < books; ++i)
            awaitTask(sourceApi.post("/api/books",
                                     ordered_json{{"title", "Source book " + std::to_string(i)}}));
        for (const char* name : {"Ada", "Brahim", "Chloé"})
            awaitTask(sourceApi.post("/api/contacts",
                                     ordered_json{{"name", name}, {"type", "borrower"}}));
    }

    // B's code for one copy; its listener runs while the code waits, on 127.0.0.1 here.
    QString sourceCode()
    {
        awaitTask(sourceApi.post("/api/devices/listener",
                                 ordered_json{{"address", "127.0.0.1"}, {"discovery", false}}));
        const HttpResponse issued = awaitTask(sourceApi.post(
            "/api/auth/pairing/code", ordered_json{{"uuid", sourceUuid.toStdString()},
                                                   {"secret", sourceUuid.toStdString()},
                                                   {"ip", "x"}}));
        const HttpResponse listener = awaitTask(sourceApi.get("/api/devices/listener"));
        sourceAddress = QStringLiteral("127.0.0.1:%1").arg(listener.data.value("port", 0));
        return QString::fromStdString(issued.data.value("code", ""));
    }
    // B's user confirms the check code of the installation that used its code.
    ordered_json sourcePairing()
    {
        const auto devices = awaitTask(sourceApi.get("/api/devices?purpose=clone")).data["devices"];
        return devices.empty() ? ordered_json() : devices[0];
    }
    void sourceConfirms()
    {
        awaitTask(sourceApi.post(
            QStringLiteral("/api/devices/%1/confirm").arg(sourcePairing()["id"].get<int>()),
            ordered_json::object()));
    }

    LinkDeviceController::Deps deps()
    {
        auto built = linkDeviceDeps(*api, snackBars, linkTestText, [this] { ++closed; });
        built.counted = [](const QString& key, qint64 count) {
            return QString::number(count) + (key == "books_count" ? " books" : " contacts");
        };
        built.timers = &timers;
        built.deviceName = [] { return QStringLiteral("Laptop"); };
        built.interfaces = [] {
            return QList<NetworkInterfaceAddresses>{{"lo", {"127.0.0.1"}},
                                                    {"eth0", {"10.0.0.5", "192.168.0.7"}}};
        };
        return built;
    }

    // The code and address typed and sent: the page waits at the check step, or failed.
    void link(const QString& code, const QString& host)
    {
        controller->setCodeInput(code);
        controller->setHostInput(host);
        awaitTask(controller->linkDevice());
    }

    // The page's view offscreen over a controller of this fixture's services.
    LinkDeviceController* showPage() { return showPage(deps()); }
    LinkDeviceController* showPage(LinkDeviceController::Deps built)
    {
        settings = std::make_unique<ThemeProvider>(prefs());
        awaitTask(settings->loadSettings());
        auto* page = new LinkDeviceController(std::move(built));
        scene = std::make_unique<ViewScene>(*settings);
        RoutePage::Contents contents;
        contents.screen = QStringLiteral("LinkDeviceScreen");
        routePage = std::make_unique<RoutePage>(contents);
        routePage->setController(page);
        QString error;
        window = scene->showPage("LinkDeviceScreen", routePage.get(),
                                 QUrl::fromLocalFile(path("Scene.qml")), error);
        EXPECT_TRUE(window) << error.toStdString();
        return window ? page : nullptr;
    }
    QQuickItem* shown(const char* name) const
    {
        return ViewScene::findShown(window->contentItem(), name);
    }

    QString libraryUuid() { return awaitTask(AuthService().getOrCreateLibraryUuid()); }
    int contactCount()
    {
        const HttpResponse contacts = awaitTask(server.get("/api/contacts"));
        return static_cast<int>(contacts.data["contacts"].size());
    }
    int ownCopyPairings() { return int(awaitTask(ApiService::libraryCopyPairings()).size()); }

    static void settle(int ms = 100) { vellumora::testing::pauseFor(ms); }

    std::unique_ptr<CoreProgram> source;
    HttpClient sourceApi;
    QString sourceUuid;
    QString sourceAddress;
    QString ownUuid;
    SnackBarHost snackBars;
    QStringList messages;
    FakeTimers timers;
    int closed = 0;
    std::unique_ptr<LinkDeviceController> controller;
    std::unique_ptr<ThemeProvider> settings;
    std::unique_ptr<ViewScene> scene;
    std::unique_ptr<RoutePage> routePage;
    std::unique_ptr<QQuickWindow> window;
};

TEST_P(LinkDevice, PairsComparesTheCodeThenTakesTheCopyAndItsUuid)
{
    startSource(120);
    controller = std::make_unique<LinkDeviceController>(deps());
    const QString code = sourceCode();
    ASSERT_EQ(code.size(), 6);

    QStringList stages;
    const ScopedConnection noting =
        connectInScope(controller.get(), &LinkDeviceController::changed, [&] {
            if (!controller->stage().isEmpty() && !stages.endsWith(controller->stage()))
                stages.append(controller->stage());
        });
    link(QStringLiteral("  ") + code + QStringLiteral(" "), QStringLiteral(" ") + sourceAddress);
    ASSERT_EQ(controller->stage(), "check") << messages.join('\n').toStdString();
    EXPECT_EQ(controller->joinCheckCode().toStdString(),
              sourcePairing()["check_code"].get<std::string>())
        << "both screens show one code";
    EXPECT_EQ(controller->joinCheckText(), "pairing_check_instruction Office");
    EXPECT_EQ(titles().size(), 1) << "nothing is copied before the user confirmed";

    sourceConfirms();
    awaitTask(controller->finishJoin(true));
    EXPECT_EQ(messages, QStringList{"success: link_device_success (120 books, 3 contacts)"});
    EXPECT_EQ(stages, (QStringList{"verify", "check", "copy", "finish"}));
    EXPECT_FALSE(controller->isLinking());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(libraryUuid(), "library-b");
    EXPECT_EQ(titles().size(), 121) << "the copy comes beside this installation's own book";
    EXPECT_TRUE(titles().contains("Own book"));
    EXPECT_EQ(contactCount(), 3);
    EXPECT_EQ(ownCopyPairings(), 0);

    // The code served its one copy, and nothing on the source needs its listener any more.
    EXPECT_EQ(awaitTask(sourceApi.get("/api/devices/listener")).data["running"], false);
    link(code, sourceAddress);
    EXPECT_THAT(messages.last().toStdString(),
                ::testing::StartsWith("error: link_device_error: The installation at"));
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(titles().size(), 121);
}

TEST_P(LinkDevice, EveryStepThatFailsLeavesThisInstallationAsItWas)
{
    startSource(1);
    LoopbackServer notPairing([](httplib::Server& s) {
        s.Get(".*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"ok":true})", "application/json");
        });
    });
    const QString notPairingHost = QStringLiteral("127.0.0.1:%1").arg(notPairing.port());
    controller = std::make_unique<LinkDeviceController>(deps());
    const auto unchanged = [&](const std::string& what) {
        EXPECT_FALSE(controller->isLinking()) << what;
        EXPECT_EQ(libraryUuid(), ownUuid) << what;
        EXPECT_EQ(titles(), QStringList{"Own book"}) << what;
        EXPECT_EQ(ownCopyPairings(), 0) << what;
    };

    // Refused before anything was paired: the page closes, except for empty fields.
    struct Refused
    {
        QString code;
        QString host;
        std::string message;
        int closes;
    };
    const QString code = sourceCode();
    const QString wrong = code == "000000" ? QStringLiteral("000001") : QStringLiteral("000000");
    for (const auto& refused : std::vector<Refused>{
             {"", sourceAddress, "info: fill_all_fields", 0},
             {code, "  ", "info: fill_all_fields", 0},
             {wrong, sourceAddress, "error: link_device_error: Invalid or expired pairing code", 1},
             {"123456", notPairingHost, "error: link_device_error: The installation at", 1},
             {"123456", QStringLiteral("127.0.0.1:%1").arg(closedPort()),
              "error: link_device_error: The installation at", 1}}) {
        const int closedBefore = closed;
        link(refused.code, refused.host);
        EXPECT_THAT(messages.last().toStdString(), ::testing::StartsWith(refused.message));
        EXPECT_EQ(closed - closedBefore, refused.closes) << refused.message;
        unchanged(refused.message);
    }

    // Paired, and the user sees another code than the source shows: nothing stays.
    link(sourceCode(), sourceAddress);
    ASSERT_EQ(controller->stage(), "check");
    awaitTask(controller->finishJoin(false));
    unchanged("check code turned down");

    // Confirmed here but never on the source: it refuses the copy.
    link(sourceCode(), sourceAddress);
    ASSERT_EQ(controller->stage(), "check");
    awaitTask(controller->finishJoin(true));
    EXPECT_THAT(messages.last().toStdString(), ::testing::HasSubstr("not confirmed"));
    unchanged("not confirmed on the source");

    // The UUID cannot be stored, or the copy cannot be taken: the UUID is given back.
    for (const auto* failing : {"the secure store is locked", "the copy cannot be taken"}) {
        auto broken = deps();
        if (std::string_view(failing).starts_with("the secure store"))
            broken.setLibraryUuid = [](QString) -> QCoro::Task<void> {
                throw std::runtime_error("the secure store is locked");
                co_return;
            };
        else
            broken.commitCopy = [](int, QString) -> QCoro::Task<ordered_json> {
                throw std::runtime_error("the copy cannot be taken");
                co_return ordered_json();
            };
        controller = std::make_unique<LinkDeviceController>(std::move(broken));
        link(sourceCode(), sourceAddress);
        ASSERT_EQ(controller->stage(), "check") << failing;
        sourceConfirms();
        awaitTask(controller->finishJoin(true));
        EXPECT_EQ(messages.last().toStdString(),
                  std::string("error: link_device_error: ") + failing);
        unchanged(failing);
    }
    EXPECT_EQ(closed, 3);
}

TEST_P(LinkDevice, TheShareSideServesItsCopyOnlyOnceItsUserConfirmed)
{
    startSource(0);
    controller = std::make_unique<LinkDeviceController>(deps());
    EXPECT_EQ(controller->addressText(), "Loading...");
    awaitTask(controller->generate());
    EXPECT_FALSE(controller->isGenerating());
    ASSERT_THAT(controller->code().toStdString(), ::testing::MatchesRegex("[0-9]{6}"));
    ASSERT_TRUE(controller->myAddress()) << "the offer runs the listener; its address shows";
    EXPECT_THAT(controller->myAddress()->toStdString(),
                ::testing::MatchesRegex("192\\.168\\.0\\.7:[0-9]+"));
    const QString listenerPort = controller->myAddress()->section(':', 1);
    EXPECT_NE(listenerPort.toInt(), ApiService::httpPort()) << "never the local API's port";

    // B pairs with the code; within a tick the check code shows here.
    const HttpResponse joined = awaitTask(
        sourceApi.post("/api/devices/pair/join",
                       ordered_json{{"peer_url", "http://127.0.0.1:" + listenerPort.toStdString()},
                                    {"code", controller->code().toStdString()},
                                    {"device_name", "Desk"}}));
    ASSERT_EQ(joined.statusCode, 200);
    const int onB = joined.data["id"].get<int>();
    awaitTask(
        sourceApi.post(QStringLiteral("/api/devices/%1/confirm").arg(onB), ordered_json::object()));
    const auto fetch = [&] {
        HttpRequest request = HttpRequest::make(
            "POST", QStringLiteral("/api/devices/clone/%1/fetch").arg(onB), ordered_json::object());
        request.acceptStatus = [](int) { return true; };
        return awaitTask(sourceApi.send(std::move(request)));
    };
    EXPECT_EQ(fetch().statusCode, 502) << "not served before this side's user confirmed";
    EXPECT_TRUE(controller->shareCheckCode().isEmpty());
    timers.advance(LinkDeviceController::kWatchMs);
    for (int i = 0; i < 100 && controller->shareCheckCode().isEmpty(); ++i)
        settle(20);
    EXPECT_EQ(controller->shareCheckCode().toStdString(),
              joined.data["check_code"].get<std::string>());
    EXPECT_EQ(controller->shareCheckText(), "pairing_check_instruction Desk");

    awaitTask(controller->finishShare(true));
    EXPECT_EQ(messages.last(), "success: link_device_share_confirmed");
    EXPECT_TRUE(controller->code().isEmpty()) << "the code served its one pairing";
    const HttpResponse served = fetch();
    EXPECT_EQ(served.statusCode, 200) << served.data.dump();
    EXPECT_EQ(QString::fromStdString(served.data.value("library_uuid", "")), ownUuid);
    EXPECT_EQ(fetch().statusCode, 502) << "served once";
}

// Strangers sent the share tab's code its bound of wrong codes: within a tick the tab says that
// someone is guessing it instead of showing the code, the right code no longer pairs, and one
// action makes a new code that does.
TEST_P(LinkDevice, AGuessedShareCodeSaysSoAndANewCodeTakesItsPlace)
{
    startSource(0);
    LinkDeviceController* page = showPage();
    ASSERT_NE(page, nullptr);
    page->setTab(0);
    awaitTask(page->generate());
    const QString guessed = page->code();
    ASSERT_EQ(guessed.size(), 6);
    const QString listenerPort = page->myAddress()->section(':', 1);
    const auto join = [&](const QString& code) {
        HttpRequest request = HttpRequest::make(
            "POST", QStringLiteral("/api/devices/pair/join"),
            ordered_json{{"peer_url", "http://127.0.0.1:" + listenerPort.toStdString()},
                         {"code", code.toStdString()},
                         {"device_name", "Desk"}});
        request.acceptStatus = [](int) { return true; };
        return awaitTask(sourceApi.send(std::move(request)));
    };

    vellumora::testing::strangersGuessedOffers(path(QStringLiteral("vellumora.db")), 20);
    timers.advance(LinkDeviceController::kWatchMs);
    ASSERT_TRUE(waitUntil([&] { return page->offerGuessed(); }));
    settle();
    EXPECT_TRUE(shown("linkDeviceGuessed"));
    EXPECT_TRUE(shown("linkDeviceNewCode"));
    EXPECT_FALSE(shown("linkDeviceCode")) << "a guessed code is not shown to be typed";
    EXPECT_NE(join(guessed).statusCode, 200) << "the right code is refused too";
    timers.advance(5 * LinkDeviceController::kWatchMs);
    settle();
    EXPECT_TRUE(page->shareCheckCode().isEmpty());

    page->generateCode();
    ASSERT_TRUE(waitUntil([&] { return !page->isGenerating() && !page->offerGuessed(); }));
    ASSERT_EQ(page->code().size(), 6);
    settle();
    EXPECT_FALSE(shown("linkDeviceGuessed"));
    EXPECT_TRUE(shown("linkDeviceCode"));
    const HttpResponse joined = join(page->code());
    ASSERT_EQ(joined.statusCode, 200) << joined.data.dump();
    timers.advance(LinkDeviceController::kWatchMs);
    EXPECT_TRUE(waitUntil([&] { return !page->shareCheckCode().isEmpty(); }));
}

TEST(LinkDeviceAddress, ConfigurationThenPrivateInterfaceAddresses)
{
    const auto config = [](ordered_json body) {
        return ApiResponse::withData(200, QStringLiteral("/api/config"), std::move(body));
    };
    EXPECT_EQ(
        LinkDeviceController::addressFromConfig(
            config({{"default_uri", "http://127.0.0.1:8000"}, {"library_ip", "192.168.1.20"}}),
            4100),
        QStringLiteral("192.168.1.20:4100"));
    EXPECT_EQ(LinkDeviceController::addressFromConfig(
                  config({{"default_uri", "http://192.168.1.9:4000"}}), 4100),
              QStringLiteral("192.168.1.9:4000"));
    EXPECT_EQ(LinkDeviceController::addressFromConfig(config({{"library_ip", "localhost"}}), 4100),
              std::nullopt);
    EXPECT_EQ(LinkDeviceController::addressFromConfig(
                  ApiResponse::withError(500, QStringLiteral("/api/config"), "down"), 4100),
              std::nullopt);

    using Interfaces = QList<NetworkInterfaceAddresses>;
    const std::vector<std::pair<Interfaces, QString>> interfaces = {
        {{{"eth0", {"10.0.0.5"}}, {"wlan0", {"192.168.0.7"}}}, "192.168.0.7"},
        {{{"lo0", {"192.168.5.5"}}, {"eth0", {"172.16.0.2", "fe80::1"}}}, "172.16.0.2"},
        {{{"eth0", {"127.0.1.1", "8.8.4.4"}}}, "localhost"},
        {{}, "localhost"},
    };
    for (const auto& [list, expected] : interfaces)
        EXPECT_EQ(LinkDeviceController::localIpAddress(list), expected);
}

TEST(LinkDeviceCode, ARefusedCodeRequestSaysSoAndAFailedOneOnlyLogs)
{
    SnackBarHost snackBars;
    QStringList messages;
    recordSnackMessages(snackBars, messages);
    QStringList sentAddresses;
    bool fails = false;
    LinkDeviceController::Deps deps{.snackBars = snackBars};
    deps.httpPort = [] { return 3435; };
    deps.libraryUuid = []() -> QCoro::Task<QString> { co_return QStringLiteral("library-1"); };
    deps.generateCode = [&](QString address, QString, QString) -> QCoro::Task<ApiResponse> {
        sentAddresses.append(address);
        if (fails)
            throw std::runtime_error("connection refused");
        co_return ApiResponse::withData(500, QStringLiteral("/api/auth/pairing/code"),
                                        ordered_json{{"code", nullptr}});
    };
    deps.translate = [](const QString& key) { return key; };
    LinkDeviceController controller(std::move(deps));
    awaitTask(controller.generate());
    EXPECT_EQ(messages, QStringList{"error: link_device_error"});
    fails = true;
    awaitTask(controller.generate());
    EXPECT_EQ(messages.size(), 1) << "a request that failed is only logged";
    EXPECT_TRUE(controller.code().isEmpty());
    EXPECT_FALSE(controller.isGenerating());
    EXPECT_EQ(sentAddresses, (QStringList{"localhost:3435", "localhost:3435"}))
        << "before the own address is known";
}

TEST_P(LinkDevice, ThePageJoinsFromItsFieldsAndConfirmsOnlyWithACode)
{
    startSource(1);
    LinkDeviceController* page = showPage();
    ASSERT_NE(page, nullptr);

    page->setTab(1);
    settle();
    EXPECT_EQ(shown("linkDeviceWarning")->property("text"), "⚠️ This cannot be undone.");
    shown("linkDeviceCodeFieldInput")->setProperty("text", sourceCode());
    shown("linkDeviceHostFieldInput")->setProperty("text", sourceAddress);
    QMetaObject::invokeMethod(shown("linkDeviceVerifyLink"), "clicked");
    for (int i = 0; i < 200 && page->stage() != QLatin1String("check"); ++i)
        settle(30);
    settle();
    ASSERT_NE(shown("linkDeviceJoinCheck"), nullptr);
    EXPECT_EQ(shown("linkDeviceProgress"), nullptr) << "the check code in place of the progress";
    QQuickItem* confirm = shown("pairingConfirmCheck");
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->property("enabled").toBool());
    sourceConfirms();
    QMetaObject::invokeMethod(confirm, "clicked");
    for (int i = 0; i < 200 && closed == 0; ++i)
        settle(30);
    EXPECT_EQ(messages.last(), "success: link_device_success (1 books, 3 contacts)");
}

// Another program holds the port of the listener other installations reach: the code is made,
// but nobody could send it here. The share tab says so and how to start the listener, in place
// of an address it would wait for for good, and shows the address once the listener runs.
TEST_P(LinkDevice, AListenerThatCannotRunIsSaidInsteadOfAnAddressToWaitFor)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    const int port = squatter.serverPort();
    HttpRequest where = HttpRequest::make(
        "POST", "/api/devices/listener",
        ordered_json{{"address", "127.0.0.1"}, {"port", port}, {"discovery", false}});
    where.acceptStatus = [](int) { return true; };
    awaitTask(server.send(std::move(where)));

    LinkDeviceController* page = showPage();
    ASSERT_NE(page, nullptr);

    awaitTask(page->generate());
    ASSERT_FALSE(page->code().isEmpty()) << "the offer is made without the listener";
    EXPECT_TRUE(page->listenerStopped());
    EXPECT_FALSE(page->myAddress());
    settle();
    ASSERT_NE(shown("linkDeviceListenerStopped"), nullptr);
    EXPECT_EQ(shown("linkDeviceMyAddress"), nullptr) << "no address to wait for";

    // The port is free again: asked once more, the listener runs there and its address shows.
    squatter.close();
    QMetaObject::invokeMethod(shown("linkDeviceRetryAddress"), "clicked");
    for (int i = 0; i < 200 && !page->myAddress(); ++i)
        settle(30);
    ASSERT_TRUE(page->myAddress());
    EXPECT_EQ(page->myAddress()->section(':', 1).toInt(), port);
    EXPECT_FALSE(page->listenerStopped());
    settle();
    EXPECT_EQ(shown("linkDeviceListenerStopped"), nullptr);
    EXPECT_NE(shown("linkDeviceMyAddress"), nullptr);

    HttpRequest anyPort = HttpRequest::make("POST", "/api/devices/listener",
                                            ordered_json{{"port", 0}, {"discovery", false}});
    anyPort.acceptStatus = [](int) { return true; };
    awaitTask(server.send(std::move(anyPort)));
}

// The copy's last step whose answer never arrives: the page asks the core which library it holds
// now and keeps that one, whether the copy went in before the answer was lost or the request
// never reached the core. While the core cannot be asked, nothing is put back: the page says so
// and asks again on the user's word. A failure to put a UUID back never hides the first one.
TEST_P(LinkDevice, ALostAnswerOfTheLastStepKeepsTheLibraryTheCoreHolds)
{
    startSource(2);
    const auto lost = [](ApiRequestError::Kind kind) {
        return ApiRequestError(kind, HttpRequest::make("POST", QStringLiteral("/commit")),
                               QUrl(QStringLiteral("http://127.0.0.1/commit")),
                               QStringLiteral("no answer"));
    };
    const auto unsentCommit = [lost](int, QString) -> QCoro::Task<ordered_json> {
        throw lost(ApiRequestError::Kind::ConnectionError);
        co_return ordered_json();
    };
    const auto lateCommit = [lost](int id, QString uuid) -> QCoro::Task<ordered_json> {
        QCoro::Task<ordered_json> committing = ApiService::commitLibraryCopy(id, std::move(uuid));
        co_await std::move(committing);
        throw lost(ApiRequestError::Kind::ReceiveTimeout);
    };
    const auto join = [&](LinkDeviceController::Deps built) {
        controller = std::make_unique<LinkDeviceController>(std::move(built));
        link(sourceCode(), sourceAddress);
        ASSERT_EQ(controller->stage(), "check");
        sourceConfirms();
        awaitTask(controller->finishJoin(true));
    };

    // Refused with an answer, and the UUID cannot be put back: the refusal is what shows.
    auto refused = deps();
    int stores = 0;
    const auto storing = refused.setLibraryUuid;
    refused.setLibraryUuid = [&stores, storing](QString uuid) -> QCoro::Task<void> {
        if (++stores > 1)
            throw std::runtime_error("the secure store is locked");
        QCoro::Task<void> stored = storing(std::move(uuid));
        co_await std::move(stored);
    };
    refused.commitCopy = [](int, QString) -> QCoro::Task<ordered_json> {
        throw std::runtime_error("the copy cannot be taken");
        co_return ordered_json();
    };
    join(std::move(refused));
    EXPECT_EQ(messages.last(), "error: link_device_error: the copy cannot be taken");
    EXPECT_EQ(titles(), QStringList{"Own book"});
    awaitTask(AuthService().setLibraryUuid(ownUuid));

    // Lost before the core saw it: the core still holds this library, and so does the store.
    auto unsent = deps();
    unsent.commitCopy = unsentCommit;
    join(std::move(unsent));
    EXPECT_THAT(messages.last().toStdString(), ::testing::StartsWith("error: link_device_error: "));
    EXPECT_EQ(libraryUuid(), ownUuid);
    EXPECT_EQ(titles(), QStringList{"Own book"});

    // Lost, and the core cannot be asked: neither UUID is put back, the pairing stays, and the
    // page waits at "unknown" for the user to ask again. Once the core answers, the library it
    // holds is kept, with the failure of the copy when it was not taken.
    bool coreAnswers = false;
    int asked = 0;
    const auto silentCore = [&]() -> QCoro::Task<std::optional<QString>> {
        ++asked;
        if (!coreAnswers)
            throw std::runtime_error("the core does not answer");
        QCoro::Task<std::optional<QString>> asking = ApiService::heldLibraryUuid();
        co_return co_await std::move(asking);
    };
    auto unsentToSilent = deps();
    unsentToSilent.commitCopy = unsentCommit;
    unsentToSilent.heldLibraryUuid = silentCore;
    join(std::move(unsentToSilent));
    EXPECT_EQ(controller->stage(), "unknown");
    EXPECT_EQ(controller->stageText(), "link_device_step_unknown");
    EXPECT_TRUE(controller->isLinking());
    EXPECT_EQ(messages.last(), "error: link_device_core_silent");
    EXPECT_EQ(libraryUuid(), "library-b") << "the old UUID is not put back unasked";
    EXPECT_EQ(ownCopyPairings(), 1) << "nothing is dropped while the copy may be in";
    awaitTask(controller->askCoreAgain());
    EXPECT_EQ(controller->stage(), "unknown");
    EXPECT_EQ(asked, 2);
    coreAnswers = true;
    awaitTask(controller->askCoreAgain());
    EXPECT_THAT(messages.last().toStdString(), ::testing::StartsWith("error: link_device_error: "));
    EXPECT_THAT(messages.last().toStdString(), ::testing::HasSubstr("no answer"))
        << "the first failure";
    EXPECT_FALSE(controller->isLinking());
    EXPECT_EQ(libraryUuid(), ownUuid);
    EXPECT_EQ(titles(), QStringList{"Own book"});
    EXPECT_EQ(ownCopyPairings(), 0);

    // The core took the copy, then the answer timed out: the copied library is kept, and the
    // page says the copy is here.
    auto late = deps();
    late.commitCopy = lateCommit;
    join(std::move(late));
    EXPECT_EQ(messages.last(), "success: link_device_success");
    EXPECT_EQ(libraryUuid(), "library-b") << "one identity: the one the core speaks with";
    EXPECT_EQ(awaitTask(ApiService::heldLibraryUuid()), "library-b");
    EXPECT_EQ(titles().size(), 3);
    EXPECT_EQ(ownCopyPairings(), 0);

    // Taken, with the core silent at first, on the page: the new library stays stored all
    // along, and the page's button asks again.
    startSource(2, QStringLiteral("library-c"));
    coreAnswers = false;
    auto lateToSilent = deps();
    lateToSilent.commitCopy = lateCommit;
    lateToSilent.heldLibraryUuid = silentCore;
    LinkDeviceController* page = showPage(std::move(lateToSilent));
    ASSERT_NE(page, nullptr);
    page->setTab(1);
    page->setCodeInput(sourceCode());
    page->setHostInput(sourceAddress);
    awaitTask(page->linkDevice());
    ASSERT_EQ(page->stage(), "check");
    sourceConfirms();
    awaitTask(page->finishJoin(true));
    EXPECT_EQ(page->stage(), "unknown");
    EXPECT_EQ(libraryUuid(), "library-c");
    settle();
    EXPECT_EQ(shown("linkDeviceStage")->property("text"), "link_device_step_unknown");
    EXPECT_EQ(shown("linkDeviceVerifyLink"), nullptr) << "no new copy before this one settled";
    QQuickItem* askAgain = shown("linkDeviceAskAgain");
    ASSERT_NE(askAgain, nullptr);
    coreAnswers = true;
    QMetaObject::invokeMethod(askAgain, "clicked");
    for (int i = 0; i < 200 && page->isLinking(); ++i)
        settle(30);
    EXPECT_EQ(messages.last(), "success: link_device_success");
    EXPECT_EQ(libraryUuid(), "library-c");
    EXPECT_EQ(awaitTask(ApiService::heldLibraryUuid()), "library-c");
    EXPECT_EQ(titles().size(), 5);
}

INSTANTIATE_TEST_SUITE_P(Modes, LinkDevice, ::testing::Bool(), modeName);

} // namespace
