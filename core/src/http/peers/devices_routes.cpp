// The device routes of the local API (loopback only): pairing for a core without the application
// (an offer, the linked devices with their check codes, confirming one), registering the
// installation that answered a pairing, running a sync with a linked device, and starting the
// device listener that other installations reach.
//
//   GET    /api/devices[?purpose=clone] → {"devices": [{"id", "name", "ed25519_public_key",
//          "x25519_public_key" (hex), "confirmed", "check_code", "last_synced_at", "paired_at"}]}:
//          the linked devices, or the installations paired for a copy of this library
//   POST   /api/devices/pairing/offer {"device_name"} → {"code", "expires_at"}
//   POST   /api/devices/<id>/confirm  → {"id", "confirmed": true}; 409 while the device has no
//          check code
//   DELETE /api/devices/<id>      → {"id", "removed": true}
//   POST   /api/devices/pair/join {"peer_url", "code", "device_name"?, "name"?, "library_uuid"?}
//          → {"id", "name", "check_code", "offerer_ed25519", "offerer_x25519"}: pairs with the
//          offering installation at peer_url (devices/pairing_join.h) and links it unconfirmed
//   POST   /api/devices/register  {"name", "ed25519_public_key", "x25519_public_key"} → 201
//          {"id", "name", "confirmed": false}: a device named by its keys alone is linked
//          unconfirmed and without a check code, so no sync ever runs with it
//   POST   /api/devices/sync/<id> {"peer_url"?, "peer_urls"?, "direction"} →
//          {"sent_count", "received_count", "pending_review_count", "level_unanswered"
//          (the link waits to be brought level and the device's build cannot)}: the addresses given
//          ("peer_url" first) are tried in order, then the one the device last proved itself at
//   POST   /api/devices/archive/<id> {"archive", "peer_url"?, "peer_urls"?} → {"bytes",
//          "address"}: sends the encrypted archive of this library at the path "archive" to the
//          linked device, sealed for it (devices/device_archives.h); addresses as for a sync
//   GET    /api/devices/archives  → {"archives": [{"device_id", "device_name", "path", "bytes",
//          "library_uuid", "exported_at", "received_at"}]}: the latest archive each linked
//          device sent, newest first
//   GET    /api/devices/listener  → {"running", "address", "port", "needed_by"} (reconciled first)
//   POST   /api/devices/listener  {"address"?, "port"?, "discovery"?} → the same: discovery on
//          (or off with "discovery": false); the listener runs on that address and port while
//          discovery, a confirmed linked device or a pairing needs it
//          (devices/peer_listener_demand.h)
//   DELETE /api/devices/listener  discovery off: the listener stops unless something else needs it

#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/crypto/sodium_support.h"
#include "core/devices/device_archives.h"
#include "core/devices/device_key_json.h"
#include "core/devices/linked_device_repository.h"
#include "core/devices/pairing_join.h"
#include "core/devices/pairing_offers.h"
#include "core/devices/pairing_protocol.h"
#include "core/devices/peer_listener_demand.h"
#include "core/devices/sync/device_sync_client.h"
#include "core/devices/sync_signature.h"
#include "core/http/request_body.h"
#include "core/http/route_table.h"
#include "core/store/sql/text_limits.h"

#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>

using namespace vellumora::core;
using http::replyError;
using http::replyJson;
using Json = nlohmann::ordered_json;

