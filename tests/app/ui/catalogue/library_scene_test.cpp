// The library page in the real scene over a loopback server holding 10,000 books: the grid shows
// only the tiles on screen, and a search typed in the search row filters it 300 ms after the
// last key.

#include "app/services/api_service_fixture.h"
#include "app/ui/frame/app_scene_fixture.h"

#include "services/api_service.h"
#include "ui/catalogue/library_controller.h"

#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// GET /api/books answers `count` books titled "Book <n> of <author>"; every 1000th is "Zanzibar
// <n>"; config and shelves answer empty.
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
                         {"reading_status", i % 2 ? "read" : "to_read"}});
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
          })
    {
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

    void typeText(const char* text)
    {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(root_->window(), *c);
    }

    std::string json_;
    LoopbackServer server_;
};

TEST_F(LibraryScene, TenThousandBooksShowOnlyTheTilesOnScreenAndASearchFiltersThem)
{
    startRoot();
    root_->state().api().setBaseUrl(server_.base());
    awaitTask(root_->router().go("/books"));
    ASSERT_TRUE(waitUntil([&] { return !tileTitles().isEmpty(); }));
    auto* controller = shown("libraryScreen")->property("controller").value<LibraryController*>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->booksList()->shownCount(), 10000);
    const QStringList first = tileTitles();
    EXPECT_LT(first.size(), 100) << "tiles exist only for what is on screen";
    EXPECT_EQ(server_.hits("/api/books"), 1);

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

    // The back arrow closes the search at once.
    QMetaObject::invokeMethod(controller, "closeSearch");
    settle();
    EXPECT_EQ(controller->booksList()->shownCount(), 10000);
}

} // namespace
