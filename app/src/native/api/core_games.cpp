#include "src/native/api/core_games.h"

#include "src/native/call_frame.h"

namespace vellumora::native {

using namespace protocol;

QCoro::Task<std::vector<std::string>> hangmanAvailableDifficulties()
{
    return callCore<HangmanAvailableDifficulties>();
}

QCoro::Task<CoreHangmanScore> hangmanFinish(std::uint32_t wordId, const std::string& difficulty,
                                            double timeSeconds, std::uint32_t wrongGuesses,
                                            std::uint32_t hintsUsed, bool won)
{
    return callCore<HangmanFinish>(wordId, difficulty, timeSeconds, wrongGuesses, hintsUsed, won);
}

QCoro::Task<std::vector<CoreHangmanLeaderboardEntry>> hangmanLeaderboard()
{
    return callCore<HangmanLeaderboard>();
}

QCoro::Task<std::vector<CoreHangmanLeaderboardEntry>> hangmanRefreshLeaderboard()
{
    return callCore<HangmanRefreshLeaderboard>();
}

QCoro::Task<void> hangmanResetScores()
{
    co_await callCore<HangmanResetScores>();
}

QCoro::Task<CoreHangmanSetup> hangmanSetup(const std::string& difficulty,
                                           const std::vector<std::int32_t>& playedWordIds)
{
    return callCore<HangmanSetup>(difficulty, playedWordIds);
}

QCoro::Task<std::vector<CoreHangmanScore>> hangmanTopScores()
{
    return callCore<HangmanTopScores>();
}

QCoro::Task<std::vector<std::string>> memoryGameAvailableDifficulties()
{
    return callCore<MemoryGameAvailableDifficulties>();
}

QCoro::Task<CoreMemoryScore> memoryGameFinish(const std::string& difficulty, double timeSeconds,
                                              std::uint32_t mismatches, std::uint32_t pairs)
{
    return callCore<MemoryGameFinish>(difficulty, timeSeconds, mismatches, pairs);
}

QCoro::Task<std::vector<CoreMemoryLeaderboardEntry>> memoryGameLeaderboard()
{
    return callCore<MemoryGameLeaderboard>();
}

QCoro::Task<std::vector<CoreMemoryLeaderboardEntry>> memoryGameRefreshLeaderboard()
{
    return callCore<MemoryGameRefreshLeaderboard>();
}

QCoro::Task<void> memoryGameResetScores()
{
    co_await callCore<MemoryGameResetScores>();
}

QCoro::Task<std::vector<CoreMemoryCard>> memoryGameSetup(const std::string& difficulty)
{
    return callCore<MemoryGameSetup>(difficulty);
}

QCoro::Task<std::vector<CoreMemoryScore>> memoryGameTopScores()
{
    return callCore<MemoryGameTopScores>();
}

QCoro::Task<std::vector<std::string>> puzzleAvailableDifficulties()
{
    return callCore<PuzzleAvailableDifficulties>();
}

QCoro::Task<CorePuzzleScore> puzzleFinish(const std::string& difficulty, std::uint8_t gridSize,
                                          double timeSeconds, std::uint32_t moves,
                                          std::uint32_t parMoves)
{
    return callCore<PuzzleFinish>(difficulty, gridSize, timeSeconds, moves, parMoves);
}

QCoro::Task<std::vector<CorePuzzleLeaderboardEntry>> puzzleGameLeaderboard()
{
    return callCore<PuzzleGameLeaderboard>();
}

QCoro::Task<std::vector<CorePuzzleLeaderboardEntry>> puzzleGameRefreshLeaderboard()
{
    return callCore<PuzzleGameRefreshLeaderboard>();
}

QCoro::Task<void> puzzleGameResetScores()
{
    co_await callCore<PuzzleGameResetScores>();
}

QCoro::Task<CorePuzzleBoard> puzzleSetup(const std::string& difficulty)
{
    return callCore<PuzzleSetup>(difficulty);
}

QCoro::Task<std::vector<CorePuzzleScore>> puzzleTopScores()
{
    return callCore<PuzzleTopScores>();
}

} // namespace vellumora::native
