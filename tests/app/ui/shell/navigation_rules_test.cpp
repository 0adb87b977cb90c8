/*
 * Pins the rules that turn a window width, a path and the user's switches into navigation, and a
 * notification into its texts, icon and page. The navigation tests build destination lists from a
 * NavSwitches value and pass them back into the index functions, so an expected index is a
 * position in the list for those same switches. The text tests pass in a translate function,
 * either a stub or one backed by the application's .po files. A last check walks the default
 * tables and looks up their label keys in the file of each supported language.
 */
#include "services/translation_service.h"
#include "ui/shell/navigation/navigation_destinations.h"
#include "ui/shell/navigation/notification_texts.h"
#include "utils/locale/language_tags.h"

#include "app/support/build_paths.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vellumora;
namespace nav = vellumora::navigation;

namespace {

// Both loan switches go off together here; the loans destination is expected to vanish for this
// combination, and a single switch off is not covered.
NavSwitches noLoans()
{
    NavSwitches s;
    s.canBorrowBooks = false;
    s.canLendBooks = false;
    return s;
}

// With neither game left the games destination itself is expected to go, not just its two entries.
NavSwitches gamesWithoutItsGames()
{
    NavSwitches s;
    s.memoryGameEnabled = false;
    s.slidingPuzzleEnabled = false;
    return s;
}

TEST(NavigationForm, WiderThan600IsTheRailAndTheBottomBarSwitchPicksTheNarrowForm)
{
    // The limit is exclusive: 601 is a rail whatever the switch says, while 600 still counts as
    // narrow and lets the switch decide.
    EXPECT_EQ(nav::formFor(601, true), NavForm::Rail);
    EXPECT_EQ(nav::formFor(601, false), NavForm::Rail);
    EXPECT_EQ(nav::formFor(600, true), NavForm::BottomBar);
    EXPECT_EQ(nav::formFor(600, false), NavForm::Drawer);
    EXPECT_EQ(nav::formFor(320, false), NavForm::Drawer);
}

// One row gives a path, the switches in force and the expected position in the rail and in the
// bottom bar. The path is a C string so that a failing row can print it directly.
struct IndexCase
{
    const char* path;
    NavSwitches switches;
    int rail;
    int bottom;
};

// Rail: books 0, network 1, loans 2, profile 3, dashboard 4, games 5, settings 6, help 7 (one
// less from loans on when loans are off, games left out without a game). Bottom: books 0,
// network 1, loans 2, profile 3, dashboard 4, more 5 (4 without loans).
TEST(NavigationIndex, PathAndSettingsSelectTheRailAndBottomDestination)
{
    const NavSwitches all;
    // A path that belongs to no listed destination falls back to 0, which is why /requests without
    // loans gives 0 and 0. /games without games shows the two forms parting: the rail has lost the
    // entry and gives 0, while the bottom bar still gives 5, its last item. Removing an entry
    // shifts those after it, so /help moves from 7 to 6 on the rail.
    const IndexCase cases[] = {
        {"/books", all, 0, 0},
        {"/shelves/3", all, 0, 0},
        {"/network-search", all, 1, 1},
        {"/peers/4", all, 1, 1},
        {"/requests", all, 2, 2},
        {"/requests", noLoans(), 0, 0},
        {"/profile/link-device", all, 3, 3},
        {"/profile", noLoans(), 2, 2},
        {"/statistics", all, 4, 4},
        {"/games", all, 5, 5},
        {"/memory-game", all, 5, 5},
        {"/games", gamesWithoutItsGames(), 0, 5},
        {"/settings/migration-wizard", all, 6, 5},
        {"/sync-review", all, 6, 5},
        {"/settings", noLoans(), 5, 4},
        {"/help", all, 7, 5},
        {"/help", gamesWithoutItsGames(), 6, 5},
        {"/hangman", all, 0, 0},
        {"/notifications", all, 0, 0},
        {"/scan", all, 0, 0},
        {"/feedback", all, 0, 0},
        {"/search/external", all, 0, 0},
    };
    for (const IndexCase& c : cases) {
        const QString path = QString::fromLatin1(c.path);
        // The index is computed against the list built from the row's own switches; a list built
        // from other switches would shift the positions.
        EXPECT_EQ(nav::railIndex(path, nav::railDestinations(c.switches)), c.rail) << c.path;
        EXPECT_EQ(nav::bottomIndex(path, nav::bottomDestinations(c.switches)), c.bottom) << c.path;
    }
}

TEST(NavigationIndex, LoansAndGamesLeaveEveryFormTogether)
{
    // Flattens the entries and their direct children into one list of routes, so an entry nested
    // under a parent is found too. Deeper levels are not walked.
    auto routes = [](const std::vector<NavDestination>& items) {
        QStringList out;
        for (const NavDestination& d : items) {
            out << d.route;
            for (const NavDestination& c : d.children)
                out << c.route;
        }
        return out;
    };
    const NavSwitches off = noLoans();
    // Contains on a string list compares whole strings, so a longer route that merely starts with
    // /requests would not count.
    EXPECT_FALSE(routes(nav::railDestinations(off)).contains("/requests"));
    EXPECT_FALSE(routes(nav::bottomDestinations(off)).contains("/requests"));
    EXPECT_FALSE(routes(nav::drawerEntries(off)).contains("/requests"));

    const NavSwitches noGames = gamesWithoutItsGames();
    EXPECT_FALSE(routes(nav::railDestinations(noGames)).contains("/games"));
    EXPECT_FALSE(routes(nav::moreSheetEntries(noGames)).contains("/games"));
    EXPECT_FALSE(routes(nav::drawerEntries(noGames)).contains("/games"));

    // With one of two games off, just that game's entry may go.
    NavSwitches memoryOnly;
    memoryOnly.slidingPuzzleEnabled = false;
    // Filter matches substrings, unlike the contains checks above, so a route with a query or a
    // longer path would be counted as well. Exactly one memory game entry also rules out a
    // duplicate.
    EXPECT_EQ(routes(nav::drawerEntries(memoryOnly)).filter("/sliding-puzzle").size(), 0);
    EXPECT_EQ(routes(nav::drawerEntries(memoryOnly)).filter("/memory-game").size(), 1);
    // The hangman game has no entry anywhere.
    for (const auto& items : {nav::railDestinations({}), nav::bottomDestinations({}),
                              nav::moreSheetEntries({}), nav::drawerEntries({})})
        EXPECT_FALSE(routes(items).contains("/hangman"));
}

TEST(NavigationIndex, OnlyTheNetworkDestinationCarriesTheBadge)
{
    for (const auto& items : {nav::railDestinations({}), nav::bottomDestinations({})}) {
        // Comparing the flag with the route test checks both directions: /network must carry the
        // badge and the other destinations must not.
        for (const NavDestination& d : items)
            EXPECT_EQ(d.badge, d.route == "/network") << d.route.toStdString();
    }
}

// The texts of one translation file, as the shell's translate function hands them out.
notification_texts::Translate filesTexts(const char* language)
{
    // A file that cannot be opened gives an empty table, so the keys come back as their own text
    // and the comparisons in the calling test fail visibly.
    QFile file(
        vellumora::testing::sourcePath(QStringLiteral("app/assets/i18n/%1.po").arg(language)));
    const auto table = file.open(QIODevice::ReadOnly)
                           ? TranslationService::parsePo(QString::fromUtf8(file.readAll()))
                           : QHash<QString, QString>();
    // The table is captured by value because the returned function outlives this call.
    return [table](const QString& key) { return table.value(key, key); };
}

TEST(NotificationTexts, RelativeTimeByAgeInTheInterfaceLanguage)
{
    // A fixed present keeps the expected texts independent of the day the test runs.
    const QDateTime now = QDateTime::fromString("2026-03-20T12:00:00", Qt::ISODate);
    const struct
    {
        const char* language;
        // Subtracted from the fixed present, so a negative value is a time in the future: -300 is
        // five minutes ahead and still reads as just now.
        qint64 secondsAgo;
        const char* expected;
    } cases[] = {
        {"en", 0, "just now"},     {"en", -300, "just now"},  {"en", 59, "just now"},
        {"en", 90, "1 min"},       {"en", 59 * 60, "59 min"}, {"en", 60 * 60, "1 h"},
        {"en", 23 * 3600, "23 h"}, {"en", 24 * 3600, "1 d"},  {"en", 6 * 86400, "6 d"},
        {"en", 8 * 86400, "12/3"}, {"fr", 2 * 86400, "2 j"},  {"de", 90, "1 Min."},
        {"de", 30, "gerade eben"}, {"tr", 3 * 3600, "3 sa"},
    };
    for (const auto& c : cases) {
        // The timestamp goes in as ISO text, the form in which relativeTime parses it.
        const QString created = now.addSecs(-c.secondsAgo).toString(Qt::ISODate);
        EXPECT_EQ(notification_texts::relativeTime(created, now, filesTexts(c.language)),
                  c.expected)
            << c.language << " " << c.secondsAgo;
    }
    const auto english = filesTexts("en");
    EXPECT_EQ(notification_texts::relativeTime("2026-03-05T08:00:00", now, english), "5/3");
    // An older date in another month shows that the second number is the month.
    EXPECT_EQ(notification_texts::relativeTime("2026-02-05T08:00:00", now, english), "5/2");
    // Text that is no date gives an empty string rather than an error or the raw input.
    EXPECT_EQ(notification_texts::relativeTime("yesterday", now, english), "");
}

TEST(NotificationTexts, TitlesFillTheirPlaceholdersOnce)
{
    // A stub with its own wording, so the placeholder rules are checked without depending on the
    // real translations.
    const auto translate = [](const QString& key) {
        if (key == "notif_borrow_request")
            return QStringLiteral("{name} asks for {book}");
        if (key == "notif_connection_request")
            return QStringLiteral("{name} wants in");
        if (key == "notif_wishlist_match")
            return QStringLiteral("{book} at {source}");
        if (key == "notif_peer_connected")
            return QStringLiteral("{name} joined");
        if (key == "notif_loan_offer")
            return QStringLiteral("{name} offers {book}");
        if (key == "notif_new_follower")
            return QStringLiteral("{name} follows");
        if (key == "notif_follow_request")
            return QStringLiteral("{name} would follow");
        // An unlisted key comes back unchanged, which stands for a type without a text of its own.
        return key;
    };
    using notification_texts::formatTitle;
    EXPECT_EQ(formatTitle("borrow_request", "Dune", QString("Ann"), translate),
              "Ann asks for Dune");
    // A missing name fills its placeholder with nothing, and the space after it stays.
    EXPECT_EQ(formatTitle("borrow_request", "Dune", std::nullopt, translate), " asks for Dune");
    // A library named like a placeholder stays as it is.
    EXPECT_EQ(formatTitle("borrow_request", "Dune", QString("{book}"), translate),
              "{book} asks for Dune");
    // For connection requests the title argument itself is the name, so no separate name is
    // needed. The wishlist match below puts the third argument into {source} instead of {name}.
    EXPECT_EQ(formatTitle("connection_request", "Attic", std::nullopt, translate),
              "Attic wants in");
    EXPECT_EQ(formatTitle("wishlist_match", "Dune", QString("Attic"), translate), "Dune at Attic");
    EXPECT_EQ(formatTitle("peer_connected", "Attic", std::nullopt, translate), "Attic joined");
    EXPECT_EQ(formatTitle("loan_offer", "Dune", QString("Attic"), translate), "Attic offers Dune");
    // A follow names the follower in its title.
    EXPECT_EQ(formatTitle("new_follower", "Attic", std::nullopt, translate), "Attic follows");
    EXPECT_EQ(formatTitle("follow_request", "Attic", std::nullopt, translate),
              "Attic would follow");
    // The stub has no text for this type, so the stored title is shown and not the bare key.
    EXPECT_EQ(formatTitle("loan_due_today", "Due today", std::nullopt, translate), "Due today");
}

TEST(NotificationTexts, EventTypesOpenTheirPages)
{
    using notification_texts::styleFor;
    // The route carries its query, so the page opens on the matching tab: a returned book leads to
    // the lent side, a reclaimed one to the borrowed side.
    EXPECT_EQ(styleFor("borrow_request").route, "/requests?tab=requests");
    EXPECT_EQ(styleFor("book_returned").route, "/requests?tab=lent&status=returned");
    EXPECT_EQ(styleFor("book_reclaimed").route, "/requests?tab=borrowed");
    EXPECT_EQ(styleFor("follow_request").route, "/network");
    EXPECT_EQ(styleFor("loan_due_reminder").route, "/notifications");
    EXPECT_EQ(styleFor("loan_due_reminder").icon, "notifications");
}

TEST(NotificationTexts, BadgeTexts)
{
    using notification_texts::badgeText;
    EXPECT_EQ(badgeText(0), "");
    // Zero and negative counts both give an empty text, so no badge number is shown.
    EXPECT_EQ(badgeText(-1), "");
    EXPECT_EQ(badgeText(12), "12");
    EXPECT_EQ(badgeText(99), "99");
    // The cap starts above 99: 99 is written out and 100 becomes 99+. Passing false as the second
    // argument lifts it.
    EXPECT_EQ(badgeText(100), "99+");
    EXPECT_EQ(badgeText(100, false), "100");
}

// Labels reached through the tables (not literals at the call) exist in every language.
TEST(NavigationTexts, EveryTableKeyHasATextInEveryLanguage)
{
    // The same key may be added by several forms; duplicates do no harm, as the list is just
    // looked up.
    QStringList keys{"nav_more"};
    for (const auto& items : {nav::railDestinations({}), nav::bottomDestinations({}),
                              nav::moreSheetEntries({}), nav::drawerEntries({})}) {
        for (const NavDestination& d : items) {
            // A divider is exempt from the label check, but its children, if it had any, would
            // still be collected.
            if (!d.divider)
                keys << d.labelKey;
            for (const NavDestination& c : d.children)
                keys << c.labelKey;
        }
    }
    // These types are listed by hand, so a new type with a text needs adding here before its
    // translations are checked.
    for (const char* type :
         {"connection_request", "connection_accepted", "borrow_request", "borrow_accepted",
          "borrow_rejected", "book_returned", "book_reclaimed", "wishlist_match", "welcome",
          "peer_connected", "loan_offer"})
        keys << QStringLiteral("notif_") + type;
    for (const QString& language : supportedUiLanguages()) {
        QFile file(vellumora::testing::sourcePath("app/assets/i18n/" + language + ".po"));
        // A missing file ends the whole test at once, so languages after it are not checked in
        // that run.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto table = TranslationService::parsePo(QString::fromUtf8(file.readAll()));
        // The lookup has no fallback to the key, so an absent entry and an empty translation both
        // fail.
        for (const QString& key : keys)
            EXPECT_FALSE(table.value(key).isEmpty())
                << key.toStdString() << " in " << language.toStdString();
    }
}

} // namespace
