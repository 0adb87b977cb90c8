// The network leaderboard card's model: level names and chips, the "at least" filter and its
// renumbered ranks, the page height, the staleness line and the guarded refresh.

#include "app/services/app_services_fixture.h"
#include "app/ui/support/view_scene.h"
#include "app/ui/theme/quiet_settings_link.h"

#include "ui/network/leaderboard/leaderboard_card_model.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Checks the leaderboard card's model with a fixed clock, a switchable locale and a translation
// that returns keys, then once more through the real QML card. Tests hand a board of domains and
// rows to setBoard() and read back chips, pages, height and staleness, which the model derives
// from that board, the chosen level and the clock. refresh() runs the host's action and then
// blocks further calls for a while, so those tests must let the event loop run before refreshing
// again.
LeaderboardEntry cardRow(const char* name, std::int64_t level, std::int64_t score = 0,
                         bool self = false)
{
    return LeaderboardEntry({QString::fromLatin1(name), level, score, self, std::nullopt});
}

// Keys come back as they are; the staleness keys carry two "%d" so that each is seen replaced.
QString cardTranslation(const QString& key)
{
    // The real texts hold one number; with two placeholders a result such as "synced_hours_ago
    // 1/1" proves that both were filled.
    if (key.startsWith(QLatin1String("synced_")) && key != QLatin1String("synced_just_now"))
        return key + QStringLiteral(" %d/%d");
    return key;
}

struct CardHarness
{
    int refreshes = 0;
    QStringList logs;
    QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    AppLocale locale = parseLocaleTag("en");
    // The callbacks capture this harness and read its fields when called, so a test can change now
    // or locale after construction. The harness must therefore stay where it was built, and the
    // model comes last so that the fields it reads exist first.
    LeaderboardCardModel model{{cardTranslation, [this] { ++refreshes; },
                                [this](const QString& line) { logs << line; },
                                [this] { return now; }, [this] { return locale; }}};
};

QStringList chipLabels(const LeaderboardCardModel& model)
{
    QStringList out;
    for (const QVariant& chip : model.chips())
        out << chip.toMap().value(QStringLiteral("label")).toString();
    return out;
}

QVariantMap cardPage(const LeaderboardCardModel& model, int index)
{
    // Index 0 is the "collector" page and index 1 the "reader" page, whichever domains the board
    // holds; a domain without rows still has its page.
    return model.pages().at(index).toMap();
}

} // namespace

TEST(LeaderboardCard, ChipsFollowTheDistinctLevelsOfAllDomains)
{
    struct ChipCase
    {
        const char* what;
        LeaderboardCardModel::Board board;
        QStringList chips;
    };
    // Chips need at least two distinct levels, counted over the domains together: level 2 in two
    // domains gives none. Level 0 counts as distinct but gets no chip of its own, because 0 stands
    // for no filter. A chip's label is the level's name plus "+", so level 7, whose name already
    // ends in "+", reads "level_platine++".
    const QList<ChipCase> cases = {
        {"one level over two domains",
         {{"reader", {cardRow("A", 2)}}, {"lender", {cardRow("B", 2)}}},
         {}},
        {"levels 0 and 3",
         {{"collector", {cardRow("A", 0), cardRow("B", 3)}}},
         {"filter_all", "level_bronze+"}},
        {"level 7 named like 6",
         {{"cataloguer", {cardRow("A", 7)}}, {"reader", {cardRow("B", 1)}}},
         {"filter_all", "level_novice+", "level_platine++"}},
        {"nothing at all", {}, {}},
    };
    for (const ChipCase& c : cases) {
        // A fresh harness for each case keeps a selection or board from leaking into the next.
        CardHarness h;
        h.model.setBoard(c.board, std::nullopt);
        EXPECT_EQ(chipLabels(h.model), c.chips) << c.what;
    }
    CardHarness h;
    EXPECT_EQ(h.model.levelName(7), QStringLiteral("level_platine+"));
    EXPECT_EQ(LeaderboardCardModel::levelColor(9), 0xFFE5E4E2u);
    EXPECT_EQ(LeaderboardCardModel::levelColor(3), 0xFFCD7F32u);
}

