/*
 * Drives AppStartup through whole runs, with the core and the credential store real and the edges
 * (environment file, folders, device name, module sync, peer listener) supplied through
 * AppStartup::Options. The tests build their options, await run() to its end, then judge it by the
 * StartupResult, by the order of the captured log lines, or by what a fake discovery daemon was
 * told to announce. The auth, API and mDNS services are set up through static calls, so what one
 * test installs would reach the next: the fixture and announcedWith() put their own state in
 * before a run and reset the auth and mDNS services after it.
 */
#include "app/services/app_services_fixture.h"
#include "app/services/fake_discovery_platform.h"

#include "platform/secure_store/keychain_secure_store.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/peers/mdns_service.h"
#include "services/wizard_service.h"
#include "ui/frame/startup/app_startup.h"

#include <QTcpServer>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The start-up sequence against the real core of this build and the real credential store.
class AppStartupTest : public AppServicesTest
{
protected:
    // The base fixture goes first, since the keychain store then takes the place of whatever
    // storage it left in AuthService. A fatal failure in here makes GoogleTest skip the test body,
    // but TearDown still runs.
    void SetUp() override
    {
        AppServicesTest::SetUp();
        // The process id in the name keeps test processes that run at the same time out of each
        // other's entries.
        auto store = std::make_shared<KeychainSecureStore>(
            "vellumora-tests-startup-" + QString::number(QCoreApplication::applicationPid()));
        AuthService::setStorage(store);
        store_ = store;
        try {
            // Nothing here writes this key, so the read has to find no entry without throwing; an
            // exception means that the store itself does not answer.
            awaitTask(store->read("probe"));
        } catch (const std::exception& e) {
            FAIL() << "no credential store answers (" << e.what()
                   << "): run the tests through scripts/test, which starts one";
        }
        ApiService::resetServerStateForTests();
    }
    void TearDown() override
    {
        // Credentials in the system's store outlive the process, so they are deleted one by one. A
        // test that makes the start-up store another key has to add it to this list, or the entry
        // stays behind on the machine.
        for (const char* key :
             {AuthService::kAuthToken, AuthService::kUsername, AuthService::kLibraryUuid})
            awaitTask(store_->remove(key));
        AuthService::resetForTests();
        AppServicesTest::TearDown();
    }

