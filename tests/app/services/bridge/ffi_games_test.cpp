// The mini-game methods of the facade: their failure branches with the bridge not initialised
// (the log line names the core call), then the real core of this build.

#include "ffi_branch_table.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Every game method, named by its core call. A reset completes with nothing after its log line:
// the fall-back check with "done" as the answer.
const std::vector<BranchCase>& gameCases()
{
    using F = FfiService;
    // Built on the first call and kept for the whole run. The lambdas capture nothing and take the
    // service as an argument, so the table never holds on to a fixture that is gone. Fallback rows
    // end with the text that shown() must give for the fall-back value; the Rethrow rows have no
    // such text, since their caller gets an exception instead of an answer.
    static const std::vector<BranchCase> table = {
        {"hangmanAvailableDifficulties", Branch::Rethrow,
         [](F& f) { return shown(f.getHangmanDifficulties()); }},
        {"hangmanSetup", Branch::Rethrow, [](F& f) { return shown(f.setupHangman("easy", {7})); }},
        {"hangmanFinish", Branch::Rethrow,
         [](F& f) { return shown(f.finishHangman(7, "easy", 2, 1, true, 61.0)); }},
        {"memoryGameSetup", Branch::Rethrow, [](F& f) { return shown(f.setupMemoryGame("easy")); }},
        {"memoryGameFinish", Branch::Rethrow,
         [](F& f) { return shown(f.finishMemoryGame("easy", 4, 3, 95.25)); }},
        {"puzzleSetup", Branch::Rethrow, [](F& f) { return shown(f.setupPuzzle("easy")); }},
        {"puzzleFinish", Branch::Rethrow,
         [](F& f) { return shown(f.finishPuzzle("easy", 3, 40, 30, 12.5)); }},
        {"hangmanTopScores", Branch::Fallback, [](F& f) { return shown(f.getHangmanTopScores()); },
         "list of 0"},
        {"hangmanLeaderboard", Branch::Fallback,
         [](F& f) { return shown(f.getHangmanLeaderboard()); }, "list of 0"},
        {"hangmanRefreshLeaderboard", Branch::Fallback,
         [](F& f) { return shown(f.refreshHangmanLeaderboard()); }, "list of 0"},
        {"memoryGameAvailableDifficulties", Branch::Fallback,
         [](F& f) { return shown(f.getMemoryDifficulties()); }, "list of 0"},
        {"memoryGameTopScores", Branch::Fallback,
         [](F& f) { return shown(f.getMemoryTopScores()); }, "list of 0"},
        {"memoryGameLeaderboard", Branch::Fallback,
         [](F& f) { return shown(f.getMemoryLeaderboard()); }, "list of 0"},
        {"memoryGameRefreshLeaderboard", Branch::Fallback,
         [](F& f) { return shown(f.refreshMemoryLeaderboard()); }, "list of 0"},
        {"puzzleAvailableDifficulties", Branch::Fallback,
         [](F& f) { return shown(f.getPuzzleDifficulties()); }, "list of 0"},
        {"puzzleTopScores", Branch::Fallback, [](F& f) { return shown(f.getPuzzleTopScores()); },
         "list of 0"},
        {"puzzleGameLeaderboard", Branch::Fallback,
         [](F& f) { return shown(f.getPuzzleLeaderboard()); }, "list of 0"},
        {"puzzleGameRefreshLeaderboard", Branch::Fallback,
         [](F& f) { return shown(f.refreshPuzzleLeaderboard()); }, "list of 0"},
        {"hangmanResetScores", Branch::Fallback, [](F& f) { return shown(f.resetHangmanScores()); },
         "done"},
        {"memoryGameResetScores", Branch::Fallback,
         [](F& f) { return shown(f.resetMemoryScores()); }, "done"},
        {"puzzleGameResetScores", Branch::Fallback,
         [](F& f) { return shown(f.resetPuzzleScores()); }, "done"},
        // The resets the game states call pass the failure on.
        {"hangmanResetScores", Branch::Rethrow,
         [](F& f) { return shown(f.resetHangmanScoresOrThrow()); }},
        {"memoryGameResetScores", Branch::Rethrow,
         [](F& f) { return shown(f.resetMemoryScoresOrThrow()); }},
        {"puzzleGameResetScores", Branch::Rethrow,
         [](F& f) { return shown(f.resetPuzzleScoresOrThrow()); }},
    };
    return table;
}

} // namespace