TEST(LeaderboardCard, FilterKeepsAtLeastTheLevelAndRenumbers)
{
    CardHarness h;
    // Levels 1, 4, 5, 2 and 6 in board order. A filter of 4 leaves Mid, High and Top in that same
    // order, so Mid moves from second place to rank 1.
    h.model.setBoard({{"collector",
                       {cardRow("Low", 1), cardRow("Mid", 4, 30, true), cardRow("High", 5, 10),
                        cardRow("Low2", 2), cardRow("Top", 6)}},
                      {"reader", {cardRow("Quiet", 2)}}},
                     std::nullopt);
    h.model.chooseLevel(4);
    const QVariantList rows = cardPage(h.model, 0).value(QStringLiteral("rows")).toList();
    ASSERT_EQ(rows.size(), 3);
    const QVariantMap first = rows.at(0).toMap();
    EXPECT_EQ(first.value(QStringLiteral("rank")).toInt(), 1);
    // The player's own row carries a translated suffix after the name.
    EXPECT_EQ(first.value(QStringLiteral("name")).toString(),
              QStringLiteral("Mid (leaderboard_you)"));
    EXPECT_TRUE(first.value(QStringLiteral("self")).toBool());
    EXPECT_EQ(first.value(QStringLiteral("score")).toString(), QStringLiteral("30"));
    EXPECT_EQ(rows.at(2).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Top"));
    EXPECT_EQ(rows.at(2).toMap().value(QStringLiteral("levelName")).toString(),
              QStringLiteral("level_platine+"));
    // A domain entirely below the level, and one with no rows at all.
    EXPECT_EQ(cardPage(h.model, 1).value(QStringLiteral("emptyText")).toString(),
              QStringLiteral("leaderboard_empty_filter"));
    // While a filter is set, a domain without a single row shows the filter's text too;
    // "leaderboard_empty" appears once the filter is cleared.
    EXPECT_EQ(cardPage(h.model, 2).value(QStringLiteral("emptyText")).toString(),
              QStringLiteral("leaderboard_empty_filter"));

    // The selected chip again clears the filter; so does "filter_all".
    h.model.chooseLevel(4);
    EXPECT_EQ(h.model.selectedLevel(), 0);
    EXPECT_EQ(cardPage(h.model, 2).value(QStringLiteral("emptyText")).toString(),
              QStringLiteral("leaderboard_empty"));
    h.model.chooseLevel(2);
    // Level 0 is what the "filter_all" chip selects.
    h.model.chooseLevel(0);
    EXPECT_EQ(h.model.selectedLevel(), 0);

    // New rows from the host keep the chosen tab and level, even a level no row has.
    h.model.setCurrentTab(3);
    h.model.chooseLevel(5);
    // The new board has nothing above level 1, yet the selection of 5 stays, so a refresh does not
    // undo the user's choice.
    h.model.setBoard({{"collector", {cardRow("Only", 1)}}}, std::nullopt);
    EXPECT_EQ(h.model.currentTab(), 3);
    EXPECT_EQ(h.model.selectedLevel(), 5);
}

TEST(LeaderboardCard, ShowsSixRowsWithTrophiesThenRanksAndSizesByTheLongestList)
{
    CardHarness h;
    // With no rows the height is 100 rather than zero, which leaves room for the empty text.
    EXPECT_EQ(h.model.tabHeight(), 100);
    QList<LeaderboardEntry> nine, ten;
    for (int i = 0; i < 10; ++i) {
        ten << cardRow("Ten", 1);
        if (i < 9)
            nine << cardRow("Nine", 2);
    }
    // Both lists are longer than the six rows a page shows, so the height must come from the
    // capped count and not from nine or ten.
    h.model.setBoard({{"reader", nine}, {"lender", ten}}, std::nullopt);
    const QVariantList rows = cardPage(h.model, 1).value(QStringLiteral("rows")).toList();
    ASSERT_EQ(rows.size(), 6);
    // Index 2 is third place, the last with a trophy colour; from fourth place on the trophy is
    // empty and the rank is written out.
    EXPECT_EQ(rows.at(2).toMap().value(QStringLiteral("trophy")).toString(),
              QStringLiteral("#ffcd7f32"));
    const QVariantMap fourth = rows.at(3).toMap();
    EXPECT_TRUE(fourth.value(QStringLiteral("trophy")).toString().isEmpty());
    EXPECT_EQ(fourth.value(QStringLiteral("rankText")).toString(), QStringLiteral("#4"));
    EXPECT_EQ(h.model.tabHeight(), 392);
    // The height follows the unfiltered lists: a filter leaving nothing keeps it.
    h.model.chooseLevel(5);
    EXPECT_EQ(h.model.tabHeight(), 392);
    h.model.setBoard({{"reader", {cardRow("One", 1)}}}, std::nullopt);
    // One row gives 112 and six give 392, so the five extra rows add 56 each.
    EXPECT_EQ(h.model.tabHeight(), 112);
}

TEST(LeaderboardCard, StalenessCountsWholeUnits)
{
    struct AgeCase
    {
        qint64 secondsAgo;
        const char* expected;
    };
    // Units are cut, not rounded. 61 * 60 - 1 is 3659 seconds, 60 whole minutes, hence 1 hour,
    // while 3599 seconds are still 59 minutes. 90 minutes stay 1 hour, 30 hours are 1 day and 49
    // hours are 2.
    const QList<AgeCase> ages = {
        {59, "synced_just_now"},
        {-3600, "synced_just_now"}, // a time in the future
        {61 * 60 - 1, "synced_hours_ago 1/1"},
        {59 * 60 + 59, "synced_minutes_ago 59/59"},
        {90 * 60, "synced_hours_ago 1/1"},
        {30 * 3600, "synced_days_ago 1/1"},
        {49 * 3600, "synced_days_ago 2/2"},
    };
    for (const AgeCase& age : ages) {
        CardHarness h;
        // A negative age moves the stamp past the harness clock, and the model treats that as just
        // synced.
        h.model.setBoard({}, h.now.addSecs(-age.secondsAgo).toString(Qt::ISODate));
        EXPECT_EQ(h.model.staleness(), QString::fromLatin1(age.expected)) << age.secondsAgo;
    }
    CardHarness h;
    EXPECT_TRUE(h.model.staleness().isEmpty());
    // A stamp that cannot be read as a date is shown as it came; a missing one gives an empty
    // line.
    h.model.setBoard({}, QStringLiteral("yesterday-ish"));
    EXPECT_EQ(h.model.staleness(), QStringLiteral("yesterday-ish"));
}

TEST(LeaderboardCard, ScoresAndAgesAreWrittenInTheInterfaceLanguage)
{
    CardHarness h;
    h.locale = parseLocaleTag("fr");
    h.model.setBoard({{"collector", {cardRow("Grande", 3, 12345)}}},
                     h.now.addDays(-1500).toString(Qt::ISODate));
    const QVariantMap row =
        cardPage(h.model, 0).value(QStringLiteral("rows")).toList().at(0).toMap();
    EXPECT_EQ(row.value(QStringLiteral("score")).toString(), "12\u202F345");
    // French groups thousands with a narrow no-break space, U+202F, and the day count in the
    // staleness line follows the same rule as the score.
    EXPECT_EQ(h.model.staleness(), "synced_days_ago 1\u202F500/1\u202F500");
    // No new board is set here, so the changed score shows that numbers follow the current locale,
    // not the one in force at setBoard().
    h.locale = parseLocaleTag("de");
    const QVariantMap german =
        cardPage(h.model, 0).value(QStringLiteral("rows")).toList().at(0).toMap();
    EXPECT_EQ(german.value(QStringLiteral("score")).toString(), "12.345");
}

TEST(LeaderboardCard, RefreshIsGuardedForHalfASecondAndSurvivesAThrowingAction)
{
    CardHarness h;
    h.model.refresh();
    h.model.refresh();
    EXPECT_EQ(h.refreshes, 1);
    EXPECT_TRUE(h.model.refreshing());
    // The guard ends through the event loop, which qWaitFor keeps running; 2000 ms is an upper
    // bound, not the expected wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !h.model.refreshing(); }, 2000));
    h.model.refresh();
    EXPECT_EQ(h.refreshes, 2);

    int tries = 0;
    LeaderboardCardModel throwing({cardTranslation,
                                   [&] {
                                       ++tries;
                                       throw std::runtime_error("offline");
                                   },
                                   [&](const QString& line) { h.logs << line; }, nullptr});
    // The exception is caught inside refresh() and becomes a log line, so the caller sees nothing
    // thrown.
    throwing.refresh();
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(h.logs, QStringList{QStringLiteral("Leaderboard refresh failed: offline")});
    // The guard holds after a failure as well and lifts by itself, so a throwing action cannot
    // leave the card stuck in progress.
    EXPECT_TRUE(throwing.refreshing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !throwing.refreshing(); }, 2000));
}

