#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vellumora::test {

// The keys of a JSON object in their written order.
inline std::vector<std::string> keysOf(const nlohmann::ordered_json& j)
{
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) {
        keys.push_back(it.key());
    }
    return keys;
}

// A written form without the two keys that hold the time of writing.
inline nlohmann::ordered_json withoutTimes(nlohmann::ordered_json j)
{
    j.erase("created_at");
    j.erase("updated_at");
    return j;
}

} // namespace vellumora::test
