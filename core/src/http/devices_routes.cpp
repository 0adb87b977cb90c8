// The device routes of the local API (loopback only): registering the installation that answered
// a pairing, running a sync with a linked device, and starting the device listener that other
// installations reach.
//
//   POST   /api/devices/register  {"name", "ed25519_public_key", "x25519_public_key"} → 201
//   POST   /api/devices/sync/<id> {"peer_url"?, "direction"} →
//          {"sent_count", "received_count", "pending_review_count"}
//   GET    /api/devices/listener  → {"running", "address", "port"}
//   POST   /api/devices/listener  {"address"?, "port"?} → {"running", "address", "port"}
//   DELETE /api/devices/listener

#include "core/base/json_reply.h"
#include "core/devices/device_key_json.h"
#include "core/devices/device_peer_server.h"
#include "core/devices/device_sync_client.h"
#include "core/devices/linked_device_repository.h"
#include "core/http/route_table.h"
#include "core/store/text_limits.h"

using namespace vellumora::core;
using http::replyError;
using http::replyJson;
using Json = nlohmann::ordered_json;

namespace {

// All interfaces: the listener is there for the other installations on the network.
constexpr const char* kDefaultListenerAddress = "0.0.0.0";

// The presence of a port is what counts as running. The port is read once, so "running" and "port"
// agree, and the address is dereferenced only when there is a port, which needs the server to have
// an address whenever it has one. When stopped, the address and port are null.
Json listenerState()
{
    auto& listener = devices::DevicePeerServer::instance();
    const auto port = listener.port();
    return Json{{"running", port.has_value()},
                {"address", port ? Json(*listener.address()) : Json(nullptr)},
                {"port", port ? Json(*port) : Json(nullptr)}};
}

void registerDevice(const httplib::Request& request, httplib::Response& response)
{
    // With exceptions turned off, malformed JSON parses to a discarded value. That is not an
    // object, so it ends in the same 400 as a missing name.
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    // The order matters: `body` is const, and operator[] on a const object must not be used for a
    // key that is absent, so contains comes first.
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
        return replyError(response, 400, "\"name\" must be a text");
    // The limit counts bytes, not characters, so letters outside ASCII use up more of it. A name
    // of exactly kMaxTextBytes passes.
    if (body["name"].get_ref<const std::string&>().size() > store::TextLimits::kMaxTextBytes)
        return replyError(response, 400,
                          "\"name\" is longer than " +
                              std::to_string(store::TextLimits::kMaxTextBytes) + " bytes");
    const auto ed25519 = devices::keyFromJson(body, "ed25519_public_key");
    const auto x25519 = devices::keyFromJson(body, "x25519_public_key");
    // Both keys are tested before link dereferences them, and one message serves for either.
    if (!ed25519 || !x25519)
        return replyError(response, 400,
                          "\"ed25519_public_key\" and \"x25519_public_key\" must be lists of 32 "
                          "byte values");
    const auto installation = devices::LocalInstallation::current();
    const auto name = body["name"].get<std::string>();
    const auto id =
        devices::LinkedDeviceRepository(*installation.database).link(name, *ed25519, *x25519);
    replyJson(response, 201, Json{{"id", id}, {"name", name}});
}

void syncDevice(const httplib::Request& request, httplib::Response& response)
{
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    // Only the kind of "direction" is checked here; the word itself goes to client.sync unchanged.
    if (!body.is_object() || !body.contains("direction") || !body["direction"].is_string())
        return replyError(response, 400, "\"direction\" must be \"push\", \"pull\" or \"both\"");
    std::optional<std::string> peerUrl;
    // An absent "peer_url" and a null one both leave the address unset for the client; any other
    // kind that is not text is refused.
    if (body.contains("peer_url") && !body["peer_url"].is_null()) {
        if (!body["peer_url"].is_string())
            return replyError(response, 400, "\"peer_url\" must be a text");
        peerUrl = body["peer_url"].get<std::string>();
    }
    // The route admits one to ten digits, so stoll always succeeds: the largest, 9999999999, fits
    // 64 bits. It does not fit the 32-bit id, hence the check before the cast, which answers 404
    // from 2147483648 upwards.
    const auto deviceId = std::stoll(request.matches[1].str());
    if (deviceId > std::numeric_limits<std::int32_t>::max())
        return replyError(response, 404,
                          "Linked device " + request.matches[1].str() + " not found");
    try {
        devices::DeviceSyncClient client(devices::LocalInstallation::current());
        const auto result = client.sync(static_cast<std::int32_t>(deviceId),
                                        body["direction"].get<std::string>(), peerUrl);
        replyJson(response, 200,
                  Json{{"sent_count", result.sentCount},
                       {"received_count", result.receivedCount},
                       {"pending_review_count", result.pendingReviewCount}});
    } catch (const devices::DeviceSyncError& e) {
        // A sync failure brings its own HTTP status. Other exceptions are not caught here and
        // leave the handler.
        replyError(response, e.status(), e.what());
    }
}

void startListener(const httplib::Request& request, httplib::Response& response)
{
    // An empty body counts as {} and so starts the listener with the default address and port 0; a
    // body that is not empty must be a JSON object.
    const auto body = request.body.empty() ? nlohmann::json::object()
                                           : nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object())
        return replyError(response, 400, "The body must be a JSON object");
    std::string address = kDefaultListenerAddress;
    if (body.contains("address") && !body["address"].is_null()) {
        // Null means the default address, but an empty text is refused instead of falling back to
        // it.
        if (!body["address"].is_string() || body["address"].get<std::string>().empty())
            return replyError(response, 400, "\"address\" must be an address text");
        address = body["address"].get<std::string>();
    }
    std::uint16_t port = 0;
    if (body.contains("port") && !body["port"].is_null()) {
        // The range is checked at 64 bits before the value is narrowed to 16, where 65536 would
        // wrap to 0 and -1 to 65535. A fraction form such as 8080.0 is not an integer to the JSON
        // library and is refused.
        if (!body["port"].is_number_integer() || body["port"].get<std::int64_t>() < 0 ||
            body["port"].get<std::int64_t>() > 65535)
            return replyError(response, 400, "\"port\" must be a number from 0 to 65535");
        port = body["port"].get<std::uint16_t>();
    }
    devices::DevicePeerServer::instance().start(address, port);
    // The reply reads the address and port back from the listener, not from the request.
    replyJson(response, 200, listenerState());
}

} // namespace

VL_HTTP_ROUTES(devices)
{
    routes.post("/api/devices/register", registerDevice);
    // The limit of ten digits is what syncDevice relies on: a run of 20 digits would make its
    // stoll throw.
    routes.post(R"(/api/devices/sync/(\d{1,10}))", syncDevice);
    routes.get("/api/devices/listener", [](const httplib::Request&, httplib::Response& response) {
        replyJson(response, 200, listenerState());
    });
    routes.post("/api/devices/listener", startListener);
    routes.del("/api/devices/listener", [](const httplib::Request&, httplib::Response& response) {
        devices::DevicePeerServer::instance().stop();
        // Read after stop, so the reply shows the state the listener is left in.
        replyJson(response, 200, listenerState());
    });
}
