// The notification centre in the real scene, over a scripted notification store: opening it
// marks everything read, titles show as plain text, dismissing the last tile shows the empty
// page.

#include "app/ui/frame/app_scene_fixture.h"
#include "app/ui/shell/scripted_notifications.h"

#include "ui/network/notifications/notifications_controller.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Runs the notification page inside the app scene, with the provider replaced by one built over
// the scripted store. SetUp() fills that store with two unread notifications, start() builds the
// root and installs the provider, and only then can the test open the page. What the page does
// comes back through the root's state, the shown items and the store's record of dismissals.
class NotificationsScene : public AppScene
{
protected:
    void SetUp() override
    {
        AppScene::SetUp();
        store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
        auto markup = ScriptedNotifications::make(1, "something_new", "connections", true);
        markup.title = "<b>x</b>";
        scripted_.stored = {markup,
                            ScriptedNotifications::make(2, "borrow_request", "loans", true)};
        // Back-dated by 90 seconds, which in whole minutes reads as the "1 min" the test expects
        // and leaves 30 seconds before it would turn into 2.
        for (auto& n : scripted_.stored)
            n.createdAt =
                QDateTime::currentDateTimeUtc().addSecs(-90).toString(Qt::ISODate).toStdString();
    }
    void start()
    {
        startRoot([this](AppRoot& root) {
            root.state().replaceNotifications(
                std::make_unique<NotificationProvider>(scripted_, prefs()));
        });
    }
    int tileCount() const
    {
        // A list that is not shown counts as 0, so the test can poll this before the page exists.
        QQuickItem* list = shown("notificationList");
        return list ? list->property("count").toInt() : 0;
    }

    ScriptedNotifications scripted_;
};

} // namespace

TEST_F(NotificationsScene, OpeningMarksReadShowsPlainTitlesAndDismissingEmptiesThePage)
{
    start();
    root_->router().open("/notifications");
    ASSERT_TRUE(waitUntil([&] { return shown("notificationsScreen") != nullptr; }))
        << root_->router().location().toStdString();
    ASSERT_TRUE(waitUntil([&] { return tileCount() == 2; }))
        << tileCount() << " " << (shown("notificationsEmpty") != nullptr) << " "
        << root_->state().notifications().notifications().size();
    ASSERT_TRUE(waitUntil([&] { return root_->state().notifications().unreadCount() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return shown("notificationsMarkAllRead") == nullptr; }))
        << "nothing left to mark read";
    ASSERT_NE(shown("notificationsClearAll"), nullptr);

    QQuickItem* first = shown("notificationTile_1");
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->height(), 40) << "a tile has its row's height";
    EXPECT_GT(shown("notificationList")->height(), 200);
    QQuickItem* title = find(first, "notificationTitle");
    ASSERT_NE(title, nullptr);
    // The raw markup in the text is not enough: the format below is what keeps it from being drawn
    // as bold.
    EXPECT_EQ(title->property("text").toString(), "<b>x</b>");
    EXPECT_EQ(title->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(find(first, "notificationTime")->property("text").toString(), "1 min");

    for (const char* tile : {"notificationTile_1", "notificationTile_2"}) {
        // Each tile is looked up afresh after settle(), because the previous dismissal has changed
        // the list.
        QQuickItem* dismiss = find(shown(tile), "notificationDismiss");
        ASSERT_NE(dismiss, nullptr);
        QMetaObject::invokeMethod(dismiss, "clicked");
        settle();
    }
    EXPECT_TRUE(waitUntil([&] { return shown("notificationsEmpty") != nullptr; }));
    EXPECT_EQ(shown("notificationsClearAll"), nullptr);
    EXPECT_EQ(scripted_.dismissed, (std::vector<int>{1, 2}));
}
