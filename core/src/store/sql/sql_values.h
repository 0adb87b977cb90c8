#pragma once

// The time texts the store writes, beside the shared helpers for optional values and nullable
// columns.

#include "base/sql_values.h"

#include <chrono>
#include <optional>
#include <string>

namespace vellumora::core::store {

// A UTC time as ISO 8601 with milliseconds and "Z" (2024-05-01T09:30:00.125Z): the form of every
// time the store writes, so that texts compare in time order.
std::string utcText(std::chrono::system_clock::time_point time);
inline std::string utcNowText()
{
    return utcText(std::chrono::system_clock::now());
}

using base::bindBool;
using base::bindOptional;
using base::columnInt;
using base::columnReal;
using base::columnText;

} // namespace vellumora::core::store
