#pragma once

#include "protocol/call.h"
#include "protocol/records/game_records.h"

namespace vellumora::protocol {

// Hangman.
struct HangmanAvailableDifficulties
    : Call<CallId::hangmanAvailableDifficulties, std::vector<std::string>>
{
};
struct HangmanFinish
    : Call<CallId::hangmanFinish, CoreHangmanScore, std::uint32_t /*wordId*/,
           std::string /*difficulty*/, double /*timeSeconds*/, std::uint32_t /*wrongGuesses*/,
           std::uint32_t /*hintsUsed*/, bool /*won*/>
{
};
struct HangmanLeaderboard
    : Call<CallId::hangmanLeaderboard, std::vector<CoreHangmanLeaderboardEntry>>
{
};
struct HangmanRefreshLeaderboard
    : Call<CallId::hangmanRefreshLeaderboard, std::vector<CoreHangmanLeaderboardEntry>>
{
};
struct HangmanResetScores : Call<CallId::hangmanResetScores, Unit>
{
};
struct HangmanSetup : Call<CallId::hangmanSetup, CoreHangmanSetup, std::string /*difficulty*/,
                           std::vector<std::int32_t> /*playedWordIds*/>
{
};
struct HangmanTopScores : Call<CallId::hangmanTopScores, std::vector<CoreHangmanScore>>
{
};

// Memory.
struct MemoryGameAvailableDifficulties
    : Call<CallId::memoryGameAvailableDifficulties, std::vector<std::string>>
{
};
struct MemoryGameFinish
    : Call<CallId::memoryGameFinish, CoreMemoryScore, std::string /*difficulty*/,
           double /*timeSeconds*/, std::uint32_t /*mismatches*/, std::uint32_t /*pairs*/>
{
};
struct MemoryGameLeaderboard
    : Call<CallId::memoryGameLeaderboard, std::vector<CoreMemoryLeaderboardEntry>>
{
};
struct MemoryGameRefreshLeaderboard
    : Call<CallId::memoryGameRefreshLeaderboard, std::vector<CoreMemoryLeaderboardEntry>>
{
};
struct MemoryGameResetScores : Call<CallId::memoryGameResetScores, Unit>
{
};
struct MemoryGameSetup
    : Call<CallId::memoryGameSetup, std::vector<CoreMemoryCard>, std::string /*difficulty*/>
{
};
struct MemoryGameTopScores : Call<CallId::memoryGameTopScores, std::vector<CoreMemoryScore>>
{
};

// Sliding puzzle.
struct PuzzleAvailableDifficulties
    : Call<CallId::puzzleAvailableDifficulties, std::vector<std::string>>
{
};
struct PuzzleFinish : Call<CallId::puzzleFinish, CorePuzzleScore, std::string /*difficulty*/,
                           std::uint8_t /*gridSize*/, double /*timeSeconds*/,
                           std::uint32_t /*moves*/, std::uint32_t /*parMoves*/>
{
};
struct PuzzleGameLeaderboard
    : Call<CallId::puzzleGameLeaderboard, std::vector<CorePuzzleLeaderboardEntry>>
{
};
struct PuzzleGameRefreshLeaderboard
    : Call<CallId::puzzleGameRefreshLeaderboard, std::vector<CorePuzzleLeaderboardEntry>>
{
};
struct PuzzleGameResetScores : Call<CallId::puzzleGameResetScores, Unit>
{
};
struct PuzzleSetup : Call<CallId::puzzleSetup, CorePuzzleBoard, std::string /*difficulty*/>
{
};
struct PuzzleTopScores : Call<CallId::puzzleTopScores, std::vector<CorePuzzleScore>>
{
};

} // namespace vellumora::protocol
