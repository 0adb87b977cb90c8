#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace vellumora {

class ThemeProvider;

// The settings that decide which destinations the navigation offers.
struct NavSwitches
{
    bool bottomNavEnabled = true;
    bool canBorrowBooks = true;
    bool canLendBooks = true;
    bool gamesEnabled = true;
    bool memoryGameEnabled = true;
    bool slidingPuzzleEnabled = true;

    static NavSwitches from(const ThemeProvider& settings);
    bool loans() const { return canBorrowBooks || canLendBooks; }
    bool games() const { return gamesEnabled && (memoryGameEnabled || slidingPuzzleEnabled); }
};

// One entry of the rail, the bottom bar, the more sheet or the drawer. A drawer group holds its
// children; a divider has no route.
struct NavDestination
{
    QString route;
    QString icon;
    QString selectedIcon;
    QString labelKey;
    QStringList prefixes; // none: the route itself is the prefix
    bool badge = false;   // carries the pending-connections badge
    bool divider = false;
    std::vector<NavDestination> children;

    QVariantMap toMap() const;
};

enum class NavForm { Rail, BottomBar, Drawer };

// The navigation's destinations and selection rules for its three forms. Matching is by plain
// text prefix of the path, so "/network-search" selects the network destination.
namespace navigation {

// Wider than 600 is wide (the rail); 600 and below use the bottom bar, or the drawer when the
// bottom bar is switched off.
NavForm formFor(double width, bool bottomNavEnabled);

std::vector<NavDestination> railDestinations(const NavSwitches& s);
// The ordinary bottom-bar destinations; the more entry follows them at index size().
std::vector<NavDestination> bottomDestinations(const NavSwitches& s);
std::vector<NavDestination> moreSheetEntries(const NavSwitches& s);
std::vector<NavDestination> drawerEntries(const NavSwitches& s);

// The selected rail destination; 0 (the library) when none matches.
int railIndex(const QString& path, const std::vector<NavDestination>& rail);
// The selected bottom destination; the more entry for the pages it leads to; else 0.
int bottomIndex(const QString& path, const std::vector<NavDestination>& bottom);
// Whether a more-sheet or drawer entry is highlighted for the path.
bool entryHighlighted(const QString& path, const NavDestination& entry);

} // namespace navigation
} // namespace vellumora
