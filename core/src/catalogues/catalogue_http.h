#pragma once

#include "core/base/core_error.h"
#include "core/catalogues/catalogue_settings.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vellumora::core::catalogues {

// No outside catalogue could be reached: every request failed to connect (no network, no name
// resolution, nothing listening), which is not the same as every catalogue answering that it
// knows nothing. The application recognises the case by this text.
class CataloguesUnreachable : public CoreError
{
public:
    static constexpr const char* kMessage = "You seem to be offline: no catalogue could be reached";
    CataloguesUnreachable() : CoreError(kMessage) {}
};

// GET requests to the outside catalogues, all bounded by one deadline: a service that does not
// answer, answers slowly, fails, answers more than the size limit or answers something that is
// not of the expected kind gives nothing.
class CatalogueHttp
{
public:
    using Clock = std::chrono::steady_clock;

    CatalogueHttp(CatalogueSettings settings, Clock::time_point deadline);

    // The JSON of a 200 answer to `base` + `target` (path and query), or nothing.
    std::optional<nlohmann::json> getJson(const std::string& base, const std::string& target) const;
    // The body of a 200 answer, as it came, asking for the `accept` media types.
    std::optional<std::string> getBody(const std::string& base, const std::string& target,
                                       const std::string& accept) const;

    // True when requests were sent and every one of them failed to connect. A request still on
    // its way, or one that reached a service whatever it answered, makes it false.
    bool noneReached() const;

    const CatalogueSettings& settings() const { return settings_; }
    Clock::time_point deadline() const { return deadline_; }

    // Percent-encodes a query value (RFC 3986 unreserved characters stay as they are).
    static std::string encode(std::string_view value);
    // `url` when it is absolute, else `url` resolved against `base` ("/img/x" on a service).
    static std::string absolute(const std::string& base, const std::string& url);

private:
    CatalogueSettings settings_;
    Clock::time_point deadline_;
    // Shared by the jobs that use this client side by side.
    mutable std::atomic<int> sent_{0};
    mutable std::atomic<int> unconnected_{0};
};

} // namespace vellumora::core::catalogues
