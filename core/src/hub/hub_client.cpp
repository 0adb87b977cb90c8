/*
 * Carries JSON requests to the hub and returns its parsed answers. The constructor splits the base
 * address into an origin to connect to and a path prefix; get, post, put and del all end in send,
 * which opens a connection for one request, applies the shared timeouts and limits, and wipes its
 * buffers on the way out. An error status becomes a HubRequestError with status and code, other
 * failures a CoreError.
 */
#include "core/hub/hub_client.h"

#include "core/base/bounded_answer.h"
#include "core/catalogues/catalogue_http.h"

#include <mutex>

namespace vellumora::core::hub {

namespace {

constexpr std::size_t kMaxAnswerBytes = 64u * 1024u * 1024u; // a published catalogue fits
constexpr std::size_t kMaxErrorText = 300;

// Guards g_timeouts, which is read and written as a whole through HubTimeouts::current and set.
std::mutex g_timeoutsMutex;
HubTimeouts g_timeouts;

// Prefers the "error" text of a JSON object, which is passed on whole. Anything else, such as a
// 2000-byte HTML page, is cut to its first 300 bytes.
std::string errorText(const std::string& body)
{
    const auto json = Json::parse(body, nullptr, false);
    if (json.is_object()) {
        const auto it = json.find("error");
        if (it != json.end() && it->is_string())
            return it->get<std::string>();
    }
    if (body.empty())
        return "no details";
    return body.size() > kMaxErrorText ? body.substr(0, kMaxErrorText) : body;
}

} // namespace

HubTimeouts HubTimeouts::current()
{
    std::lock_guard lock(g_timeoutsMutex);
    return g_timeouts;
}

void HubTimeouts::set(const HubTimeouts& timeouts)
{
    std::lock_guard lock(g_timeoutsMutex);
    g_timeouts = timeouts;
}

// The message joins status and text, as in "Hub error 404: no details"; status and code are also
// kept apart so that callers need not parse it. The code is empty when the hub gave none.
HubRequestError::HubRequestError(int status, std::string code, const std::string& text)
    : CoreError("Hub error " + std::to_string(status) + ": " + text), status_(status),
      code_(std::move(code))
{
}

HubClient::HubClient(const std::string& baseUrl)
{
    const auto scheme = baseUrl.find("://");
    const auto pathStart = baseUrl.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    origin_ = baseUrl.substr(0, pathStart);
    if (pathStart != std::string::npos) {
        prefix_ = baseUrl.substr(pathStart);
        // Targets are appended directly to the prefix, so they must bring their own leading slash.
        while (!prefix_.empty() && prefix_.back() == '/')
            prefix_.pop_back();
    }
}

Json HubClient::get(const std::string& target, const SecretText* token) const
{
    return send("GET", target, nullptr, token);
}

Json HubClient::post(const std::string& target, const Json& body, const SecretText* token) const
{
    const auto text = body.dump();
    return send("POST", target, &text, token);
}

Json HubClient::put(const std::string& target, const Json& body, const SecretText* token) const
{
    const auto text = body.dump();
    return send("PUT", target, &text, token);
}

Json HubClient::del(const std::string& target, const SecretText* token) const
{
    return send("DELETE", target, nullptr, token);
}

// send puts the target into the path as it is, so values placed in a target should go through here
// first.
std::string HubClient::encode(std::string_view value)
{
    return catalogues::CatalogueHttp::encode(value);
}

Json HubClient::send(const std::string& method, const std::string& target, const std::string* body,
                     const SecretText* token) const
{
    // One copy serves the whole request: a set() running meanwhile affects later requests only.
    const auto timeouts = HubTimeouts::current();
    const auto deadline = answerDeadline(timeouts.total);

    httplib::Client client(origin_);
    if (!client.is_valid())
        throw CoreError("The hub address cannot be used: " + origin_);
    client.set_connection_timeout(timeouts.connect);
    client.set_read_timeout(timeouts.read);
    client.set_write_timeout(timeouts.write);
    client.set_tcp_nodelay(true);
    // The client lives for this one call, so there is no later request to hold the connection open
    // for.
    client.set_keep_alive(false);
    client.enable_server_certificate_verification(true);

    httplib::Request request;
    request.method = method;
    request.path = prefix_ + target;
    request.headers = {{"Accept", "application/json"}, {"User-Agent", "Vellumora core"}};
    if (token)
        request.headers.emplace("Authorization", "Bearer " + token->reveal());
    if (body) {
        request.body = *body;
        request.headers.emplace("Content-Type", "application/json");
    }
    // Bodies and headers may hold credentials (a write token, a recovery code).
    struct WipeRequest
    {
        httplib::Request& request;
        // Runs on every way out of send, exceptions included. As wipeRequest is declared after
        // `request`, it is destroyed first and the buffers still exist.
        ~WipeRequest()
        {
            for (auto& [name, value] : request.headers) {
                if (name == "Authorization")
                    sodium_memzero(value.data(), value.size());
            }
            sodium_memzero(request.body.data(), request.body.size());
        }
    } wipeRequest{request};
    auto bounded = boundedSend(client, request, kMaxAnswerBytes, deadline);
    // Zeroes the answer when send ends, so what is returned or thrown must hold copies, as the
    // parsed JSON and the error text do.
    struct WipeAnswer
    {
        std::string& text;
        ~WipeAnswer() { sodium_memzero(text.data(), text.size()); }
    } wipeAnswer{bounded.body};
    // Late and oversized answers are tested before `result` so that they get their own message and
    // not the general "unreachable". `result` must in turn be tested before its status is read.
    if (bounded.late)
        throw CoreError("The hub at " + origin_ + " did not answer in time");
    if (bounded.tooLarge)
        throw CoreError("The hub at " + origin_ + " answered more than the core reads");
    if (!bounded.result)
        throw CoreError("Hub unreachable at " + origin_ + ": " +
                        httplib::to_string(bounded.result.error()));
    const auto status = bounded.result->status;
    const auto& answer = bounded.body;
    if (status < 200 || status > 299) {
        std::string code;
        const auto json = Json::parse(answer, nullptr, false);
        if (json.is_object() && json.contains("code") && json["code"].is_string())
            code = json["code"].get<std::string>();
        throw HubRequestError(status, std::move(code), errorText(answer));
    }
    auto json = Json::parse(answer, nullptr, false);
    // A success status alone is not enough: an empty body does not parse and ends here too.
    if (json.is_discarded())
        throw CoreError("The hub's answer to " + method + " " + target + " is not JSON");
    return json;
}

} // namespace vellumora::core::hub
