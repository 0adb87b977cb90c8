// The library page in the real scene over a loopback server holding 10,000 books: the grid shows
// only the tiles on screen and asks the server for their covers only, answers the keys, and a
// search typed in the search row filters it 300 ms after the last key.

#include "app/services/api/api_service_fixture.h"
#include "app/ui/frame/app_scene_fixture.h"

#include "services/api/api_service.h"
#include "ui/catalogue/list/library_controller.h"

#include <QBuffer>
#include <QTest>

#include <mutex>
#include <set>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// GET /api/books answers `count` books titled "Book <n>", every 1000th "Zanzibar <n>", each with
// the cover "/api/covers/<n>.png" on the local server; config and shelves answer empty.
std::string catalogueJson(int count)
{
    nlohmann::ordered_json books = nlohmann::ordered_json::array();
    for (int i = 1; i <= count; ++i) {
        const std::string title =
            i % 1000 == 0 ? "Zanzibar " + std::to_string(i) : "Book " + std::to_string(i);
        books.push_back({{"id", i},
                         {"title", title},
                         {"author", "Author " + std::to_string(i % 97)},
                         {"owned", true},
                         {"reading_status", i % 2 ? "read" : "to_read"},
                         {"cover_url", "/api/covers/" + std::to_string(i) + ".png"}});
    }
    return nlohmann::ordered_json{{"books", books}}.dump();
}

class LibraryScene : public AppScene
{
protected:
    LibraryScene()
        : json_(catalogueJson(10000)), server_([this](httplib::Server& s) {
              s.Get("/api/books", [this](const httplib::Request&, httplib::Response& res) {
                  res.set_content(json_, "application/json");
              });
              s.Get("/api/books/tags", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content("[]", "application/json");
              });
              s.Get("/api/config", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content("{}", "application/json");
              });
              s.Get(R"(/api/covers/(\d+)\.png)",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        {
                            std::lock_guard lock(mutex_);
                            coversAsked_.insert(std::stoi(req.matches[1].str()));
                        }
                        res.set_content(png_, "image/png");
                    });
          })
    {
        QImage image(60, 90, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        png_ = bytes.toStdString();
    }
    std::set<int> coversAsked()
    {
        std::lock_guard lock(mutex_);
        return coversAsked_;
    }
    // The book numbers of the tiles that exist.
    std::set<int> tileNumbers()
    {
        std::set<int> numbers;
        for (const QString& title : tileTitles())
            numbers.insert(title.section(' ', 1, 1).toInt());
        return numbers;
    }
    void SetUp() override
    {
        AppScene::SetUp();
        store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
    }

    // The titles of the grid's tiles that exist (the grid builds only what is on screen).
    QStringList tileTitles()
    {
        QStringList titles;
        QQuickItem* grid = shown("bookCoverGrid");
        if (!grid)
            return titles;
        QQuickItem* content = grid->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* tile : content->childItems()) {
            if (tile->objectName() == QLatin1String("bookTile") && tile->isVisible())
                titles << tile->property("title").toString();
        }
        return titles;
    }

    // The library page over the loopback server, its grid's first tiles shown; null when it did
    // not come.
    LibraryController* openOverServer()
    {
        startRoot();
        // The page shown at start reads from the default address and fails; a read still running
        // would be shared by the next page, so it ends first.
        auto* start = shown("libraryScreen")->property("controller").value<LibraryController*>();
        if (!start)
            return nullptr;
        for (int i = 0; i < 6 && start->booksList()->isLoading(); ++i)
            waitUntil([&] { return !start->booksList()->isLoading(); });
        if (start->booksList()->isLoading())
            return nullptr;
        root_->state().api().setBaseUrl(server_.base());
        awaitTask(root_->router().go("/books"));
        if (!waitUntil([&] { return !tileTitles().isEmpty(); }))
            return nullptr;
        return shown("libraryScreen")->property("controller").value<LibraryController*>();
    }

    // Presses at `from` and drags the pointer `distance` pixels down, then lets go.
    void drag(QPointF from, int distance)
    {
        QQuickWindow* w = root_->window();
        const QPoint start = from.toPoint();
        QTest::mousePress(w, Qt::LeftButton, {}, start);
        for (int moved = 0; moved <= distance; moved += 10)
            QTest::mouseMove(w, start + QPoint(0, moved), 8);
        QTest::mouseRelease(w, Qt::LeftButton, {}, start + QPoint(0, distance), 8);
    }

    void typeText(const char* text)
    {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(root_->window(), *c);
    }

    std::string json_;
    std::string png_;
    std::mutex mutex_;
    std::set<int> coversAsked_;
    LoopbackServer server_;
};

