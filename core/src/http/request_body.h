#pragma once

#include "core/base/httplib_config.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace vellumora::core::http {

// A failure a handler answers with its own status and {"error": message}: 400 for a body that is
// not what the endpoint takes, 404 for a record that does not exist, 409 for a change the stored
// state forbids.
class HttpFailure : public std::runtime_error
{
public:
    HttpFailure(int status, const std::string& message)
        : std::runtime_error(message), status(status)
    {
    }
    static HttpFailure badRequest(const std::string& message) { return {400, message}; }
    static HttpFailure notFound(const std::string& message) { return {404, message}; }
    static HttpFailure conflict(const std::string& message) { return {409, message}; }

    int status;
};

// A JSON object body, read strictly: a value of the wrong kind is a 400 naming the key, never a
// silent default. A missing key and null read alike.
class RequestBody
{
public:
    using Json = nlohmann::ordered_json;

    // The request's body as a JSON object; HttpFailure 400 when it is not one.
    static RequestBody parse(const httplib::Request& request);
    explicit RequestBody(Json object) : json_(std::move(object)) {}

    const Json& json() const { return json_; }
    // For a handler that moves a secret out of the body and wipes what is left.
    Json& json() { return json_; }
    // True when the key is present and not null.
    bool has(const char* key) const;

    std::optional<std::string> text(const char* key) const;
    std::string requiredText(const char* key) const;
    // An integer (a number without fraction, also written as 12.0).
    std::optional<std::int64_t> integer(const char* key) const;
    std::optional<double> number(const char* key) const;
    std::optional<bool> flag(const char* key) const;
    // A present key's value, which must be an object or an array.
    const Json* object(const char* key) const;
    const Json* array(const char* key) const;

private:
    const Json* value(const char* key) const;
    [[noreturn]] static void wrongKind(const char* key, const char* what);

    Json json_;
};

// Runs `work`, answering 503 before the core has its database and a failure by the local API's one
// mapping (http/failure_reply.h).
void answer(httplib::Response& response, const std::function<void()>& work);

} // namespace vellumora::core::http
