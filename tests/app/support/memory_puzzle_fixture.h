/*
 * Lets a test play both games from a known start and see what was reported at the end. The fixture
 * hands one facade, one set of fake timers and one clock to both game states. A start helper puts
 * a script into the facade, picks the difficulty and waits for the start, during which the state
 * can fetch its deck or board. Without a script the same call reaches the core.
 */
#pragma once

// The memory and puzzle states over the real core of this build (a fresh library per test), with
// timers and a game clock the test moves. The facade passes every call to the core and records
// the finishes; a test may script the next deck or board.

#include "app/services/bridge/ffi_service_fixture.h"
#include "app/support/fake_timers.h"
#include "app/support/wait_until.h"

#include "providers/games/memory_game_provider.h"
#include "providers/games/sliding_puzzle_provider.h"

#include <memory>

namespace vellumora::testing {

class ScriptedMemoryPuzzleFacade : public FfiService
{
public:
    struct MemoryFinish
    {
        QString difficulty;
        int mismatches;
        int pairs;
        double seconds;
    };
    struct PuzzleFinish
    {
        QString difficulty;
        int gridSize;
        int moves;
        int par;
    };

    // Both scripts serve one setup call: the facade empties them as it answers, so the following
    // game comes from the core again.
    std::optional<std::vector<protocol::CoreMemoryCard>> nextDeck;
    std::optional<protocol::CorePuzzleBoard> nextBoard;
    QList<MemoryFinish> memoryFinishes;
    QList<PuzzleFinish> puzzleFinishes;
    // Answered as the finished game's new achievements when set.
    std::optional<std::vector<std::string>> achievements;

    QCoro::Task<std::vector<protocol::CoreMemoryCard>> setupMemoryGame(QString difficulty) override
    {
        if (nextDeck) {
            // The deck is copied out before the reset, which would otherwise destroy it.
            std::vector<protocol::CoreMemoryCard> deck = *nextDeck;
            nextDeck.reset();
            co_return deck;
        }
        co_return co_await FfiService::setupMemoryGame(difficulty);
    }
    QCoro::Task<protocol::CoreMemoryScore> finishMemoryGame(QString difficulty, int mismatches,
                                                            int pairs, double seconds) override
    {
        // Noted before the core is asked, so the finish is on record even if the core call fails.
        memoryFinishes.append({difficulty, mismatches, pairs, seconds});
        protocol::CoreMemoryScore score =
            co_await FfiService::finishMemoryGame(difficulty, mismatches, pairs, seconds);
        // The core still scores the game; only its achievement list is replaced. Unlike the
        // scripts this value stays set, so it applies to later finishes too.
        if (achievements)
            score.newAchievements = *achievements;
        co_return score;
    }
    QCoro::Task<protocol::CorePuzzleBoard> setupPuzzle(QString difficulty) override
    {
        if (nextBoard) {
            protocol::CorePuzzleBoard board = *nextBoard;
            nextBoard.reset();
            co_return board;
        }
        co_return co_await FfiService::setupPuzzle(difficulty);
    }
    QCoro::Task<protocol::CorePuzzleScore> finishPuzzle(QString difficulty, int gridSize, int moves,
                                                        int par, double seconds) override
    {
        // The seconds go to the core but are not kept in the record.
        puzzleFinishes.append({difficulty, gridSize, moves, par});
        co_return co_await FfiService::finishPuzzle(difficulty, gridSize, moves, par, seconds);
    }
};

// A deck of `pairs` pairs laid out as 1, 1, 2, 2, … (so card 2k and 2k + 1 match).
inline std::vector<protocol::CoreMemoryCard> pairedDeck(int pairs)
{
    // With pairs = 2 the deck is 1, 1, 2, 2: cards 0 and 1 match, as do 2 and 3. Both cards of a
    // pair also share a cover address. Zero pairs give an empty deck.
    std::vector<protocol::CoreMemoryCard> deck;
    for (int p = 1; p <= pairs; ++p) {
        for (int twice = 0; twice < 2; ++twice)
            deck.push_back({p, "", "https://covers.test/" + std::to_string(p)});
    }
    return deck;
}

inline protocol::CorePuzzleBoard scriptedBoard(int gridSize, std::vector<std::uint8_t> tiles,
                                               std::uint32_t emptyIndex)
{
    // Only the size, tiles and empty position vary between boards. The size is narrowed to one
    // byte, so it must stay within 0 to 255, and nothing here checks that the tiles and the empty
    // index agree with it.
    return {7,
            "Dune",
            "https://covers.test/dune",
            static_cast<std::uint8_t>(gridSize),
            std::move(tiles),
            emptyIndex,
            40};
}

class MemoryPuzzleStateTest : public FfiCoreTest
{
protected:
    void SetUp() override
    {
        FfiCoreTest::SetUp();
        facade = std::make_unique<ScriptedMemoryPuzzleFacade>();
        // The clock reads the same fake timers that run the callbacks, so moving them moves game
        // time as well.
        const GameStateBase::Deps deps{timers, [this] { return timers.now(); }, {}};
        memory = std::make_unique<MemoryGameProvider>(*facade, deps);
        puzzle = std::make_unique<SlidingPuzzleProvider>(*facade, deps);
    }
    void TearDown() override
    {
        // The states go first, while the facade they were built on still exists and the base
        // fixture is still up.
        memory.reset();
        puzzle.reset();
        FfiCoreTest::TearDown();
    }

    // Forty books with covers: every difficulty of both games is offered.
    void addLibrary()
    {
        // The number in title, author and cover keeps the books distinct, and each creation is
        // finished before the next begins.
        for (int n = 0; n < 40; ++n) {
            protocol::CoreBook book;
            book.title = "Book " + std::to_string(n);
            book.author = "Author " + std::to_string(n);
            book.coverUrl = "https://covers.test/" + std::to_string(n);
            awaitTask(ffi.createBook(book));
        }
    }
    void startMemory(std::optional<std::vector<protocol::CoreMemoryCard>> deck,
                     const char* difficulty = "medium")
    {
        // Passing no deck also clears a script left unused, so the core deals this game.
        facade->nextDeck = std::move(deck);
        memory->selectDifficulty(difficulty);
        awaitTask(memory->startGame());
    }
    void startPuzzle(std::optional<protocol::CorePuzzleBoard> board,
                     const char* difficulty = "easy")
    {
        facade->nextBoard = std::move(board);
        puzzle->selectDifficulty(difficulty);
        awaitTask(puzzle->startGame());
    }

    // Declared before the states that use them: members are destroyed in reverse order, so timers
    // and facade outlive both games.
    FakeTimers timers;
    std::unique_ptr<ScriptedMemoryPuzzleFacade> facade;
    std::unique_ptr<MemoryGameProvider> memory;
    std::unique_ptr<SlidingPuzzleProvider> puzzle;
};

} // namespace vellumora::testing