TEST_F(LibraryScene, TenThousandBooksShowOnlyTheTilesOnScreenAndASearchFiltersThem)
{
    LibraryController* controller = openOverServer();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->booksList()->shownCount(), 10000);
    const QStringList first = tileTitles();
    EXPECT_LT(first.size(), 100) << "tiles exist only for what is on screen";
    EXPECT_EQ(server_.hits("/api/books"), 1);
    // The first tiles come over a few frames: the tiles are read again until the covers match.
    std::set<int> onScreen;
    ASSERT_TRUE(waitUntil([&] {
        onScreen = tileNumbers();
        return coversAsked().size() == onScreen.size();
    })) << coversAsked().size()
        << " covers asked for " << onScreen.size() << " tiles";
    for (const int asked : coversAsked())
        EXPECT_TRUE(onScreen.count(asked)) << "cover " << asked << " of a tile not on screen";

    click("stickyTabsSearch");
    QQuickItem* field = shown("stickyTabsSearchField");
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    typeText("zan");
    settle(100);
    EXPECT_EQ(controller->booksList()->searchText(), "") << "published only after the pause";
    typeText("zibar");
    ASSERT_TRUE(waitUntil([&] { return controller->booksList()->shownCount() == 10; }));
    EXPECT_EQ(controller->booksList()->searchText(), "zanzibar");
    const QStringList found = tileTitles();
    ASSERT_EQ(found.size(), 10);
    for (const QString& title : found)
        EXPECT_TRUE(title.startsWith("Zanzibar")) << title.toStdString();
    EXPECT_EQ(server_.hits("/api/books"), 1) << "a search filters the loaded books";

    // The quick-actions sheet offers the library's own row of three tiles.
    click("quickActionsButton");
    EXPECT_TRUE(waitUntil([&] { return shown("libraryActionTile3") != nullptr; }));

    // The back arrow closes the search at once.
    QMetaObject::invokeMethod(controller, "closeSearch");
    settle();
    EXPECT_EQ(controller->booksList()->shownCount(), 10000);
    QMetaObject::invokeMethod(controller, "openSearch");
    settle(300);
    ASSERT_NE(shown("stickyTabsSearchField"), nullptr);
    EXPECT_EQ(shown("stickyTabsSearchField")->property("text").toString(), "")
        << "the search row opens again empty";
}

// Once the grid was moved it takes the keys: End and Home go to the last and the first tiles, the
// page keys a screenful on and back.
TEST_F(LibraryScene, TheGridAnswersHomeEndAndThePageKeys)
{
    LibraryController* controller = openOverServer();
    ASSERT_NE(controller, nullptr);
    QQuickItem* grid = shown("bookCoverGrid");
    ASSERT_NE(grid, nullptr);
    drag(grid->mapToScene(QPointF(grid->width() / 2, grid->height() / 2)), 30);
    ASSERT_TRUE(waitUntil([&] { return grid->hasActiveFocus(); }));

    const auto contentY = [&] { return grid->property("contentY").toDouble(); };
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(root_->window(), key);
        settle(100);
    };
    const auto lastRowShown = [&] {
        return contentY() + grid->height() >= grid->property("contentHeight").toDouble() - 1;
    };
    press(Qt::Key_End);
    EXPECT_TRUE(lastRowShown());
    EXPECT_EQ(grid->property("currentIndex").toInt(), 9999);
    press(Qt::Key_Home);
    EXPECT_EQ(grid->property("currentIndex").toInt(), 0);
    EXPECT_LE(contentY(), 0);
    press(Qt::Key_PageDown);
    EXPECT_GT(grid->property("currentIndex").toInt(), 0);
    EXPECT_GT(contentY(), grid->height() / 2);
    press(Qt::Key_PageUp);
    EXPECT_EQ(grid->property("currentIndex").toInt(), 0);
}