TEST_F(FfiUninitialisedTest, EachGameMethodTakesItsBranchAndNamesItsCall)
{
    // A row added to or dropped from the table must change this number too. ASSERT ends the test
    // before the loop, so a table of the wrong length is reported by itself.
    ASSERT_EQ(gameCases().size(), 24u); // the 21 calls, and the three resets that rethrow
    for (const BranchCase& c : gameCases())
        expectBranchBeforeInit(c, ffi, log);
}

namespace {

// Adds a way to fill the library to the core fixture, because the games are dealt from the books
// it holds.
class FfiGamesTest : public FfiCoreTest
{
protected:
    // Playable titles, each with a cover of its own.
    void addBooks(std::initializer_list<const char*> titles)
    {
        // Counts from 0 on each call: four titles get covers /0 to /3, and a second call in the
        // same test would hand out /0 again.
        int n = 0;
        for (const char* title : titles) {
            protocol::CoreBook book;
            book.title = title;
            book.coverUrl = "https://covers.test/" + std::to_string(n++);
            // Waits for one book to be created before starting the next, so the library is
            // complete when addBooks returns.
            awaitTask(ffi.createBook(book));
        }
    }
};

} // namespace

// One run through the core's stored state, where the order matters: the empty library comes first,
// then books, then finished games whose scores the later reads see, and last the resets that empty
// the rankings again.
TEST_F(FfiGamesTest, GamesAreDealtFinishedRankedAndReset)
{
    // An empty library offers no game: a real answer, not a failure.
    EXPECT_THAT(awaitTask(ffi.getHangmanDifficulties()), IsEmpty());
    EXPECT_THAT(awaitTask(ffi.getMemoryDifficulties()), IsEmpty());
    // The memory difficulties also fall back to an empty list, so the answer alone cannot tell
    // success from failure. The absence of an "FFI " line does.
    EXPECT_TRUE(log.startingWith("FFI ").isEmpty());

    addBooks({"Dune", "Emma", "Ulysses", "Beloved"});
    // ElementsAre wants exactly one entry, so a second difficulty offered for these four titles
    // would fail here, while the memory check below looks at the first entry alone.
    EXPECT_THAT(awaitTask(ffi.getHangmanDifficulties()), ElementsAre("easy"));
    // value(0) gives an empty string for an empty list, so a missing difficulty shows up as a
    // failed comparison and not as an index out of bounds.
    EXPECT_EQ(awaitTask(ffi.getMemoryDifficulties()).value(0), "easy");

    const auto deal = awaitTask(ffi.setupHangman("easy", {}));
    // The word id has to come from the deal just made. Errors (2) and hints (1) differ so that
    // swapping the two neighbouring arguments would show in the checks below.
    const auto won = awaitTask(ffi.finishHangman(deal.wordId, "easy", 2, 1, true, 61.0));
    // Must hold before the ids are compared further down: two absent ids would compare equal and
    // prove nothing.
    ASSERT_TRUE(won.id.has_value());
    EXPECT_EQ(won.errors, 2);
    EXPECT_EQ(won.hintsUsed, 1);
    EXPECT_DOUBLE_EQ(won.timeSeconds, 61.0);
    const auto top = awaitTask(ffi.getHangmanTopScores());
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].id, won.id);

    // The grid size goes out as one byte and comes back in the board.
    const auto board = awaitTask(ffi.setupPuzzle("easy"));
    // Widened to the type of tiles.size() so that the product and the comparison are both
    // unsigned. A grid size of 3 stands for 9 tiles.
    const auto n = static_cast<std::size_t>(board.gridSize);
    EXPECT_EQ(board.tiles.size(), n * n);
    // Hands back the size the board was dealt with. Moves (40) and par (30) differ, so an exchange
    // of the two would be noticed.
    const auto solved = awaitTask(ffi.finishPuzzle("easy", board.gridSize, 40, 30, 12.5));
    EXPECT_EQ(solved.moves, 40);
    EXPECT_EQ(solved.parMoves, 30);

    const auto deck = awaitTask(ffi.setupMemoryGame("easy"));
    // The third argument is half the deck, so a deck of 6 cards gives 3. It is taken from the deal
    // because the deck's size is the core's choice.
    const auto memory =
        awaitTask(ffi.finishMemoryGame("easy", 4, static_cast<int>(deck.size() / 2), 95.25));
    EXPECT_EQ(memory.errors, 4);

    // These are the resets that log a failure and still complete, so a failed one would not throw
    // here. The log check at the end is what catches it.
    awaitTask(ffi.resetHangmanScores());
    awaitTask(ffi.resetPuzzleScores());
    awaitTask(ffi.resetMemoryScores());
    EXPECT_THAT(awaitTask(ffi.getHangmanTopScores()), IsEmpty());
    EXPECT_THAT(awaitTask(ffi.getPuzzleTopScores()), IsEmpty());
    EXPECT_THAT(awaitTask(ffi.getMemoryTopScores()), IsEmpty());
    // The ranking reads fall back to an empty list as well. Together with this empty log, the
    // three empty rankings above mean real answers after real resets. The log's lines are printed
    // if the check fails.
    EXPECT_TRUE(log.startingWith("FFI ").isEmpty()) << log.lines().join('\n').toStdString();
}

