// The entrances to a library's records as a user meets them, on the real root and its scene over
// the real core: a book's card, its page's edit, copies and all-notes buttons, the dashboard's
// insights once there is a book, another library's card (its books) and its menu (its details), a
// borrower and a collection. Each is shown on its page and pressing it opens its route (the routes
// and the entrances without records are in route_entrances_test.cpp).

#include "app/ui/frame/entrance_walk.h"
#include "app/ui/frame/two_libraries_scene.h"

#include "src/native/api/core_notes.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

class EntrancesOverACore : public TwoLibrariesScene
{
protected:
    // What the core's local API answers for a record it made.
    ordered_json created(const char* path, ordered_json fields)
    {
        const HttpResponse answer = awaitTask(server.post(QString::fromLatin1(path), fields));
        EXPECT_TRUE(answer.isSuccess()) << path;
        return answer.data;
    }
};

INSTANTIATE_TEST_SUITE_P(Bridge, EntrancesOverACore, ::testing::Values(true));

} // namespace

TEST_P(EntrancesOverACore, EachEntranceToARecordIsShownAndOpensItsRoute)
{
    const ordered_json dune =
        created("/api/books", {{"title", "Dune"}, {"author", "Frank Herbert"}, {"owned", true}});
    const ordered_json& bookRecord = dune.contains("book") ? dune["book"] : dune;
    ASSERT_TRUE(bookRecord.contains("id")) << dune.dump();
    const std::int64_t book = bookRecord["id"].get<std::int64_t>();
    // More notes than the book's page shows: it offers them all.
    for (int note = 1; note <= 6; ++note)
        awaitTask(native::createBookNote(static_cast<std::int32_t>(book),
                                         "Note " + std::to_string(note), std::nullopt));
    created("/api/contacts", {{"name", "Curie"}, {"first_name", "Marie"}});
    ASSERT_GT(connectBothWays(), 0);
    addOnB("The Left Hand of Darkness");
    const std::string bookPage = "/books/" + std::to_string(book);

    created("/api/collections", {{"name", "Favourites"}});
    prefs().set("collectionsEnabled", true);
    startRoot();
    root->loadScene();
    ASSERT_NE(root->window(), nullptr);
    root->window()->resize(1280, 800);

    const std::vector<Walk> walks = {
        // With collections on, the library groups its books by collection.
        {"/books/:id", "/books", {"groupBookTile"}},
        {"/books/:id/edit", bookPage.c_str(), {"editBookButton"}},
        {"/books/:id/copies", bookPage.c_str(), {"manageCopiesButton"}},
        {"/books/:id/notes", bookPage.c_str(), {"viewAllNotesButton"}},
        {"/statistics", "/dashboard", {"dashboardInsights"}},
        {"/peers/:id/books", "/network", {"libraryCard_*"}},
        {"/peers/:id/details", "/network", {"libraryCardMore", "relationAction_view_profile"}},
        {"/contacts/:id", "/network", {"memberTile_*"}},
        {"/collections/:id", "/collections", {"collectionCard_0"}},
    };
    for (const Walk& walk : walks)
        walkEntrance(*root, walk);
}
