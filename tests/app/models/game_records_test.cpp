// The game records' texts and the rank of a new score among the top scores.

#include "models/games/hangman_game.h"
#include "providers/games/game_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vellumora;

TEST(GameRecordTexts, ClockAndScoreTexts)
{
    const struct
    {
        double seconds;
        const char* text;
    } clocks[] = {{0, "00:00"},    {59.999, "00:59"}, {61.2, "01:01"},
                  {3600, "60:00"}, {6000, "100:00"},  {std::nan(""), "00:00"}};
    for (const auto& c : clocks)
        EXPECT_EQ(gameClockText(c.seconds), c.text) << c.seconds;

    const struct
    {
        double score;
        const char* text;
    } scores[] = {{12.5, "13"},
                  {-12.5, "-13"},
                  {12.49, "12"},
                  {0, "0"},
                  {std::numeric_limits<double>::infinity(), "0"}};
    for (const auto& s : scores)
        EXPECT_EQ(gameScoreText(s.score), s.text) << s.score;
}

TEST(GameRecordTexts, ScoresTakeAchievementsOnlyFromAFinish)
{
    protocol::CoreHangmanScore record{7,
                                      "hard",
                                      61.2,
                                      2,
                                      1,
                                      true,
                                      1212.5,
                                      "2025-03-05T14:02:11Z",
                                      {"hangman_first_win", "hangman_hard_win"}};
    const HangmanGameScore finished = HangmanGameScore::fromCore(record, true);
    EXPECT_EQ(finished.newAchievements, QStringList({"hangman_first_win", "hangman_hard_win"}));
    EXPECT_EQ(finished.formattedScore(), "1213");
    EXPECT_EQ(finished.formattedTime(), "01:01");
    EXPECT_TRUE(HangmanGameScore::fromCore(record, false).newAchievements.isEmpty());

    const GameScoreRow row = gameScoreRow(finished);
    EXPECT_EQ(row.count, 2);
    EXPECT_EQ(row.won, std::optional<bool>(true));
    EXPECT_EQ(row.difficulty, "hard");
}

namespace {

struct RankedScore
{
    std::optional<std::int32_t> id;
    double score;
};

QList<RankedScore> topOf(std::initializer_list<double> scores)
{
    QList<RankedScore> out;
    std::int32_t id = 100;
    for (double s : scores)
        out.append({id++, s});
    return out;
}

} // namespace

TEST(GameRank, RanksByIdFirstThenByTheLeadingHigherScores)
{
    const QList<RankedScore> top = topOf({900, 850, 850, 700});
    const struct
    {
        const char* what;
        std::optional<RankedScore> last;
        QList<RankedScore> top;
        std::optional<int> rank;
        bool best;
    } cases[] = {
        {"850, id not listed: after the 900, before the first 850", RankedScore{1, 850}, top, 2,
         false},
        {"900, id not listed: level with the best is first", RankedScore{1, 900}, top, 1, true},
        {"found by id at the third entry, whatever the scores", RankedScore{102, 990}, top, 3,
         false},
        {"no id, below everything", RankedScore{std::nullopt, 10}, top, 5, false},
        {"a score that cannot be compared stops the walk", RankedScore{1, 800},
         topOf({900, std::nan(""), 850}), 2, false},
        {"no top scores", RankedScore{1, 850}, {}, std::nullopt, false},
        {"no new score", std::nullopt, top, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const GameRank ranked = computeGameRank(c.last, c.top);
        EXPECT_EQ(ranked.rank, c.rank) << c.what;
        EXPECT_EQ(ranked.isNewBest, c.best) << c.what;
    }
}
