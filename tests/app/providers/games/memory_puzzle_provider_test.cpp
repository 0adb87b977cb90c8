// The memory and puzzle states over the real core: the flip rules and the pause, the end of a
// memory game, the moves and the solved test of the puzzle, and the decks and boards refused.

#include "app/support/memory_puzzle_fixture.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using ::testing::HasSubstr;

// The timers are the fixture's own and move only through timers.advance(), so the pause can be
// checked to the millisecond. pairedDeck() lays partners side by side: cards 2p and 2p + 1 match,
// so 0 with 2 is a mismatch and 0 with 1 is a pair.
TEST_F(MemoryPuzzleStateTest, TheThirdTapWaitsForThePauseAndAMismatchCountsAfterIt)
{
    startMemory(pairedDeck(6));
    ASSERT_EQ(memory->phase(), MemoryPhase::playing);
    ASSERT_EQ(memory->totalPairs(), 6);

    memory->flipCard(0);
    // If this tap counted as the second card, the phase would already be matchCheck on the next
    // line.
    memory->flipCard(0); // already up
    EXPECT_EQ(memory->phase(), MemoryPhase::playing);
    memory->flipCard(2);
    EXPECT_EQ(memory->phase(), MemoryPhase::matchCheck);
    memory->flipCard(4);
    EXPECT_FALSE(memory->cards()[4].flipped) << "a third tap during the pause does nothing";
    EXPECT_EQ(memory->errors(), 0) << "the mismatch counts only after the pause";

    // One millisecond short of the pause both cards must still be up; the last millisecond then
    // brings the count, the turning back and the return to play together.
    timers.advance(MemoryGameProvider::kMatchPauseMs - 1);
    EXPECT_TRUE(memory->cards()[0].flipped && memory->cards()[2].flipped);
    timers.advance(1);
    EXPECT_EQ(memory->errors(), 1);
    EXPECT_FALSE(memory->cards()[0].flipped || memory->cards()[2].flipped);
    EXPECT_EQ(memory->phase(), MemoryPhase::playing);

    memory->flipCard(0);
    memory->flipCard(1);
    timers.advance(MemoryGameProvider::kMatchPauseMs);
    EXPECT_TRUE(memory->cards()[0].matched && memory->cards()[1].flipped);
    memory->flipCard(1);
    EXPECT_EQ(memory->phase(), MemoryPhase::playing) << "a found card takes no tap";
    // Twelve cards have the indexes 0 to 11, so -1 and 12 are the nearest ones outside on each
    // side.
    memory->flipCard(-1);
    memory->flipCard(12);
    EXPECT_EQ(memory->phase(), MemoryPhase::playing);
}

// Each of the six rounds takes 1000 ms before the first tap and one pause after the second. The
// 10.8 s at the end are 6 s of waiting plus six pauses of 800 ms, so a clock that stopped during
// the pause would give only 6 s.
TEST_F(MemoryPuzzleStateTest, TheSixthPairOfTwelveCardsFinishesWithSixPairsAndThePauseTimed)
{
    addLibrary();
    startMemory(pairedDeck(6));
    for (int p = 0; p < 6; ++p) {
        timers.advance(1000);
        memory->flipCard(2 * p);
        memory->flipCard(2 * p + 1);
        timers.advance(MemoryGameProvider::kMatchPauseMs);
    }
    EXPECT_EQ(memory->phase(), MemoryPhase::complete);
    EXPECT_EQ(memory->matchedPairs(), 6);
    // The phase turns complete before the score is there, so the recorded finish is read only once
    // the provider reports a last score.
    waitUntil([this] { return memory->hasLastScore(); });
    ASSERT_EQ(facade->memoryFinishes.size(), 1);
    EXPECT_EQ(facade->memoryFinishes[0].pairs, 6);
    EXPECT_EQ(facade->memoryFinishes[0].mismatches, 0);
    EXPECT_NEAR(facade->memoryFinishes[0].seconds, 10.8, 1e-9) << "the pauses are played time";
}

