/*
 * Builds the destination lists for the rail, bottom bar, more sheet and drawer, and decides which
 * entry a path selects. The settings are first copied into a NavSwitches, which the builders read
 * to leave out loans or games. The index functions then work on a list built this way, so the
 * caller must pass the same list it displays. List order matters: an index is a position in it,
 * and the library comes first because 0 is the fallback.
 */
#include "ui/shell/navigation/navigation_destinations.h"

#include "providers/theme_provider.h"

#include <QVariantList>

namespace vellumora {

// Copies the values, so a NavSwitches does not follow later changes of the settings and has to be
// made afresh.
NavSwitches NavSwitches::from(const ThemeProvider& settings)
{
    NavSwitches s;
    s.bottomNavEnabled = settings.bottomNavEnabled();
    s.canBorrowBooks = settings.canBorrowBooks();
    s.canLendBooks = settings.canLendBooks();
    s.gamesEnabled = settings.gamesEnabled();
    s.memoryGameEnabled = settings.memoryGameEnabled();
    s.slidingPuzzleEnabled = settings.slidingPuzzleEnabled();
    return s;
}

// Recurses through the children. The prefixes are not put in the map, so highlighting has to be
// worked out from the NavDestination itself.
QVariantMap NavDestination::toMap() const
{
    QVariantList kids;
    for (const NavDestination& child : children)
        kids.append(child.toMap());
    return {{QStringLiteral("route"), route},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("selectedIcon"), selectedIcon.isEmpty() ? icon : selectedIcon},
            {QStringLiteral("labelKey"), labelKey},
            {QStringLiteral("badge"), badge},
            {QStringLiteral("divider"), divider},
            {QStringLiteral("children"), kids}};
}

