#include "core/store/statistics/calendar_day.h"

#include "base/calendar_day.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace vellumora::core::store {

namespace {

using namespace std::chrono;

std::optional<year_month_day> parse(std::string_view text)
{
    return base::parseCalendarDay(text);
}

year_month_day require(std::string_view text)
{
    if (const auto day = parse(text))
        return *day;
    throw std::invalid_argument("Not a calendar day: " + std::string(text));
}

std::string format(const year_month_day& day)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return buffer;
}

} // namespace

bool isCalendarDay(std::string_view text)
{
    return parse(text).has_value();
}

std::string addDays(std::string_view day, int days)
{
    return format(year_month_day{sys_days{require(day)} + std::chrono::days{days}});
}

int daysBetween(std::string_view from, std::string_view to)
{
    return static_cast<int>((sys_days{require(to)} - sys_days{require(from)}).count());
}

std::string localToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    return format(year_month_day{year{tm.tm_year + 1900},
                                 month{static_cast<unsigned>(tm.tm_mon + 1)},
                                 day{static_cast<unsigned>(tm.tm_mday)}});
}

} // namespace vellumora::core::store