namespace {

// The addresses one sync may try: a few installations on one network announcing one key.
constexpr std::size_t kMaxSyncAddresses = 16;

// All interfaces: the listener is there for the other installations on the network.
constexpr const char* kDefaultListenerAddress = "0.0.0.0";

Json listenerState(const devices::PeerListenerDemand::State& state)
{
    return Json{{"running", state.running},
                {"address", state.running ? Json(state.address) : Json(nullptr)},
                {"port", state.running ? Json(state.port) : Json(nullptr)},
                {"needed_by", state.neededBy}};
}

// An offer made, a device confirmed or removed: the listener runs while something needs it.
void reconcileListener()
{
    try {
        devices::PeerListenerDemand::instance().reconcile();
    } catch (const std::exception& e) {
        std::clog << "Device listener: " << e.what() << std::endl;
    }
}

std::string linkedDeviceKeyHex(const vellumora::protocol::Bytes& key)
{
    return crypto::toHex(key.data(), key.size());
}

Json optionalText(const std::optional<std::string>& text)
{
    return text ? Json(*text) : Json(nullptr);
}

void listLinkedDevices(const httplib::Request& request, httplib::Response& response)
{
    const auto purpose = request.has_param("purpose")
                             ? devices::purposeFromText(request.get_param_value("purpose"))
                             : devices::PairingPurpose::link;
    if (!purpose)
        return replyError(response, 400, "\"purpose\" must be \"link\" or \"clone\"");
    const auto installation = devices::LocalInstallation::current();
    devices::LinkedDeviceRepository repository(*installation.database);
    repository.dropExpired();
    Json list = Json::array();
    for (const auto& device : repository.list({}, *purpose)) {
        list.push_back(Json{
            {"id", device.id},
            {"name", device.name},
            {"ed25519_public_key", linkedDeviceKeyHex(device.ed25519PublicKey)},
            {"x25519_public_key", linkedDeviceKeyHex(device.x25519PublicKey)},
            {"confirmed", device.confirmed},
            {"check_code", device.checkCode ? Json(*device.checkCode) : Json(nullptr)},
            {"last_synced_at", device.lastSyncedAt ? Json(*device.lastSyncedAt) : Json(nullptr)},
            {"paired_at", device.pairedAt ? Json(*device.pairedAt) : Json(nullptr)},
            {"level_pending", optionalText(device.levelPending)},
            {"levelled_after", optionalText(device.levelledAfter)},
            {"levelled_side", optionalText(device.levelledSide)},
            {"levelled_at", optionalText(device.levelledAt)},
            {"level_unanswered_at", optionalText(device.levelUnansweredAt)}});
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
    reconcileListener();
    replyJson(response, 200, Json{{"code", offer.code}, {"expires_at", offer.expiresAt}});
}

void confirmLinkedDevice(const httplib::Request& request, httplib::Response& response)
{
    const auto id = std::stoll(request.matches[1].str());
    const auto installation = devices::LocalInstallation::current();
    using Confirmation = devices::LinkedDeviceRepository::Confirmation;
    const auto outcome = id > std::numeric_limits<std::int32_t>::max()
                             ? Confirmation::notFound
                             : devices::LinkedDeviceRepository(*installation.database)
                                   .confirm(static_cast<std::int32_t>(id));
    if (outcome == Confirmation::notFound)
        return replyError(response, 404,
                          "Linked device " + request.matches[1].str() + " not found");
    if (outcome == Confirmation::noCheckCode)
        return replyError(response, 409,
                          "Linked device " + request.matches[1].str() +
                              " has no check code to compare: pair it again");
    reconcileListener();
    replyJson(response, 200, Json{{"id", id}, {"confirmed", true}});
}

void removeLinkedDevice(const httplib::Request& request, httplib::Response& response)
{
    const auto id = std::stoll(request.matches[1].str());
    const auto installation = devices::LocalInstallation::current();
    if (id > std::numeric_limits<std::int32_t>::max() ||
        !devices::LinkedDeviceRepository(*installation.database)
             .remove(static_cast<std::int32_t>(id)))
        return replyError(response, 404,
                          "Linked device " + request.matches[1].str() + " not found");
    reconcileListener();
    replyJson(response, 200, Json{{"id", id}, {"removed", true}});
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
    replyJson(response, 201, Json{{"id", id}, {"name", name}, {"confirmed", false}});
}

void joinPairing(const httplib::Request& request, httplib::Response& response)
{
    http::answer(response, [&] {
        const auto body = http::RequestBody::parse(request);
        const auto peerUrl = body.requiredText("peer_url");
        const auto code = body.requiredText("code");
        const auto deviceName = body.text("device_name").value_or("Unknown Device");
        const auto name = body.text("name");
        for (const auto& [key, text] :
             {std::pair{"code", code}, {"device_name", deviceName}, {"name", name.value_or("")}})
            store::TextLimits::check(key, text);
        auto& context = CoreContext::instance();
        // Pairing answers with our keys: make sure they exist.
        if (!context.identity()) {
            const auto uuid = body.text("library_uuid");
            if (!uuid || uuid->empty())
                throw http::HttpFailure::conflict("This library has no identity yet: give "
                                                  "\"library_uuid\" or call initIdentityFfi");
            bool created = false;
            context.initIdentity(*uuid, created);
        }
        try {
            const auto joined = devices::PairingJoin(devices::LocalInstallation::current())
                                    .join(peerUrl, code, deviceName, name);
            replyJson(response, 200,
                      Json{{"id", joined.id},
                           {"name", joined.name},
                           {"check_code", joined.checkCode},
                           {"offerer_ed25519", devices::keyToJson(joined.ed25519)},
                           {"offerer_x25519", devices::keyToJson(joined.x25519)},
                           {"purpose", devices::purposeText(joined.purpose)}});
        } catch (const devices::PairingError& e) {
            replyError(response, e.status(), e.what());
        }
    });
}

// The addresses of a sync or an archive: "peer_url" first, then "peer_urls"; none when the body
// names them wrongly (the reply is sent).
std::optional<std::vector<std::string>> deviceAddresses(const Json& body,
                                                        httplib::Response& response)
{
    std::vector<std::string> peerUrls;
    if (body.contains("peer_url") && !body["peer_url"].is_null()) {
        if (!body["peer_url"].is_string()) {
            replyError(response, 400, "\"peer_url\" must be a text");
            return std::nullopt;
        }
        peerUrls.push_back(body["peer_url"].get<std::string>());
    }
    if (body.contains("peer_urls") && !body["peer_urls"].is_null()) {
        if (!body["peer_urls"].is_array() || body["peer_urls"].size() > kMaxSyncAddresses) {
            replyError(response, 400,
                       "\"peer_urls\" must be a list of at most " +
                           std::to_string(kMaxSyncAddresses) + " texts");
            return std::nullopt;
        }
        for (const auto& url : body["peer_urls"]) {
            if (!url.is_string()) {
                replyError(response, 400, "\"peer_urls\" must be a list of texts");
                return std::nullopt;
            }
            peerUrls.push_back(url.get<std::string>());
        }
    }
    return peerUrls;
}

// The linked device of the route's id; none when it cannot be one (the reply is sent).
std::optional<std::int32_t> routeDeviceId(const httplib::Request& request,
                                          httplib::Response& response)
{
    const auto deviceId = std::stoll(request.matches[1].str());
    if (deviceId > std::numeric_limits<std::int32_t>::max()) {
        replyError(response, 404, "Linked device " + request.matches[1].str() + " not found");
        return std::nullopt;
    }
    return static_cast<std::int32_t>(deviceId);
}

void syncDevice(const httplib::Request& request, httplib::Response& response)
{
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("direction") || !body["direction"].is_string())
        return replyError(response, 400, "\"direction\" must be \"push\", \"pull\" or \"both\"");
    const auto peerUrls = deviceAddresses(body, response);
    const auto deviceId = peerUrls ? routeDeviceId(request, response) : std::nullopt;
    if (!deviceId)
        return;
    try {
        devices::DeviceSyncClient client(devices::LocalInstallation::current());
        const auto result = client.sync(*deviceId, body["direction"].get<std::string>(), *peerUrls);
        replyJson(response, 200,
                  Json{{"sent_count", result.sentCount},
                       {"received_count", result.receivedCount},
                       {"pending_review_count", result.pendingReviewCount},
                       {"level_unanswered", result.levelUnanswered}});
    } catch (const devices::DeviceSyncError& e) {
        replyError(response, e.status(), e.what());
    }
}

void sendArchive(const httplib::Request& request, httplib::Response& response)
{
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("archive") || !body["archive"].is_string() ||
        body["archive"].get_ref<const std::string&>().empty())
        return replyError(response, 400, "\"archive\" must be the path of an archive");
    const auto peerUrls = deviceAddresses(body, response);
    const auto deviceId = peerUrls ? routeDeviceId(request, response) : std::nullopt;
    if (!deviceId)
        return;
    try {
        devices::DeviceArchives archives(devices::LocalInstallation::current());
        const auto sent = archives.send(
            *deviceId, std::filesystem::path(body["archive"].get<std::string>()), *peerUrls);
        replyJson(response, 200, Json{{"bytes", sent.bytes}, {"address", sent.address}});
    } catch (const devices::DeviceSyncError& e) {
        replyError(response, e.status(), e.what());
    }
}

