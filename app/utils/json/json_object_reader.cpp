#include "utils/json/json_object_reader.h"

#include "utils/json/json_errors.h"
#include "utils/locale/date_format.h"

#include <cmath>
#include <limits>
#include <string>

namespace vellumora {

JsonObjectReader::JsonObjectReader(const Json& value, const char* model)
    : object_(value), model_(model)
{
    if (!value.is_object()) {
        failKind(model, {}, "an object", value.type_name());
    }
}

const Json* JsonObjectReader::find(std::string_view key) const
{
    const auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

void JsonObjectReader::failKind(const char* model, std::string_view key, const char* expected,
                                const char* found)
{
    std::string text = "Type error in ";
    text += model;
    if (!key.empty()) {
        text += ": \"";
        text += key;
        text += '"';
    }
    text += " must be ";
    text += expected;
    text += ", found ";
    text += found;
    throw JsonTypeError(text);
}

void JsonObjectReader::fail(std::string_view key, const char* expected, const Json& found) const
{
    failKind(model_, key, expected, found.type_name());
}

QString JsonObjectReader::textOf(const Json& v, const char* model, std::string_view key)
{
    if (!v.is_string()) {
        failKind(model, key, "a text", v.type_name());
    }
    const auto& s = v.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::int64_t JsonObjectReader::intOf(const Json& v, const char* model, std::string_view key)
{
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
                failKind(model, key, "an integer", "number"); // beyond 64 bits
            }
            return std::int64_t(u);
        }
        return v.get<std::int64_t>();
    }
    failKind(model, key, "an integer", v.type_name());
}

double JsonObjectReader::numberOf(const Json& v, const char* model, std::string_view key)
{
    if (!v.is_number()) {
        failKind(model, key, "a number", v.type_name());
    }
    return v.get<double>();
}

bool JsonObjectReader::boolOf(const Json& v, const char* model, std::string_view key)
{
    if (!v.is_boolean()) {
        failKind(model, key, "a Boolean", v.type_name());
    }
    return v.get<bool>();
}

QStringList JsonObjectReader::textListOf(const Json& v, const char* model, std::string_view key)
{
    if (!v.is_array()) {
        failKind(model, key, "a list of texts", v.type_name());
    }
    QStringList out;
    out.reserve(qsizetype(v.size()));
    for (const auto& element : v) {
        if (!element.is_string()) {
            failKind(model, key, "a list of texts", "a list holding a non-text");
        }
        const auto& s = element.get_ref<const std::string&>();
        out.append(QString::fromUtf8(s.data(), qsizetype(s.size())));
    }
    return out;
}

QString JsonObjectReader::textForm(const Json& v)
{
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    return QString::fromStdString(v.dump());
}

std::int64_t JsonObjectReader::truncatedInt(const Json& v, const char* model, std::string_view key)
{
    if (v.is_number_integer()) {
        return intOf(v, model, key);
    }
    const double d = numberOf(v, model, key);
    // 2^63 is exactly representable; anything at or beyond it clamps instead of overflowing.
    constexpr double limit = 9223372036854775808.0;
    if (d >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (d < -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return std::int64_t(std::trunc(d));
}

std::optional<QDateTime> JsonKeyValue::date() const
{
    if (!v.is_string()) {
        JsonObjectReader::failKind(model, key, "a date text", v.type_name());
    }
    return DateFormat::parseLenient(std::string_view(v.get_ref<const std::string&>()));
}

std::optional<QString> JsonObjectReader::optText(std::string_view key) const
{
    const Json* v = find(key);
    if (!v) {
        return std::nullopt;
    }
    return textOf(*v, model_, key);
}

QString JsonObjectReader::requiredText(std::string_view key) const
{
    const Json* v = find(key);
    if (!v) {
        failKind(model_, key, "a text", "null");
    }
    return textOf(*v, model_, key);
}

QString JsonObjectReader::textOr(std::string_view key, const QString& fallback) const
{
    const Json* v = find(key);
    return v ? textOf(*v, model_, key) : fallback;
}

std::optional<std::int64_t> JsonObjectReader::optInt(std::string_view key) const
{
    const Json* v = find(key);
    if (!v) {
        return std::nullopt;
    }
    return intOf(*v, model_, key);
}

std::int64_t JsonObjectReader::requiredInt(std::string_view key) const
{
    const Json* v = find(key);
    if (!v) {
        failKind(model_, key, "an integer", "null");
    }
    return intOf(*v, model_, key);
}

std::int64_t JsonObjectReader::intOr(std::string_view key, std::int64_t fallback) const
{
    const Json* v = find(key);
    return v ? intOf(*v, model_, key) : fallback;
}

std::optional<double> JsonObjectReader::optNumber(std::string_view key) const
{
    const Json* v = find(key);
    if (!v) {
        return std::nullopt;
    }
    return numberOf(*v, model_, key);
}

double JsonObjectReader::numberOr(std::string_view key, double fallback) const
{
    const Json* v = find(key);
    return v ? numberOf(*v, model_, key) : fallback;
}

std::optional<bool> JsonObjectReader::optBool(std::string_view key) const
{
    const Json* v = find(key);
    if (!v) {
        return std::nullopt;
    }
    return boolOf(*v, model_, key);
}

bool JsonObjectReader::boolOr(std::string_view key, bool fallback) const
{
    const Json* v = find(key);
    return v ? boolOf(*v, model_, key) : fallback;
}

std::optional<QStringList> JsonObjectReader::optTextList(std::string_view key) const
{
    const Json* v = find(key);
    if (!v) {
        return std::nullopt;
    }
    return textListOf(*v, model_, key);
}

std::optional<QDateTime> JsonObjectReader::optDate(std::string_view key) const
{
    const Json* v = find(key);
    if (!v) {
        return std::nullopt;
    }
    if (!v->is_string()) {
        fail(key, "a date text", *v);
    }
    return DateFormat::parseLenient(std::string_view(v->get_ref<const std::string&>()));
}

const Json* JsonObjectReader::optObject(std::string_view key) const
{
    const Json* v = find(key);
    if (v && !v->is_object()) {
        fail(key, "an object", *v);
    }
    return v;
}

} // namespace vellumora
