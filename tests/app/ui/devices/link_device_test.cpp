// Copying a library from another installation: this process's core (A) and a headless
// vellumora-core (B) on loopback, the page's controller over the application's real services.
// The copy takes B's books and contacts and only then B's UUID; a refused code, an unreachable
// source and a failed export leave A's UUID and catalogue as they were. The share side issues a
// code that the other installation verifies on A's listener, for one export.

#include "app/data/core_modes_fixture.h"
#include "app/support/log_capture.h"
#include "app/support/wait_until.h"
#include "app/ui/support/snack_messages.h"
#include "app/ui/support/view_scene.h"
#include "support/scoped_connection.h"

#include "providers/theme_provider.h"
#include "ui/devices/link/link_device_controller.h"
#include "ui/devices/link/link_device_services.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/route_page.h"

#include <QCoro/QCoroTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

QString linkTestText(const QString& key)
{
    if (key == QLatin1String("reset_app_confirmation"))
        return QStringLiteral("This cannot be undone. Everything goes.");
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

    // B: a library of `books` books and three contacts, its listener on 127.0.0.1.
    void startSource(int books)
    {
        source = std::make_unique<CoreProgram>(path(QStringLiteral("source.db")),
                                               QStringList{"--library-uuid", "library-b"});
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
        const HttpResponse listener = awaitTask(sourceApi.post(
            "/api/devices/listener", ordered_json{{"address", "127.0.0.1"}, {"port", 0}}));
        ASSERT_EQ(listener.statusCode, 200);
        sourceAddress = QStringLiteral("127.0.0.1:%1").arg(listener.data["port"].get<int>());
    }

    QString sourceCode()
    {
        const HttpResponse issued = awaitTask(sourceApi.post(
            "/api/auth/pairing/code",
            ordered_json{{"uuid", "library-b"}, {"secret", "library-b"}, {"ip", "x"}}));
        return QString::fromStdString(issued.data.value("code", ""));
    }

    LinkDeviceController::Deps deps()
    {
        auto built = linkDeviceDeps(*api, snackBars, linkTestText, [this] { ++closed; });
        built.interfaces = [] {
            return QList<NetworkInterfaceAddresses>{{"lo", {"127.0.0.1"}},
                                                    {"eth0", {"10.0.0.5", "192.168.0.7"}}};
        };
        return built;
    }

    void link(const QString& code, const QString& host)
    {
        controller->setCodeInput(code);
        controller->setHostInput(host);
        awaitTask(controller->linkDevice());
        EXPECT_FALSE(controller->isLinking());
        EXPECT_EQ(controller->stage(), "");
    }

    QString libraryUuid() { return awaitTask(AuthService().getOrCreateLibraryUuid()); }

    int contactCount()
    {
        const HttpResponse contacts = awaitTask(server.get("/api/contacts"));
        return static_cast<int>(contacts.data["contacts"].size());
    }

    static void settle(int ms = 100) { vellumora::testing::pauseFor(ms); }

    std::unique_ptr<CoreProgram> source;
    HttpClient sourceApi;
    QString sourceAddress;
    QString ownUuid;
    SnackBarHost snackBars;
    QStringList messages;
    int closed = 0;
    std::unique_ptr<LinkDeviceController> controller;
    std::unique_ptr<ThemeProvider> settings;
    std::unique_ptr<ViewScene> scene;
    std::unique_ptr<RoutePage> routePage;
    std::unique_ptr<QQuickWindow> window;
};

TEST_P(LinkDevice, CopiesTheOtherInstallationThenTakesItsUuid)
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
    EXPECT_EQ(messages, QStringList{"success: link_device_success (120 livres, 3 contacts)"});
    EXPECT_EQ(stages, (QStringList{"verify", "copy", "finish"}));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(libraryUuid(), "library-b");
    EXPECT_EQ(titles().size(), 121) << "the copy comes beside this installation's own book";
    EXPECT_TRUE(titles().contains("Own book"));
    EXPECT_EQ(contactCount(), 3);

    // The code served once: typed again it is refused, and the page closes.
    link(code, sourceAddress);
    EXPECT_EQ(messages.last(), "error: link_device_error: Invalid or expired pairing code");
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(titles().size(), 121);
}

