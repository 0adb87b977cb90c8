// The games through the core's C exports, on a real library file.

#include "support/core_fixture.h"

#include "core/core_context.h"
#include "core/games/game_books.h"
#include "core/games/hangman_game.h"
#include "core/games/memory_game.h"
#include "core/games/sliding_puzzle.h"
#include "protocol/calls/game_calls.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>

using namespace vellumora;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Names = std::vector<std::string>;

namespace {

class GameCalls : public vellumora::testing::CoreFixture
{
protected:
    std::int32_t addBook(const std::string& title, std::optional<std::string> cover = {},
                         std::optional<std::string> author = {})
    {
        auto book = bookNamed(title);
        book.coverUrl = std::move(cover);
        book.author = std::move(author);
        return *core.call<protocol::CreateBook>(book).id;
    }

    // `count` books with playable titles and distinct covers.
    void addCoveredBooks(int count, int from = 0)
    {
        for (int i = from; i < from + count; ++i)
            addBook("Volume " + std::to_string(i), "https://covers.test/" + std::to_string(i));
    }

    protocol::CoreHangmanScore finishHangman(double seconds, std::uint32_t wrong,
                                             std::uint32_t hints, bool won,
                                             const std::string& difficulty = "easy")
    {
        return core.call<protocol::HangmanFinish>(1u, difficulty, seconds, wrong, hints, won);
    }
};

} // namespace

TEST_F(GameCalls, DifficultiesFollowWhatTheLibraryHolds)
{
    EXPECT_THAT(core.call<protocol::HangmanAvailableDifficulties>(), IsEmpty());
    EXPECT_THAT(core.call<protocol::MemoryGameAvailableDifficulties>(), IsEmpty());
    EXPECT_THAT(core.call<protocol::PuzzleAvailableDifficulties>(), IsEmpty());

    // Titles that cannot be played do not count.
    addBook("Up");
    addBook("Война");
    addBook("Dune");
    addBook("Emma");
    EXPECT_THAT(core.call<protocol::HangmanAvailableDifficulties>(), IsEmpty());
    addBook("Ulysses");
    EXPECT_THAT(core.call<protocol::HangmanAvailableDifficulties>(), ElementsAre("easy"));
    addBook("Beloved");
    addBook("Middlemarch");
    EXPECT_THAT(core.call<protocol::HangmanAvailableDifficulties>(), ElementsAre("easy", "medium"));

    // Two books sharing one picture count once for the memory deck.
    addBook("Same cover A", "https://covers.test/same");
    addBook("Same cover B", "https://covers.test/same");
    addCoveredBooks(1);
    EXPECT_THAT(core.call<protocol::MemoryGameAvailableDifficulties>(), IsEmpty());
    EXPECT_THAT(core.call<protocol::PuzzleAvailableDifficulties>(),
                ElementsAre("easy", "medium", "hard"));
    addCoveredBooks(1, 1);
    EXPECT_THAT(core.call<protocol::MemoryGameAvailableDifficulties>(), ElementsAre("easy"));
    EXPECT_THAT(core.call<protocol::HangmanAvailableDifficulties>(),
                ElementsAre("easy", "medium")); // 9 playable titles
    addCoveredBooks(11, 2);
    EXPECT_THAT(core.call<protocol::HangmanAvailableDifficulties>(),
                ElementsAre("easy", "medium", "hard"));
    EXPECT_THAT(core.call<protocol::MemoryGameAvailableDifficulties>(),
                ElementsAre("easy", "medium", "hard", "expert"));
    addCoveredBooks(1, 13);
    EXPECT_THAT(core.call<protocol::MemoryGameAvailableDifficulties>(),
                ElementsAre("easy", "medium", "hard", "expert", "master"));
}

