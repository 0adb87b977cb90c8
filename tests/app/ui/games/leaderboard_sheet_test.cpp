// The leaderboard sheet's controller over the hangman state (real core, scripted lists where a
// case needs them): the chips over both lists, the filter numbering from 1 without resetting the
// lists, the dates, and what the refresh and the reset tell the user.

#include "hangman_screen_fixture.h"

#include "ui/games/leaderboard/leaderboard_rows_model.h"

#include <QSignalSpy>

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Only the name entry of each chip's map is read, so the tests compare which chips there are and
// in what order, not how they are labelled.
QStringList chipNames(const LeaderboardSheetController& sheet)
{
    QStringList out;
    for (const QVariant& chip : sheet.chips())
        out << chip.toMap().value("name").toString();
    return out;
}

} // namespace

class LeaderboardSheetTest : public HangmanScreenTest
{
protected:
    // Scripts the facade first, then waits for both loads, and only then builds the controller, so
    // a test starts with filled lists and no load under way. A second call replaces the controller
    // but keeps the same provider and facade.
    void open(std::vector<protocol::CoreHangmanScore> mine,
              std::vector<protocol::CoreHangmanLeaderboardEntry> network)
    {
        facade->topScores = std::move(mine);
        // This has to copy: the next line moves network away, and with the two swapped the cached
        // board would be left with moved-from rows.
        facade->cachedBoard = network;
        facade->rebuilds.push_back({0, std::move(network)});
        awaitTask(provider->loadTopScores());
        awaitTask(provider->loadNetworkLeaderboard());
        // The last argument stands in for the translation and puts the key in brackets, so an
        // expected message such as [leaderboard_sync_timeout] shows which key was asked for
        // without depending on a language.
        sheetController = std::make_unique<LeaderboardSheetController>(
            *provider, LeaderboardSheetTexts::of(GameKind::hangman), snackBars,
            [](const QString& key) { return QStringLiteral("[%1]").arg(key); });
    }
};

TEST_F(LeaderboardSheetTest, ChipsCoverTheDifficultiesOfBothListsAndTheGamesOwnNamesOnly)
{
    // Chips appear only when there is something to choose between: easy in both lists counts as
    // one difficulty and gives none. In the last case expert earns no chip, yet medium still gets
    // one beside the chip that leads the row.
    const struct
    {
        const char* what;
        std::vector<protocol::CoreHangmanScore> mine;
        std::vector<protocol::CoreHangmanLeaderboardEntry> network;
        QStringList chips;
    } cases[] = {
        {"one difficulty over both lists", {topScore(900, "easy")}, {boardRow("A", 1, "easy")}, {}},
        {"easy at home, hard in the network",
         {topScore(900, "easy")},
         {boardRow("A", 1, "hard")},
         {"", "easy", "hard"}},
        {"a name the game does not offer is listed but gets no chip",
         {topScore(900, "expert"), topScore(800, "medium")},
         {},
         {"", "medium"}},
    };
    for (const auto& c : cases) {
        open(c.mine, c.network);
        EXPECT_EQ(chipNames(*sheetController), c.chips) << c.what;
        // The rows are counted apart from the chips, so in the last case the expert score must
        // still be in the list: two rows, though only medium has a chip.
        EXPECT_EQ(sheetController->myScoresModel().rowCount(), int(c.mine.size())) << c.what;
    }
}