    // An environment file whose hub is a loopback port where nobody listens.
    QString envFile()
    {
        // With no port given, the system picks a free one. It is read before close(), because a
        // server that no longer listens reports port 0; after that, connections to it are refused
        // at once instead of running into a timeout.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 closed = probe.serverPort();
        probe.close();
        // Leaving the function destroys `f`, which flushes and closes it, so the line is on disk
        // before the caller can start anything that reads it.
        QFile f(path(".env"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("HUB_URL=http://127.0.0.1:" + QByteArray::number(closed) + "\n");
        return f.fileName();
    }

    // Starts with discovery on, over a recording discovery daemon, and a peer listener that
    // answers `listener`; what was announced.
    QList<DnsSdService> announcedWith(std::optional<int> listener)
    {
        // Held here as well as by the fake, so that the record can still be read after the backend
        // has been moved into MdnsService.
        auto platform = std::make_shared<FakeDnsSd::Shared>();
        MdnsService::resetForTests();
        MdnsService::setBackend(std::make_unique<FakeDnsSd>(platform));
        auto network = std::make_unique<FakeNetworkInfo>();
        network->wifi = QStringLiteral("192.168.1.20");
        MdnsService::setNetworkInfo(std::move(network));
        // Without this the start-up skips discovery, as the full run below expects with its
        // "Disabled by user preference" line.
        prefs().setBool(QStringLiteral("networkDiscoveryEnabled"), true);

        AppStartup::Options options;
        options.envPath = envFile();
        options.folders = {path("Documents"), path("support")};
        options.deviceName = []() -> QCoro::Task<std::optional<QString>> { co_return {}; };
        options.syncEnabledModules = nullptr;
        // A coroutine lambda finds its captures in the closure, not in its own frame, so the
        // closure must live until the task ends; `options` and `startup` both last beyond the
        // awaited run.
        options.startPeerListener = [listener](int) -> QCoro::Task<std::optional<int>> {
            co_return listener;
        };
        AppStartup startup(prefs(), options);
        const StartupResult result = awaitTask(startup.run());
        EXPECT_TRUE(result.platformReady);
        // A copy taken before stop(), so that nothing that stopping does to the shared record can
        // change the answer.
        const auto announced = platform->announced;
        awaitTask(MdnsService::stop());
        MdnsService::resetForTests();
        return announced;
    }

    // The same store that AuthService was given, kept so that TearDown can delete the entries
    // through it.
    std::shared_ptr<SecureStore> store_;
};

// Positions of `expected` in `lines`, in order; fails on the first one missing.
void expectInOrder(const QStringList& lines, const QStringList& expected)
{
    // The first line still open to a match. Fragments may have other lines between them, but one
    // line cannot serve two of them: for the lines "a1", "b", "a2", expecting "a" then "b" matches
    // 0 and 1, while "b" then "a1" fails because the search for "a1" starts at 2. The assertion
    // leaves this helper only; the calling test goes on.
    qsizetype at = 0;
    for (const QString& fragment : expected) {
        qsizetype found = -1;
        for (qsizetype i = at; i < lines.size(); ++i) {
            if (lines[i].contains(fragment)) {
                found = i;
                break;
            }
        }
        ASSERT_GE(found, 0) << "missing or out of order: " << fragment.toStdString() << "\nlog:\n"
                            << lines.join('\n').toStdString();
        at = found + 1;
    }
}

TEST_F(AppStartupTest, RunsEveryStepInOrderAgainstTheCore)
{
    AppStartup::Options options;
    options.envPath = envFile();
    options.folders = {path("Documents"), path("support")};
    options.deviceName = []() -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("Test Desk");
    };
    bool modulesSent = false;
    options.syncEnabledModules = [&](ThemeProvider&) -> QCoro::Task<void> {
        modulesSent = true;
        co_return;
    };
    AppStartup startup(prefs(), options);
    // Has to exist before run(), or the lines of the early steps would be missing from the order
    // check.
    LogCapture log;
    StartupResult result = awaitTask(startup.run());

    ASSERT_TRUE(result.platformReady);
    ASSERT_TRUE(result.settings);
    ASSERT_TRUE(result.scheduler);
    EXPECT_TRUE(modulesSent);
    EXPECT_TRUE(result.settings->isSetupComplete());
    EXPECT_TRUE(result.settings->libraryName().contains("Test Desk"));
    EXPECT_EQ(result.serverPort, ApiService::httpPort());
    // The file the core opened, which a restore or a rollback later replaces.
    EXPECT_EQ(result.databasePath, path("support") + QStringLiteral("/vellumora.db"));
    // The relay line at the end is expected: the hub address points at a closed port, and that
    // failure must leave platformReady true.
    expectInOrder(
        log.lines(),
        {"✅ First launch: auto-logged in as admin", "FFI: Starting NativeLib.init()...",
         "FFI: NativeLib.init() succeeded", "DB Migration: Fresh install, using new path",
         "FFI: Calling initBackend...", "FFI Backend initialized: ", "FFI: useFfi set to TRUE",
         "Library name: customized=false, current=\"", "Device name result: \"Test Desk\"",
         "Library name set from device: ", "FFI: HTTP server confirmed running on port ",
         "E2EE: Identity initialized (hasKeys=true)", "mDNS: Disabled by user preference",
         "Relay: Auto-setup failed (non-blocking): "});
    // Shows that the path in the options was used, as envFile() did write a file there.
    EXPECT_EQ(log.count("No .env file found"), 0);
    EXPECT_TRUE(QFileInfo::exists(path("support/vellumora.db")));
    EXPECT_EQ(result.catalogue, nullptr) << "the tour comes first: no catalogue read ahead";

    // The session is real: a later start finds it and writes nothing.
    const auto token = awaitTask(AuthService().getToken());
    ASSERT_TRUE(token.has_value());
    EXPECT_TRUE(token->startsWith(AuthService::kAutoLoginTokenPrefix));
    // A UUID as text without braces is 32 hex digits and 4 hyphens, 36 characters.
    EXPECT_TRUE(awaitTask(AuthService().getOrCreateLibraryUuid()).size() == 36);
}

TEST_F(AppStartupTest, PastTheTourTheCatalogueIsReadFromTheMomentTheCoreIsOpen)
{
    // The one preference that separates this run from the full one above, where the catalogue
    // stays null.
    prefs().setBool(QString::fromLatin1(WizardService::kSeenKey), true);
    AppStartup::Options options;
    options.envPath = envFile();
    options.folders = {path("Documents"), path("support")};
    options.deviceName = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    options.syncEnabledModules = nullptr;
    int reads = 0;
    // Wraps the real read, so the result is genuine while the count and the log line show how
    // often and when it began.
    options.readCatalogue = [&](SortBy by, SortDir dir) -> QCoro::Task<BookCatalogue> {
        ++reads;
        qDebug().noquote() << "catalogue read begun";
        co_return co_await AppStartup::readCoreCatalogue(by, dir);
    };
    AppStartup startup(prefs(), options);
    LogCapture log;
    StartupResult result = awaitTask(startup.run());

    ASSERT_TRUE(result.platformReady);
    ASSERT_NE(result.catalogue, nullptr);
    EXPECT_EQ(reads, 1);
    // The read must begin between the core's opening and the library name step, ahead of the wait
    // for the HTTP server.
    expectInOrder(log.lines(),
                  {"FFI: useFfi set to TRUE", "catalogue read begun",
                   "Library name: customized=", "FFI: HTTP server confirmed running on port "});
}

// Other libraries are told the peer listener's port, never the local API's (which answers this
// machine only); a listener that did not start announces nothing and says so.
TEST_F(AppStartupTest, AnnouncesThePeerListenersPort)
{
    LogCapture log;
    const auto announced = announcedWith(47311);
    // Fatal, because the next line indexes the first entry.
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0].port, 47311);
}

TEST_F(AppStartupTest, AnnouncesNothingWhenThePeerListenerDidNotStart)
{
    LogCapture log;
    EXPECT_TRUE(announcedWith(std::nullopt).isEmpty());
    EXPECT_EQ(log.count("mDNS: The peer listener did not start; this library is not announced"), 1);
}

} // namespace
