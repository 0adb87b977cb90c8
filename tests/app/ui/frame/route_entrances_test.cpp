// Where a user opens each page: every route of the application has a way in that a user meets (a
// rail entry, a button, a list, a menu or a sheet), named by the source that navigates there, or
// the reason it has none. A new route without a way in, an entrance removed, or an entrance
// whose address no longer reaches its route fails here. Then the entrances as a user meets them,
// on the real root and its scene: each is shown on its page and pressing it opens its route.

#include "app/support/build_paths.h"
#include "app/ui/frame/app_scene_fixture.h"
#include "app/ui/frame/entrance_walk.h"

#include "app/ui/support/view_scene.h"

#include "services/env_config.h"
#include "services/wizard_service.h"
#include "ui/frame/route_table.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

struct Entrance
{
    const char* route;
    // The source below app/ that navigates there, and the address it writes ("%1" for an id; a
    // trailing "/" is followed by one); none for a route without an entrance.
    const char* source;
    const char* address;
    // What the user does, or why there is no entrance.
    const char* how;
};

// clang-format off
const Entrance kEntrances[] = {
    {"/onboarding", "ui/shell/help/help_controller.cpp", "/onboarding", "help: take the tour again"},
    {"/login", "ui/frame/login/login_gate.cpp", "/login", "every start while a password is set"},
    {"/shelves-management", "ui/shell/quick_actions/quick_actions_controller.cpp", "/shelves-management", "quick actions: manage shelves"},
    {"/invite", "ui/frame/app_root.cpp", "/invite", "an invite link opened, or handed over by a second start"},
    {"/dashboard", "ui/shell/navigation/navigation_destinations.cpp", "/dashboard", "rail"},
    {"/games", "ui/shell/navigation/navigation_destinations.cpp", "/games", "rail, with games on"},
    {"/memory-game", "ui/games/games_hub/games_hub_controller.cpp", "/memory-game", "games hub"},
    {"/sliding-puzzle", "ui/games/games_hub/games_hub_controller.cpp", "/sliding-puzzle", "games hub"},
    {"/hangman", "ui/games/games_hub/games_hub_controller.cpp", "/hangman", "games hub"},
    {"/operation-log", "ui/settings/page/settings_controller_actions.cpp", "/operation-log", "settings, with the log viewer on"},
    {"/device-pairing", "ui/settings/page/settings_controller_actions.cpp", "/device-pairing", "settings: devices"},
    {"/sync-review", "ui/devices/pairing/device_pairing_devices.cpp", "/sync-review", "pairing page: changes to review"},
    {"/books", "ui/shell/navigation/navigation_destinations.cpp", "/books", "rail"},
    {"/books/add", "ui/catalogue/list/library_controller.cpp", "/books/add", "library: add button"},
    {"/books/:id", "ui/catalogue/list/book_list_controller.cpp", "/books/", "library: a book's card"},
    {"/books/:id/edit", "ui/catalogue/details/book_details_actions.cpp", "/books/%1/edit", "book page: edit"},
    {"/books/:id/notes", "ui/catalogue/copies_notes/book_notes_page.cpp", "/books/%1/notes", "book page: all notes"},
    {"/books/:id/copies", "ui/catalogue/details/book_details_actions.cpp", "/books/%1/copies", "book page: copies"},
    {"/search/external", "ui/shell/navigation/shell_controller.cpp", "/search/external", "top bar: online search"},
    {"/network", "ui/shell/navigation/navigation_destinations.cpp", "/network", "rail"},
    {"/network/contact/:id", nullptr, nullptr, "an older address of a contact's page, opened as /contacts/:id"},
    {"/contacts", "ui/shell/quick_actions/quick_actions_controller.cpp", "/contacts", "quick actions: my contacts (shown as the network page)"},
    {"/contacts/add", "ui/network/connections/network_screen_controller.cpp", "/contacts/add", "network page: add a connection"},
    {"/contacts/:id", "ui/network/connections/my_network_actions.cpp", "/contacts/%1?isNetwork=false", "network page: a borrower"},
    {"/scan", "ui/shell/navigation/shell_controller.cpp", "/scan", "top bar: scan"},
    {"/scan-qr", "ui/network/connections/search_peer_controller.cpp", "/scan-qr", "library search: scan a QR code"},
    {"/p2p", nullptr, nullptr, "an older address; it only sends on to /network"},
    {"/requests", "ui/shell/navigation/navigation_destinations.cpp", "/requests", "rail, with loans on"},
    {"/profile", "ui/shell/navigation/ZorbelAppBar.qml", "/profile", "top bar: avatar"},
    {"/profile/link-device", "ui/settings/page/settings_controller_actions.cpp", "/profile/link-device", "settings' devices and the pairing page: this library on a new computer"},
    {"/peers", nullptr, nullptr, "an older address of the network page, which it shows"},
    {"/peers/search", "ui/network/connections/network_screen_controller.cpp", "/peers/search", "network page's bar and quick actions: find a library"},
    {"/peers/:id/books", "ui/network/peer_details/peer_detail_controller.cpp", "/peers/%1/books", "a library's page: its books"},
    {"/peers/:id/details", "providers/network/relation_card.cpp", "/peers/%1/details", "network page: a library's card"},
    {"/statistics", "ui/home/dashboard/DashboardTab.qml", "/statistics", "dashboard: statistics"},
    {"/settings", "ui/shell/navigation/ZorbelAppBar.qml", "/settings", "top bar and rail"},
    {"/settings/migration-wizard", "ui/shell/navigation/shell_controller.cpp", "/settings/migration-wizard", "import from another catalogue"},
    {"/directory", nullptr, nullptr, "an older address; it sends on to the network page's discover tab"},
    {"/directory/:nodeId", "ui/network/discover/discover_controller.cpp", "/directory/", "discover tab: a library's catalogue"},
    {"/notifications", "ui/shell/navigation/NotificationPopover.qml", "/notifications", "top bar: notifications, see all"},
    {"/help", "ui/shell/navigation/navigation_destinations.cpp", "/help", "rail"},
    {"/animations-test", "ui/shell/help/help_controller.cpp", "/animations-test", "help, with the developer tools shown"},
    {"/network-search", "ui/network/connections/network_screen_controller.cpp", "/network-search", "network page's bar and quick actions: find a book"},
    {"/shelves", "ui/shell/quick_actions/quick_action_registry.cpp", "/shelves", "library's shelves tab, quick actions"},
    {"/feedback", "ui/shell/help/help_controller.cpp", "/feedback", "help: send feedback"},
    {"/collections", "ui/catalogue/list/library_controller.cpp", "/collections", "library's collections tab"},
    {"/settings/location", nullptr, nullptr, "an address of the settings' languages group, which the settings page shows on its own"},
    {"/collections/:id", "ui/collections/list/collection_list_controller.cpp", "/collections/", "collections tab: a collection"},
};
// clang-format on

