#include "utils/json/json_stream_writer.h"

#include "base/json_text.h"

namespace vellumora {
namespace {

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
    base::appendJsonNumber(out_, v);
    needComma_ = true;
}

void JsonStreamWriter::value(double v)
{
    separate();
    base::appendJsonNumber(out_, v);
    needComma_ = true;
}

void JsonStreamWriter::value(const QString& v)
{
    // Encoded into a buffer kept per thread, then escaped by the same rules as UTF-8 text.
    thread_local std::string utf8;
    utf8.clear();
    const char16_t* p = reinterpret_cast<const char16_t*>(v.utf16());
    const char16_t* end = p + v.size();
    while (p < end) {
        const char16_t c = *p++;
        if (c < 0x80) {
            utf8.push_back(char(c));
        } else if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*p) - 0xDC00);
            ++p;
            appendUtf8(utf8, cp);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            appendUtf8(utf8, 0xFFFD); // a lone surrogate has no UTF-8 form
        } else {
            appendUtf8(utf8, c);
        }
    }
    value(std::string_view(utf8));
}

void JsonStreamWriter::value(std::string_view utf8)
{
    separate();
    base::appendJsonString(out_, utf8);
    needComma_ = true;
}

} // namespace vellumora
