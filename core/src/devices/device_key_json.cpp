#include "core/devices/device_key_json.h"

#include "core/devices/linked_device_repository.h"

namespace vellumora::core::devices {

namespace {

template <class Json>
std::optional<std::vector<std::uint8_t>> keyFromAnyJson(const Json& body, const char* name)
{
    if (!body.is_object() || !body.contains(name) || !body[name].is_array() ||
        body[name].size() != LinkedDeviceRepository::kKeySize)
        return std::nullopt;
    std::vector<std::uint8_t> key;
    for (const auto& value : body[name]) {
        if (!value.is_number_integer() || value.template get<std::int64_t>() < 0 ||
            value.template get<std::int64_t>() > 255)
            return std::nullopt;
        key.push_back(static_cast<std::uint8_t>(value.template get<int>()));
    }
    return key;
}

} // namespace

std::optional<std::vector<std::uint8_t>> keyFromJson(const nlohmann::json& body, const char* name)
{
    return keyFromAnyJson(body, name);
}

std::optional<std::vector<std::uint8_t>> keyFromJson(const nlohmann::ordered_json& body,
                                                     const char* name)
{
    return keyFromAnyJson(body, name);
}

nlohmann::ordered_json keyToJson(std::span<const std::uint8_t> key)
{
    auto list = nlohmann::ordered_json::array();
    for (auto b : key)
        list.push_back(b);
    return list;
}

} // namespace vellumora::core::devices
