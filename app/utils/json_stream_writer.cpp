#include "utils/json_stream_writer.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vellumora {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendEscapedAscii(std::string& out, char16_t c)
{
    switch (c) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        if (c < 0x20) {
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        } else {
            out.push_back(char(c));
        }
    }
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

} // namespace

void JsonStreamWriter::separate()
{
    if (needComma_) {
        out_.push_back(',');
    }
}

void JsonStreamWriter::open(char c)
{
    separate();
    out_.push_back(c);
    needComma_ = false;
}

void JsonStreamWriter::close(char c)
{
    out_.push_back(c);
    needComma_ = true;
}

void JsonStreamWriter::key(std::string_view key)
{
    separate();
    out_.push_back('"');
    out_.append(key);
    out_ += "\":";
    needComma_ = false;
}

void JsonStreamWriter::null()
{
    separate();
    out_ += "null";
    needComma_ = true;
}

void JsonStreamWriter::value(bool v)
{
    separate();
    out_ += v ? "true" : "false";
    needComma_ = true;
}

void JsonStreamWriter::value(std::int64_t v)
{
    separate();
    std::array<char, 24> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    out_.append(buf.data(), res.ptr);
    needComma_ = true;
}

void JsonStreamWriter::value(double v)
{
    if (!std::isfinite(v)) {
        null();
        return;
    }
    separate();
    std::array<char, 32> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    const std::string_view text(buf.data(), std::size_t(res.ptr - buf.data()));
    out_.append(text);
    // Keep a number written from a double recognisable as one ("12.0", not "12").
    if (text.find_first_of(".e") == std::string_view::npos) {
        out_ += ".0";
    }
    needComma_ = true;
}

void JsonStreamWriter::value(const QString& v)
{
    separate();
    out_.push_back('"');
    const char16_t* p = reinterpret_cast<const char16_t*>(v.utf16());
    const char16_t* end = p + v.size();
    while (p < end) {
        const char16_t c = *p++;
        if (c < 0x80) {
            appendEscapedAscii(out_, c);
        } else if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*p) - 0xDC00);
            ++p;
            appendUtf8(out_, cp);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            appendUtf8(out_, 0xFFFD); // a lone surrogate has no UTF-8 form
        } else {
            appendUtf8(out_, c);
        }
    }
    out_.push_back('"');
    needComma_ = true;
}

void JsonStreamWriter::value(std::string_view utf8)
{
    separate();
    out_.push_back('"');
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            appendEscapedAscii(out_, c);
        } else {
            out_.push_back(ch);
        }
    }
    out_.push_back('"');
    needComma_ = true;
}

} // namespace vellumora
