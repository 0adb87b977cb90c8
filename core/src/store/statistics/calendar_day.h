#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumora::core::store {

// Loans are dated in local calendar days written "YYYY-MM-DD"; in that form texts compare in date
// order, so queries compare them as texts.

// True for a real day of the Gregorian calendar in exactly that form ("2024-02-30" is not).
bool isCalendarDay(std::string_view text);
// The day `days` after (or before, when negative) `day`, which must be a calendar day.
std::string addDays(std::string_view day, int days);
// Days from `from` to `to` (negative when `to` comes first); both must be calendar days.
int daysBetween(std::string_view from, std::string_view to);
// Today on this machine's local calendar.
std::string localToday();

} // namespace vellumora::core::store
