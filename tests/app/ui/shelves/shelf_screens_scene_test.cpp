// The shelf screens in the real root: the library's shelves tab on "/shelves" and the shelf
// manager pushed on "/shelves-management", over a loopback server that answers the shelf list.

#include "app/services/api/api_service_fixture.h"
#include "app/ui/frame/app_scene_fixture.h"

#include "services/api/api_service.h"
#include "ui/catalogue/list/library_controller.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Runs the real root against canned HTTP answers and drives the shelf screens by item name, from
// the tab into a shelf, back through a refresh, then into the manager and out again. The server's
// hit counter shows when a reload has really asked for the list again. The root has to be started
// before its API can be pointed at the server, and that must come before the first visit to the
// shelves.
class ShelfScreensScene : public AppScene
{
protected:
    ShelfScreensScene()
        : server_([](httplib::Server& s) {
              // Atlas (2) and Dune (1) are root shelves and Bay (3) lies under Atlas, so the root
              // level has two cards and Atlas totals 2 + 3 = 5.
              s.Get("/api/books/tags", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content(R"([{"id": 1, "name": "Atlas", "count": 2},
                                      {"id": 2, "name": "Bay", "parent_id": 1, "count": 3},
                                      {"id": 3, "name": "Dune", "count": 1}])",
                                  "application/json");
              });
              s.Get("/api/books", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content(R"({"books": []})", "application/json");
              });
              s.Get("/api/config", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content("{}", "application/json");
              });
          })
    {
    }
    QString textOf(const char* name) const
    {
        // A missing item reads as empty text, so a wait can poll this before the item exists.
        QQuickItem* item = shown(name);
        return item ? item->property("text").toString() : QString();
    }

    LoopbackServer server_;
};

TEST_F(ShelfScreensScene, TheLibraryShowsItsShelvesTabAndTheManagerOpensOnTop)
{
    startRoot();
    root_->state().api().setBaseUrl(server_.base());
    awaitTask(root_->router().go("/shelves"));
    ASSERT_TRUE(waitUntil([&] { return shown("shelfCard1") != nullptr; }));
    EXPECT_EQ(textOf("shelvesCountLabel"), "2 shelves");
    ASSERT_NE(ViewScene::findShown(shown("shelfCard0"), "shelfTotal"), nullptr);
    EXPECT_EQ(ViewScene::findShown(shown("shelfCard0"), "shelfTotal")->property("text").toString(),
              "5");

    click("shelfCard0");
    ASSERT_TRUE(waitUntil([&] { return textOf("breadcrumbCurrent") == "Atlas"; }));

    // The library page's own refresh reloads the tab, back at the root level.
    const int loads = server_.hits("/api/books/tags");
    auto* library = shown("libraryScreen")->property("controller").value<LibraryController*>();
    ASSERT_NE(library, nullptr);
    library->refreshBookLists();
    // The hit count alone would pass before the view is rebuilt. Atlas holds a single sub-shelf,
    // so a second card also proves the return to the root level.
    ASSERT_TRUE(waitUntil(
        [&] { return server_.hits("/api/books/tags") > loads && shown("shelfCard1") != nullptr; }));
    EXPECT_EQ(shown("shelvesBreadcrumb"), nullptr);

    root_->router().open("/shelves-management");
    // The manager lists the tree expanded as Atlas, Bay, Dune, so the third tile appears once all
    // are loaded.
    ASSERT_TRUE(waitUntil([&] { return shown("shelfTile2") != nullptr; }));
    EXPECT_EQ(
        ViewScene::findShown(shown("shelfTile0"), "shelfTileCount")->property("text").toString(),
        "5 books");
    click("shelfManagementBack");
    ASSERT_TRUE(waitUntil([&] { return shown("shelfManagementScreen") == nullptr; }));
    EXPECT_EQ(root_->router().location(), "/shelves");
}

} // namespace
