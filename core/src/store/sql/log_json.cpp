#include "core/store/sql/log_json.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

namespace vellumora::core::store {

namespace {

// SQLite marks a JSON text with this subtype: such a value goes in as it is, not as a string.
constexpr unsigned kJsonSubtype = 74;

// The payload's text, written into memory that SQLite takes over as the function's result: no
// copy of it is made. After a failed allocation nothing more is written.
class Payload
{
public:
    explicit Payload(std::size_t expected) { room(expected); }
    ~Payload() { sqlite3_free(data_); }
    Payload(const Payload&) = delete;
    Payload& operator=(const Payload&) = delete;

    // Room for `more` bytes after the written ones.
    bool room(std::size_t more)
    {
        if (size_ + more <= capacity_)
            return true;
        if (!data_ && failed_)
            return false;
        const std::size_t capacity = std::max(size_ + more, 2 * capacity_);
        auto* grown = static_cast<char*>(sqlite3_realloc64(data_, capacity));
        if (!grown) {
            sqlite3_free(data_);
            data_ = nullptr;
            size_ = capacity_ = 0;
            failed_ = true;
            return false;
        }
        data_ = grown;
        capacity_ = capacity;
        return true;
    }
    // These write into room made before.
    void put(char c) { data_[size_++] = c; }
    void put(const void* bytes, std::size_t count)
    {
        std::memcpy(data_ + size_, bytes, count);
        size_ += count;
    }
    bool append(const void* bytes, std::size_t count)
    {
        if (!room(count))
            return false;
        put(bytes, count);
        return true;
    }

    std::size_t size() const { return size_; }
    // Hands the text to SQLite as the function's result.
    void deliver(sqlite3_context* context)
    {
        sqlite3_result_text64(context, data_, size_, sqlite3_free, SQLITE_UTF8);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool failed_ = false;
};

bool needsEscape(unsigned char c)
{
    return c < 0x20 || c == '"' || c == '\\';
}

// Whether any of the eight bytes of `word` needs an escape (the word-wide tests for a byte below
// a bound and for a zero byte, exact as a yes or no).
bool anyNeedsEscape(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    const std::uint64_t control = (word - kOnes * 0x20) & ~word & kHighs;
    return (control | hasZero(word ^ (kOnes * '"')) | hasZero(word ^ (kOnes * '\\'))) != 0;
}

// As SQLite quotes a JSON string: a backslash before '"' and '\', the short escapes of \b \t \n
// \f \r, \u00xx for the other control characters, every other byte as it is. Runs of bytes that
// need no escape (nearly every text) are found eight bytes at a time and copied at once.
bool appendQuoted(Payload& out, const unsigned char* text, std::size_t size)
{
    static constexpr char kHex[] = "0123456789abcdef";
    // The control characters with a short escape (\b \t \n \f \r); 0 for the others.
    static constexpr char kShortEscapes[0x20] = {0, 0,   0,   0,   0, 0,   0,
                                                 0, 'b', 't', 'n', 0, 'f', 'r'};
    if (!out.room(size + 2))
        return false;
    out.put('"');
    std::size_t from = 0;
    while (true) {
        std::size_t at = from;
        for (std::uint64_t word; at + 8 <= size; at += 8) {
            std::memcpy(&word, text + at, 8);
            if (anyNeedsEscape(word))
                break;
        }
        while (at < size && !needsEscape(text[at]))
            ++at;
        out.put(text + from, at - from);
        if (at == size)
            break;
        // The escape and, still to come, the rest of the text and the closing quote.
        if (!out.room(6 + size - at))
            return false;
        const unsigned char c = text[at];
        out.put('\\');
        if (c == '"' || c == '\\') {
            out.put(static_cast<char>(c));
        } else if (kShortEscapes[c]) {
            out.put(kShortEscapes[c]);
        } else {
            out.put("u00", 3);
            out.put(kHex[c >> 4]);
            out.put(kHex[c & 0xf]);
        }
        from = at + 1;
    }
    out.put('"');
    return true;
}

// False when SQLite could not give the text or the payload could not grow (out of memory).
bool appendText(Payload& out, sqlite3_value* value)
{
    const auto* text = sqlite3_value_text(value);
    return text && appendQuoted(out, text, static_cast<std::size_t>(sqlite3_value_bytes(value)));
}

// Writes one value; false when out of memory, a BLOB answered by `blob`.
bool appendValue(Payload& out, sqlite3_value* value, bool& blob)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return out.append("null", 4);
    case SQLITE_INTEGER: {
        char digits[24];
        const auto end =
            std::to_chars(digits, digits + sizeof digits, sqlite3_value_int64(value)).ptr;
        return out.append(digits, static_cast<std::size_t>(end - digits));
    }
    case SQLITE_FLOAT: {
        // SQLite's own formatting of a real in JSON.
        char digits[100];
        sqlite3_snprintf(sizeof digits, digits, "%!0.15g", sqlite3_value_double(value));
        return out.append(digits, std::strlen(digits));
    }
    case SQLITE_TEXT:
        if (sqlite3_value_subtype(value) != kJsonSubtype)
            return appendText(out, value);
        if (const auto* json = sqlite3_value_text(value))
            return out.append(json, static_cast<std::size_t>(sqlite3_value_bytes(value)));
        return false;
    default:
        blob = true;
        return false;
    }
}

void logJsonObject(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc & 1) {
        sqlite3_result_error(context, "json_object() requires an even number of arguments", -1);
        return;
    }
    // Rows of one statement have payloads of about one size: the last one's, with some room, is
    // most often allocated once.
    thread_local std::size_t lastSize = 0;
    Payload out(std::max<std::size_t>(128, lastSize + lastSize / 8));
    bool written = out.append("{", 1);
    bool blob = false;
    for (int i = 0; written && i < argc; i += 2) {
        if (sqlite3_value_type(argv[i]) != SQLITE_TEXT) {
            sqlite3_result_error(context, "json_object() labels must be TEXT", -1);
            return;
        }
        written = (i == 0 || out.append(",", 1)) && appendText(out, argv[i]) &&
                  out.append(":", 1) && appendValue(out, argv[i + 1], blob);
    }
    if (blob) {
        sqlite3_result_error(context, "JSON cannot hold BLOB values", -1);
        return;
    }
    if (!written || !out.append("}", 1)) {
        sqlite3_result_error_nomem(context);
        return;
    }
    lastSize = out.size();
    out.deliver(context);
    sqlite3_result_subtype(context, kJsonSubtype);
}

} // namespace

void addLogJsonObject(sqlite3* connection)
{
    int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS | SQLITE_SUBTYPE;
#ifdef SQLITE_RESULT_SUBTYPE
    flags |= SQLITE_RESULT_SUBTYPE;
#endif
    sqlite3_create_function_v2(connection, kLogJsonObject, -1, flags, nullptr, &logJsonObject,
                               nullptr, nullptr, nullptr);
}

bool hasLogJsonObject(sqlite3* connection)
{
    const std::string probe = std::string("SELECT ") + kLogJsonObject + "()";
    sqlite3_stmt* statement = nullptr;
    const int result = sqlite3_prepare_v2(connection, probe.c_str(), -1, &statement, nullptr);
    sqlite3_finalize(statement);
    return result == SQLITE_OK;
}

} // namespace vellumora::core::store
