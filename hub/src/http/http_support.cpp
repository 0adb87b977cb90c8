#include "hub/http/http_support.h"

#include "hub/http/http_error.h"

#include <cctype>
#include <charconv>

namespace vellumora::hub {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

Json parseJsonObjectBody(const httplib::Request& req, std::size_t maxBytes)
{
    if (req.body.size() > maxBytes)
        throw HttpError(413, "body_too_large",
                        "request body exceeds " + std::to_string(maxBytes) + " bytes");
    Json body = Json::parse(req.body, nullptr, /*allow_exceptions=*/false);
    if (body.is_discarded())
        throw HttpError::badRequest("malformed JSON body", "invalid_json");
    if (!body.is_object())
        throw HttpError::badRequest("JSON body must be an object", "invalid_json");
    return body;
}

void sendJson(httplib::Response& res, int status, const Json& body)
{
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void sendError(httplib::Response& res, int status, std::string_view code, std::string_view message)
{
    Json body;
    body["error"] = std::string(message);
    body["code"] = std::string(code);
    sendJson(res, status, body);
}

std::optional<std::string> bearerToken(const httplib::Request& req)
{
    if (!req.has_header("Authorization"))
        return std::nullopt;
    const std::string value = req.get_header_value("Authorization");
    const std::string_view view = trimmed(value);
    constexpr std::string_view scheme = "bearer ";
    if (view.size() <= scheme.size())
        return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(view[i])) != scheme[i])
            return std::nullopt;
    }
    const std::string_view token = trimmed(view.substr(scheme.size()));
    if (token.empty())
        return std::nullopt;
    return std::string(token);
}

std::optional<std::string> queryText(const httplib::Request& req, const char* name)
{
    if (!req.has_param(name))
        return std::nullopt;
    const std::string value = req.get_param_value(name);
    const std::string_view view = trimmed(value);
    if (view.empty())
        return std::nullopt;
    return std::string(view);
}

std::optional<std::int64_t> queryInteger(const httplib::Request& req, const char* name,
                                         std::int64_t min, std::int64_t max)
{
    const auto text = queryText(req, name);
    if (!text)
        return std::nullopt;
    std::int64_t value = 0;
    const auto* end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, value);
    if (ec != std::errc() || ptr != end || value < min || value > max) {
        throw HttpError::badRequest(std::string("query parameter '") + name +
                                    "' must be an integer from " + std::to_string(min) + " to " +
                                    std::to_string(max));
    }
    return value;
}

} // namespace vellumora::hub
