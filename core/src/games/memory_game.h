#pragma once

#include "core/games/game_random.h"
#include "protocol/records/game_records.h"

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::core::games {

struct MemoryDifficulty
{
    std::string_view name;
    std::uint32_t pairs;
};

// "easy", "medium", "hard", "expert", "master": decks of 3, 6, 8, 10 and 15 pairs.
const std::vector<MemoryDifficulty>& memoryDifficulties();
// Throws CoreError for a name that is none of them.
const MemoryDifficulty& memoryDifficulty(std::string_view name);

// The difficulties whose deck the library's distinct covers can fill, in offered order. A cover
// counts when the application can show it (a network address, or a file that is there) and once
// per picture (two addresses of one file are one cover).
std::vector<std::string> availableMemoryDifficulties(SQLite::Database& db);

// A shuffled deck: `pairs` books with distinct covers that can be shown (as counted above) drawn
// at random, two cards each. The two cards of a pair share the book's id as `pairId` and carry its
// title as `extraText`. Throws CoreError when the library has too few such covers.
std::vector<protocol::CoreMemoryCard>
dealMemory(SQLite::Database& db, const MemoryDifficulty& difficulty, GameRandom& random);

// The score of a finished deck (whole points):
//   100 × pairs                                      a bigger deck is worth more
//   × (0.5 + 0.5 × pairs / (pairs + mismatches))     mismatches cost at most half
//   × time factor: 1 up to 6 s per pair, then (6 s × pairs) / time, at least 0.5.
double memoryScore(std::uint32_t pairs, std::uint32_t mismatches, double timeSeconds);

} // namespace vellumora::core::games