TEST_F(GameCalls, HangmanDealsUnplayedWordsFromTheBooks)
{
    const auto dune = addBook("Dune: Messiah", "https://covers.test/dune", "Frank Herbert");
    const auto emma = addBook("Emma", std::nullopt, "Jane Austen");
    const auto ulysses = addBook("L'Étranger");
    addBook("Up"); // too short to play

    auto setup = core.call<protocol::HangmanSetup>(std::string("easy"),
                                                   std::vector<std::int32_t>{emma, ulysses});
    EXPECT_EQ(setup.wordId, dune);
    EXPECT_EQ(setup.answer, "Dune");
    EXPECT_EQ(setup.hint, "Frank Herbert");
    EXPECT_EQ(setup.coverUrl, "https://covers.test/dune");
    EXPECT_EQ(setup.maxErrors, 8);
    EXPECT_GE(setup.maxHints, 1);
    EXPECT_EQ(setup.chars.size(), 4u);

    setup = core.call<protocol::HangmanSetup>(std::string("easy"),
                                              std::vector<std::int32_t>{dune, emma});
    EXPECT_EQ(setup.wordId, ulysses);
    EXPECT_FALSE(setup.coverUrl.has_value());
    ASSERT_EQ(setup.chars.size(), 10u);
    EXPECT_TRUE(setup.chars[1].revealed);
    EXPECT_FALSE(setup.chars[1].isLetter);
    EXPECT_EQ(setup.chars[2].display, "É");
    EXPECT_EQ(setup.chars[2].normalized, "e");
    EXPECT_FALSE(setup.chars[2].revealed);

    // Every word played: a new round, never the word just played while another is left.
    for (int i = 0; i < 20; ++i) {
        setup = core.call<protocol::HangmanSetup>(std::string("easy"),
                                                  std::vector<std::int32_t>{dune, emma, ulysses});
        EXPECT_NE(setup.wordId, ulysses);
    }

    EXPECT_THAT(
        errorOf<protocol::HangmanSetup>(std::string("nightmare"), std::vector<std::int32_t>{}),
        HasSubstr("Unknown hangman difficulty: nightmare"));
}

TEST_F(GameCalls, HangmanWithoutPlayableBooksFails)
{
    addBook("Up");
    EXPECT_THAT(errorOf<protocol::HangmanSetup>(std::string("easy"), std::vector<std::int32_t>{}),
                HasSubstr("Not enough books"));
}

TEST_F(GameCalls, MemoryDecksHoldTwoCardsOfDistinctCoversPerPair)
{
    addCoveredBooks(15);
    addBook("Copycat", "https://covers.test/0");
    const std::map<std::string, std::size_t> pairs = {
        {"easy", 3}, {"medium", 6}, {"hard", 8}, {"expert", 10}, {"master", 15}};
    for (const auto& [difficulty, expected] : pairs) {
        SCOPED_TRACE(difficulty);
        const auto deck = core.call<protocol::MemoryGameSetup>(difficulty);
        ASSERT_EQ(deck.size(), 2 * expected);
        std::map<std::int32_t, std::vector<protocol::CoreMemoryCard>> byPair;
        std::set<std::string> covers;
        for (const auto& card : deck)
            byPair[card.pairId].push_back(card);
        ASSERT_EQ(byPair.size(), expected);
        for (const auto& [pairId, cards] : byPair) {
            ASSERT_EQ(cards.size(), 2u);
            EXPECT_EQ(cards[0], cards[1]);
            EXPECT_FALSE(cards[0].coverUrl.empty());
            EXPECT_TRUE(covers.insert(cards[0].coverUrl).second) << "two pairs look alike";
        }
    }
    EXPECT_THAT(errorOf<protocol::MemoryGameSetup>(std::string("legend")),
                HasSubstr("Unknown memory game difficulty"));
}

TEST_F(GameCalls, MemoryDeckNeedsEnoughCovers)
{
    addCoveredBooks(5);
    EXPECT_EQ(core.call<protocol::MemoryGameSetup>(std::string("easy")).size(), 6u);
    EXPECT_THAT(errorOf<protocol::MemoryGameSetup>(std::string("medium")),
                HasSubstr("Not enough book covers"));
}

