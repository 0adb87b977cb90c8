#pragma once

#include "protocol/records/game_records.h"

#include <string>
#include <string_view>
#include <vector>

namespace vellumora::core::games {

// Turns a book's text into the positions of a hangman answer.
//
// Every position that the on-screen keyboard can type is a letter position: ASCII letters and
// digits, and the accented and other Latin letters that fold to them (é → e, Ç → c, ø → o, ł → l).
// Its `normalized` key is the lower-case a–z or 0–9 character; its `display` keeps the book's case
// and accent. A Latin letter that folds to two keys (æ, œ, ß, þ, ĳ) becomes two positions, shown
// as those two letters in the letter's case, so that each key is a single character.
// Everything else (blanks, apostrophes, hyphens, punctuation, letters of other scripts) arrives
// revealed and is never guessed; its `normalized` is empty. Combining accents stay with the letter
// before them. Runs of blanks become one blank and blanks at the ends go; a byte that is not
// UTF-8 shows as U+FFFD.
std::vector<protocol::CoreHangmanChar> hangmanChars(std::string_view text);

// The keys that one code point folds to: "" when the keyboard cannot type it.
std::string letterKeys(char32_t codePoint);

// How many letter positions hangmanChars would give, without building them.
std::size_t guessableLetterCount(std::string_view text);

} // namespace vellumora::core::games
