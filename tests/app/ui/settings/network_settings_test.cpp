// The network group: the relay on the real core and hub (and on a stand-in that counts and
// scripts the core's relay answers), when the privacy switches show, the invitation banner, and
// the peer cover cache's usage, cap and emptying over a real folder.

#include "app/ui/settings/settings_groups_fixture.h"

#include "app/services/api/api_service_fixture.h"
#include "providers/core_settings_link.h"
#include "services/covers/peer_book_cover_cache_manager.h"
#include "src/native/api/core_system.h"
#include "support/silent_listener.h"
#include "support/stranger_http.h"
#include "ui/settings/network/network_settings_controller.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <nlohmann/json.hpp>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Drives the network group's controller against the real core and hub, or against a scripted core
// when a test must count requests or force a refusal. The fixture supplies the controller's
// services, including callbacks that measure and empty a temporary cover folder, so a test can
// change the disk behind the controller and see what it reports. Prompts are answered from the
// fixture's answer, where an empty one means cancelled, and results are read from the group, the
// stored settings and the snack bar. A connect that the group starts by itself outlives the call
// that caused it, so tests wait for relayBusy to clear.
class NetworkSettingsTest : public SettingsGroupsTest
{
protected:
    std::unique_ptr<NetworkSettingsController> open(ApiService& api, int peers = 0)
    {
        // The members are filled by position, so their order here must follow the declaration of
        // Services.
        NetworkSettingsController::Services services{
            *settings,
            api,
            provider(),
            *prefs_,
            snacks,
            prompts,
            [peers] { return peers; },
            [this]() -> QCoro::Task<qint64> {
                // Counted so that a test can tell a fresh measurement from a figure the group
                // already had.
                ++sizeReads;
                const QString folder = covers.path();
                co_return PeerBookCoverCacheManager::folderSizeBytes(folder);
            },
            [this]() -> QCoro::Task<void> {
                // The task still ends without an exception, so only the files left on disk tell
                // that the clearing failed.
                if (clearLeavesFiles)
                    co_return;
                for (const QString& name : QDir(covers.path()).entryList(QDir::Files))
                    QFile::remove(covers.filePath(name));
            },
        };
        return std::make_unique<NetworkSettingsController>(std::move(services));
    }
    void writeCover(const QString& name, qint64 bytes)
    {
        // The file closes when the helper returns, so its full size is on disk before the group
        // measures the folder.
        QFile file(covers.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    }

    QTemporaryDir covers;
    int sizeReads = 0;
    bool clearLeavesFiles = false;
};

// The core's relay answers as a stand-in gives them: no configuration (404), set-up after a pause
// (so that other connects come in meanwhile), and a refused disconnect.
std::function<void(httplib::Server&)> scriptedRelay()
{
    return [](httplib::Server& s) {
        s.Get("/api/peers/relay/config", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content(R"({"error":"no relay configured"})", "application/json");
        });
        s.Post("/api/peers/relay/setup", [](const httplib::Request&, httplib::Response& res) {
            // Holds the set-up open for 300 ms, during which the group stays busy and the test can
            // send it further connects.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // The identifier is longer than the eight characters the page shows, so the shortening
            // can be checked.
            res.set_content(R"({"mailbox_uuid":"4f3a9c21-77aa-4b0e","relay_url":"x"})",
                            "application/json");
        });
        // Shares its path with the read above, so a hit count for this path adds reads and
        // disconnects together.
        s.Delete("/api/peers/relay/config", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(R"({"error":"relay store locked"})", "application/json");
        });
    };
}