TEST_F(MemoryPuzzleStateTest, BackToSetupDuringThePauseCountsNothingAndNeverTouchesTheNextDeal)
{
    startMemory(pairedDeck(3));
    memory->flipCard(0);
    // Cards 0 and 2 do not match, so the pause now running would end in an error if it were
    // allowed to finish.
    memory->flipCard(2);
    memory->resetToSetup();
    EXPECT_EQ(memory->phase(), MemoryPhase::setup);
    EXPECT_EQ(timers.pendingCount(), 0u) << "the pause went with its game";

    startMemory(pairedDeck(3));
    memory->flipCard(0);
    // Twice the pause gives a leftover timer ample time to fire. It would show as an error or as
    // card 0 turned back, since only one card of the new deal is up.
    timers.advance(MemoryGameProvider::kMatchPauseMs * 2);
    EXPECT_EQ(memory->errors(), 0);
    EXPECT_TRUE(memory->cards()[0].flipped) << "the old pause compared nothing of the new deal";
    EXPECT_EQ(memory->phase(), MemoryPhase::playing);
}

TEST_F(MemoryPuzzleStateTest, DecksThatCannotBeFinishedShowTheErrorView)
{
    auto odd = pairedDeck(3);
    // Three pairs are six cards, so dropping the last leaves five and one card without a partner.
    odd.pop_back();
    auto triple = pairedDeck(2);
    // The deck still has four cards, an even number, so counting cards is not enough to refuse it:
    // each pair id has to be counted too.
    triple[3].pairId = 1; // pair 1 thrice, pair 2 once
    const struct
    {
        const char* name;
        std::vector<protocol::CoreMemoryCard> deck;
        const char* text;
    } decks[] = {{"empty", {}, "no card"}, {"odd", odd, "odd"}, {"pair thrice", triple, "Pair"}};
    for (const auto& bad : decks) {
        SCOPED_TRACE(bad.name);
        startMemory(bad.deck);
        EXPECT_EQ(memory->phase(), MemoryPhase::setup);
        // An assertion rather than an expectation, because the next line dereferences the
        // optional.
        ASSERT_TRUE(memory->error().has_value());
        EXPECT_THAT(memory->error()->toStdString(), HasSubstr(bad.text));
    }
}

TEST_F(MemoryPuzzleStateTest, TheCoreDealsEveryMemoryDifficultyAsAPlayableDeck)
{
    addLibrary();
    awaitTask(memory->loadDifficulties());
    ASSERT_FALSE(memory->difficulties().isEmpty());
    for (const QString& difficulty : memory->difficulties()) {
        SCOPED_TRACE(difficulty.toStdString());
        // Without a scripted deck the core deals the cards itself for the named difficulty.
        startMemory(std::nullopt, difficulty.toUtf8().constData());
        EXPECT_EQ(memory->phase(), MemoryPhase::playing)
            << memory->error().value_or("").toStdString();
        // No card may be left without a partner: twice the number of pairs has to give the size of
        // the deck.
        EXPECT_EQ(memory->totalPairs() * 2, memory->cards().size());
    }
}

TEST_F(MemoryPuzzleStateTest, OnlyTilesBesideTheGapMoveAndOnlyInPlay)
{
    // 3 × 3 with the gap at cell 3 (row 1, column 0).
    startPuzzle(scriptedBoard(3, {1, 2, 3, 0, 4, 5, 6, 7, 8}, 3));
    ASSERT_EQ(puzzle->phase(), PuzzlePhase::playing) << puzzle->error().value_or("").toStdString();
    // Cell 2 is next to the gap by index but not on the board: it ends row 0, while the gap starts
    // row 1. Cell 3 is the gap itself, -1 and 9 lie outside the nine cells, and 8 is in row 2, two
    // columns away.
    const struct
    {
        int cell;
        bool accepted;
    } moves[] = {{2, false}, {3, false}, {-1, false}, {9, false}, {8, false}};
    for (const auto& move : moves)
        EXPECT_EQ(puzzle->moveTile(move.cell), move.accepted) << "cell " << move.cell;
    EXPECT_EQ(puzzle->moves(), 0);
    // The gap in column 0 has only three neighbours: 0 above, 4 to the right and 6 below.
    for (int cell : {0, 4, 6}) {
        EXPECT_TRUE(puzzle->isAdjacentToEmpty(cell)) << "cell " << cell;
    }
    EXPECT_TRUE(puzzle->moveTile(4));
    EXPECT_EQ(puzzle->emptyIndex(), 4);
    // moveTile() takes a cell, not a tile number. The tile that was in cell 4 now lies in cell 3,
    // so this slides it back and returns the gap to 3.
    EXPECT_TRUE(puzzle->moveTile(3)) << "undoing a move is a move";
    EXPECT_EQ(puzzle->moves(), 2);
    // These three moves are vertical and take the gap from 3 up to 0, back to 3 and down to 6.
    EXPECT_TRUE(puzzle->moveTile(0));
    EXPECT_TRUE(puzzle->moveTile(3));
    EXPECT_TRUE(puzzle->moveTile(6));

    puzzle->resetToSetup();
    // Cell 3 lies directly above the last gap at 6, so the same move would have been accepted just
    // before the reset.
    EXPECT_FALSE(puzzle->moveTile(3)) << "no move outside play";
    EXPECT_EQ(puzzle->moves(), 0);
    EXPECT_EQ(puzzle->gridSize(), 3);
}