// With 0 to 8 pictures among covers the application cannot show (a file gone, an empty file, a
// relative path: each would show the one placeholder) and second addresses of the same picture,
// only the difficulties those pictures fill are offered, and every deal holds pairs that can be
// told apart.
TEST_F(GameCalls, MemoryDealsOnlyPairsThatCanBeToldApart)
{
    const auto folder = dbPath().parent_path() / "covers";
    std::filesystem::create_directories(folder);
    addBook("Gone", (folder / "gone.jpg").string());
    std::ofstream(folder / "empty.jpg").close();
    addBook("Empty", (folder / "empty.jpg").string());
    addBook("Relative", "covers/cover-1.jpg");
    const auto shown = [](const std::string& cover) {
        std::error_code error;
        return std::filesystem::file_size(cover, error) > 0 && !error
                   ? std::filesystem::weakly_canonical(cover).string()
                   : std::string();
    };
    // clang-format off
    const std::vector<Names> offered = {
        {}, {}, {}, {"easy"}, {"easy"}, {"easy"}, {"easy", "medium"}, {"easy", "medium"},
        {"easy", "medium", "hard"},
    };
    // clang-format on
    for (std::size_t pictures = 0; pictures < offered.size(); ++pictures) {
        SCOPED_TRACE(std::to_string(pictures) + " pictures");
        if (pictures > 0) {
            const auto name = "cover-" + std::to_string(pictures) + ".jpg";
            std::ofstream(folder / name) << "picture " << pictures;
            addBook("Volume " + std::to_string(pictures), (folder / name).string());
            addBook("Volume " + std::to_string(pictures) + " again",
                    (folder / ".." / "covers" / name).string());
        }
        ASSERT_EQ(core.call<protocol::MemoryGameAvailableDifficulties>(), offered[pictures]);
        for (const auto& difficulty : core::games::memoryDifficulties()) {
            const std::string level(difficulty.name);
            if (std::find(offered[pictures].begin(), offered[pictures].end(), level) ==
                offered[pictures].end()) {
                EXPECT_THAT(errorOf<protocol::MemoryGameSetup>(level),
                            HasSubstr("Not enough book covers"))
                    << level;
                continue;
            }
            for (int deal = 0; deal < 3; ++deal) {
                std::map<std::int32_t, std::string> pictureOfPair;
                for (const auto& card : core.call<protocol::MemoryGameSetup>(level)) {
                    const auto picture = shown(card.coverUrl);
                    ASSERT_FALSE(picture.empty()) << card.coverUrl << " cannot be shown";
                    pictureOfPair[card.pairId] = picture;
                }
                std::set<std::string> distinct;
                for (const auto& [pair, picture] : pictureOfPair)
                    distinct.insert(picture);
                EXPECT_EQ(distinct.size(), difficulty.pairs) << level << ": two pairs look alike";
            }
        }
    }
}

// Memory and puzzle deals and their availability on a large catalogue with few or no covers: they
// must read the index of the books with a cover, not every row's cover columns.
TEST_F(GameCalls, TheReadsOfBooksWithACoverUseTheirIndex)
{
    addBook("Solaris", "https://covers.test/solaris");
    SQLite::Database db(dbPath().string(), SQLite::OPEN_READONLY);
    for (const char* query : {core::games::GameBooks::idsWithCoverQuery(),
                              core::games::GameBooks::scanWithCoverQuery()}) {
        SQLite::Statement plan(db, std::string("EXPLAIN QUERY PLAN ") + query);
        std::string steps;
        while (plan.executeStep())
            steps += plan.getColumn(3).getString() + "\n";
        EXPECT_THAT(steps, HasSubstr("USING INDEX books_with_cover")) << query;
        EXPECT_THAT(steps, Not(HasSubstr("TEMP B-TREE"))) << query;
    }
}

