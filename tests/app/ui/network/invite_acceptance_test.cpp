// Accepting invites between two real libraries: A (this application, its core through the
// bridge) opens B's invite, connects, and has B's catalogue fetched through the relay; an own
// invite, an invite without address or relay, and a refused connection stay on the page. The
// scanner connects from B's code the same way and closes its page with true.

#include "app/services/peers/two_libraries_fixture.h"

#include "platform/camera/qr_scanner.h"
#include "platform/timer_scheduler.h"
#include "providers/network/invite_catalogue_prefetch.h"
#include "providers/theme_provider.h"
#include "services/peers/peer_catalog_cache.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/app_router.h"
#include "ui/network/invites/invite_acceptance_controller.h"
#include "ui/network/invites/qr_scan_controller.h"
#include "utils/qr_code.h"

#include <QTest>

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using namespace vellumora::invite_payload;
using nlohmann::ordered_json;

namespace {

RouteScreen plainScreen(const char* name)
{
    return RouteScreen{QString::fromLatin1(name), {}, {}, false};
}

// A camera that is running at once and reports what the test shows it.
class ShownCodes : public QrScanner
{
public:
    // Reports a running camera without ever suspending, so the page becomes ready as soon as it
    // has started its scanner.
    QCoro::Task<void> start() override
    {
        emit runningChanged(true);
        co_return;
    }
    void stop() override {}
    bool running() const override { return true; }
    void setPreview(QVideoSink*) override {}
};

class ImmediateTimers : public TimerScheduler
{
public:
    // The callback fires on the next turn of the event loop whatever the delay asked for, and not
    // inside start(), so the caller finishes its own step first. Every timer has the id 0 and
    // cancel() does nothing, so a timer once started does fire.
    Id start(std::chrono::milliseconds, std::function<void()> fire) override
    {
        QTimer::singleShot(0, std::move(fire));
        return 0;
    }
    void cancel(Id) override {}
};

class InviteBetweenLibraries : public TwoLibraries
{
protected:
    void SetUp() override
    {
        TwoLibraries::SetUp();
        awaitTask(TranslationService::loadTranslations());
        settings = std::make_unique<ThemeProvider>(prefs());
        awaitTask(settings->loadSettings());
        RouteTable table;
        for (const char* path : {"/network", "/books", "/scan-qr"})
            table.add({QString::fromLatin1(path), false, nullptr,
                       [](const RouteRequest&) { return plainScreen("Page"); }});
        router = std::make_unique<AppRouter>(
            std::move(table), ScreenRegistry(),
            [](QUrl) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        // Every test starts on /books, so a later location of /network proves that the page moved
        // on, and /books that it stayed.
        awaitTask(router->go("/books"));
    }
    void TearDown() override
    {
        // Both were built on what the base class provides, so they go before it.
        router.reset();
        settings.reset();
        TwoLibraries::TearDown();
    }

    // B's invite as its share sheet builds it, normalised as the router hands it over.
    QVariantMap inviteOfB(bool withUrl = true) { return inviteOf(onB, withUrl ? urlB : QString()); }
    // Builds the invite from what the library says about itself at this moment, so the library
    // must be running. A value that is not a string becomes nullopt; a library without a relay
    // thus gives an invite without relay fields.
    QVariantMap inviteOf(HttpClient& library, const QString& url)
    {
        const ordered_json config = awaitTask(library.get("/api/config")).data;
        const auto text = [&](const char* key) -> std::optional<QString> {
            if (!config[key].is_string())
                return std::nullopt;
            return QString::fromStdString(config[key].get<std::string>());
        };
        InviteFields b;
        b.name = QStringLiteral("Library B");
        b.url = url;
        b.libraryUuid = text("library_uuid");
        b.ed25519PublicKey = text("ed25519_public_key");
        b.x25519PublicKey = text("x25519_public_key");
        b.relayUrl = text("relay_url");
        b.mailboxId = text("mailbox_id");
        b.relayWriteToken = text("relay_write_token");
        return toVariantMap(normalizeInvitePayload(buildInvitePayload(b)));
    }

    // Both sides use the same hub as their relay. Invites read from a library carry relay data
    // only after this, so it must run before inviteOfB().
    void setUpRelays()
    {
        ASSERT_TRUE(awaitTask(api->setupRelay(hub->url())).isSuccess());
        ASSERT_TRUE(awaitTask(onB.post("/api/peers/relay/setup",
                                       ordered_json{{"relay_url", hub->url().toStdString()}}))
                        .isSuccess());
    }

    // The callback only records the peer id instead of fetching a catalogue, so a test can see
    // whether a fetch was asked for and run it at a moment of its choosing.
    std::unique_ptr<InviteAcceptanceController> accepting(const QVariantMap& payload)
    {
        return std::make_unique<InviteAcceptanceController>(
            payload, *api, *settings, *router,
            [this](std::int64_t peerId) { prefetchedFor.push_back(peerId); });
    }

    ordered_json peersOf(HttpClient& client)
    {
        return awaitTask(client.get("/api/peers")).data["data"];
    }

    // The scanner page with a camera that is running; `camera` shows it codes.
    std::unique_ptr<QrScanController> scanning()
    {
        // The page receives the scanner through a unique_ptr; camera is only a view of it and must
        // not be used once the page is gone.
        auto scanner = std::make_unique<QrScanController>(
            [this]() -> std::unique_ptr<QrScanner> {
                auto c = std::make_unique<ShownCodes>();
                camera = c.get();
                return c;
            },
            timers, *api, *settings, snackBars, *router);
        // Polls for up to about five seconds until the scanner has been created and is reported
        // ready; a code shown earlier could be missed.
        for (int i = 0; i < 500 && !(camera && scanner->cameraReady()); ++i)
            QTest::qWait(10);
        return scanner;
    }

    std::unique_ptr<ThemeProvider> settings;
    std::unique_ptr<AppRouter> router;
    std::vector<std::int64_t> prefetchedFor;
    SnackBarHost snackBars;
    ImmediateTimers timers;
    ShownCodes* camera = nullptr;
};

// Parameterised tests run only for the values given here; the single value means one run of each
// test.
INSTANTIATE_TEST_SUITE_P(Bridge, InviteBetweenLibraries, ::testing::Values(true));

} // namespace

TEST_P(InviteBetweenLibraries, OpeningAnInviteConnectsAndCachesTheCatalogue)
{
    // Enough books that the catalogue does not fit into one page of the transfer.
    for (int i = 0; i < 120; ++i)
        addOnB("Book " + std::to_string(i));
    setUpRelays();
    const auto screen = accepting(inviteOfB());
    EXPECT_EQ(screen->libraryName(), "Library B");
    EXPECT_TRUE(screen->encrypted());
    EXPECT_TRUE(screen->remoteReady());

    awaitTask(screen->acceptInvite());
    EXPECT_EQ(router->location(), "/network");
    // The two sides differ after the invite is accepted: A has saved B, while B holds A as pending
    // until its owner agrees.
    const auto mine = peersOf(server);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]["name"], "Library B");
    EXPECT_EQ(mine[0]["library_uuid"], "library-b");
    const auto theirs = peersOf(onB);
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs[0]["status"], "pending");
    // The id is the one A gave to B in its own list, not the id under which B knows A.
    ASSERT_EQ(prefetchedFor, std::vector<std::int64_t>{mine[0]["id"].get<std::int64_t>()});

    // B accepts; the catalogue comes through the relay in three pages and is stored once.
    awaitTask(onB.put(QStringLiteral("/api/peers/%1/status").arg(theirs[0]["id"].get<int>()),
                      ordered_json{{"status", "active"}}));
    // The fetch is run by hand here, after B has agreed, because the callback above only noted the
    // id.
    awaitTask(invite_prefetch::prefetchPeerCatalogue(*api, prefetchedFor[0]));
    // The stored catalogue is found by the address of B, not by the peer id.
    const ApiResponse cached = awaitTask(api->getCachedPeerBooks(urlB));
    const auto books = PeerCatalogCache::booksOf(cached);
    ASSERT_TRUE(books);
    EXPECT_EQ(books->size(), 120u);
}