TEST_F(MemoryPuzzleStateTest, ThePuzzleIsSolvedOnlyWithTheGapLastAfterAMove)
{
    addLibrary();
    // Home order with the gap first is not solved: tiles 1 … 8 sit one cell late.
    EXPECT_FALSE(puzzleTilesSolved({0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(puzzleTilesSolved({1, 2, 3, 4, 5, 6, 7, 0, 8}));
    EXPECT_TRUE(puzzleTilesSolved({1, 2, 3, 4, 5, 6, 7, 8, 0}));

    startPuzzle(scriptedBoard(3, {1, 2, 3, 4, 5, 6, 7, 0, 8}, 7));
    ASSERT_EQ(puzzle->phase(), PuzzlePhase::playing);
    // The board is one move from home: tile 8 slides from cell 8 to cell 7 and leaves the gap
    // last.
    EXPECT_TRUE(puzzle->moveTile(8));
    EXPECT_EQ(puzzle->phase(), PuzzlePhase::complete);
    // Cell 7 borders the gap at 8, so it is the finished phase that refuses the move, not the
    // position.
    EXPECT_FALSE(puzzle->moveTile(7)) << "no move after the solving one";
    waitUntil([this] { return puzzle->hasLastScore(); });
    ASSERT_EQ(facade->puzzleFinishes.size(), 1);
    EXPECT_EQ(facade->puzzleFinishes[0].moves, 1);
    EXPECT_EQ(facade->puzzleFinishes[0].gridSize, 3);
    EXPECT_EQ(facade->puzzleFinishes[0].par, 40);
}

TEST_F(MemoryPuzzleStateTest, BoardsThatCannotBePlayedShowTheErrorView)
{
    // Each board breaks a different rule. The doubled tile keeps the count at nine but loses tile
    // 2, tile 9 is outside 0 to 8, and the last board names cell 2 as the gap while the 0 lies in
    // cell 8.
    const struct
    {
        const char* name;
        protocol::CorePuzzleBoard board;
    } boards[] = {
        {"grid 0", scriptedBoard(0, {}, 0)},
        {"grid 1", scriptedBoard(1, {0}, 0)},
        {"8 tiles for 3 x 3", scriptedBoard(3, {1, 2, 3, 4, 5, 6, 7, 0}, 7)},
        {"a tile twice", scriptedBoard(3, {1, 1, 3, 4, 5, 6, 7, 8, 0}, 8)},
        {"a tile out of range", scriptedBoard(3, {1, 9, 3, 4, 5, 6, 7, 8, 0}, 8)},
        {"the gap elsewhere", scriptedBoard(3, {1, 2, 3, 4, 5, 6, 7, 8, 0}, 2)},
    };
    for (const auto& bad : boards) {
        SCOPED_TRACE(bad.name);
        startPuzzle(bad.board);
        EXPECT_EQ(puzzle->phase(), PuzzlePhase::setup);
        EXPECT_TRUE(puzzle->error().has_value());
    }
    // The refused sizes 0 and 1 leave no trace in the grid size that the setup view reads.
    EXPECT_EQ(puzzle->gridSize(), 3);
    EXPECT_EQ(puzzle->parMoves(), 120);
}

TEST_F(MemoryPuzzleStateTest, TheCoreDealsEveryPuzzleDifficultyAsAValidBoard)
{
    addLibrary();
    awaitTask(puzzle->loadDifficulties());
    ASSERT_FALSE(puzzle->difficulties().isEmpty());
    for (const QString& difficulty : puzzle->difficulties()) {
        SCOPED_TRACE(difficulty.toStdString());
        // Without a scripted board the core shuffles one itself, and it has to pass the same
        // checks as the boards refused above.
        startPuzzle(std::nullopt, difficulty.toUtf8().constData());
        EXPECT_EQ(puzzle->phase(), PuzzlePhase::playing)
            << puzzle->error().value_or("").toStdString();
    }
}