TEST_F(GameCalls, PuzzleBoardsAreCutFromACoverAndSolvable)
{
    const auto id = addBook("Solaris", "https://covers.test/solaris");
    addBook("No cover here");
    const std::map<std::string, int> sizes = {{"easy", 3}, {"medium", 4}, {"hard", 5}};
    for (const auto& [difficulty, n] : sizes) {
        SCOPED_TRACE(difficulty);
        const auto board = core.call<protocol::PuzzleSetup>(difficulty);
        EXPECT_EQ(board.gridSize, n);
        EXPECT_EQ(board.extraNumber, id);
        EXPECT_EQ(board.title, "Solaris");
        EXPECT_EQ(board.coverUrl, "https://covers.test/solaris");
        ASSERT_EQ(board.tiles.size(), static_cast<std::size_t>(n * n));
        ASSERT_LT(board.emptyIndex, board.tiles.size());
        EXPECT_EQ(board.tiles[board.emptyIndex], 0);
        EXPECT_TRUE(core::games::isSolvable(board.tiles, board.gridSize));
        EXPECT_EQ(board.parMoves, core::games::puzzleParMoves(board.tiles, board.gridSize));
        EXPECT_GT(board.parMoves, 0u);
    }
}

TEST_F(GameCalls, DealsRepeatForTheSameSeed)
{
    addCoveredBooks(15);
    auto db = core::CoreContext::instance().database();
    const auto deal = [&](std::uint64_t seed) {
        core::games::GameRandom random(seed);
        return db->read([&](SQLite::Database& c) {
            return std::tuple{
                core::games::dealHangman(c, core::games::hangmanDifficulty("easy"), {}, random),
                core::games::dealMemory(c, core::games::memoryDifficulty("master"), random),
                core::games::dealPuzzle(c, core::games::puzzleDifficulty("medium"), random)};
        });
    };
    EXPECT_EQ(deal(5), deal(5));
    EXPECT_NE(std::get<1>(deal(5)), std::get<1>(deal(6)));
}

TEST_F(GameCalls, FinishedGamesAreStoredAndListedBestFirst)
{
    const auto slow = finishHangman(400, 4, 2, true);
    const auto lost = finishHangman(50, 8, 0, false);
    const auto fast = finishHangman(20, 0, 0, true);
    const auto hard = finishHangman(20, 0, 0, true, "hard");
    EXPECT_EQ(fast.score, 1000);
    EXPECT_EQ(hard.score, 1500);
    EXPECT_EQ(lost.score, 0);
    EXPECT_GT(slow.score, lost.score);
    EXPECT_LT(slow.score, fast.score);
    EXPECT_FALSE(fast.playedAt.empty());
    ASSERT_TRUE(fast.id && slow.id && lost.id && hard.id);

    const auto top = core.call<protocol::HangmanTopScores>();
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0].id, hard.id);
    EXPECT_EQ(top[1].id, fast.id);
    EXPECT_EQ(top[2].id, slow.id);
    EXPECT_EQ(top[3].id, lost.id);
    EXPECT_FALSE(top[3].won);
    EXPECT_EQ(top[2].errors, 4);
    EXPECT_EQ(top[2].hintsUsed, 2);
    for (const auto& score : top)
        EXPECT_THAT(score.newAchievements, IsEmpty());

    // Each game keeps its own list.
    core.call<protocol::MemoryGameFinish>(std::string("easy"), 30.0, 1u, 3u);
    EXPECT_EQ(core.call<protocol::HangmanTopScores>().size(), 4u);
    EXPECT_EQ(core.call<protocol::MemoryGameTopScores>().size(), 1u);
    EXPECT_THAT(core.call<protocol::PuzzleTopScores>(), IsEmpty());
}

