#pragma once

#include "hub/http/json.h"

#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellumora::hub {

// Small bodies (registrations, decisions, follow and borrow requests) stay far below this; only a
// catalogue publication may use the server's whole payload limit.
inline constexpr std::size_t kSmallBodyLimit = 64 * 1024;
inline constexpr std::size_t kCatalogBodyLimit = 32 * 1024 * 1024;

// Parses the request body as one JSON object; a body over maxBytes answers 413, anything that is
// not a JSON object answers 400.
Json parseJsonObjectBody(const httplib::Request& req, std::size_t maxBytes);

void sendJson(httplib::Response& res, int status, const Json& body);
void sendError(httplib::Response& res, int status, std::string_view code, std::string_view message);

// The token of an "Authorization: Bearer <token>" header, when there is one.
std::optional<std::string> bearerToken(const httplib::Request& req);

// A query parameter; an empty or blank value counts as absent.
std::optional<std::string> queryText(const httplib::Request& req, const char* name);
// A decimal query parameter within [min, max]; anything else answers 400.
std::optional<std::int64_t> queryInteger(const httplib::Request& req, const char* name,
                                         std::int64_t min, std::int64_t max);

} // namespace vellumora::hub
