// The notification centre's controller over the real NotificationProvider, with the core's
// notification store scripted behind the facade.

#include "app/services/api/api_service_fixture.h"
#include "app/ui/shell/scripted_notifications.h"

#include "providers/theme_provider.h"
#include "ui/network/notifications/notification_center_texts.h"
#include "ui/network/notifications/notifications_controller.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// Stands in for the real translations. Templates keep their placeholders, so a test can see which
// value lands in which slot, and a key not listed here comes back unchanged.
QString testTranslate(const QString& key)
{
    if (key == QLatin1String("notif_borrow_request"))
        return QStringLiteral("{name} asks for {book}");
    if (key == QLatin1String("notif_wishlist_match"))
        return QStringLiteral("{book} at {source}");
    if (key == QLatin1String("notif_loan_offer"))
        return QStringLiteral("{name} offers {book}");
    if (key == QLatin1String("time_just_now"))
        return QStringLiteral("just now");
    if (key == QLatin1String("time_minutes_short"))
        return QStringLiteral("{count} min");
    if (key == QLatin1String("time_hours_short"))
        return QStringLiteral("{count} h");
    if (key == QLatin1String("time_days_short"))
        return QStringLiteral("{count} d");
    return key;
}

// One call of the controller's navigation callback, kept so a test can check both the route and
// the data handed along with it.
struct Navigation
{
    QString location;
    QVariant extra;
};

// Wires the controller to a real provider and real settings. The notification store, the peer list
// and the navigation are replaced by members that a test can change or read.
class NotificationCentre : public ApiServiceTest
{
protected:
    void SetUp() override
    {
        ApiServiceTest::SetUp();
        settings = std::make_unique<ThemeProvider>(prefs());
        awaitTask(settings->loadSettings());
        // Two categories, with two of the three entries under loans, so a category filter gives a
        // different count from the full list.
        scripted.stored = {
            ScriptedNotifications::make(1, "connection_request", "connections", true),
            ScriptedNotifications::make(2, "borrow_request", "loans", true),
            ScriptedNotifications::make(3, "book_returned", "loans", false)};
        provider = std::make_unique<NotificationProvider>(scripted, prefs());
        controller = std::make_unique<NotificationsController>(
            *provider, *settings, [this] { return peerList(); },
            [this](const QString& location, const QVariant& extra) {
                // Navigation is only recorded, so no router or page is needed.
                navigations.push_back({location, extra});
            });
        controller->setTranslateForTests(testTranslate);
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp, because the controller was built on the
        // provider and the settings, and the provider on the scripted store.
        controller.reset();
        provider.reset();
        settings.reset();
        ApiServiceTest::TearDown();
    }

    // Reads `peers` at the time of the call, so a test may replace the list between two taps. The
    // count lets a test prove that a tap asked for no list.
    QCoro::Task<ApiResponse> peerList()
    {
        ++peerRequests;
        co_return ApiResponse::withData(200, "/api/peers", peers);
    }

    // Taps the tile of a notification of this type and answers where it led.
    std::optional<Navigation> tapEvent(const char* type, std::optional<std::string> entityType = {},
                                       std::optional<std::string> entityId = {})
    {
        auto n = ScriptedNotifications::make(50, type, "loans", true);
        n.entityType = std::move(entityType);
        n.entityId = std::move(entityId);
        // The store is replaced and then loaded, so the provider knows notification 50 before it
        // is tapped.
        scripted.stored = {n};
        awaitTask(provider->loadNotifications());
        navigations.clear();
        controller->tap(50);
        // The tap is not awaited here. These passes of the event loop let the work it queued run
        // before the recorded navigations are read.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (navigations.empty())
            return std::nullopt;
        return navigations.back();
    }

    ScriptedNotifications scripted;
    std::unique_ptr<ThemeProvider> settings;
    std::unique_ptr<NotificationProvider> provider;
    std::unique_ptr<NotificationsController> controller;
    std::vector<Navigation> navigations;
    // Empty by default, so a wish list match finds no peer unless the test fills the list.
    ordered_json peers = {{"data", ordered_json::array()}};
    int peerRequests = 0;
};

} // namespace

TEST_F(NotificationCentre, OpeningListsEverythingAndMarksItRead)
{
    // Loading one category first leaves a filter set, otherwise the reset checked below would
    // prove nothing.
    awaitTask(provider->loadNotifications(QStringLiteral("loans")));
    awaitTask(provider->refreshUnreadCount());
    ASSERT_TRUE(controller->showMarkAllRead());

    awaitTask(controller->start());
    EXPECT_FALSE(provider->currentCategory().has_value()) << "the filter is reset to all";
    EXPECT_EQ(controller->tiles()->rowCount(), 3);
    EXPECT_EQ(provider->unreadCount(), 0);
    EXPECT_FALSE(controller->showMarkAllRead());
    for (const auto& tile : controller->tiles()->tiles())
        EXPECT_FALSE(tile.unread);
    // Reading does not remove tiles: all three are still listed, so there is still something to
    // clear.
    EXPECT_TRUE(controller->showClearAll());
}

TEST_F(NotificationCentre, TapsOpenTheEventsPlace)
{
    const struct
    {
        const char* type;
        const char* opens; // "" = nothing
    } table[] = {
        {"connection_request", "/network"},
        {"follow_request", "/network"},
        {"borrow_request", "/requests?tab=requests"},
        {"borrow_accepted", "/requests?tab=borrowed"},
        {"borrow_rejected", "/requests?tab=requests"},
        {"book_returned", "/requests?tab=lent&status=returned"},
        {"book_reclaimed", "/requests?tab=borrowed"},
        {"loan_due_today", ""},
        {"welcome", ""},
        {"something_new", ""},
    };
    for (const auto& row : table) {
        const auto opened = tapEvent(row.type);
        // A tap that led nowhere gives a null QString, which compares equal to the "" of the
        // table.
        EXPECT_EQ(opened ? opened->location : QString(), row.opens) << row.type;
        EXPECT_TRUE(scripted.stored[0].readAt.has_value()) << row.type << " is marked read";
    }
}