void listArchives(const httplib::Request&, httplib::Response& response)
{
    Json list = Json::array();
    for (const auto& held : devices::DeviceArchives(devices::LocalInstallation::current()).held())
        list.push_back({{"device_id", held.deviceId},
                        {"device_name", held.deviceName},
                        {"path", held.file.string()},
                        {"bytes", held.bytes},
                        {"library_uuid", held.libraryUuid},
                        {"exported_at", held.exportedAt},
                        {"received_at", held.receivedAt}});
    replyJson(response, 200, Json{{"archives", std::move(list)}});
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
    bool discovery = true;
    if (body.contains("discovery") && !body["discovery"].is_null()) {
        if (!body["discovery"].is_boolean())
            return replyError(response, 400, "\"discovery\" must be true or false");
        discovery = body["discovery"].get<bool>();
    }
    replyJson(response, 200,
              listenerState(
                  devices::PeerListenerDemand::instance().setDiscovery(discovery, address, port)));
}

} // namespace

VL_HTTP_ROUTES(devices)
{
    routes.get("/api/devices", listLinkedDevices);
    routes.post("/api/devices/pairing/offer", offerDevicePairing);
    routes.post(R"(/api/devices/(\d{1,10})/confirm)", confirmLinkedDevice);
    routes.del(R"(/api/devices/(\d{1,10}))", removeLinkedDevice);
    routes.post("/api/devices/register", registerDevice);
    routes.post("/api/devices/pair/join", joinPairing);
    routes.post(R"(/api/devices/sync/(\d{1,10}))", syncDevice);
    routes.post(R"(/api/devices/archive/(\d{1,10}))", sendArchive);
    routes.get("/api/devices/archives", listArchives);
    routes.get("/api/devices/listener", [](const httplib::Request&, httplib::Response& response) {
        // What runs for what is needed now.
        replyJson(response, 200,
                  listenerState(devices::PeerListenerDemand::instance().reconcile()));
    });
    routes.post("/api/devices/listener", startListener);
    routes.del("/api/devices/listener", [](const httplib::Request&, httplib::Response& response) {
        replyJson(response, 200,
                  listenerState(devices::PeerListenerDemand::instance().setDiscovery(false)));
    });
}
