// The device routes of the local API (loopback only): pairing for a core without the application
// (an offer, the linked devices with their check codes, confirming one), registering the
// installation that answered a pairing, running a sync with a linked device, and starting the
// device listener that other installations reach.
//
//   GET    /api/devices           → {"devices": [{"id", "name", "ed25519_public_key",
//          "x25519_public_key" (hex), "confirmed", "check_code", "last_synced_at", "paired_at"}]}
//   POST   /api/devices/pairing/offer {"device_name"} → {"code", "expires_at"}
//   POST   /api/devices/<id>/confirm  → {"id", "confirmed": true}
//   POST   /api/devices/register  {"name", "ed25519_public_key", "x25519_public_key"} → 201
//   POST   /api/devices/sync/<id> {"peer_url"?, "direction"} →
//          {"sent_count", "received_count", "pending_review_count"}
//   GET    /api/devices/listener  → {"running", "address", "port"}
//   POST   /api/devices/listener  {"address"?, "port"?} → {"running", "address", "port"}
//   DELETE /api/devices/listener

#include "base/pairing_check_code.h"
#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/crypto/sodium_support.h"
#include "core/devices/device_key_json.h"
#include "core/devices/device_peer_server.h"
#include "core/devices/device_sync_client.h"
#include "core/devices/linked_device_repository.h"
#include "core/devices/pairing_offers.h"
#include "core/devices/sync_signature.h"
#include "core/http/route_table.h"
#include "core/store/sql/text_limits.h"

using namespace vellumora::core;
using http::replyError;
using http::replyJson;
using Json = nlohmann::ordered_json;

namespace {

// All interfaces: the listener is there for the other installations on the network.
constexpr const char* kDefaultListenerAddress = "0.0.0.0";

Json listenerState()
{
    auto& listener = devices::DevicePeerServer::instance();
    const auto port = listener.port();
    return Json{{"running", port.has_value()},
                {"address", port ? Json(*listener.address()) : Json(nullptr)},
                {"port", port ? Json(*port) : Json(nullptr)}};
}

std::string linkedDeviceKeyHex(const vellumora::protocol::Bytes& key)
{
    return crypto::toHex(key.data(), key.size());
}

void listLinkedDevices(const httplib::Request&, httplib::Response& response)
{
    const auto installation = devices::LocalInstallation::current();
    devices::LinkedDeviceRepository repository(*installation.database);
    repository.dropExpired();
    Json list = Json::array();
    for (const auto& device : repository.list()) {
        const auto code = installation.keys
                              ? vellumora::base::pairingCheckCode(
                                    installation.keys->ed25519(), installation.keys->x25519(),
                                    device.ed25519PublicKey, device.x25519PublicKey)
                              : std::string();
        list.push_back(Json{
            {"id", device.id},
            {"name", device.name},
            {"ed25519_public_key", linkedDeviceKeyHex(device.ed25519PublicKey)},
            {"x25519_public_key", linkedDeviceKeyHex(device.x25519PublicKey)},
            {"confirmed", device.confirmed},
            {"check_code", code.empty() ? Json(nullptr) : Json(code)},
            {"last_synced_at", device.lastSyncedAt ? Json(*device.lastSyncedAt) : Json(nullptr)},
            {"paired_at", device.pairedAt ? Json(*device.pairedAt) : Json(nullptr)}});
    }
    replyJson(response, 200, Json{{"devices", list}});
}

void offerDevicePairing(const httplib::Request& request, httplib::Response& response)
{
    const auto body = request.body.empty() ? nlohmann::json::object()
                                           : nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("device_name") || !body["device_name"].is_string() ||
        body["device_name"].get_ref<const std::string&>().empty() ||
        body["device_name"].get_ref<const std::string&>().size() > store::TextLimits::kMaxTextBytes)
        return replyError(response, 400,
                          "\"device_name\" must be a text of 1 to " +
                              std::to_string(store::TextLimits::kMaxTextBytes) + " bytes");
    const auto identity = CoreContext::instance().identity();
    if (!identity)
        return replyError(response, 409, "This library has no identity yet");
    const auto installation = devices::LocalInstallation::current();
    const auto offer = devices::PairingOffers(*installation.database)
                           .create(body["device_name"].get<std::string>(), identity->libraryUuid,
                                   devices::SyncSignature::unixNow());
    replyJson(response, 200, Json{{"code", offer.code}, {"expires_at", offer.expiresAt}});
}

