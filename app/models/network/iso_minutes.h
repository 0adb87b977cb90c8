#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vellumora {

// Minutes since 1970 of an ISO-8601 date or date-time ("2024-05-01", "2024-05-01T10:00:00Z",
// with an offset or fraction); none for anything else. A time without an offset counts as UTC.
std::optional<std::int32_t> isoMinutes(std::string_view text);

} // namespace vellumora
