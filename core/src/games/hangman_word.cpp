#include "core/games/hangman_word.h"

#include <cctype>

namespace vellumora::core::games {

using protocol::CoreHangmanChar;

namespace {

// The base letter of each code point of two Latin blocks, "." for none, "*" for two keys (below).
constexpr std::string_view kLatinFrom00C0 =
    "aaaaaa*ceeeeiiiidnooooo.ouuuuy**aaaaaa*ceeeeiiiidnooooo.ouuuuy*y" // U+00C0
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii**jjkk.lllllll" // U+0100
    "lllnnnnnnnnnoooooo**rrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs" // U+0140
    "b.................f.............oo.............uu..............." // U+0180
    ".............aaiioouuuuuuuuuu.aaaa....ggkkoooo..j...gg..nnaa...." // U+01C0
    "aaaaeeeeiiiioooorrrruuuusstt..hh......aaeeooooooooyy............" // U+0200
    ".......e........";                                                // U+0240
constexpr std::string_view kLatinFrom1E00 =
    "aabbbbbbccddddddddddeeeeeeeeeeffgghhhhhhhhhhiiiikkkkkkllllllllmm"  // U+1E00
    "mmmmnnnnnnnnoooooooopppprrrrrrrrssssssssssttttttttuuuuuuuuuuvvvv"  // U+1E40
    "wwwwwwwwwwxxxxyyzzzzzzhtwy....*.aaaaaaaaaaaaaaaaaaaaaaaaeeeeeeee"  // U+1E80
    "eeeeeeeeiiiioooooooooooooooooooooooouuuuuuuuuuuuuuyyyyyyyy......"; // U+1EC0

std::string twoKeys(char32_t cp)
{
    switch (cp) {
    case 0x00C6:
    case 0x00E6:
        return "ae"; // Æ æ
    case 0x00DE:
    case 0x00FE:
        return "th"; // Þ þ
    case 0x00DF:
    case 0x1E9E:
        return "ss"; // ß ẞ
    case 0x0132:
    case 0x0133:
        return "ij"; // Ĳ ĳ
    case 0x0152:
    case 0x0153:
        return "oe"; // Œ œ
    default:
        return {};
    }
}

bool isUpperLatin(char32_t cp)
{
    return cp == 0x00C6 || cp == 0x00DE || cp == 0x1E9E || cp == 0x0132 || cp == 0x0152;
}

bool isCombiningMark(char32_t cp)
{
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
           (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF);
}

bool isBlank(char32_t cp)
{
    return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\v' || cp == '\f' ||
           cp == 0x00A0 || cp == 0x2007 || cp == 0x202F || (cp >= 0x2000 && cp <= 0x200A) ||
           cp == 0x3000;
}

// One code point and the bytes it took; invalid or overlong sequences read as U+FFFD, one byte.
struct Decoded
{
    char32_t cp;
    std::size_t length;
};

Decoded decodeAt(std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80)
        return {b0, 1};
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        return {0xFFFD, 1};
    }
    if (i + length > s.size())
        return {0xFFFD, 1};
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return {0xFFFD, 1};
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {0xFFFD, 1};
    return {cp, length};
}

// Walks the text as code points with blanks collapsed and trimmed: `visit(cp, bytes)` for each,
// with a single ' ' for every inner run of blanks.
template <class Visit> void walk(std::string_view text, Visit&& visit)
{
    bool pendingBlank = false;
    bool started = false;
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = decodeAt(text, i);
        const std::string_view bytes = d.cp == 0xFFFD && d.length == 1
                                           ? std::string_view("\xEF\xBF\xBD")
                                           : text.substr(i, d.length);
        i += d.length;
        if (isBlank(d.cp)) {
            pendingBlank = started;
            continue;
        }
        if (pendingBlank)
            visit(U' ', std::string_view(" "));
        pendingBlank = false;
        started = true;
        visit(d.cp, bytes);
    }
}

} // namespace

std::string letterKeys(char32_t cp)
{
    if (cp < 0x80) {
        const auto c = static_cast<unsigned char>(cp);
        if (std::isalnum(c))
            return std::string(1, static_cast<char>(std::tolower(c)));
        return {};
    }
    char base = '.';
    if (cp >= 0x00C0 && cp < 0x00C0 + kLatinFrom00C0.size())
        base = kLatinFrom00C0[cp - 0x00C0];
    else if (cp >= 0x1E00 && cp < 0x1E00 + kLatinFrom1E00.size())
        base = kLatinFrom1E00[cp - 0x1E00];
    if (base == '*')
        return twoKeys(cp);
    if (base == '.')
        return {};
    return std::string(1, base);
}

std::vector<CoreHangmanChar> hangmanChars(std::string_view text)
{
    std::vector<CoreHangmanChar> chars;
    walk(text, [&chars](char32_t cp, std::string_view bytes) {
        if (isCombiningMark(cp) && !chars.empty()) {
            chars.back().display.append(bytes);
            return;
        }
        const std::string keys = letterKeys(cp);
        if (keys.size() == 1) {
            chars.push_back({std::string(bytes), keys, false, true});
        } else if (keys.size() == 2) {
            // The ligature shows as its two letters, in its own case.
            for (const char key : keys) {
                const char shown = isUpperLatin(cp) ? static_cast<char>(std::toupper(key)) : key;
                chars.push_back({std::string(1, shown), std::string(1, key), false, true});
            }
        } else {
            chars.push_back({std::string(bytes), std::string(), true, false});
        }
    });
    return chars;
}

std::size_t guessableLetterCount(std::string_view text)
{
    std::size_t count = 0;
    walk(text, [&count](char32_t cp, std::string_view) { count += letterKeys(cp).size(); });
    return count;
}

} // namespace vellumora::core::games