TEST_F(GameCalls, AchievementsAreAnnouncedOnce)
{
    EXPECT_THAT(finishHangman(60, 3, 0, false).newAchievements, IsEmpty());
    EXPECT_THAT(finishHangman(60, 1, 1, true).newAchievements, ElementsAre("hangman_first_win"));
    EXPECT_THAT(finishHangman(60, 0, 0, true, "hard").newAchievements,
                ElementsAre("hangman_flawless", "hangman_hard_win"));
    EXPECT_THAT(finishHangman(10, 0, 0, true, "hard").newAchievements, IsEmpty());

    EXPECT_THAT(
        core.call<protocol::MemoryGameFinish>(std::string("easy"), 20.0, 2u, 3u).newAchievements,
        ElementsAre("memory_first_win"));
    EXPECT_THAT(
        core.call<protocol::MemoryGameFinish>(std::string("master"), 90.0, 0u, 15u).newAchievements,
        ElementsAre("memory_perfect", "memory_master"));

    EXPECT_THAT(
        core.call<protocol::PuzzleFinish>(std::string("easy"), std::uint8_t{3}, 60.0, 80u, 60u)
            .newAchievements,
        ElementsAre("puzzle_first_win"));
    EXPECT_THAT(
        core.call<protocol::PuzzleFinish>(std::string("hard"), std::uint8_t{5}, 600.0, 200u, 200u)
            .newAchievements,
        ElementsAre("puzzle_under_par", "puzzle_master"));

    // Achievements stay when the scores are reset.
    core.call<protocol::HangmanResetScores>();
    EXPECT_THAT(finishHangman(60, 1, 1, true).newAchievements, IsEmpty());
}

TEST_F(GameCalls, ScoresRewardBetterPlay)
{
    const auto memory = [&](const char* d, double t, std::uint32_t miss, std::uint32_t pairs) {
        return core.call<protocol::MemoryGameFinish>(std::string(d), t, miss, pairs);
    };
    const auto best = memory("medium", 30, 0, 6);
    EXPECT_EQ(best.score, 600);
    EXPECT_EQ(best.extraNumber, 6);
    EXPECT_EQ(best.errors, 0);
    EXPECT_LT(memory("medium", 30, 6, 6).score, best.score);
    EXPECT_LT(memory("medium", 300, 0, 6).score, best.score);
    EXPECT_GT(memory("master", 90, 0, 15).score, best.score);

    const auto puzzle = [&](const char* d, std::uint8_t n, double t, std::uint32_t moves) {
        return core.call<protocol::PuzzleFinish>(std::string(d), n, t, moves, 60u);
    };
    const auto atPar = puzzle("easy", 3, 30, 60);
    EXPECT_EQ(atPar.score, 800);
    EXPECT_EQ(atPar.moves, 60);
    EXPECT_EQ(atPar.parMoves, 60);
    EXPECT_EQ(atPar.extraNumber, 3);
    EXPECT_EQ(puzzle("easy", 3, 30, 40).score, atPar.score); // under par is not worth more
    EXPECT_LT(puzzle("easy", 3, 30, 120).score, atPar.score);
    EXPECT_LT(puzzle("easy", 3, 600, 60).score, atPar.score);
    EXPECT_GT(puzzle("medium", 4, 30, 60).score, atPar.score);
}

TEST_F(GameCalls, FinishRefusesResultsThatCannotBe)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THAT(errorOf<protocol::HangmanFinish>(1u, std::string("easy"), -1.0, 0u, 0u, true),
                HasSubstr("cannot last"));
    EXPECT_THAT(errorOf<protocol::MemoryGameFinish>(std::string("easy"), nan, 0u, 3u),
                HasSubstr("cannot last"));
    EXPECT_THAT(errorOf<protocol::MemoryGameFinish>(std::string("easy"), 10.0, 0u, 4u),
                HasSubstr("1 to 3 pairs"));
    EXPECT_THAT(errorOf<protocol::MemoryGameFinish>(std::string("easy"), 10.0, 0u, 0u),
                HasSubstr("1 to 3 pairs"));
    EXPECT_THAT(
        errorOf<protocol::PuzzleFinish>(std::string("easy"), std::uint8_t{4}, 10.0, 20u, 30u),
        HasSubstr("3x3, not 4x4"));
    EXPECT_THAT(
        errorOf<protocol::PuzzleFinish>(std::string("easy"), std::uint8_t{3}, 10.0, 0u, 30u),
        HasSubstr("at least one move"));
    EXPECT_THAT(
        errorOf<protocol::PuzzleFinish>(std::string("huge"), std::uint8_t{9}, 10.0, 9u, 30u),
        HasSubstr("Unknown sliding puzzle difficulty: huge"));
    EXPECT_THAT(core.call<protocol::PuzzleTopScores>(), IsEmpty());
    EXPECT_THAT(core.call<protocol::MemoryGameTopScores>(), IsEmpty());
}

