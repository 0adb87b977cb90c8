/*
 * Checks the wire codec in both directions: values against literal bytes, and literal bytes
 * against values or the expected exception. The encoded and decoded helpers give each call a fresh
 * writer or reader, so no position carries over between checks. RangeError stands for data that
 * ends too early and FormatError for text that is not valid UTF-8. A small record declared in the
 * middle covers field order, equality and hidden fields.
 */
#include "protocol/codec.h"
#include "protocol/record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vellumora;
using namespace vellumora::protocol;

namespace {

template <class T> Bytes encoded(const T& v)
{
    wire::VectorWriter w(8);
    encode(w, v);
    return w.take();
}

template <class T> T decoded(const Bytes& b)
{
    wire::Reader r(b);
    return decode<T>(r);
}

// Takes ints so that character literals, hex bytes and computed lengths can share one list. Each
// is cut to its low byte, so an entry must stay below 256.
Bytes hex(std::initializer_list<int> v)
{
    Bytes b;
    for (int x : v)
        b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

} // namespace

TEST(WireCodec, GoldenEncodings)
{
    EXPECT_EQ(encoded(std::string("abc")), hex({3, 0, 0, 0, 0x61, 0x62, 0x63}));
    EXPECT_EQ(encoded(std::optional<std::string>{}), hex({0}));
    EXPECT_EQ(encoded(std::optional<std::string>{"x"}), hex({1, 1, 0, 0, 0, 0x78}));
    EXPECT_EQ(encoded(std::uint16_t{8000}), hex({0x40, 0x1F}));
    EXPECT_EQ(encoded(std::int32_t{-1}), hex({0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(encoded(std::vector<std::int32_t>{1, -1}),
              hex({2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    // A map is a count, then key and value in turn: one entry, key length 1, 'k', true.
    EXPECT_EQ(encoded(OrderedMap<bool>{{"k", true}}), hex({1, 0, 0, 0, 1, 0, 0, 0, 0x6B, 1}));
    EXPECT_EQ(encoded(std::string()), hex({0, 0, 0, 0}));
    EXPECT_EQ(encoded(std::vector<std::string>{}), hex({0, 0, 0, 0}));
    EXPECT_EQ(encoded(Unset{}), hex({0}));
    // Unit writes no bytes at all, unlike Unset, which writes a zero byte.
    EXPECT_EQ(encoded(Unit{}), Bytes{});
    EXPECT_EQ(encoded(std::numeric_limits<std::uint64_t>::max()), Bytes(8, 0xFF));
    EXPECT_EQ(encoded(std::int64_t{-1}), Bytes(8, 0xFF));
}

// A flag or option byte other than 0 or 1 is accepted: 2 reads as true, or as a present value.
// All-ones bytes must give the maximum when unsigned and -1 when signed.
TEST(WireCodec, LenientReads)
{
    EXPECT_TRUE(decoded<bool>(hex({2})));
    EXPECT_EQ(decoded<std::optional<std::int32_t>>(hex({2, 5, 0, 0, 0})), 5);
    EXPECT_EQ(decoded<std::uint64_t>(Bytes(8, 0xFF)), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(decoded<std::int64_t>(Bytes(8, 0xFF)), -1);
}

// The value is read as a float and widened afterwards, which keeps the float's rounding: about
// 0.100000001 rather than 0.1.
TEST(WireCodec, Float32ReadsWidened)
{
    const float f = 0.1f;
    Bytes b(4);
    std::memcpy(b.data(), &f, 4);
    const double widened = decoded<float>(b);
    EXPECT_EQ(widened, static_cast<double>(0.1f));
    EXPECT_NE(widened, 0.1);
}

TEST(WireCodec, RepeatedMapKeyReplacesValueAndKeepsFirstPlace)
{
    // Written by hand so that a key can repeat. The count covers all three entries on the wire,
    // though only two remain: a=1, b=2, a=3 reads as a=3, b=2.
    wire::VectorWriter w;
    w.putCount(3);
    for (auto [k, v] : {std::pair{"a", "1"}, {"b", "2"}, {"a", "3"}}) {
        encode(w, std::string(k));
        encode(w, std::string(v));
    }
    const auto m = decoded<OrderedMap<std::string>>(w.take());
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m.items()[0], (std::pair<std::string, std::string>{"a", "3"}));
    EXPECT_EQ(m.items()[1], (std::pair<std::string, std::string>{"b", "2"}));
}

TEST(WireCodec, MalformedRepliesFail)
{
    // The length promises five bytes and two follow.
    EXPECT_THROW(decoded<std::string>(hex({5, 0, 0, 0, 'a', 'b'})), wire::RangeError);
    // 0xC3 needs a continuation byte and 0x28 is none; the next case encodes the surrogate U+D800.
    EXPECT_THROW(decoded<std::string>(hex({2, 0, 0, 0, 0xC3, 0x28})), wire::FormatError);
    EXPECT_THROW(decoded<std::string>(hex({3, 0, 0, 0, 0xED, 0xA0, 0x80})), wire::FormatError);
    EXPECT_THROW(decoded<std::int32_t>(hex({1, 2})), wire::RangeError);
    // Counts of 268,435,455 and 4,294,967,295 with no data behind them must end in a RangeError; a
    // failed allocation would throw another type and fail the test.
    EXPECT_THROW(decoded<std::vector<std::int32_t>>(hex({0xFF, 0xFF, 0xFF, 0x0F})),
                 wire::RangeError);
    EXPECT_THROW(decoded<std::vector<std::string>>(hex({0xFF, 0xFF, 0xFF, 0xFF})),
                 wire::RangeError);
}

namespace vellumora::protocol {
VL_RECORD(TestRecord, (std::int32_t, id), (std::optional<std::string>, name),
          (std::vector<std::string>, tags), (std::string, secret))
inline bool isSecretField(const TestRecord*, std::string_view f)
{
    // The pointer parameter is unnamed and never read; its type alone ties this answer to
    // TestRecord.
    return f == "secret";
}
} // namespace vellumora::protocol

TEST(WireCodec, RecordsRoundTripInDeclarationOrder)
{
    const TestRecord rec{7, "n", {"a", "b"}, "s3cret"};
    const Bytes b = encoded(rec);
    // The first byte is already the low byte of id, so no header or field count comes before the
    // fields.
    EXPECT_EQ(b[0], 7);
    EXPECT_EQ(decoded<TestRecord>(b), rec);
    // The secret does travel on the wire, as the round trip above shows; only the printed form
    // hides it.
    EXPECT_EQ(recordToString(rec), "TestRecord(id: 7, name: n, tags: [a, b], secret: <hidden>)");
    EXPECT_EQ(decoded<std::vector<TestRecord>>(hex({0, 0, 0, 0})).size(), 0u);
}

// Texts are read strictly as UTF-8, short ones and long ones alike (a long one is checked another
// way), in a text and in an optional text.
TEST(WireCodec, TextsMustBeStrictUtf8AtAnyLength)
{
    // 0xC0 0xAF spells U+002F in two bytes where one is enough, and 0xF4 0x90 0x80 0x80 would be
    // U+110000, the first value past the Unicode range.
    const struct
    {
        const char* name;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"ascii", "Dune", true},
        {"accents and CJK", "Émile Zola — 書", true},
        {"four-byte", "\xF0\x9F\x93\x9A", true},
        {"overlong slash", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short", "\xE2\x82", false},
        {"lone continuation", "\x80", false},
    };
    for (const auto& c : cases) {
        for (const std::size_t padding : {std::size_t{0}, std::size_t{70}, std::size_t{200}}) {
            SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(padding));
            // The closing "z" puts a plain character after the tested bytes, so a sequence cut
            // short is followed by more text instead of the end.
            const std::string text = std::string(padding, 'a') + c.bytes + "z";
            // One byte holds the length because the longest text is 200 + 19 + 1 = 220 bytes;
            // longer padding would need the second length byte too.
            Bytes plain = hex({int(text.size()), 0, 0, 0});
            plain.insert(plain.end(), text.begin(), text.end());
            Bytes optional = hex({1});
            optional.insert(optional.end(), plain.begin(), plain.end());
            // Read into a record's field, empty or holding a text already.
            const auto intoField = [&optional](std::optional<std::string> field) {
                // Each call gets a new reader at the first byte and its own copy of the field.
                wire::Reader r(optional);
                decodeInto(r, field);
                return field;
            };
            if (c.valid) {
                EXPECT_EQ(decoded<std::string>(plain), text);
                EXPECT_EQ(decoded<std::optional<std::string>>(optional), text);
                EXPECT_EQ(intoField(std::nullopt), text);
                // Ninety old characters are longer than an unpadded text such as "Dunez", so
                // leftovers of the old value would show.
                EXPECT_EQ(intoField(std::string(90, 'x')), text);
            } else {
                // The length is correct and all bytes are there, so the error has to be about the
                // format, not the range.
                EXPECT_THROW(decoded<std::string>(plain), wire::FormatError);
                EXPECT_THROW(decoded<std::optional<std::string>>(optional), wire::FormatError);
                EXPECT_THROW(intoField(std::nullopt), wire::FormatError);
            }
        }
    }
}
