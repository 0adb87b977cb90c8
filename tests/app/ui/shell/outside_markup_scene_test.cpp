// Titles, authors and peer names that look like markup, in the real scene: the library grid, the
// bell's popover and a new peer's flash show them as typed, and nothing they name is fetched.

#include "app/services/api/api_service_fixture.h"
#include "app/ui/frame/app_scene_fixture.h"
#include "app/ui/shell/scripted_notifications.h"

#include "providers/notification_provider.h"
#include "providers/pending_peers_provider.h"
#include "ui/catalogue/list/library_controller.h"

#include <atomic>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class OutsideMarkupScene : public AppScene
{
protected:
    OutsideMarkupScene()
        : server_([this](httplib::Server& s) {
              s.Get("/api/books", [this](const httplib::Request&, httplib::Response& res) {
                  nlohmann::ordered_json books = nlohmann::ordered_json::array();
                  const std::string img = image().toStdString();
                  const std::string b = bold().toStdString();
                  books.push_back({{"id", 1}, {"title", img}, {"author", b}});
                  books.push_back({{"id", 2}, {"title", b}, {"author", img}});
                  res.set_content(nlohmann::ordered_json{{"books", books}}.dump(),
                                  "application/json");
              });
              s.Get("/api/books/tags", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content("[]", "application/json");
              });
              s.Get("/api/config", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content("{}", "application/json");
              });
              // What a rich-text label would fetch.
              s.Get("/x", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content("GIF89a", "image/gif");
              });
          })
    {
    }
    void SetUp() override
    {
        AppScene::SetUp();
        store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
        auto fromPeer = ScriptedNotifications::make(1, "connection_request", "connections", true);
        fromPeer.title = image().toStdString();
        fromPeer.body = bold().toStdString();
        auto plain = ScriptedNotifications::make(2, "something_new", "connections", true);
        plain.title = bold().toStdString();
        notifications_.stored = {fromPeer, plain};
    }

    QString image() const { return QStringLiteral("<img src=\"%1/x\">").arg(server_.base()); }
    static QString bold() { return QStringLiteral("<b>x</b>"); }

    void start()
    {
        startRoot([this](AppRoot& root) {
            root.state().replaceNotifications(
                std::make_unique<NotificationProvider>(notifications_, prefs()));
            PendingPeersProvider::Source source;
            source.pendingPeers = []() -> QCoro::Task<nlohmann::ordered_json> {
                co_return nlohmann::ordered_json::object();
            };
            source.peers = [this]() -> QCoro::Task<nlohmann::ordered_json> {
                nlohmann::ordered_json list = nlohmann::ordered_json::array();
                if (peerArrived_)
                    list.push_back({{"id", 7},
                                    {"name", image().toStdString()},
                                    {"connection_status", "pending"}});
                co_return list;
            };
            root.state().replacePendingPeers(
                std::make_unique<PendingPeersProvider>(std::move(source), false));
        });
    }

    // The shown text items whose text holds `text`, and how many of them read it as plain text.
    struct Shown
    {
        int items = 0;
        int plain = 0;
    };
    Shown shownText(const QString& text) const
    {
        Shown found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            const QVariant format = item->property("textFormat");
            if (format.isValid() && item->property("text").toString().contains(text)) {
                ++found.items;
                if (format.toInt() == Qt::PlainText)
                    ++found.plain;
            }
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        // Popups live in the overlay, under the window's content item too.
        walk(root_->window()->contentItem());
        return found;
    }

    LoopbackServer server_;
    ScriptedNotifications notifications_;
    std::atomic<bool> peerArrived_ = false;
};

} // namespace

TEST_F(OutsideMarkupScene, MarkupInTitlesAndPeerNamesShowsAsTypedAndFetchesNothing)
{
    start();
    // The page shown at start read from the default address; the grid now reads the server.
    auto* start = shown("libraryScreen")->property("controller").value<LibraryController*>();
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !start->booksList()->isLoading(); }));
    root_->state().api().setBaseUrl(server_.base());
    awaitTask(root_->router().go("/books"));
    ASSERT_TRUE(waitUntil([&] { return shownText(bold()).items >= 2; }));

    // A library asks to connect: its name shows in the flash row.
    awaitTask(root_->state().pendingPeers().refresh());
    peerArrived_ = true;
    awaitTask(root_->state().pendingPeers().refresh());
    ASSERT_TRUE(waitUntil([&] { return shown("peerFlash_7") != nullptr; }));

    click("notificationBell");
    ASSERT_TRUE(waitUntil([&] { return shown("popoverTile") != nullptr; }));
    settle(500);

    const Shown images = shownText(image());
    const Shown bolds = shownText(bold());
    // Two tiles' titles or authors, the flash row and the popover's tile, at the least.
    EXPECT_GE(images.items, 4);
    EXPECT_EQ(images.plain, images.items);
    EXPECT_GE(bolds.items, 3);
    EXPECT_EQ(bolds.plain, bolds.items);
    EXPECT_EQ(server_.hits("/x"), 0) << "a label fetched the image its text names";
}