TEST_F(GameCalls, ResetForgetsOneGamesScores)
{
    finishHangman(20, 0, 0, true);
    core.call<protocol::PuzzleFinish>(std::string("easy"), std::uint8_t{3}, 60.0, 80u, 60u);
    core.call<protocol::HangmanRefreshLeaderboard>();
    core.call<protocol::PuzzleGameRefreshLeaderboard>();

    core.call<protocol::HangmanResetScores>();
    EXPECT_THAT(core.call<protocol::HangmanTopScores>(), IsEmpty());
    EXPECT_THAT(core.call<protocol::HangmanLeaderboard>(), IsEmpty());
    EXPECT_EQ(core.call<protocol::PuzzleTopScores>().size(), 1u);
    EXPECT_EQ(core.call<protocol::PuzzleGameLeaderboard>().size(), 1u);

    core.call<protocol::PuzzleGameResetScores>();
    core.call<protocol::MemoryGameResetScores>(); // nothing to forget is no failure
    EXPECT_THAT(core.call<protocol::PuzzleTopScores>(), IsEmpty());

    // Scores survive a restart until reset.
    finishHangman(20, 0, 0, true);
    restartCore();
    EXPECT_EQ(core.call<protocol::HangmanTopScores>().size(), 1u);
}

TEST_F(GameCalls, RefreshPutsThisLibrarysBestOnTheCachedBoard)
{
    EXPECT_THAT(core.call<protocol::MemoryGameRefreshLeaderboard>(), IsEmpty());
    core.call<protocol::MemoryGameFinish>(std::string("easy"), 100.0, 5u, 3u);
    EXPECT_THAT(core.call<protocol::MemoryGameLeaderboard>(), IsEmpty()); // not refreshed yet

    const auto best = core.call<protocol::MemoryGameFinish>(std::string("hard"), 40.0, 0u, 8u);
    core.call<protocol::MemoryGameFinish>(std::string("hard"), 90.0, 4u, 8u);
    core.call<protocol::UpdateLibraryNameFfi>(std::string("Rue des Livres"));
    const auto board = core.call<protocol::MemoryGameRefreshLeaderboard>();
    // This library's best of each difficulty, as its peers show theirs.
    ASSERT_EQ(board.size(), 2u);
    EXPECT_EQ(board[0].playerName, "Rue des Livres");
    EXPECT_EQ(board[0].score, best.score);
    EXPECT_EQ(board[0].difficulty, "hard");
    EXPECT_EQ(board[0].extraNumber, 1);
    EXPECT_TRUE(board[0].isSelf);
    EXPECT_EQ(board[1].difficulty, "easy");
    EXPECT_TRUE(board[1].isSelf);
    EXPECT_EQ(core.call<protocol::MemoryGameLeaderboard>(), board);

    // One row per difficulty, however many refreshes.
    core.call<protocol::MemoryGameRefreshLeaderboard>();
    EXPECT_EQ(core.call<protocol::MemoryGameLeaderboard>().size(), 2u);
    EXPECT_THAT(core.call<protocol::HangmanLeaderboard>(), IsEmpty());
}

TEST_F(GameCalls, ResettingTheLibraryClearsGameResults)
{
    addCoveredBooks(3);
    finishHangman(30.0, 0, 0, true);
    ASSERT_THAT(core.call<protocol::HangmanTopScores>(), Not(IsEmpty()));
    core.call<protocol::ResetApp>();
    EXPECT_THAT(core.call<protocol::HangmanTopScores>(), IsEmpty());
    // Achievements can be earned again after a reset.
    addCoveredBooks(3);
    EXPECT_THAT(finishHangman(30.0, 0, 0, true).newAchievements, Not(IsEmpty()));
}
