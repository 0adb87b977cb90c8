#include "hub/util/time_text.h"

#include <cstdio>
#include <ctime>

namespace vellumora::hub {

namespace {

std::tm utcParts(Clock::time_point at)
{
    const std::time_t seconds = Clock::to_time_t(at);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    return parts;
}

} // namespace

std::string utcText(Clock::time_point at)
{
    const auto parts = utcParts(at);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ",
                  parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                  parts.tm_min, parts.tm_sec, static_cast<int>(millis < 0 ? 0 : millis));
    return buffer;
}

std::string utcDayText(Clock::time_point at)
{
    const auto parts = utcParts(at);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday);
    return buffer;
}

} // namespace vellumora::hub