TEST_F(LeaderboardSheetTest, AFilterNumbersFromOneWithoutResettingTheLists)
{
    // The scores run downwards and the two hard ones come fifth and sixth, so a rank taken from
    // the whole list would read 5 where the filtered list must read 1.
    open({topScore(900, "easy"), topScore(850, "medium"), topScore(800, "easy"),
          topScore(700, "medium"), topScore(650, "hard"), topScore(600, "hard")},
         {boardRow("Maple Street", 950, "easy"), boardRow("Attic", 500, "hard", true)});
    LeaderboardRowsModel& mine = sheetController->myScoresModel();
    // The spies are attached before the first filter. A model reset makes a view throw away its
    // rows and its place in the list, so filtering has to go through row removals and insertions
    // instead.
    QSignalSpy resets(&mine, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&mine, &QAbstractItemModel::rowsRemoved);

    sheetController->selectFilter("hard");
    ASSERT_EQ(mine.rowCount(), 2);
    EXPECT_EQ(mine.shownRow(0).value("rank"), 1) << "the fifth score overall";
    EXPECT_EQ(mine.shownRow(0).value("score"), "650");
    EXPECT_EQ(mine.shownRow(0).value("detail"), "01:01 - 2 err.");
    EXPECT_EQ(sheetController->networkModel().rowCount(), 1);
    EXPECT_EQ(sheetController->networkModel().shownRow(0).value("player"), "Attic");
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GT(removed.count(), 0);
    EXPECT_EQ(chipNames(*sheetController), QStringList({"", "easy", "medium", "hard"}));

    sheetController->selectFilter("");
    // All six rows are back and 650 stands at index 4 again, so filtering hid rows without losing
    // or reordering them.
    EXPECT_EQ(mine.rowCount(), 6);
    EXPECT_EQ(mine.shownRow(4).value("score"), "650");
    EXPECT_EQ(resets.count(), 0);

    // The filter outlives the chips: a reset empties the lists, and what comes back is still
    // filtered.
    sheetController->selectFilter("hard");
    // Both scripted lists are emptied before the reset, so the provider finds no rows to bring
    // back afterwards.
    facade->topScores.reset();
    facade->cachedBoard.reset();
    awaitTask(provider->resetScores());
    EXPECT_TRUE(sheetController->chips().isEmpty());
    EXPECT_EQ(sheetController->filter(), std::optional<QString>("hard"));
    EXPECT_TRUE(sheetController->myScoresEmpty());
}

TEST(LeaderboardSheetDates, HangmanAndMemoryWriteTheDayPuzzleCutsTheText)
{
    // With formatted set, a readable time becomes a day and anything else, such as yesterday, is
    // returned as it came. Without it the text is cut after ten characters, so 2025-03, with only
    // seven, stays whole. The +02:00 case is 21:59:59 in UTC: turning it into the local time of a
    // zone further east would show Jan 1 instead of the day written.
    const struct
    {
        const char* playedAt;
        bool formatted;
        const char* shown;
    } dates[] = {
        {"2025-03-05T14:02:11Z", true, "Mar 5, 2025"},
        {"2025-03-05T14:02:11.250Z", true, "Mar 5, 2025"},
        {"2025-12-31T23:59:59+02:00", true, "Dec 31, 2025"},
        {"yesterday", true, "yesterday"},
        {"2025-03-05T14:02:11Z", false, "2025-03-05"},
        {"2025-03", false, "2025-03"},
    };
    for (const auto& d : dates)
        EXPECT_EQ(LeaderboardSheetController::dateText(d.playedAt, d.formatted), d.shown)
            << d.playedAt;
}