namespace navigation {

namespace {

const QStringList kLibraryPrefixes{"/books", "/shelves", "/collections"};
const QStringList kNetworkPrefixes{"/network", "/contacts", "/peers"};
const QStringList kGamesPrefixes{"/games", "/memory-game", "/sliding-puzzle"};
// Pages for which bottomIndex() selects the more entry, once no ordinary bottom destination has
// matched.
const QStringList kMorePrefixes{"/games",         "/memory-game",    "/sliding-puzzle", "/settings",
                                "/operation-log", "/device-pairing", "/sync-review",    "/help"};

// An empty list matches nothing, so callers that want the route as a fallback must test for that
// first.
bool startsWithAny(const QString& path, const QStringList& prefixes)
{
    for (const QString& prefix : prefixes)
        if (path.startsWith(prefix))
            return true;
    return false;
}

} // namespace

NavForm formFor(double width, bool bottomNavEnabled)
{
    if (width > 600)
        return NavForm::Rail;
    return bottomNavEnabled ? NavForm::BottomBar : NavForm::Drawer;
}

// With loans off and games on, the indexes run books 0, network 1, profile 2, dashboard 3, games
// 4, settings 5, help 6. Entries with empty prefixes, such as profile, are matched by their route
// in railIndex().
std::vector<NavDestination> railDestinations(const NavSwitches& s)
{
    std::vector<NavDestination> out;
    out.push_back({"/books", "book", "book", "library", kLibraryPrefixes});
    out.push_back({"/network", "people", "people", "nav_network", kNetworkPrefixes, true});
    if (s.loans())
        out.push_back({"/requests", "swap_horiz", "swap_horiz", "nav_loans", {"/requests"}});
    out.push_back({"/profile", "person", "person", "profile", {}});
    out.push_back(
        {"/dashboard", "dashboard", "dashboard", "dashboard", {"/dashboard", "/statistics"}});
    if (s.games())
        out.push_back(
            {"/games", "videogame_asset", "videogame_asset", "games_section", kGamesPrefixes});
    out.push_back({"/settings",
                   "settings",
                   "settings",
                   "nav_settings",
                   {"/settings", "/operation-log", "/device-pairing", "/sync-review"}});
    out.push_back({"/help", "help_outline", "help_outline", "nav_help", {}});
    return out;
}

std::vector<NavDestination> bottomDestinations(const NavSwitches& s)
{
    std::vector<NavDestination> out;
    out.push_back({"/books", "book", "book", "btm_library", kLibraryPrefixes});
    out.push_back({"/network", "people_outline", "people", "btm_network", kNetworkPrefixes, true});
    if (s.loans())
        out.push_back({"/requests", "swap_horiz", "swap_horiz", "btm_loans", {"/requests"}});
    // The prefix is spelled out because bottomIndex() looks at prefixes only and has no fallback
    // to the route.
    out.push_back({"/profile", "person_outline", "person", "btm_profile", {"/profile"}});
    out.push_back(
        {"/dashboard", "dashboard", "dashboard", "btm_stats", {"/dashboard", "/statistics"}});
    return out;
}

// The empty selected icon makes toMap() repeat the ordinary one.
std::vector<NavDestination> moreSheetEntries(const NavSwitches& s)
{
    std::vector<NavDestination> out;
    if (s.games())
        out.push_back({"/games", "videogame_asset", "", "games_section", kGamesPrefixes});
    out.push_back({"/settings", "settings", "", "nav_settings", {"/settings"}});
    out.push_back({"/help", "help_outline", "", "nav_help", {"/help"}});
    return out;
}

std::vector<NavDestination> drawerEntries(const NavSwitches& s)
{
    std::vector<NavDestination> out;
    out.push_back({"/books", "book", "", "nav_my_library"});
    out.push_back({"/network", "people", "", "nav_network"});
    if (s.loans())
        out.push_back({"/requests", "swap_horiz", "", "nav_loans"});
    // The divider keeps an empty route, so matching code must check the flag before the route.
    NavDestination divider;
    divider.divider = true;
    out.push_back(divider);
    out.push_back({"/profile", "person", "", "nav_profile"});
    out.push_back({"/dashboard", "dashboard", "", "nav_dashboard"});
    // games() holds only if at least one game is on, so the group has one child or two.
    // ShellController::drawerItems() recognises a group by its children.
    if (s.games()) {
        NavDestination group{"/games",
                             "videogame_asset",
                             "",
                             "games_section",
                             {"/memory-game", "/sliding-puzzle", "/games"}};
        if (s.memoryGameEnabled)
            group.children.push_back({"/memory-game", "import_contacts", "", "memory_game_title"});
        if (s.slidingPuzzleEnabled)
            group.children.push_back({"/sliding-puzzle", "apps", "", "sliding_puzzle_title"});
        out.push_back(group);
    }
    out.push_back({"/settings", "settings", "", "nav_settings"});
    out.push_back({"/help", "help_outline", "", "nav_help"});
    return out;
}

// The first match wins, so an entry placed earlier takes a path that two entries could claim.
int railIndex(const QString& path, const std::vector<NavDestination>& rail)
{
    for (std::size_t i = 0; i < rail.size(); ++i) {
        const NavDestination& d = rail[i];
        const bool match =
            d.prefixes.isEmpty() ? path.startsWith(d.route) : startsWithAny(path, d.prefixes);
        if (match)
            return int(i);
    }
    return 0;
}

int bottomIndex(const QString& path, const std::vector<NavDestination>& bottom)
{
    for (std::size_t i = 0; i < bottom.size(); ++i)
        if (startsWithAny(path, bottom[i].prefixes))
            return int(i);
    // Checked after the ordinary entries. With loans on there are five of them and "/help" gives
    // 5; with loans off it gives 4.
    if (startsWithAny(path, kMorePrefixes))
        return int(bottom.size());
    return 0;
}

bool entryHighlighted(const QString& path, const NavDestination& entry)
{
    // Every path starts with an empty route, so without this check a divider would be highlighted
    // on every page.
    if (entry.divider)
        return false;
    return entry.prefixes.isEmpty() ? path.startsWith(entry.route)
                                    : startsWithAny(path, entry.prefixes);
}

} // namespace navigation
} // namespace vellumora
