#pragma once

// The mini-game calls of the core: hangman, memory and sliding puzzle. Arguments are in wire
// order; every call fails at once with NativeStateError before NativeLib::init(), and an error
// reply fails it with the core's text.

#include "protocol/calls/game_calls.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <string>
#include <vector>

namespace vellumora::native {

// Hangman. An empty difficulty list means the library has too few books.
QCoro::Task<std::vector<std::string>> hangmanAvailableDifficulties();
QCoro::Task<protocol::CoreHangmanScore>
hangmanFinish(std::uint32_t wordId, const std::string& difficulty, double timeSeconds,
              std::uint32_t wrongGuesses, std::uint32_t hintsUsed, bool won);
QCoro::Task<std::vector<protocol::CoreHangmanLeaderboardEntry>> hangmanLeaderboard();
QCoro::Task<std::vector<protocol::CoreHangmanLeaderboardEntry>> hangmanRefreshLeaderboard();
QCoro::Task<void> hangmanResetScores();
QCoro::Task<protocol::CoreHangmanSetup>
hangmanSetup(const std::string& difficulty, const std::vector<std::int32_t>& playedWordIds);
QCoro::Task<std::vector<protocol::CoreHangmanScore>> hangmanTopScores();

// Memory.
QCoro::Task<std::vector<std::string>> memoryGameAvailableDifficulties();
QCoro::Task<protocol::CoreMemoryScore> memoryGameFinish(const std::string& difficulty,
                                                        double timeSeconds,
                                                        std::uint32_t mismatches,
                                                        std::uint32_t pairs);
QCoro::Task<std::vector<protocol::CoreMemoryLeaderboardEntry>> memoryGameLeaderboard();
QCoro::Task<std::vector<protocol::CoreMemoryLeaderboardEntry>> memoryGameRefreshLeaderboard();
QCoro::Task<void> memoryGameResetScores();
QCoro::Task<std::vector<protocol::CoreMemoryCard>> memoryGameSetup(const std::string& difficulty);
QCoro::Task<std::vector<protocol::CoreMemoryScore>> memoryGameTopScores();

// Sliding puzzle.
QCoro::Task<std::vector<std::string>> puzzleAvailableDifficulties();
QCoro::Task<protocol::CorePuzzleScore> puzzleFinish(const std::string& difficulty,
                                                    std::uint8_t gridSize, double timeSeconds,
                                                    std::uint32_t moves, std::uint32_t parMoves);
QCoro::Task<std::vector<protocol::CorePuzzleLeaderboardEntry>> puzzleGameLeaderboard();
QCoro::Task<std::vector<protocol::CorePuzzleLeaderboardEntry>> puzzleGameRefreshLeaderboard();
QCoro::Task<void> puzzleGameResetScores();
QCoro::Task<protocol::CorePuzzleBoard> puzzleSetup(const std::string& difficulty);
QCoro::Task<std::vector<protocol::CorePuzzleScore>> puzzleTopScores();

} // namespace vellumora::native
