#pragma once

// The simdjson on-demand side of the bulk list readers: one value adapted to the key readers that
// the models share with their single-object (nlohmann) readers, so that both fail with the same
// texts, and the padded, per-thread parse of a whole document.

#include "utils/json/json_errors.h"
#include "utils/json/json_object_reader.h"
#include "utils/locale/date_format.h"

#include <QString>
#include <QStringList>

#include <simdjson.h>

#include <optional>
#include <string>
#include <string_view>

namespace vellumora::simd_json {

namespace od = simdjson::ondemand;

[[noreturn]] inline void parseFailure(simdjson::error_code error)
{
    throw JsonParseError(std::string("Invalid JSON: ") + simdjson::error_message(error));
}

template <class T> T check(simdjson::simdjson_result<T>&& result)
{
    T value;
    if (const auto error = std::move(result).get(value)) {
        parseFailure(error);
    }
    return value;
}

inline const char* typeName(od::json_type type)
{
    // The names nlohmann gives, so that both readers fail with the same text.
    switch (type) {
    case od::json_type::array:
        return "array";
    case od::json_type::object:
        return "object";
    case od::json_type::number:
        return "number";
    case od::json_type::string:
        return "string";
    case od::json_type::boolean:
        return "boolean";
    case od::json_type::null:
        return "null";
    }
    return "unknown";
}

inline QString fromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The parser of this thread. Its buffers are kept: a large list needs megabytes of them, and
// touching fresh pages again on every reload costs more than the parse itself.
inline od::parser& threadParser()
{
    thread_local od::parser parser;
    return parser;
}

// Starts reading `document`, over a padded copy of the text that is kept per thread as the
// parser is. The document is valid until the next call on this thread.
inline od::document iterate(std::string_view document)
{
    thread_local std::string padded;
    padded.assign(document);
    padded.resize(document.size() + simdjson::SIMDJSON_PADDING, '\0');
    const simdjson::padded_string_view input(padded.data(), document.size(), padded.size());
    return check(threadParser().iterate(input));
}

// The same over a text read where it is, without a copy: the `padding` bytes that follow it are
// readable and initialized, and at least simdjson's padding; with less, it is copied as above.
inline od::document iterate(std::string_view document, std::size_t padding)
{
    if (padding < simdjson::SIMDJSON_PADDING)
        return iterate(document);
    const simdjson::padded_string_view input(document.data(), document.size(),
                                             document.size() + padding);
    return check(threadParser().iterate(input));
}

// Adapts one on-demand value of a `model` object's `key` to the shared key readers.
class Value
{
public:
    Value(od::value& v, const char* model, std::string_view key)
        : v_(v), model_(model), key_(key), type_(check(v.type()))
    {
    }

    bool isNull()
    {
        if (type_ != od::json_type::null) {
            return false;
        }
        check(v_.is_null()); // "nul" or "nulx" is malformed, not null
        return true;
    }

    od::json_type type() const { return type_; }

    QString text() { return fromUtf8(string("a text")); }
    // The text as UTF-8, a view into the parsed document.
    std::string_view utf8() { return string("a text"); }
    bool isString() const { return type_ == od::json_type::string; }

    // The list's JSON text as it stands, after checking that it is a list.
    std::string_view rawList()
    {
        expect(od::json_type::array, "a list of texts");
        return check(check(v_.get_array()).raw_json());
    }

    std::int64_t integer()
    {
        expect(od::json_type::number, "an integer");
        std::int64_t out = 0;
        if (v_.get_int64().get(out)) {
            // A fraction, an exponent or a value beyond 64 bits.
            JsonObjectReader::failKind(model_, key_, "an integer", "number");
        }
        return out;
    }

    double number()
    {
        expect(od::json_type::number, "a number");
        return check(v_.get_double());
    }

    bool boolean()
    {
        expect(od::json_type::boolean, "a Boolean");
        return check(v_.get_bool());
    }

    QStringList textList()
    {
        expect(od::json_type::array, "a list of texts");
        QStringList out;
        for (auto element : check(v_.get_array())) {
            od::value item = check(std::move(element));
            if (check(item.type()) != od::json_type::string) {
                JsonObjectReader::failKind(model_, key_, "a list of texts",
                                           "a list holding a non-text");
            }
            out.append(fromUtf8(check(item.get_string())));
        }
        return out;
    }

    std::optional<QDateTime> date() { return DateFormat::parseLenient(string("a date text")); }

    QString textForm()
    {
        std::string_view raw;
        switch (type_) {
        case od::json_type::string:
            return fromUtf8(check(v_.get_string()));
        case od::json_type::array:
            raw = check(check(v_.get_array()).raw_json());
            break;
        case od::json_type::object:
            raw = check(check(v_.get_object()).raw_json());
            break;
        default:
            raw = v_.raw_json_token();
            break;
        }
        // Rare (a status that is not a text): let the exact reader give the canonical form.
        return JsonObjectReader::textForm(Json::parse(raw));
    }

private:
    void expect(od::json_type type, const char* expected)
    {
        if (type_ != type) {
            JsonObjectReader::failKind(model_, key_, expected, typeName(type_));
        }
    }

    std::string_view string(const char* expected)
    {
        expect(od::json_type::string, expected);
        return check(v_.get_string());
    }

    od::value& v_;
    const char* model_;
    std::string_view key_;
    od::json_type type_;
};

} // namespace vellumora::simd_json
