#pragma once

#include "core/base/httplib_config.h"

#include <nlohmann/json.hpp>

#include <string>

namespace vellumora::core::http {

// Answers `body` as JSON with `status`.
inline void replyJson(httplib::Response& response, int status, const nlohmann::ordered_json& body)
{
    response.status = status;
    response.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                         "application/json");
}

// Answers {"error": message} with `status`.
inline void replyError(httplib::Response& response, int status, const std::string& message)
{
    replyJson(response, status, nlohmann::ordered_json{{"error", message}});
}

} // namespace vellumora::core::http
