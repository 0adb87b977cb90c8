#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace vellumora {

using Json = nlohmann::ordered_json;

// Reads the keys of one JSON object the way every model does: a missing key and JSON null are
// the same, a value of another kind than asked for is a JsonTypeError naming the model and key.
class JsonObjectReader
{
public:
    // Throws JsonTypeError unless `value` is an object; `model` names it in error texts.
    JsonObjectReader(const Json& value, const char* model);

    // The value under `key`, or nullptr when the key is missing or holds null.
    const Json* find(std::string_view key) const;

    std::optional<QString> optText(std::string_view key) const;
    QString requiredText(std::string_view key) const;
    QString textOr(std::string_view key, const QString& fallback) const;

    std::optional<std::int64_t> optInt(std::string_view key) const;
    std::int64_t requiredInt(std::string_view key) const;
    std::int64_t intOr(std::string_view key, std::int64_t fallback) const;

    // Any JSON number, as a double.
    std::optional<double> optNumber(std::string_view key) const;
    double numberOr(std::string_view key, double fallback) const;

    std::optional<bool> optBool(std::string_view key) const;
    bool boolOr(std::string_view key, bool fallback) const;

    // A list whose elements must all be texts.
    std::optional<QStringList> optTextList(std::string_view key) const;

    // A text read with the lenient date reading; a text that is no date gives none.
    std::optional<QDateTime> optDate(std::string_view key) const;

    // A nested object, or nullptr when missing or null; another kind is a type error.
    const Json* optObject(std::string_view key) const;

    [[noreturn]] void fail(std::string_view key, const char* expected, const Json& found) const;

    // Value-level conversions shared with readers that walk the keys themselves.
    static QString textOf(const Json& v, const char* model, std::string_view key);
    static std::int64_t intOf(const Json& v, const char* model, std::string_view key);
    static double numberOf(const Json& v, const char* model, std::string_view key);
    static bool boolOf(const Json& v, const char* model, std::string_view key);
    static QStringList textListOf(const Json& v, const char* model, std::string_view key);

    // The text form of any JSON value: a text as it is, anything else as compact JSON.
    static QString textForm(const Json& v);

    // Truncates a JSON number toward zero into the 64-bit range (clamping at its ends).
    static std::int64_t truncatedInt(const Json& v, const char* model, std::string_view key);

    [[noreturn]] static void failKind(const char* model, std::string_view key, const char* expected,
                                      const char* found);

private:
    const Json& object_;
    const char* model_;
};

// One value under `key` of a `model` object, adapted to the key readers that the models share
// with their bulk list readers; each read throws JsonTypeError on another kind.
struct JsonKeyValue
{
    const Json& v;
    const char* model;
    std::string_view key;

    bool isNull() const { return v.is_null(); }
    QString text() const { return JsonObjectReader::textOf(v, model, key); }
    std::int64_t integer() const { return JsonObjectReader::intOf(v, model, key); }
    double number() const { return JsonObjectReader::numberOf(v, model, key); }
    bool boolean() const { return JsonObjectReader::boolOf(v, model, key); }
    QStringList textList() const { return JsonObjectReader::textListOf(v, model, key); }
    QString textForm() const { return JsonObjectReader::textForm(v); }
    std::optional<QDateTime> date() const;
};

} // namespace vellumora
