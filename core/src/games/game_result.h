#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellumora::core::games {

enum class GameKind { hangman, memory, puzzle };

// "hangman", "memory" or "puzzle": the game's key in the score tables.
std::string_view gameKey(GameKind game);

// One finished game as the score tables keep it. Fields a game does not use stay 0.
struct GameResult
{
    GameKind game = GameKind::hangman;
    std::string difficulty;
    double timeSeconds = 0;
    std::int32_t errors = 0;      // hangman: wrong guesses; memory: mismatches
    std::int32_t hintsUsed = 0;   // hangman
    bool won = true;              // hangman; a finished memory deck or puzzle is always won
    std::int32_t moves = 0;       // puzzle
    std::int32_t parMoves = 0;    // puzzle
    std::int32_t extraNumber = 0; // hangman: the word id; memory: pairs; puzzle: grid size
    double score = 0;
    // Given by the store.
    std::int32_t id = 0;
    std::string playedAt;
};

} // namespace vellumora::core::games