TEST_F(NetworkSettingsTest, ReachabilityConnectsTheRelayOnceOnTheRealCoreAndHub)
{
    ASSERT_TRUE(settings->remoteReachableEnabled()) << "on by default";
    auto group = open(*api_);
    awaitTask(group->readRelayConfig());
    // Reading the configuration starts the connect but does not wait for it, so the group is still
    // busy when the awaited read has ended.
    EXPECT_TRUE(group->relayBusy()) << "no relay yet: the automatic connect runs";
    awaitTask(group->connectRelayNow()); // the button meanwhile does nothing
    ASSERT_TRUE(waitFor([&] { return !group->relayBusy(); }));
    ASSERT_TRUE(group->relayConnected());
    const QString mailbox = group->mailboxText();
    EXPECT_TRUE(mailbox.startsWith("Mailbox: ")) << mailbox.toStdString();
    // "Mailbox: " takes 9 characters, the start of the identifier 8 and the dots 3, which makes
    // 20.
    EXPECT_EQ(mailbox.size(), 9 + 8 + 3);
    EXPECT_TRUE(mailbox.endsWith("...")) << mailbox.toStdString();
    EXPECT_FALSE(snacks.showing()) << "the automatic connect says nothing";

    // The next page reads it from the configuration; turning reachability on again sets up
    // nothing.
    auto next = open(*api_);
    // This controller shares no relay state with the first, so what it shows can only come from
    // the core's configuration.
    awaitTask(next->readRelayConfig());
    EXPECT_TRUE(next->relayConnected());
    EXPECT_FALSE(next->relayBusy());
    EXPECT_EQ(next->mailboxText(), mailbox);
    awaitTask(next->setRemoteReachableNow(true));
    EXPECT_FALSE(next->relayBusy());

    // Disconnecting asks first; cancelled, nothing changes.
    answer.reset();
    awaitTask(next->disconnectRelayNow());
    // The log of prompts holds the kind of prompt and its title key, joined by a colon.
    EXPECT_EQ(asked.last(), "confirmDestructive:confirm_remote_disconnect_title");
    EXPECT_TRUE(next->relayConnected());
    answer = true;
    awaitTask(next->disconnectRelayNow());
    EXPECT_FALSE(next->relayConnected());
    EXPECT_TRUE(next->mailboxText().isEmpty());
    EXPECT_TRUE(settings->remoteReachableEnabled()) << "the switch stays";
}

TEST_F(NetworkSettingsTest, WithTheHubStoppedConnectSaysWhyAndStaysDisconnected)
{
    // Switched off before the group opens; left on, reading the configuration would start a
    // connect and the group would be busy.
    awaitTask(settings->setRemoteReachableEnabled(false));
    // Nothing listens on a closed port, so the hub cannot be reached and the connect fails.
    EnvConfig::setValuesForTests(
        {{"HUB_URL", QStringLiteral("http://127.0.0.1:%1").arg(closedPort())}});
    auto group = open(*api_);
    awaitTask(group->readRelayConfig());
    EXPECT_FALSE(group->relayBusy()) << "reachability off: no automatic connect";
    awaitTask(group->connectRelayNow());
    EXPECT_FALSE(group->relayConnected());
    EXPECT_FALSE(group->relayBusy());
    // A connect asked for by the button reports its failure, and the group is left free for
    // another try.
    EXPECT_EQ(snacks.kind(), "error");
    EXPECT_FALSE(snacks.message().isEmpty());
}

TEST_F(NetworkSettingsTest, OneRelayOperationAtATimeAndARefusedDisconnectKeepsTheRelay)
{
    LoopbackServer core(scriptedRelay());
    ApiService http(AuthService(), core.base());
    auto group = open(http);
    awaitTask(group->readRelayConfig());
    // The 404 started the automatic connect, now held in the set-up's pause. The two calls below
    // must arrive within it, which is why this is asserted and not just expected.
    ASSERT_TRUE(group->relayBusy());
    awaitTask(group->connectRelayNow());
    awaitTask(group->setRemoteReachableNow(true));
    ASSERT_TRUE(waitFor([&] { return group->relayConnected() && !group->relayBusy(); }));
    // Three causes, the automatic connect, the button and the switch, lead to one set-up request.
    EXPECT_EQ(core.hits("/api/peers/relay/setup"), 1);
    // The first eight characters of 4f3a9c21-77aa-4b0e, then the dots.
    EXPECT_EQ(group->mailboxText(), "Mailbox: 4f3a9c21...");

    answer.reset();
    awaitTask(group->disconnectRelayNow());
    EXPECT_EQ(core.hits("/api/peers/relay/config"), 1) << "cancelled: only the page's read";
    answer = true;
    awaitTask(group->disconnectRelayNow());
    // One read when the page opened plus one disconnect: the request was sent, and the core
    // refused it.
    EXPECT_EQ(core.hits("/api/peers/relay/config"), 2);
    EXPECT_TRUE(group->relayConnected()) << "the core kept the mailbox";
    EXPECT_EQ(snacks.kind(), "error");
    // The text is the error field of the core's 500 reply, passed on as it stands.
    EXPECT_EQ(snacks.message(), "relay store locked");
}

