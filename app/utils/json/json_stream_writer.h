#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace vellumora {

// Writes compact JSON straight into a string, for documents too large to build as a tree first.
// The caller keeps the structure well formed; commas are placed here.
class JsonStreamWriter
{
public:
    explicit JsonStreamWriter(std::string& out) : out_(out) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // The key of the next value inside an object; `key` must need no escaping.
    void key(std::string_view key);

    void null();
    void value(bool v);
    void value(std::int64_t v);
    // NaN and infinities have no JSON form and are written as null.
    void value(double v);
    // Text as UTF-8 with the shared JSON text rules: what cannot be encoded (a lone surrogate, a
    // byte that is not UTF-8) becomes U+FFFD.
    void value(const QString& v);
    void value(std::string_view utf8);

private:
    void separate();
    void open(char c);
    void close(char c);

    std::string& out_;
    bool needComma_ = false;
};

} // namespace vellumora