class LeaderboardCardScene : public AppServicesTest
{
};

TEST_F(LeaderboardCardScene, TheCardShowsItsChipsAndAFilterRenumbersTheRows)
{
    const auto settings = loadedQuietSettings(prefs());
    ViewScene scene(*settings);
    CardHarness h;
    // The distinct levels over both domains are 1, 2, 3 and 5; the chip names looked up below end
    // in the level, with 0 for "filter_all".
    h.model.setBoard({{"collector",
                       {cardRow("Attic", 1, 12), cardRow("<b>Cellar</b>", 3, 40, true),
                        cardRow("Loft", 5, 90), cardRow("Porch", 2, 3)}},
                      {"reader", {cardRow("Attic", 3, 8)}}},
                     h.now.addSecs(-5400).toString(Qt::ISODate));
    QString error;
    const auto window = scene.showElement("NetworkLeaderboardCard", &h.model,
                                          QUrl::fromLocalFile(path("Scene.qml")), error);
    ASSERT_TRUE(window) << error.toStdString();
    QQuickItem* root = window->contentItem();
    for (const char* chip :
         {"leaderboardChip0", "leaderboardChip1", "leaderboardChip3", "leaderboardChip5"})
        EXPECT_TRUE(ViewScene::findShown(root, chip)) << chip;
    QQuickItem* refresh = ViewScene::findShown(root, "leaderboardRefresh");
    ASSERT_TRUE(refresh);
    // Invoking the signal runs its QML handler directly, with no mouse position or hit test
    // involved.
    QMetaObject::invokeMethod(refresh, "clicked");
    EXPECT_EQ(h.refreshes, 1);
    // No event loop turn lies between the click and this check, so the button must be hidden by
    // the binding itself.
    EXPECT_FALSE(ViewScene::findShown(root, "leaderboardRefresh")) << "the progress shows instead";
}
