#pragma once

#include "core/games/game_books.h"
#include "core/games/game_random.h"
#include "protocol/records/game_records.h"

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::core::games {

// A hangman difficulty: the limits of a game, how many usable books the library needs before the
// difficulty is offered, and the weight of a win in the score.
struct HangmanDifficulty
{
    std::string_view name;
    std::uint8_t maxErrors;
    std::uint8_t maxHints;
    std::size_t minBooks;
    double weight;
};

// "easy", "medium", "hard", in the order the setup screen offers them.
const std::vector<HangmanDifficulty>& hangmanDifficulties();
// Throws CoreError for a name that is none of them.
const HangmanDifficulty& hangmanDifficulty(std::string_view name);

// The text a book gives to guess: its title without a subtitle after ":" (when what stays still
// has three letters), or none when the answer would have fewer than 3 or more than 40 letters.
std::optional<std::string> hangmanAnswer(const std::string& title);

// The difficulties this library can deal, in offered order; empty when it has too few books with
// a usable title.
std::vector<std::string> availableHangmanDifficulties(SQLite::Database& db);

// Deals a word: a random book with a usable title whose id is not in `playedIds`. The hint is the
// book's author (else its publisher, else its year), the cover its stored cover address. When
// every usable book has been played, the round starts again with the books already played, the
// one played last excepted while another is left. Throws CoreError when the library has no usable
// book at all.
protocol::CoreHangmanSetup dealHangman(SQLite::Database& db, const HangmanDifficulty& difficulty,
                                       const std::vector<std::int32_t>& playedIds,
                                       GameRandom& random);

// The score of a finished game (whole points):
//   lost: 0.
//   won:  1000 × weight (easy 1, medium 1.25, hard 1.5)
//         × (1 − 0.5 × wrong guesses / maxErrors)     each wrong guess costs its share of half
//         × (1 − 0.15 × hints taken), at least 0.5     each hint costs 15 %
//         × time factor: 1 up to 30 s, then falling in a straight line to 0.5 at 300 s, and 0.5
//           after that, so that a slow win still beats any loss.
double hangmanScore(const HangmanDifficulty& difficulty, double timeSeconds,
                    std::uint32_t wrongGuesses, std::uint32_t hintsUsed, bool won);

} // namespace vellumora::core::games
