// The hub's library search in the real scene: the hint before a search, then the cards with
// their state's button, names shown as plain text.

#include "app/ui/frame/app_scene_fixture.h"

#include "ui/network/connections/search_peer_controller.h"

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// Puts the hub's search page through one search in the running app, with a scripted answer in
// place of the hub. The answer has one library that is active, one pending and one with neither id
// nor status, and the cards are numbered from 0 in that order. The test opens the page by its
// route, takes the controller from the screen, swaps in the script and only then types and
// submits.
QCoro::Task<ApiResponse> sceneHubLibraries(QString)
{
    co_return ApiResponse::withData(
        200, QStringLiteral("/api/peers/search"),
        ordered_json{{"data", ordered_json::array({
                                  {{"id", 7},
                                   {"name", "Les Lumières"},
                                   {"url", "http://10.0.0.7"},
                                   {"status", "active"}},
                                  {{"id", 8},
                                   {"name", "<b>Atelier</b>"},
                                   {"url", "http://10.0.0.8"},
                                   {"status", "pending"}},
                                  {{"name", "Sans statut"}, {"url", "http://10.0.0.9"}},
                              })}});
}

class SearchPeerScene : public AppScene
{
};

} // namespace

TEST_F(SearchPeerScene, HintFirstThenOneCardPerLibraryWithItsStatesButton)
{
    startRoot();
    root_->router().open("/peers/search");
    // The page comes up some time after the route is opened, and the controller can be read only
    // from a screen that exists.
    ASSERT_TRUE(waitUntil([&] { return shown("searchPeerScreen") != nullptr; }))
        << root_->router().location().toStdString();
    EXPECT_NE(shown("peerSearchHint"), nullptr);
    EXPECT_EQ(shown("peerSearchProgress"), nullptr);

    auto* controller = qobject_cast<SearchPeerController*>(
        shown("searchPeerScreen")->property("controller").value<QObject*>());
    ASSERT_NE(controller, nullptr);
    // Has to be in place before the first submit, so that the typed search gets this answer and
    // not one from the real service.
    controller->setSearchForTests(sceneHubLibraries);
    // Pressing the arrow with nothing typed starts nothing.
    click("peerSearchSubmit");
    EXPECT_NE(shown("peerSearchHint"), nullptr);

    shown("peerSearchField")->setProperty("text", QStringLiteral("lyon"));
    click("peerSearchSubmit");
    // Card 2 is the last of the three, so the wait ends only when the whole answer is laid out.
    ASSERT_TRUE(waitUntil([&] { return shown("peerSearchResult_2") != nullptr; }));
    EXPECT_EQ(shown("peerSearchHint"), nullptr);

    struct CardButtons
    {
        const char* card;
        bool browse;
        bool sent;
        bool add;
    };
    // Each card must have exactly one of the three buttons: active can be browsed, pending shows
    // the request as sent, and a missing status offers to add. Looking inside the card keeps the
    // neighbours' buttons out of it.
    for (const CardButtons& c : {CardButtons{"peerSearchResult_0", true, false, false},
                                 CardButtons{"peerSearchResult_1", false, true, false},
                                 CardButtons{"peerSearchResult_2", false, false, true}}) {
        QQuickItem* card = shown(c.card);
        ASSERT_NE(card, nullptr) << c.card;
        EXPECT_EQ(find(card, "peerSearchBrowse") != nullptr, c.browse) << c.card;
        EXPECT_EQ(find(card, "peerSearchSent") != nullptr, c.sent) << c.card;
        EXPECT_EQ(find(card, "peerSearchAdd") != nullptr, c.add) << c.card;
        // A card whose content gave it no height would still be found by name.
        EXPECT_GT(card->height(), 60) << c.card;
    }
    QQuickItem* name = find(shown("peerSearchResult_1"), "peerSearchResultName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("<b>Atelier</b>"));
    // The tags come back from the text property either way; the format is what keeps them from
    // being drawn as bold.
    EXPECT_EQ(name->property("textFormat").toInt(), Qt::PlainText);
}