TEST_F(LeaderboardSheetTest, ATimedOutRefreshAndAFailedResetSayWhatHappened)
{
    open({topScore(900, "easy")}, {boardRow("Maple Street", 950, "easy")});
    // This scripted rebuild is the one that does not finish in time; the refresh below ends only
    // through its timeout.
    facade->rebuilds.push_back({-1, {}});
    sheetController->refresh();
    EXPECT_TRUE(sheetController->refreshing());
    // One step covers the delay before the refresh and the timeout after it. The wait that follows
    // lets the controller hear of the end before the message is read.
    timers.advance(GameStateBase::kRefreshDelayMs + GameStateBase::kRefreshTimeoutMs);
    waitUntil([&] { return !sheetController->refreshing(); });
    ASSERT_TRUE(snackBars.showing());
    EXPECT_EQ(snackBars.kind(), "error");
    EXPECT_EQ(snackBars.message(), "[leaderboard_sync_timeout]");
    EXPECT_EQ(sheetController->networkModel().rowCount(), 1) << "the cached rows";

    // The timeout message is hidden first, so the later wait for a showing snack bar can only be
    // met by the message about the reset.
    snackBars.hide();
    facade->failReset = true;
    sheetController->resetConfirmed();
    sheetController.reset(); // the sheet closes at once; the failure is still told
    waitUntil([&] { return snackBars.showing(); });
    EXPECT_EQ(snackBars.kind(), "error");
    // The text is the translated key, a colon and the error as the core gave it.
    EXPECT_EQ(snackBars.message(), "[reset_scores_error]: database is locked");
    // A failed reset must leave both lists as they were, so the row from open is still in each.
    EXPECT_EQ(provider->topScores().size(), 1);
    EXPECT_EQ(provider->networkScores().size(), 1);
}

namespace {

// Each row gets the same score and an empty third cell, so two rows differ only by player and
// difficulty. The three cells follow the order of the column names given to the model in the test
// below.
QList<LeaderboardRow>
leaderboardRowsOf(std::initializer_list<std::pair<const char*, const char*>> rows)
{
    QList<LeaderboardRow> out;
    for (const auto& [player, difficulty] : rows)
        out.append({difficulty,
                    QStringLiteral("hangman_difficulty_") + difficulty,
                    {player, QStringLiteral("100"), QString()},
                    false});
    return out;
}

// Reads through shownRow and rowCount, so under a filter it lists the visible rows only, in their
// order.
QStringList shownPlayers(const LeaderboardRowsModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.shownRow(i).value("player").toString();
    return out;
}

} // namespace

TEST(LeaderboardRows, NewRowsRedrawOnlyThePlacesThatShowSomethingElse)
{
    LeaderboardRowsModel model({"player", "score", "unused"}, "isSelf");
    model.setRows(leaderboardRowsOf({{"A", "easy"}, {"B", "hard"}, {"C", "easy"}, {"D", "hard"}}));
    // The spies start after the first setRows, so filling the empty model does not count towards
    // any of them.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    // One score moved: its place alone is redrawn.
    model.setRows(leaderboardRowsOf({{"A", "easy"}, {"B", "hard"}, {"X", "easy"}, {"D", "hard"}}));
    ASSERT_EQ(changed.count(), 1);
    // The two arguments of dataChanged are the first and last cell of the range; both on row 2
    // means that no neighbour is redrawn with it.
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 2);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 2);
    EXPECT_EQ(shownPlayers(model), QStringList({"A", "B", "X", "D"}));

    // The same rows again change nothing.
    model.setRows(leaderboardRowsOf({{"A", "easy"}, {"B", "hard"}, {"X", "easy"}, {"D", "hard"}}));
    EXPECT_EQ(changed.count(), 1);

    // Under a filter a shorter board takes its last places away, a longer one adds them.
    model.setFilter(QStringLiteral("hard"));
    // Setting the filter has just removed the easy rows A and X, so the counts are cleared to
    // measure the next setRows alone.
    removed.clear();
    changed.clear();
    model.setRows(leaderboardRowsOf({{"B", "hard"}, {"A", "easy"}}));
    EXPECT_EQ(shownPlayers(model), QStringList({"B"}));
    // Under the filter B and D were shown. The new rows leave B first with rank 1 as before, so
    // only the second place goes, in one removal.
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(changed.count(), 0) << "B keeps its place";
    model.setRows(leaderboardRowsOf({{"B", "hard"}, {"E", "hard"}, {"F", "hard"}}));
    EXPECT_EQ(shownPlayers(model), QStringList({"B", "E", "F"}));
    EXPECT_EQ(model.shownRow(2).value("rank"), 3);
    // Two signals for two new rows, so E and F are each inserted on their own; the spy was not
    // cleared, so no earlier step inserted anything either.
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(resets.count(), 0);
}