TEST_P(InviteBetweenLibraries, OwnAndIncompleteInvitesAreRefusedWithoutARequest)
{
    setUpRelays();
    // This library's own invite, named by its key, its UUID or its mailbox.
    const ordered_json own = awaitTask(server.get("/api/config")).data;
    // Each pass takes the invite of B and swaps in a single value of A. One match is therefore
    // enough for an invite to count as our own, even when all its other fields name another
    // library.
    for (const char* key : {"ed25519_public_key", "library_uuid", "mailbox_id"}) {
        QVariantMap payload = inviteOfB();
        payload.insert(QString::fromLatin1(key), QString::fromStdString(own[key]));
        const auto screen = accepting(payload);
        awaitTask(screen->acceptInvite());
        EXPECT_EQ(screen->errorText(),
                  TranslationService::translate(settings->locale(), "invite_self_error"))
            << key;
        EXPECT_FALSE(screen->connecting());
    }

    // A relay address without mailbox and write token leads nowhere, and there is no direct
    // address either.
    QVariantMap relayAddressOnly{{"name", "B"}, {"relay_url", hub->url()}};
    const auto incomplete = accepting(relayAddressOnly);
    awaitTask(incomplete->acceptInvite());
    EXPECT_EQ(incomplete->errorText(), "Invalid invite: missing URL and relay credentials");

    // Neither side has gained a peer, so the refusal came before anything was saved.
    EXPECT_TRUE(peersOf(server).empty());
    EXPECT_TRUE(peersOf(onB).empty());
    EXPECT_EQ(router->location(), "/books");
}