// Opened, the grid answers Home and End before anything was touched, even with the keys on
// another control (the rail's button just pressed); at a phone's width (400 px) the
// toolbar's row fits whole, its count last, and the last row of covers ends above the floating
// buttons rather than under them.
TEST_F(LibraryScene, TheGridHasTheKeysFromTheStartAndANarrowWindowHidesNothing)
{
    LibraryController* controller = openOverServer();
    ASSERT_NE(controller, nullptr);
    QQuickItem* grid = shown("bookCoverGrid");
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->hasActiveFocus());
    const double top = grid->property("contentY").toDouble();
    QTest::keyClick(root_->window(), Qt::Key_End);
    settle(100);
    EXPECT_EQ(grid->property("currentIndex").toInt(), 9999);
    QTest::keyClick(root_->window(), Qt::Key_Home);
    settle(100);
    EXPECT_EQ(grid->property("currentIndex").toInt(), 0);
    // Within a fraction of a pixel: the view's positioning rounds its sums.
    EXPECT_NEAR(grid->property("contentY").toDouble(), top, 0.5)
        << "back where it opened, margin and all";

    root_->window()->resize(400, 800);
    settle(300);
    QQuickItem* count = shown("countChip");
    ASSERT_NE(count, nullptr);
    QQuickItem* bar = count->parentItem();
    while (bar && !bar->inherits("QQuickFlickable"))
        bar = bar->parentItem();
    ASSERT_NE(bar, nullptr);
    EXPECT_LE(bar->property("contentWidth").toDouble(), bar->width()) << "the row fits unscrolled";
    const QPointF countEnd = count->mapToItem(bar, QPointF(count->width(), 0));
    EXPECT_LE(countEnd.x(), bar->width());
    EXPECT_FALSE(count->property("text").toString().isEmpty());

    QTest::keyClick(root_->window(), Qt::Key_End);
    settle(300);
    QQuickItem* buttons = shown("scanBookButton");
    ASSERT_NE(buttons, nullptr);
    const qreal buttonsTop = buttons->mapToScene(QPointF(0, 0)).y();
    QQuickItem* content = grid->property("contentItem").value<QQuickItem*>();
    qreal lastBottom = 0;
    for (QQuickItem* tile : content->childItems())
        if (tile->objectName() == QLatin1String("bookTile") && tile->isVisible())
            lastBottom = std::max(lastBottom, tile->mapToScene(QPointF(0, tile->height())).y());
    ASSERT_GT(lastBottom, 0);
    // A tile's height holds its 16 px gap below the card.
    EXPECT_LE(lastBottom - 16, buttonsTop) << "the last covers' titles stay clear of the buttons";
}

// A press closes a tool tip that hovering opened: a tap is no hover.
TEST_F(LibraryScene, APressClosesTheToolTipTheHoverOpened)
{
    LibraryController* controller = openOverServer();
    ASSERT_NE(controller, nullptr);
    QQuickItem* chip = shown("sortChip");
    ASSERT_NE(chip, nullptr);
    auto* tip = chip->findChild<QObject*>("sortChipTip");
    ASSERT_NE(tip, nullptr);
    const QPoint centre =
        chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint();
    QTest::mouseMove(root_->window(), centre);
    ASSERT_TRUE(waitUntil([&] { return tip->property("visible").toBool(); }));
    QTest::mousePress(root_->window(), Qt::LeftButton, {}, centre);
    EXPECT_TRUE(waitUntil([&] { return !tip->property("visible").toBool(); }));
    QTest::mouseRelease(root_->window(), Qt::LeftButton, {}, centre);
    settle(300);
    EXPECT_FALSE(tip->property("visible").toBool()) << "it stays closed while the pointer stays";
}

TEST_F(LibraryScene, PullingEachViewDownPastItsTopReloadsTheBooks)
{
    LibraryController* controller = openOverServer();
    ASSERT_NE(controller, nullptr);
    BookListController* list = controller->booksList();

    const struct
    {
        const char* mode;
        const char* view;
    } views[] = {
        {"coverGrid", "bookCoverGrid"}, {"spineShelf", "bookshelfRows"}, {"list", "bookCardList"}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.mode);
        list->setViewMode(QString::fromLatin1(v.mode));
        ASSERT_TRUE(waitUntil([&] { return shown(v.view) != nullptr; }));
        QQuickItem* view = shown(v.view);
        const int before = server_.hits("/api/books");
        // A short pull is a scroll, not a reload.
        const QPointF top = view->mapToScene(QPointF(view->width() / 2, 24));
        drag(top, 40);
        settle(200);
        EXPECT_EQ(server_.hits("/api/books"), before);
        drag(top, 320);
        ASSERT_TRUE(waitUntil([&] { return server_.hits("/api/books") == before + 1; }));
        ASSERT_TRUE(waitUntil([&] { return !list->isLoading(); }));
    }
}

} // namespace

// With collections on, the collections tab's quick actions open the shared list import.
TEST_F(LibraryScene, TheCollectionsTabOffersToImportASharedList)
{
    ASSERT_NE(openOverServer(), nullptr);
    awaitTask(root_->state().settings().setCollectionsEnabled(true));
    awaitTask(root_->router().go("/collections"));
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* page = shown("libraryScreen");
        auto* c = page ? page->property("controller").value<LibraryController*>() : nullptr;
        return c && c->currentTab() == 2;
    }));
    click("quickActionsButton");
    ASSERT_TRUE(waitUntil([&] { return shown("importListTile") != nullptr; }));
    EXPECT_EQ(shown("libraryActionTile1"), nullptr);
    click("importListTile");
    EXPECT_TRUE(waitUntil([&] { return shown("importSharedListScreen") != nullptr; }));
}