QString sourceText(const QString& relative)
{
    QFile file(sourcePath("app") + QLatin1Char('/') + relative);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The address a user ends on: an id in place of "%1" and after a trailing "/".
QUrl reachedAddress(QString address)
{
    address.replace(QLatin1String("%1"), QLatin1String("7"));
    if (address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('7');
    return QUrl(address);
}

TEST_F(AppScene, EveryRouteHasAWayInOrSaysWhyNot)
{
    store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
    startRoot();
    const RouteTable& table = root_->router().routes();

    QSet<QString> listed;
    for (const Entrance& e : kEntrances) {
        EXPECT_FALSE(listed.contains(QString::fromLatin1(e.route)))
            << e.route << " is listed twice";
        listed.insert(QString::fromLatin1(e.route));
    }
    QSet<QString> registered;
    for (const RouteDefinition& route : table.routes()) {
        registered.insert(route.pattern);
        EXPECT_TRUE(listed.contains(route.pattern))
            << route.pattern.toStdString() << " has no entrance and no reason for none";
    }
    for (const QString& route : listed)
        EXPECT_TRUE(registered.contains(route)) << route.toStdString() << " is no route any more";

    for (const Entrance& e : kEntrances) {
        SCOPED_TRACE(e.route);
        ASSERT_NE(e.how, nullptr);
        EXPECT_FALSE(QString::fromUtf8(e.how).isEmpty());
        if (!e.source) {
            EXPECT_EQ(e.address, nullptr);
            continue;
        }
        const QString text = sourceText(QString::fromLatin1(e.source));
        ASSERT_FALSE(text.isEmpty()) << e.source << " is gone";
        EXPECT_TRUE(text.contains(QLatin1Char('"') + QString::fromLatin1(e.address)))
            << e.source << " no longer opens " << e.address;
        const auto match = table.match(reachedAddress(QString::fromLatin1(e.address)), {});
        ASSERT_TRUE(match.has_value()) << e.address << " reaches no route";
        EXPECT_EQ(match->route->pattern, QString::fromLatin1(e.route))
            << e.address << " reaches another route";
    }
}

// The entrances a user meets without records of the library; those to a record are walked over a
// core in entrances_over_a_core_test.cpp. Not walked: the login (every start behind the lock, the
// router's tests), an invite link (opened from outside), the sync review (a linked device with
// changes) and a directory entry (the hub's directory).
// clang-format off
const std::vector<Walk> kWalks = {
    {"/books", "/dashboard", {"railItem_books"}},
    {"/network", "/books", {"railItem_network"}},
    {"/requests", "/books", {"railItem_requests"}},
    {"/profile", "/books", {"railItem_profile"}},
    {"/dashboard", "/books", {"railItem_dashboard"}},
    {"/games", "/books", {"railItem_games"}},
    {"/settings", "/books", {"settingsButton"}},
    {"/help", "/books", {"railItem_help"}},
    {"/search/external", "/statistics", {"barSearchOnlineButton"}},
    {"/scan", "/statistics", {"barScanButton"}},
    {"/books/add", "/books", {"addBookButton"}},
    {"/notifications", "/books", {"notificationBell", "popoverSeeAll"}},
    {"/shelves-management", "/books", {"quickActionsButton", "quickActionSearchField=shel", "quickResult_manage_shelves"}},
    {"/contacts", "/books", {"quickActionsButton", "quickActionSearchField=contact", "quickResult_my_contacts"}, "/network"},
    {"/memory-game", "/games", {"gameCard_memory-game"}},
    {"/sliding-puzzle", "/games", {"gameCard_sliding-puzzle"}},
    {"/hangman", "/games", {"gameCard_hangman"}},
    {"/peers/search", "/network", {"networkFindLibrary"}},
    {"/network-search", "/network", {"networkSearchBooks"}},
    {"/contacts/add", "/network", {"networkAddFab", "actionEnterManually"}},
    {"/scan-qr", "/peers/search", {"emptyStateAction"}},
    {"/settings/migration-wizard", "/books", {"quickActionsButton", "quickActionSearchField=import", "quickResult_import_csv"}},
    {"/device-pairing", "/settings", {"settingsGroupHeader_modules", "moduleEntry_linked_devices"}},
    {"/profile/link-device", "/settings", {"settingsGroupHeader_modules", "moduleEntry_link_device"}},
    {"/shelves", "/books", {"sticky_tabs_tab_1"}},
    {"/collections", "/books", {"sticky_tabs_tab_2"}},
    {"/operation-log", "/settings", {"settingsGroupHeader_modules", "moduleEntry_operation_log"}},
    {"/animations-test", "/help", {"helpAnimationTestsTile"}},
    {"/onboarding", "/help", {"helpTourTile"}},
    {"/feedback", "/help", {"helpReportTile"}},
};
// clang-format on

TEST_F(AppScene, EachEntranceIsShownOnItsPageAndOpensItsRoute)
{
    // Every walk is of a listed entrance.
    QSet<QString> entrances;
    for (const Entrance& e : kEntrances)
        if (e.source)
            entrances.insert(QString::fromLatin1(e.route));
    for (const Walk& walk : kWalks)
        EXPECT_TRUE(entrances.contains(QString::fromLatin1(walk.route))) << walk.route;

    store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
    prefs().set(WizardService::kSeenKey, true);
    // Every module whose pages have entrances, and the developer tools.
    EnvConfig::setValuesForTests({{QStringLiteral("SHOW_DEV_TOOLS"), QStringLiteral("true")}});
    prefs().set("collectionsEnabled", true);
    prefs().set("operationLogViewerEnabled", true);
    startRoot();
    root_->window()->resize(1280, 800);
    for (const Walk& walk : kWalks)
        walkEntrance(*root_, walk);
}

} // namespace