TEST_P(InviteBetweenLibraries, ARefusedConnectionCanBeTriedAgain)
{
    // No relay, and B's listener gone: A has nothing to fall back on.
    const QVariantMap payload = inviteOfB();
    ASSERT_FALSE(payload.contains("relay_url"));
    // B is stopped only after its invite has been read, because building the invite asks B for its
    // configuration.
    b.reset();
    const auto screen = accepting(payload);
    awaitTask(screen->acceptInvite());
    // Only the start of the message is compared, since the rest may depend on the cause of the
    // failure.
    EXPECT_THAT(screen->errorText().toStdString(),
                ::testing::StartsWith("Exception: Could not reach peer"));
    EXPECT_FALSE(screen->connecting());
    EXPECT_TRUE(prefetchedFor.empty());
    EXPECT_EQ(router->location(), "/books");
}

TEST_P(InviteBetweenLibraries, AnInviteWithAnotherKeyForASavedLibraryAsksToRemoveItFirst)
{
    // The controller is a temporary, but it lives until the end of the full expression, so it is
    // still there while its task is awaited.
    awaitTask(accepting(inviteOfB())->acceptInvite());
    ASSERT_EQ(peersOf(server).size(), 1u);
    const auto saved = peersOf(server)[0];

    // B reinstalled: the same UUID with a new key, at its new address. Refused, and the saved B
    // stays as it was.
    CoreProgram reinstalled(path(QStringLiteral("b2.db")),
                            QStringList{"--library-uuid", "library-b", "--hub-url", hub->url()});
    HttpClient onB2(QStringLiteral("http://127.0.0.1:%1").arg(reinstalled.port()));
    awaitTask(onB2.post("/api/setup", ordered_json{{"library_name", "Library B"}}));
    // Port 0 lets the system choose a free port, which is read from the answer to build the
    // address of the invite.
    const HttpResponse listener = awaitTask(
        onB2.post("/api/devices/listener", ordered_json{{"address", "127.0.0.2"}, {"port", 0}}));
    const QVariantMap fresh =
        inviteOf(onB2, QStringLiteral("http://127.0.0.2:%1").arg(listener.data["port"].get<int>()));
    const QString otherKey = fresh.value("ed25519_public_key").toString();
    // If both keys were equal, the checks below would say nothing about a changed key.
    ASSERT_NE(otherKey.toStdString(), saved["ed25519_public_key"]);
    const auto screen = accepting(fresh);
    awaitTask(screen->acceptInvite());
    EXPECT_TRUE(screen->keyChanged());
    EXPECT_EQ(screen->errorText(),
              TranslationService::translate(settings->locale(), "peer_key_changed"));
    EXPECT_FALSE(screen->connecting());
    ASSERT_EQ(peersOf(server).size(), 1u);
    EXPECT_EQ(peersOf(server)[0]["ed25519_public_key"], saved["ed25519_public_key"]);

    // The user removes the saved library: the invite's library is saved in its place.
    awaitTask(router->go("/books"));
    awaitTask(screen->replaceSavedPeer());
    EXPECT_FALSE(screen->keyChanged());
    EXPECT_EQ(router->location(), "/network");
    const auto now = peersOf(server);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0]["ed25519_public_key"], otherKey.toStdString());
    // A different id shows that the saved library was removed and a new entry made, rather than
    // the old one given a new key.
    EXPECT_NE(now[0]["id"], saved["id"]);
}