// Two sources of failure, one log format: an error answered by the core, and a number refused
// while the call is still being put together. Both must leave one line naming the core call and
// also reach the caller.
TEST_F(FfiGamesTest, FailuresOfTheCoreAndValuesThatDoNotFitAreLoggedUnderTheCall)
{
    addBooks({"Dune", "Emma", "Ulysses"});
    // The core refuses: the error reaches the caller with the core's text.
    try {
        awaitTask(ffi.setupHangman("impossible", {}));
        // Records the failure without throwing, so the handler below does not swallow it.
        ADD_FAILURE() << "no error reached the caller";
    } catch (const std::exception& e) {
        const auto lines = log.startingWith("FFI ");
        ASSERT_EQ(lines.size(), 1);
        // The whole line is compared, not a part of it: the text that was logged and the text the
        // caller receives must be the same.
        EXPECT_EQ(lines[0].toStdString(), std::string("FFI hangmanSetup error: ") + e.what());
    }

    // Values the wire cannot carry fail before anything is sent: no score is stored.
    struct Case
    {
        // The name the log line must carry. It also labels the failing row through SCOPED_TRACE.
        const char* call;
        // The methods return different types; shown() turns each result into a text, which lets
        // all rows share this one signature.
        std::function<QCoro::Task<std::string>()> run;
    };
    // Each row spoils one argument. Negative numbers are refused, 256 is one more than the 255 a
    // byte can hold, and 1 << 40 (1,099,511,627,776) is beyond 32 bits. The 1 is made 64 bits wide
    // first, because shifting a 32-bit int by 40 is undefined.
    const std::vector<Case> cases = {
        {"hangmanFinish", [&] { return shown(ffi.finishHangman(-1, "easy", 0, 0, true, 1.0)); }},
        {"hangmanFinish", [&] { return shown(ffi.finishHangman(1, "easy", -2, 0, true, 1.0)); }},
        {"hangmanSetup", [&] { return shown(ffi.setupHangman("easy", {std::int64_t{1} << 40})); }},
        {"memoryGameFinish", [&] { return shown(ffi.finishMemoryGame("easy", 0, -3, 1.0)); }},
        {"puzzleFinish", [&] { return shown(ffi.finishPuzzle("easy", 256, 1, 1, 1.0)); }},
        {"puzzleFinish", [&] { return shown(ffi.finishPuzzle("easy", 3, -1, 1, 1.0)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Drops the line left by the refused setup above or by the previous row, so that the count
        // of one below belongs to this row.
        log.clear();
        EXPECT_THROW(awaitTask(c.run()), std::out_of_range);
        const auto lines = log.startingWith("FFI ");
        ASSERT_EQ(lines.size(), 1);
        EXPECT_THAT(lines[0].toStdString(),
                    HasSubstr(std::string("FFI ") + c.call + " error: Number out of range"));
    }
    EXPECT_THAT(awaitTask(ffi.getHangmanTopScores()), IsEmpty());
    EXPECT_THAT(awaitTask(ffi.getMemoryTopScores()), IsEmpty());
    EXPECT_THAT(awaitTask(ffi.getPuzzleTopScores()), IsEmpty());
}
