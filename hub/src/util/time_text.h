#pragma once

#include <chrono>
#include <string>

namespace vellumora::hub {

using Clock = std::chrono::system_clock;

// ISO 8601 UTC with milliseconds, "2024-05-01T12:00:00.000Z"; the texts sort like the instants.
std::string utcText(Clock::time_point at);
// The UTC calendar day, "2024-05-01".
std::string utcDayText(Clock::time_point at);

} // namespace vellumora::hub