TEST_F(NotificationCentre, WishlistMatchOpensThePeersCatalogueOrTheWishList)
{
    // The peer wanted is second in the list, so taking the first entry instead of matching the id
    // would fail.
    peers = ordered_json::parse(R"({"data": [
        {"id": 7, "name": "Other"},
        {"id": 12, "name": "Rue des Livres", "url": "http://10.0.0.4:8001",
         "relay_url": "", "mailbox_id": "m-1", "library_uuid": "lib-12"}]})");
    // The part before the colon is the peer's id: "12:9780441013593" leads to peer 12.
    auto opened = tapEvent("wishlist_match", "peer", "12:9780441013593");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->location, "/peers/12/books");
    const QVariantMap extra = opened->extra.toMap();
    EXPECT_EQ(extra.value("id").toLongLong(), 12);
    EXPECT_EQ(extra.value("name").toString(), "Rue des Livres");
    EXPECT_EQ(extra.value("url").toString(), "http://10.0.0.4:8001");
    EXPECT_TRUE(extra.value("hasRelayCredentials").toBool()) << "an empty relay address counts";
    EXPECT_EQ(extra.value("nodeId").toString(), "lib-12");
    EXPECT_EQ(extra.value("initialSearch").toString(), "Dune");

    // Peer 13 is not in the list, so the tap falls back to the wish list.
    opened = tapEvent("wishlist_match", "peer", "13:x");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->location, "/books?status=wanting");

    // Three unusable references: no entity type, no colon, and an id that is not a number. Each
    // must fall back before the peer list is asked for.
    const int asked = peerRequests;
    for (const auto& [type, ref] : std::vector<std::pair<std::optional<std::string>, std::string>>{
             {std::nullopt, "12:x"}, {"peer", "12"}, {"peer", "twelve:x"}}) {
        opened = tapEvent("wishlist_match", type, ref);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->location, "/books?status=wanting") << ref;
    }
    EXPECT_EQ(peerRequests, asked) << "no peer list without a peer reference";

    // A reply of the wrong shape must end in the same fallback, not in an exception.
    peers = ordered_json{{"data", "not a list"}};
    opened = tapEvent("wishlist_match", "peer", "12:x");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->location, "/books?status=wanting");
}

TEST_F(NotificationCentre, TitlesAndTimes)
{
    // A fixed "now" keeps the expected texts stable. Units are rounded down: 90 seconds is "1 min"
    // and 25 hours is "1 d". Eight days back shows day and month, a time in the future counts as
    // just now, and unreadable text gives nothing.
    const QDateTime now = QDateTime::fromString("2026-03-20T12:00:00Z", Qt::ISODate);
    const struct
    {
        const char* createdAt;
        const char* shown;
    } times[] = {
        {"2026-03-20T11:58:30Z", "1 min"},    {"2026-03-19T13:00:00Z", "23 h"},
        {"2026-03-19T11:00:00Z", "1 d"},      {"2026-03-12T08:00:00Z", "12/3"},
        {"2026-03-20T12:30:00Z", "just now"}, {"yesterday", ""},
        {"2026-03-20T11:59:30Z", "just now"},
    };
    for (const auto& row : times)
        EXPECT_EQ(notification_center::relativeTime(row.createdAt, now, testTranslate), row.shown)
            << row.createdAt;

    using notification_center::displayTitle;
    // Without a body the name is filled with nothing, which leaves the leading space.
    EXPECT_EQ(displayTitle("borrow_request", "Dune", std::nullopt, testTranslate),
              " asks for Dune");
    // Filling the book first and the name afterwards would turn this into "Ann asks for Ann".
    EXPECT_EQ(displayTitle("borrow_request", "{name}", QString("Ann"), testTranslate),
              "Ann asks for {name}")
        << "a title that reads like a placeholder stays as it is";
    EXPECT_EQ(displayTitle("wishlist_match", "Dune", QString("Rue"), testTranslate), "Dune at Rue");
    EXPECT_EQ(displayTitle("loan_offer", "Dune", QString("Rue"), testTranslate), "Rue offers Dune");
    // Due notices show their body, and fall back to the title when there is none.
    EXPECT_EQ(displayTitle("loan_due_today", "Due", QString("Return Dune today"), testTranslate),
              "Return Dune today");
    EXPECT_EQ(displayTitle("loan_due_reminder", "Due soon", std::nullopt, testTranslate),
              "Due soon");
    // An unknown type shows its title as it stands, with markup characters left alone.
    EXPECT_EQ(displayTitle("mystery", "<b>x</b>", std::nullopt, testTranslate), "<b>x</b>");
}

TEST_F(NotificationCentre, FiltersFollowTheCategorySwitchesAndDismissalsEmptyThePage)
{
    awaitTask(settings->setNotifLoansEnabled(false));
    QStringList categories;
    for (const auto& chip : controller->filters())
        categories << chip.toMap().value("category").toString();
    EXPECT_EQ(categories, (QStringList{"", "connections", "discoveries"}));

    awaitTask(provider->loadNotifications());
    // Notifications 2 and 3 are loans, so with that category off only number 1 is listed, and
    // dismissing it empties the page.
    ASSERT_EQ(controller->tiles()->rowCount(), 1);
    awaitTask(provider->dismiss(1));
    EXPECT_TRUE(controller->isEmpty());
    EXPECT_FALSE(controller->showClearAll());
}