TEST_P(InviteBetweenLibraries, ScanningTheCodeOfALibraryConnectsAndClosesThePage)
{
    setUpRelays();
    // The invite is built without a direct address, so the connection can only come about through
    // the relay.
    const QString link = encodeInviteLink(fromVariantMap(inviteOfB(false)), hub->url());
    // The frame the camera sees: B's code as its contact view draws it.
    const QrCode code = QrCode::encode(link);
    const QStringList seen = QrCode::decode(code.render(code.modulePixels(200)));
    ASSERT_EQ(seen, QStringList{link});

    QVariant closedWith;
    bool closed = false;
    // The router outlives this test's locals: the answer is taken only while they are there.
    QObject scope;
    // The push finishes only when the page closes, so its answer is received through a callback;
    // awaiting it here would block the test before a code could be shown.
    QCoro::connect(router->push("/scan-qr"), &scope, [&](const QVariant& value) {
        closedWith = value;
        closed = true;
    });
    const auto scanner = scanning();
    ASSERT_NE(camera, nullptr);
    emit camera->detected(seen);
    QTRY_VERIFY_WITH_TIMEOUT(closed, 20000);
    EXPECT_EQ(closedWith, QVariant(true));
    const auto mine = peersOf(server);
    ASSERT_EQ(mine.size(), 1u);
    // The mailbox of the saved entry identifies it as B, since the invite had no address to
    // compare.
    EXPECT_EQ(mine[0]["mailbox_id"], awaitTask(onB.get("/api/config")).data["mailbox_id"]);
}

TEST_P(InviteBetweenLibraries, ScanningThisLibrarysOwnCodeIsRefused)
{
    setUpRelays();
    const ordered_json own = awaitTask(server.get("/api/config")).data;
    // No key and no UUID are set, so the scanner has to recognise this library by its relay data.
    InviteFields mine;
    mine.name = QStringLiteral("Library A");
    mine.relayUrl = QString::fromStdString(own["relay_url"]);
    mine.mailboxId = QString::fromStdString(own["mailbox_id"]);
    mine.relayWriteToken = QString::fromStdString(own["relay_write_token"]);
    const auto scanner = scanning();
    ASSERT_NE(camera, nullptr);
    // The camera shows the bare JSON here and not an encoded link; the scanner accepts both forms.
    emit camera->detected({QString::fromStdString(buildInvitePayload(mine).dump())});
    // Both conditions are needed: processing() may still be false before the scan has begun, so
    // only the snack bar shows that the code was dealt with.
    QTRY_VERIFY(!scanner->processing() && snackBars.showing());
    EXPECT_EQ(snackBars.message(),
              TranslationService::translate(settings->locale(), "invite_self_error"));
    EXPECT_TRUE(peersOf(server).empty());
}