TEST_P(LinkDevice, AnExportTokenOpensOneExport)
{
    startSource(2);
    LogCapture log;
    const ApiResponse grant =
        awaitTask(ApiService::verifyRemotePairingCode(sourceCode(), sourceAddress));
    ASSERT_EQ(grant.statusCode, 200);
    const QString token = QString::fromStdString(grant.data["export_token"].get<std::string>());

    const ordered_json none = awaitTask(api->importFromPeer(sourceAddress));
    EXPECT_EQ(none["error"], "Export failed with status 401");
    const ordered_json copied = awaitTask(api->importFromPeer(sourceAddress, token));
    EXPECT_EQ(copied["success"], true);
    EXPECT_EQ(copied["books"], 2);
    const ordered_json again = awaitTask(api->importFromPeer(sourceAddress, token));
    EXPECT_EQ(again["error"], "Export failed with status 401");
    EXPECT_EQ(titles().size(), 3);
    EXPECT_EQ(log.count(token), 0) << "the token never reaches a log";
    EXPECT_GT(log.count(QStringLiteral("Pairing: Response status=200")), 0);
}

TEST_P(LinkDevice, RefusedOrFailedCopiesLeaveThisInstallationAsItWas)
{
    startSource(1);
    // A source whose code checks out but whose export then fails, and one that answers without
    // a UUID.
    LoopbackServer failing([](httplib::Server& s) {
        s.Post("/api/auth/pairing/verify", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"uuid":"library-b","export_token":"t0ken"})", "application/json");
        });
        s.Get("/api/export",
              [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    });
    LoopbackServer noUuid([](httplib::Server& s) {
        s.Post("/api/auth/pairing/verify", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"ok":true})", "application/json");
        });
    });
    const QString failingHost = QStringLiteral("127.0.0.1:%1").arg(failing.port());
    const QString noUuidHost = QStringLiteral("127.0.0.1:%1").arg(noUuid.port());
    const QString code = sourceCode();
    const QString wrong = code == "000000" ? QStringLiteral("000001") : QStringLiteral("000000");

    struct RefusedCopy
    {
        QString code;
        QString host;
        QString message;
        int closes;
    };
    const std::vector<RefusedCopy> copies = {
        {"", sourceAddress, "info: fill_all_fields", 0},
        {code, "  ", "info: fill_all_fields", 0},
        {wrong, sourceAddress, "error: link_device_error: Invalid or expired pairing code", 1},
        {"123456", noUuidHost, "error: link_device_error: Status 200", 1},
        {"123456", failingHost, "error: link_device_error: Export failed with status 500", 0},
    };
    controller = std::make_unique<LinkDeviceController>(deps());
    for (const auto& copy : copies) {
        const int closedBefore = closed;
        link(copy.code, copy.host);
        EXPECT_EQ(messages.last(), copy.message) << copy.host.toStdString();
        EXPECT_EQ(closed - closedBefore, copy.closes) << copy.message.toStdString();
        EXPECT_EQ(libraryUuid(), ownUuid) << copy.message.toStdString();
    }
    EXPECT_EQ(titles(), QStringList{"Own book"});

    // The right code still works after one wrong try.
    link(code, sourceAddress);
    EXPECT_EQ(messages.last(), "success: link_device_success (1 livres, 3 contacts)");
    EXPECT_EQ(libraryUuid(), "library-b");
}

TEST_P(LinkDevice, AnUnreachableSourceClosesThePageWithTheConnectionFailure)
{
    controller = std::make_unique<LinkDeviceController>(deps());
    link(QStringLiteral("123456"), QStringLiteral("127.0.0.1:%1").arg(closedPort()));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_THAT(messages[0].toStdString(),
                ::testing::StartsWith("error: link_device_error: Connection failed: "));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(libraryUuid(), ownUuid);
}

TEST_P(LinkDevice, WithoutItsOwnKeysTheCopyKeepsTheUuidItHad)
{
    startSource(1);
    auto failingKeys = deps();
    failingKeys.makeIdentity = [](QString) -> QCoro::Task<void> {
        throw std::runtime_error("the key file cannot be written");
        co_return;
    };
    controller = std::make_unique<LinkDeviceController>(std::move(failingKeys));
    link(sourceCode(), sourceAddress);
    EXPECT_EQ(messages.last(), "error: link_device_error: the key file cannot be written");
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(libraryUuid(), ownUuid);
}

