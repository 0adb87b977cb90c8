#pragma once

#include <nlohmann/json.hpp>

namespace vellumora::hub {

// Bodies keep the key order in which they are written, and 64-bit integers stay exact.
using Json = nlohmann::ordered_json;

} // namespace vellumora::hub
