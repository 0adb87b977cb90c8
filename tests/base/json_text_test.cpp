/*
 * Checks JSON text by parsing it back with nlohmann::json, and by comparing the text itself where
 * its spelling matters. Strings pass through one helper that hands back the appended text; numbers
 * and the empty optional are appended directly.
 */
#include "base/json_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

using namespace vellumora::base;

namespace {

std::string jsonString(std::string_view text)
{
    std::string out;
    appendJsonString(out, text);
    return out;
}

TEST(JsonText, ValidTextReadsBackUnchanged)
{
    // The zero byte is added with a count, since a bare literal would end the string there.
    const std::string text =
        std::string("q\"b\\s/ \n\r\t\b\f\x01\x1f\x7f caf\xc3\xa9 \xe4\xb8\xad ") +
        "\xf0\x9f\x98\x80" + std::string(1, '\0') + "end";
    const auto out = jsonString(text);
    EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), text);
    // Reading back cannot tell one escape from another, so the spelling is pinned here: the
    // newline takes its short form, 0x01 the six-character one.
    EXPECT_EQ(jsonString("a\"b\\c\n\x01"), R"("a\"b\\c\n\u0001")");
}

TEST(JsonText, BytesThatAreNotUtf8BecomeTheReplacementCharacter)
{
    const std::string fffd = "\xef\xbf\xbd";
    const struct
    {
        const char* name;
        std::string in;
        // One replacement stands for each refused byte, not for each sequence: the two bytes left
        // of a cut character give two.
        std::string readBack;
    } cases[] = {
        {"lone continuation byte", "a\x80z", "a" + fffd + "z"},
        {"overlong slash", "\xc0\xaf", fffd + fffd},
        {"overlong three-byte form", "\xe0\x80\xaf", fffd + fffd + fffd},
        {"surrogate", "\xed\xa0\x80", fffd + fffd + fffd},
        {"above U+10FFFF", "\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"cut at the end", "ok\xe4\xb8", "ok" + fffd + fffd},
        {"Latin-1 text", "caf\xe9!", "caf" + fffd + "!"},
        {"largest code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
    };
    for (const auto& c : cases) {
        const auto out = jsonString(c.in);
        const auto parsed = nlohmann::json::parse(out, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << c.name << ": " << out;
        EXPECT_EQ(parsed.get<std::string>(), c.readBack) << c.name;
    }
}

TEST(JsonText, NumbersReadBackExactlyAndRealsStayReal)
{
    const struct
    {
        double value;
        // A whole real keeps its ".0"; NaN and infinity have no JSON form and become null.
        const char* text;
    } reals[] = {
        {12.0, "12.0"},
        {0.1, "0.1"},
        {-3.25, "-3.25"},
        {1e21, "1e+21"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : reals) {
        std::string out;
        appendJsonNumber(out, c.value);
        EXPECT_EQ(out, c.text);
    }
    // The largest value would be rounded if it passed through a double.
    for (const std::int64_t v : {std::numeric_limits<std::int64_t>::min(), std::int64_t{0},
                                 std::numeric_limits<std::int64_t>::max()}) {
        std::string out;
        appendJsonNumber(out, v);
        EXPECT_EQ(nlohmann::json::parse(out).get<std::int64_t>(), v);
    }
    std::string none;
    appendJsonOptional(none, std::nullopt);
    EXPECT_EQ(none, "null");
}

} // namespace