void confirmLinkedDevice(const httplib::Request& request, httplib::Response& response)
{
    const auto id = std::stoll(request.matches[1].str());
    const auto installation = devices::LocalInstallation::current();
    if (id > std::numeric_limits<std::int32_t>::max() ||
        !devices::LinkedDeviceRepository(*installation.database)
             .confirm(static_cast<std::int32_t>(id)))
        return replyError(response, 404,
                          "Linked device " + request.matches[1].str() + " not found");
    replyJson(response, 200, Json{{"id", id}, {"confirmed", true}});
}

void registerDevice(const httplib::Request& request, httplib::Response& response)
{
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
        return replyError(response, 400, "\"name\" must be a text");
    if (body["name"].get_ref<const std::string&>().size() > store::TextLimits::kMaxTextBytes)
        return replyError(response, 400,
                          "\"name\" is longer than " +
                              std::to_string(store::TextLimits::kMaxTextBytes) + " bytes");
    const auto ed25519 = devices::keyFromJson(body, "ed25519_public_key");
    const auto x25519 = devices::keyFromJson(body, "x25519_public_key");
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
    if (!body.is_object() || !body.contains("direction") || !body["direction"].is_string())
        return replyError(response, 400, "\"direction\" must be \"push\", \"pull\" or \"both\"");
    std::optional<std::string> peerUrl;
    if (body.contains("peer_url") && !body["peer_url"].is_null()) {
        if (!body["peer_url"].is_string())
            return replyError(response, 400, "\"peer_url\" must be a text");
        peerUrl = body["peer_url"].get<std::string>();
    }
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
        replyError(response, e.status(), e.what());
    }
}

void startListener(const httplib::Request& request, httplib::Response& response)
{
    const auto body = request.body.empty() ? nlohmann::json::object()
                                           : nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object())
        return replyError(response, 400, "The body must be a JSON object");
    std::string address = kDefaultListenerAddress;
    if (body.contains("address") && !body["address"].is_null()) {
        if (!body["address"].is_string() || body["address"].get<std::string>().empty())
            return replyError(response, 400, "\"address\" must be an address text");
        address = body["address"].get<std::string>();
    }
    std::uint16_t port = 0;
    if (body.contains("port") && !body["port"].is_null()) {
        if (!body["port"].is_number_integer() || body["port"].get<std::int64_t>() < 0 ||
            body["port"].get<std::int64_t>() > 65535)
            return replyError(response, 400, "\"port\" must be a number from 0 to 65535");
        port = body["port"].get<std::uint16_t>();
    }
    devices::DevicePeerServer::instance().start(address, port);
    replyJson(response, 200, listenerState());
}

} // namespace

VL_HTTP_ROUTES(devices)
{
    routes.get("/api/devices", listLinkedDevices);
    routes.post("/api/devices/pairing/offer", offerDevicePairing);
    routes.post(R"(/api/devices/(\d{1,10})/confirm)", confirmLinkedDevice);
    routes.post("/api/devices/register", registerDevice);
    routes.post(R"(/api/devices/sync/(\d{1,10}))", syncDevice);
    routes.get("/api/devices/listener", [](const httplib::Request&, httplib::Response& response) {
        replyJson(response, 200, listenerState());
    });
    routes.post("/api/devices/listener", startListener);
    routes.del("/api/devices/listener", [](const httplib::Request&, httplib::Response& response) {
        devices::DevicePeerServer::instance().stop();
        replyJson(response, 200, listenerState());
    });
}
