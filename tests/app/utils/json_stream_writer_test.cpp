/*
 * Checks a writer that appends JSON to a caller's string as calls arrive. Calls must follow the
 * document's structure: a key before each value inside an object, bare values inside an array, and
 * an end for each begin. The first test reads the output with a separate parser, so it checks
 * meaning and not spacing.
 */
#include "utils/json/json_stream_writer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

using vellumora::JsonStreamWriter;

namespace {

TEST(JsonStreamWriter, WritesValidJsonThatReadsBackUnchanged)
{
    // Mixes quotes, backslashes, control characters and multi-byte letters; the two QChars form
    // one surrogate pair, U+1F600, which must come out as a single character.
    const QString tricky = QStringLiteral("q\"b\\s/ \n\r\t\b\f\x01\x1f é 中 ") + QChar(0xD83D) +
                           QChar(0xDE00) + QStringLiteral(" end");
    std::string out;
    JsonStreamWriter w(out);
    w.beginObject();
    w.key("text");
    w.value(tricky);
    w.key("utf8");
    w.value(std::string_view("caf\xc3\xa9 \"x\""));
    w.key("ints");
    w.beginArray();
    // The 64-bit limits would lose digits if they passed through a double.
    w.value(std::numeric_limits<std::int64_t>::min());
    w.value(std::numeric_limits<std::int64_t>::max());
    w.value(std::int64_t(0));
    w.endArray();
    w.key("nested");
    w.beginObject();
    w.key("empty");
    w.beginArray();
    w.endArray();
    w.key("flag");
    w.value(false);
    w.endObject();
    w.key("none");
    w.null();
    w.endObject();

    const auto parsed = nlohmann::json::parse(out);
    EXPECT_EQ(parsed["text"].get<std::string>(), tricky.toStdString());
    EXPECT_EQ(parsed["utf8"].get<std::string>(), "caf\xc3\xa9 \"x\"");
    EXPECT_EQ(parsed["ints"][0].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parsed["ints"][1].get<std::int64_t>(), std::numeric_limits<std::int64_t>::max());
    EXPECT_TRUE(parsed["nested"]["empty"].empty());
    EXPECT_FALSE(parsed["nested"]["flag"].get<bool>());
    EXPECT_TRUE(parsed["none"].is_null());
}

TEST(JsonStreamWriter, DoublesStayNumbersWithAFraction)
{
    // 12.0 keeps its ".0" so that a reader still sees a floating-point number. JSON has no NaN or
    // infinity, so both become null.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {12.0, "12.0"},
        {0.1, "0.1"},
        {-3.25, "-3.25"},
        {1e21, "1e+21"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        std::string out;
        JsonStreamWriter w(out);
        w.value(c.value);
        EXPECT_EQ(out, c.text);
    }
}

TEST(JsonStreamWriter, ALoneSurrogateBecomesTheReplacementCharacter)
{
    std::string out;
    JsonStreamWriter w(out);
    // U+D800 is half a pair with no partner, which UTF-8 cannot encode; the letter after it must
    // survive.
    w.value(QString(QChar(0xD800)) + QLatin1Char('a'));
    // The literal is split because "\xbda" would be read as one longer hex escape.
    EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), "\xef\xbf\xbd"
                                                             "a");
}

} // namespace
