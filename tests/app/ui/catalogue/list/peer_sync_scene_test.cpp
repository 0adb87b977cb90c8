// The library page brings the saved peers' catalogues up to date once its first frame is on
// screen: B (a vellumora-core process) adds a book, and A's stored copy of B's catalogue holds it
// without anyone asking for a reload.

#include "app/ui/frame/two_libraries_scene.h"

#include "services/peers/peer_catalog_cache.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

class PeerSyncScene : public TwoLibrariesScene
{
protected:
    QStringList cachedTitlesOfB()
    {
        QStringList titles;
        const ApiResponse cached = awaitTask(api->getCachedPeerBooks(urlB));
        if (const auto books = PeerCatalogCache::booksOf(cached))
            for (std::size_t i = 0; i < books->size(); ++i)
                titles << QString::fromStdString(books->bookJson(i).value("title", std::string()));
        return titles;
    }
};

INSTANTIATE_TEST_SUITE_P(Bridge, PeerSyncScene, ::testing::Values(true));

} // namespace

TEST_P(PeerSyncScene, ABookAddedOnAPeerArrivesAfterTheBookListsFirstFrame)
{
    ASSERT_GT(connectBothWays(), 0);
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