TEST_F(NetworkSettingsTest, PrivacySwitchesShowOnceSomethingMakesTheLibraryReachable)
{
    // Opened once, before the loops, so each answer below has to follow settings and a
    // registration that change while the group is open.
    auto group = open(*api_, 3);
    struct Case
    {
        bool discovery;
        bool reachable;
    };
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    // Unlisted comes first because the registration is not undone between rounds. The two rounds
    // of four cases give eight combinations, and only the one with nothing on hides the switches.
    for (const bool listed : {false, true}) {
        if (listed)
            registerOwn(true);
        for (const Case& k : cases) {
            SCOPED_TRACE(::testing::Message() << "listed " << listed << " discovery " << k.discovery
                                              << " reachable " << k.reachable);
            awaitTask(settings->setNetworkDiscoveryEnabled(k.discovery));
            awaitTask(settings->setRemoteReachableEnabled(k.reachable));
            EXPECT_EQ(group->privacyActive(), listed || k.discovery || k.reachable);
            // The callback reports 3 throughout, but the group counts those peers only while
            // discovery is on.
            EXPECT_EQ(group->peersDetected(), k.discovery ? 3 : 0);
        }
    }
}

// 20 libraries asked to connect, from addresses of their own, naming an address where nothing
// ever answers: turning the validation off accepts them on the real core within seconds, and
// the page names each one that could not be told.
TEST_F(NetworkSettingsTest, ValidationOffAcceptsLibrariesThatNeverAnswerAndNamesThem)
{
    qputenv("VELLUMORA_ALLOW_LOOPBACK_PEERS", "1");
    // Replaces the fixture's settings with ones linked to the real core, so that the validation
    // switch reaches it. It has to come before the group opens, since the group is built on this
    // object.
    settings = std::make_unique<ThemeProvider>(*prefs_, AppLocale{"en", "US"},
                                               std::make_unique<CoreSettingsLink>());
    awaitTask(settings->loadSettings());
    awaitTask(native::initIdentityFfi("library-1"));
    const qint64 listener = awaitTask(CoreSettingsLink().peerListenerPort());
    const SilentListener silent;
    QStringList names;
    for (int i = 1; i <= 20; ++i) {
        const QString name = QStringLiteral("Silent library %1").arg(i);
        // A random key of 32 bytes, the length of an Ed25519 public key, gives each request an
        // identity of its own, so the core sees 20 libraries and not one asking again.
        QByteArray key(32, '\0');
        for (auto& byte : key)
            byte = char(QRandomGenerator::global()->bounded(256));
        const auto body = nlohmann::json{{"name", name.toStdString()},
                                         {"url", silent.url()},
                                         {"ed25519_public_key", key.toHex().toStdString()}}
                              .dump();
        // Written out by hand so that it can be sent from a chosen source address. The length
        // counts the bytes of the body, and the blank line ends the headers.
        const auto request = "POST /api/peers/incoming HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/json\r\nConnection: close\r\n"
                             "Content-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body;
        ASSERT_EQ(stranger::exchange("127.0.0.1", std::uint16_t(listener), request,
                                     "127.0.4." + std::to_string(i))
                      .status,
                  200);
        names << name;
    }

    auto group = open(*api_);
    QElapsedTimer took;
    took.start();
    awaitTask(group->setConnectionValidationNow(false));
    // The limit covers all 20 libraries together: waiting for them one after another would leave
    // only 250 ms for each.
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_FALSE(settings->connectionValidationEnabled());
    EXPECT_EQ(snacks.kind(), "info");
    const QString message = snacks.message();
    // Only the text before the placeholder is compared here; the names that take its place are
    // checked one by one below.
    EXPECT_TRUE(message.startsWith(tr("settings_peers_not_reached").section("%s", 0, 0)))
        << message.toStdString();
    for (const QString& name : names)
        EXPECT_TRUE(message.contains(name + ",") || message.endsWith(name))
            << name.toStdString() << " in " << message.toStdString();
    // Asks the core itself over its local port, so the result does not rest on what the group
    // reports.
    const HttpClient local(QStringLiteral("http://127.0.0.1:%1").arg(ApiService::httpPort()));
    const auto peers = awaitTask(local.get("/api/peers")).data["data"];
    ASSERT_EQ(peers.size(), 20u);
    // Accepted although none of them answered: failing to tell a library does not undo its
    // acceptance.
    for (const auto& peer : peers)
        EXPECT_EQ(peer["status"], "active");
    awaitTask(local.deleteResource("/api/devices/listener"));
    qunsetenv("VELLUMORA_ALLOW_LOOPBACK_PEERS");
}

