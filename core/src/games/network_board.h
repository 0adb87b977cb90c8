#pragma once

#include "core/games/game_score_store.h"

#include <vector>

namespace vellumora::core::games {

// A game's network board brought up to date: the connected libraries with an address are asked
// for their best scores (while the network leaderboard is on), side by side under one deadline,
// and the cached board is rebuilt from what they answered, the rows of those that did not answer
// and this library's own best of each difficulty. A board that changed is announced on the
// leaderboard-change stream. Answers the board in rank order.
std::vector<LeaderboardRow> refreshNetworkBoard(GameKind game);

// The game of a key ("hangman", "memory", "puzzle"); CoreError for any other.
GameKind gameOfKey(std::string_view key);

} // namespace vellumora::core::games
