/*
 * Appends single JSON values to a string the caller is building; commas, colons and brackets are
 * left to the caller. Strings are escaped and come out as valid UTF-8 whatever bytes go in, and
 * values JSON cannot express become null.
 */
#include "base/json_text.h"

#include <charconv>
#include <cmath>

namespace vellumora::base {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence starting at `i`, or 0 when it is not a valid one.
std::size_t utf8Length(std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t length = 0;
    // Bounds for the second byte, narrowed below for four lead bytes. After E0 and F0 they refuse
    // overlong forms, after ED the surrogates, and after F4 code points above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, and the bytes read below are sure to
    // exist.
    if (i + length > s.size())
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return length;
}

} // namespace

void appendJsonString(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t i = 0;
    // Start of the run not yet copied. Plain text is copied in whole runs, not byte by byte: for
    // a"b the quote flushes "a", its escape is appended, and the last flush adds "b".
    std::size_t plainFrom = 0;
    const auto flush = [&](std::size_t to) { out.append(text.data() + plainFrom, to - plainFrom); };
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (const auto length = utf8Length(text, i)) {
                i += length;
                continue;
            }
            flush(i);
            out.append(kReplacement);
            // Only one byte is skipped, so a broken sequence gives one replacement for each byte
            // that starts nothing valid: E2 82 at the end of the text gives two.
            plainFrom = ++i;
            continue;
        }
        flush(i);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            out.append("\\u00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
        plainFrom = ++i;
    }
    flush(i);
    out.push_back('"');
}

void appendJsonOptional(std::string& out, const std::optional<std::string>& text)
{
    if (text)
        appendJsonString(out, *text);
    else
        out.append("null");
}

void appendJsonNumber(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    out.append(text);
    // Keeps the number recognizable as a floating-point one: 3.0 is printed as "3" and becomes
    // "3.0", while "1e+20" stays as it is.
    if (text.find_first_of(".eE") == std::string_view::npos)
        out.append(".0");
}

void appendJsonNumber(std::string& out, std::int64_t value)
{
    // The longest value, the smallest 64-bit integer, takes 20 characters with its sign, so the
    // conversion cannot run out of room.
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}

} // namespace vellumora::base
