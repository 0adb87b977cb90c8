// The library page brings the saved peers' catalogues up to date once its first frame is on
// screen: B (a vellumora-core process) adds a book, and A's stored copy of B's catalogue holds it
// without anyone asking for a reload.

#include "app/services/peers/two_libraries_fixture.h"
#include "app/ui/frame/test_root.h"

#include "models/gamification/avatar_config.h"
#include "services/peers/peer_catalog_cache.h"
#include "services/translation_service.h"
#include "services/wizard_service.h"
#include "ui/frame/app_root.h"
#include "ui/frame/startup/app_lifecycle.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

class PeerSyncScene : public TwoLibraries
{
protected:
    void SetUp() override
    {
        TwoLibraries::SetUp();
        // The top bar's avatar picture comes from a closed loopback port: nothing reaches out.
        AvatarConfig::setImageServiceBaseUrl(QStringLiteral("http://127.0.0.1:9"));
        awaitTask(TranslationService::loadTranslations());
        prefs().set("isSetupComplete", true);
        prefs().set(WizardService::kSeenKey, true);
        store->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
    }
    void TearDown() override
    {
        root.reset();
        TwoLibraries::TearDown();
    }

    // The application over A's core, at the library page, without its scene yet.
    void startRoot()
    {
        StartupResult startup;
        startup.settings = std::make_unique<ThemeProvider>(prefs());
        startup.platformReady = true;
        root = makeTestRoot(std::move(startup), prefs(), lifecycle);
        awaitTask(root->start());
    }

    QStringList cachedTitlesOfB()
    {
        QStringList titles;
        const ApiResponse cached = awaitTask(api->getCachedPeerBooks(urlB));
        if (const auto books = PeerCatalogCache::booksOf(cached))
            for (std::size_t i = 0; i < books->size(); ++i)
                titles << QString::fromStdString(books->bookJson(i).value("title", std::string()));
        return titles;
    }

    AppLifecycle lifecycle;
    std::unique_ptr<AppRoot> root;
};

INSTANTIATE_TEST_SUITE_P(Bridge, PeerSyncScene, ::testing::Values(true));

} // namespace

TEST_P(PeerSyncScene, ABookAddedOnAPeerArrivesAfterTheBookListsFirstFrame)
{
    ApiService::PeerConnection b;
    b.name = QStringLiteral("Library B");
    b.url = urlB;
    ASSERT_EQ(awaitTask(api->connectPeer(b)).statusCode, 200);
    const auto theirs = awaitTask(onB.get("/api/peers")).data["data"];
    ASSERT_EQ(theirs.size(), 1u);
    awaitTask(onB.put(QStringLiteral("/api/peers/%1/status").arg(theirs[0]["id"].get<int>()),
                      ordered_json{{"status", "active"}}));
    addOnB("The Left Hand of Darkness");

    // The page and its lists exist, but nothing is on screen yet: nothing is fetched.
    startRoot();
    ASSERT_EQ(root->router().location(), "/books");
    QTest::qWait(1500);
    EXPECT_FALSE(cachedTitlesOfB().contains("The Left Hand of Darkness"));

    root->loadScene();
    ASSERT_NE(root->window(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(cachedTitlesOfB().contains("The Left Hand of Darkness"), 20000);
}
