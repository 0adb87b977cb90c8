#pragma once

#include "protocol/record.h"

namespace vellumora::protocol {

// One position of a hangman answer. Letter positions carry the one-character key (a–z, 0–9) that
// reveals them; every other position arrives revealed.
VL_RECORD(CoreHangmanChar, (std::string, display), (std::string, normalized), (bool, revealed),
          (bool, isLetter))

// A dealt hangman game; `wordId` comes back in hangmanFinish and in the played list of later deals.
VL_RECORD(CoreHangmanSetup, (std::int32_t, wordId), (std::string, answer),
          (std::vector<CoreHangmanChar>, chars), (std::string, hint),
          (std::optional<std::string>, coverUrl), (std::uint8_t, maxErrors),
          (std::uint8_t, maxHints), (std::string, extraText))

// A hangman result; `newAchievements` is filled only in the reply of hangmanFinish.
VL_RECORD(CoreHangmanScore, (std::optional<std::int32_t>, id), (std::string, difficulty),
          (double, timeSeconds), (std::int32_t, errors), (std::int32_t, hintsUsed), (bool, won),
          (double, score), (std::string, playedAt), (std::vector<std::string>, newAchievements))

// One card of a memory deck; the two cards of a pair share `pairId`.
VL_RECORD(CoreMemoryCard, (std::int32_t, pairId), (std::string, extraText), (std::string, coverUrl))

VL_RECORD(CoreMemoryScore, (std::optional<std::int32_t>, id), (std::string, difficulty),
          (std::int32_t, extraNumber), (double, timeSeconds), (std::int32_t, errors),
          (double, score), (std::string, playedAt), (std::vector<std::string>, newAchievements))

// A dealt sliding puzzle: `tiles` holds gridSize² bytes in row-major order, 0 at `emptyIndex`.
VL_RECORD(CorePuzzleBoard, (std::int32_t, extraNumber), (std::string, title),
          (std::string, coverUrl), (std::uint8_t, gridSize), (Bytes, tiles),
          (std::uint32_t, emptyIndex), (std::uint32_t, parMoves))

VL_RECORD(CorePuzzleScore, (std::optional<std::int32_t>, id), (std::string, difficulty),
          (std::int32_t, extraNumber), (double, timeSeconds), (std::int32_t, moves),
          (std::int32_t, parMoves), (double, score), (std::string, playedAt),
          (std::vector<std::string>, newAchievements))

// Rows of the network leaderboards, in rank order; `isSelf` marks this library's own row. The three
// games have distinct records of the same six fields.
#define VL_GAME_LEADERBOARD_FIELDS                                                                 \
    (std::int32_t, extraNumber), (std::string, playerName), (double, score),                       \
        (std::string, difficulty), (std::string, extraText), (bool, isSelf)

VL_RECORD(CoreHangmanLeaderboardEntry, VL_GAME_LEADERBOARD_FIELDS)
VL_RECORD(CoreMemoryLeaderboardEntry, VL_GAME_LEADERBOARD_FIELDS)
VL_RECORD(CorePuzzleLeaderboardEntry, VL_GAME_LEADERBOARD_FIELDS)

#undef VL_GAME_LEADERBOARD_FIELDS

} // namespace vellumora::protocol