TEST_F(NetworkSettingsTest, TheInvitationBannerComesBack)
{
    prefs_->setBool("invite_banner_dismissed", true);
    auto group = open(*api_);
    group->reshowInviteBanner();
    // The dismissal is removed, not stored as false.
    EXPECT_FALSE(prefs_->contains("invite_banner_dismissed"));
    EXPECT_EQ(snacks.message(), tr("settings_reshow_invite_banner_done"));
}

TEST_F(NetworkSettingsTest, CoverCacheUsageCapAndClearingSayWhatIsOnDisk)
{
    ASSERT_TRUE(covers.isValid());
    auto group = open(*api_);
    // Before the first reading the size is unknown and shown as dots, while the cap is known from
    // the settings.
    EXPECT_EQ(group->coverUsageText(), "...\u00A0MB of 100\u00A0MB");
    awaitTask(group->readCoverUsage());
    EXPECT_EQ(group->coverUsageText(), "0.0\u00A0MB of 100\u00A0MB");

    // 1048576 bytes are 1 MB and the 524288 of the next file half of that, hence the 1.5 MB below.
    writeCover("a.jpg", 1048576);
    writeCover("b.jpg", 524288);
    // The cap already set writes nothing, but the usage is read again.
    const int reads = sizeReads;
    awaitTask(group->chooseCoverCapNow(100));
    EXPECT_EQ(sizeReads, reads + 1);
    EXPECT_EQ(group->coverUsageText(), "1.5\u00A0MB of 100\u00A0MB");
    // A cap outside the offered choices is ignored, so the stored 100 stays.
    awaitTask(group->chooseCoverCapNow(300));
    EXPECT_EQ(settings->peerCoverCacheCapMb(), 100) << "not offered";
    awaitTask(group->chooseCoverCapNow(200));
    EXPECT_EQ(settings->peerCoverCacheCapMb(), 200);
    EXPECT_EQ(group->coverUsageText(), "1.5\u00A0MB of 200\u00A0MB");
    awaitTask(settings->setLocale(AppLocale{"fr", ""}));
    // The same reading, worded for the new language, with a decimal comma and the French unit.
    EXPECT_EQ(group->coverUsageText(), "1,5\u00A0Mo sur 200\u00A0Mo");
    awaitTask(settings->setLocale(AppLocale{"en", ""}));

    answer.reset();
    awaitTask(group->clearCoverCacheNow());
    EXPECT_EQ(asked.last(), "confirmDestructive:peer_cover_cache_clear_title");
    EXPECT_EQ(QDir(covers.path()).entryList(QDir::Files).size(), 2) << "cancelled";

    // A folder that keeps its files is not reported cleared.
    answer = true;
    clearLeavesFiles = true;
    awaitTask(group->clearCoverCacheNow());
    EXPECT_EQ(snacks.kind(), "error");
    EXPECT_EQ(snacks.message(), tr("peer_cover_cache_clear_failed"));

    clearLeavesFiles = false;
    // The same call with the same answer as before; only the emptied folder turns the error into a
    // success.
    awaitTask(group->clearCoverCacheNow());
    EXPECT_EQ(snacks.kind(), "success");
    EXPECT_EQ(snacks.message(), tr("peer_cover_cache_clear_done"));
    // Clearing measures the folder again and leaves the cap of 200 as chosen.
    EXPECT_EQ(group->coverUsageText(), "0.0\u00A0MB of 200\u00A0MB");
}

} // namespace
