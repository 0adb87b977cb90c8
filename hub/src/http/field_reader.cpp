#include "hub/http/field_reader.h"

#include "hub/http/http_error.h"

namespace vellumora::hub {

FieldReader::FieldReader(const Json& object, std::string prefix)
    : object_(object), prefix_(std::move(prefix))
{
}

const Json* FieldReader::find(const char* key) const
{
    const auto it = object_.find(key);
    if (it == object_.end() || it->is_null())
        return nullptr;
    return &*it;
}

void FieldReader::fail(const char* key, const std::string& what) const
{
    throw HttpError::badRequest("field '" + prefix_ + key + "' " + what, "invalid_field");
}

std::string FieldReader::requiredText(const char* key, std::size_t maxLength, bool allowEmpty) const
{
    const auto value = optionalText(key, maxLength);
    if (!value)
        fail(key, "is required");
    if (!allowEmpty && value->empty())
        fail(key, "must not be empty");
    return *value;
}

std::optional<std::string> FieldReader::optionalText(const char* key, std::size_t maxLength) const
{
    const Json* value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        fail(key, "must be a string");
    const auto& text = value->get_ref<const std::string&>();
    if (text.size() > maxLength)
        fail(key, "is longer than " + std::to_string(maxLength) + " bytes");
    return text;
}

bool FieldReader::requiredBool(const char* key) const
{
    const Json* value = find(key);
    if (!value)
        fail(key, "is required");
    if (!value->is_boolean())
        fail(key, "must be a boolean");
    return value->get<bool>();
}

std::int64_t FieldReader::requiredInteger(const char* key, std::int64_t min, std::int64_t max) const
{
    const auto value = optionalInteger(key, min, max);
    if (!value)
        fail(key, "is required");
    return *value;
}

std::optional<std::int64_t> FieldReader::optionalInteger(const char* key, std::int64_t min,
                                                         std::int64_t max) const
{
    const Json* value = find(key);
    if (!value)
        return std::nullopt;
    std::int64_t number = 0;
    if (value->is_number_integer() && value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail(key, "is out of range");
        number = static_cast<std::int64_t>(u);
    } else if (value->is_number_integer()) {
        number = value->get<std::int64_t>();
    } else {
        fail(key, "must be an integer");
    }
    if (number < min || number > max) {
        fail(key, "must be from " + std::to_string(min) + " to " + std::to_string(max));
    }
    return number;
}

} // namespace vellumora::hub
