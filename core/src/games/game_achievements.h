#pragma once

#include "core/games/game_result.h"

#include <string>
#include <vector>

namespace vellumora::core::games {

// The achievements a finished game earns, in this order (each is unlocked once per library; the
// store answers only the ones that are new):
//   hangman_first_win   a hangman word found
//   hangman_flawless    a word found without a wrong guess and without a hint
//   hangman_hard_win    a word found on "hard"
//   memory_first_win    a memory deck cleared
//   memory_perfect      a deck cleared without a single mismatch
//   memory_master       the "master" deck (15 pairs) cleared
//   puzzle_first_win    a sliding puzzle solved
//   puzzle_under_par    a puzzle solved in at most its par of moves
//   puzzle_master       the "hard" (5×5) puzzle solved
std::vector<std::string> achievementsEarned(const GameResult& result);

} // namespace vellumora::core::games