TEST_P(LinkDevice, TheShareSideIssuesACodeOtherInstallationsVerifyOnItsListener)
{
    controller = std::make_unique<LinkDeviceController>(deps());
    EXPECT_EQ(controller->addressText(), "Loading...");
    awaitTask(controller->loadMyAddress());
    ASSERT_TRUE(controller->myAddress());
    EXPECT_THAT(controller->myAddress()->toStdString(),
                ::testing::MatchesRegex("192\\.168\\.0\\.7:[0-9]+"));
    const QString listenerPort = controller->myAddress()->section(':', 1);
    EXPECT_NE(listenerPort.toInt(), ApiService::httpPort()) << "never the local API's port";

    awaitTask(controller->generate());
    EXPECT_FALSE(controller->isGenerating());
    EXPECT_THAT(controller->code().toStdString(), ::testing::MatchesRegex("[0-9]{6}"));
    EXPECT_TRUE(messages.isEmpty());

    const QString listener = QStringLiteral("127.0.0.1:") + listenerPort;
    const ApiResponse grant =
        awaitTask(ApiService::verifyRemotePairingCode(controller->code(), listener));
    ASSERT_EQ(grant.statusCode, 200);
    EXPECT_EQ(QString::fromStdString(grant.data["uuid"].get<std::string>()), ownUuid);
    HttpClient other(QStringLiteral("http://") + listener);
    HttpRequest exportRequest = HttpRequest::make("GET", QStringLiteral("/api/export"));
    exportRequest.setHeader(
        "Authorization",
        "Bearer " + QByteArray::fromStdString(grant.data["export_token"].get<std::string>()));
    exportRequest.acceptStatus = [](int) { return true; };
    HttpRequest secondRequest = exportRequest;
    const HttpResponse exported = awaitTask(other.send(std::move(exportRequest)));
    EXPECT_EQ(exported.statusCode, 200);
    EXPECT_NE(exported.data.dump().find("Own book"), std::string::npos);
    EXPECT_EQ(awaitTask(other.send(std::move(secondRequest))).statusCode, 401);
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

TEST_P(LinkDevice, ThePageShowsTheCodeAndJoinsFromItsFields)
{
    startSource(1);
    settings = std::make_unique<ThemeProvider>(prefs());
    awaitTask(settings->loadSettings());
    auto* page = new LinkDeviceController(deps());
    scene = std::make_unique<ViewScene>(*settings);
    RoutePage::Contents contents;
    contents.screen = QStringLiteral("LinkDeviceScreen");
    routePage = std::make_unique<RoutePage>(contents);
    routePage->setController(page);
    QString error;
    window = scene->showPage("LinkDeviceScreen", routePage.get(),
                             QUrl::fromLocalFile(path("Scene.qml")), error);
    ASSERT_TRUE(window) << error.toStdString();
    const auto shown = [&](const char* name) {
        return ViewScene::findShown(window->contentItem(), name);
    };
    for (int i = 0; i < 100 && !page->myAddress(); ++i)
        settle(30);
    QMetaObject::invokeMethod(shown("linkDeviceGenerateCode"), "clicked");
    for (int i = 0; i < 100 && page->code().isEmpty(); ++i)
        settle(30);
    settle();
    ASSERT_NE(shown("linkDeviceCode"), nullptr);
    EXPECT_EQ(shown("linkDeviceCode")->property("text"), page->code());
    EXPECT_EQ(shown("linkDeviceMyAddress")->property("text"), *page->myAddress());
    EXPECT_EQ(shown("linkDeviceGenerateCode"), nullptr) << "no second code while one is shown";

    page->setTab(1);
    settle();
    EXPECT_EQ(shown("linkDeviceWarning")->property("text"), "⚠️ This cannot be undone.");
    shown("linkDeviceCodeFieldInput")->setProperty("text", sourceCode());
    shown("linkDeviceHostFieldInput")->setProperty("text", sourceAddress);
    QMetaObject::invokeMethod(shown("linkDeviceVerifyLink"), "clicked");
    for (int i = 0; i < 200 && closed == 0; ++i)
        settle(30);
    EXPECT_EQ(messages.last(), "success: link_device_success (1 livres, 3 contacts)");
}

INSTANTIATE_TEST_SUITE_P(Modes, LinkDevice, ::testing::Bool(), modeName);

} // namespace
