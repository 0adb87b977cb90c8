#pragma once

#include "core/base/core_error.h"
#include "core/hub/secret_text.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <string_view>

namespace vellumora::core::hub {

using Json = nlohmann::ordered_json;

// How long the core waits for the hub. Every request is bounded: connecting, each wait for data,
// and the whole exchange, so that a hub that is down, silent or trickling gives an error text and
// never holds a call.
struct HubTimeouts
{
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds read{15000};
    std::chrono::milliseconds write{15000};
    std::chrono::milliseconds total{60000};

    static HubTimeouts current();
    // For tests, which wait for silent hubs.
    static void set(const HubTimeouts& timeouts);
};

// A request the hub refused. The message is what the application receives and tests:
// "Hub error 401: invalid write token", "Hub error 404: node x is not registered".
class HubRequestError : public CoreError
{
public:
    HubRequestError(int status, std::string code, const std::string& text);
    int status() const { return status_; }
    // The hub's error code ("node_id_taken", "unauthorized"…), empty when it gave none.
    const std::string& code() const { return code_; }

private:
    int status_;
    std::string code_;
};

// JSON requests to the hub at one base address (scheme, host, port and an optional path prefix).
// A write carries the node's write token as a bearer token; it is only ever sent to this hub.
// One connection per request, so calls of several threads never share a socket.
class HubClient
{
public:
    explicit HubClient(const std::string& baseUrl);

    // The JSON answer of a 2xx reply. Throws HubRequestError for any other status and CoreError
    // when the hub cannot be reached, does not answer in time or answers something not JSON.
    Json get(const std::string& target, const SecretText* token = nullptr) const;
    Json post(const std::string& target, const Json& body, const SecretText* token = nullptr) const;
    Json put(const std::string& target, const Json& body, const SecretText* token = nullptr) const;
    Json del(const std::string& target, const SecretText* token = nullptr) const;

    // Percent-encodes a path segment or a query value.
    static std::string encode(std::string_view value);

private:
    Json send(const std::string& method, const std::string& target, const std::string* body,
              const SecretText* token) const;

    std::string origin_; // "https://host:port"
    std::string prefix_; // "" or "/path" without a trailing slash
};

} // namespace vellumora::core::hub
