#include "core/games/hangman_game.h"
#include "core/games/hangman_word.h"

#include <gtest/gtest.h>

using namespace vellumora;
using core::games::hangmanAnswer;
using core::games::hangmanChars;

namespace {

struct Case
{
    const char* text;
    // Displays joined by "|"; keys in order, "_" for a position that is not guessed.
    const char* displays;
    const char* keys;
};

std::string joinedDisplays(const std::vector<protocol::CoreHangmanChar>& chars)
{
    std::string out;
    for (std::size_t i = 0; i < chars.size(); ++i)
        out += (i ? "|" : "") + chars[i].display;
    return out;
}

std::string joinedKeys(const std::vector<protocol::CoreHangmanChar>& chars)
{
    std::string out;
    for (const auto& c : chars)
        out += c.isLetter ? c.normalized : "_";
    return out;
}

} // namespace

TEST(HangmanWord, PositionsAndKeys)
{
    const Case cases[] = {
        {"Café", "C|a|f|é", "cafe"},
        {"L'Étranger", "L|'|É|t|r|a|n|g|e|r", "l_etranger"},
        {"Aujourd\u2019hui", "A|u|j|o|u|r|d|\u2019|h|u|i", "aujourd_hui"},
        {"1984", "1|9|8|4", "1984"},
        {"Fahrenheit 451", "F|a|h|r|e|n|h|e|i|t| |4|5|1", "fahrenheit_451"},
        {"  Les \t Misérables\n", "L|e|s| |M|i|s|é|r|a|b|l|e|s", "les_miserables"},
        {"Half-Blood!", "H|a|l|f|-|B|l|o|o|d|!", "half_blood_"},
        {"Ça", "Ç|a", "ca"},
        {"Œuvres", "O|E|u|v|r|e|s", "oeuvres"},
        {"Straße", "S|t|r|a|s|s|e", "strasse"},
        {"Łódź", "Ł|ó|d|ź", "lodz"},
        {"Øre", "Ø|r|e", "ore"},
        {"Tiếng", "T|i|ế|n|g", "tieng"},
        // A decomposed accent stays with its letter.
        {"Cafe\u0301", "C|a|f|e\u0301", "cafe"},
        // Letters the keyboard cannot type arrive revealed.
        {"Мир 2", "М|и|р| |2", "____2"},
        // A byte that is not UTF-8 shows as the replacement character.
        {"A\xff"
         "B",
         "A|\uFFFD|B", "a_b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto chars = hangmanChars(c.text);
        EXPECT_EQ(joinedDisplays(chars), c.displays);
        EXPECT_EQ(joinedKeys(chars), c.keys);
        for (const auto& ch : chars) {
            // Letters wait to be guessed under one keyboard key; everything else is shown.
            EXPECT_EQ(ch.revealed, !ch.isLetter);
            if (ch.isLetter) {
                ASSERT_EQ(ch.normalized.size(), 1u);
                EXPECT_TRUE(std::isdigit(ch.normalized[0]) || std::islower(ch.normalized[0]));
            } else {
                EXPECT_TRUE(ch.normalized.empty());
            }
        }
    }
}

TEST(HangmanWord, AnswersFromTitles)
{
    EXPECT_EQ(hangmanAnswer("Dune"), "Dune");
    // A subtitle goes, unless what stays before it is too short to play.
    EXPECT_EQ(hangmanAnswer("Dune : le messie"), "Dune");
    EXPECT_EQ(hangmanAnswer("It: A Novel"), "It: A Novel");
    EXPECT_EQ(hangmanAnswer("  Emma  "), "Emma");
    EXPECT_FALSE(hangmanAnswer("Up").has_value());
    EXPECT_FALSE(hangmanAnswer("Война").has_value());
    EXPECT_FALSE(hangmanAnswer(std::string(41, 'a')).has_value());
    EXPECT_TRUE(hangmanAnswer(std::string(40, 'a')).has_value());
}
