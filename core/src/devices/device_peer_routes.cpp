#include "core/devices/device_peer_routes.h"

#include "core/base/core_error.h"
#include "core/base/json_reply.h"
#include "core/crypto/sodium_support.h"
#include "core/devices/clone_codes.h"
#include "core/devices/device_key_json.h"
#include "core/devices/linked_device_repository.h"
#include "core/devices/pairing_protocol.h"
#include "core/devices/peer_listener_demand.h"
#include "core/devices/sync_exchange.h"
#include "core/devices/sync_signature.h"
#include "core/transfer/catalogue_export.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace vellumora::core::devices {

namespace {

using OrderedJson = nlohmann::ordered_json;
using http::replyError;
using http::replyJson;

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

void DevicePeerRoutes::installOn(httplib::Server& server)
{
    server.Get(
        PairingProtocol::kHelloPath, [this](const httplib::Request&, httplib::Response& response) {
            pairingStep(response, [](const PairingResponder& pairing) { return pairing.hello(); });
        });
    server.Post(PairingProtocol::kAcceptPath,
                [this](const httplib::Request& request, httplib::Response& response) {
                    pairingStep(response, [&](const PairingResponder& pairing) {
                        return pairing.accept(request.body, SyncSignature::unixNow());
                    });
                });
    server.Post(PairingProtocol::kRevealPath,
                [this](const httplib::Request& request, httplib::Response& response) {
                    pairingStep(response, [&](const PairingResponder& pairing) {
                        return pairing.reveal(request.body);
                    });
                });
    server.Post("/api/devices/sync",
                [this](const httplib::Request& request, httplib::Response& response) {
                    sync(request, response);
                });
    server.Post("/api/auth/pairing/verify",
                [this](const httplib::Request& request, httplib::Response& response) {
                    verifyCloneCode(request, response);
                });
    server.Get("/api/export", [this](const httplib::Request& request, httplib::Response& response) {
        exportForClone(request, response);
    });
}

void DevicePeerRoutes::verifyCloneCode(const httplib::Request& request,
                                       httplib::Response& response) const
{
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("code") || !body["code"].is_string())
        return replyError(response, 400, "\"code\" must be a text");
    const auto grant = CloneCodes::instance().verify(trimmed(body["code"].get<std::string>()),
                                                     SyncSignature::unixNow());
    if (!grant)
        return replyError(response, 403, "Invalid or expired pairing code");
    replyJson(response, 200,
              OrderedJson{{"uuid", grant->libraryUuid}, {"export_token", grant->exportToken}});
}

void DevicePeerRoutes::exportForClone(const httplib::Request& request,
                                      httplib::Response& response) const
{
    static constexpr std::string_view kBearer = "Bearer ";
    const auto header = request.get_header_value("Authorization");
    const bool bearer = header.size() > kBearer.size() && header.starts_with(kBearer);
    if (!bearer || !CloneCodes::instance().redeemExportToken(
                       std::string_view(header).substr(kBearer.size()), SyncSignature::unixNow()))
        return replyError(response, 401, "A valid export token is required");
    const auto installation = provider_();
    response.status = 200;
    response.set_content(transfer::CatalogueExport::write(*installation.database),
                         "application/json");
}

void DevicePeerRoutes::pairingStep(httplib::Response& response, const PairingStep& step) const
{
    const auto installation = provider_();
    if (!installation.keys)
        return replyError(response, 503, "This installation has no identity yet");
    const auto answer = step(PairingResponder(installation));
    replyJson(response, answer.status, answer.body);
    // An offer used or void, a pairing settled or dropped: the listener may be needed no more.
    PeerListenerDemand::instance().reconcileSoon();
}

void DevicePeerRoutes::sync(const httplib::Request& request, httplib::Response& response)
{
    const SignedRequestHeaders headers{request.get_header_value(SyncSignature::kDeviceHeader),
                                       request.get_header_value(SyncSignature::kTimestampHeader),
                                       request.get_header_value(SyncSignature::kNonceHeader),
                                       request.get_header_value(SyncSignature::kSignatureHeader)};
    const auto installation = provider_();
    if (!installation.keys)
        return replyError(response, 503, "This installation has no identity yet");
    const auto& keys = *installation.keys;

    // Every answer is signed, refusals included, so the caller can tell ours from another's.
    // Refusals carry nothing but their reason and stay readable; what a linked device asked for
    // goes back sealed for it alone.
    int status = 200;
    OrderedJson body;
    std::optional<std::string> sealedAnswer;
    const auto now = SyncSignature::unixNow();
    const auto callerKey = crypto::fromHex(headers.device, LinkedDeviceRepository::kKeySize);
    const auto timestamp = SyncSignature::parseTimestamp(headers.timestamp);
    std::optional<protocol::CoreLinkedDevice> caller;
    if (headers.signature.empty() || !callerKey || !timestamp) {
        status = 401;
        body = {{"error", "This request is not signed by a device"}};
    } else if (!SyncSignature::isFresh(*timestamp, now)) {
        status = 401;
        body = {{"error", "The request's timestamp is too far from this device's clock"}};
    } else if (!(caller = LinkedDeviceRepository(*installation.database).findByKey(*callerKey))) {
        status = 401;
        body = {{"error", "This device is not linked with the caller"}};
    } else if (!SyncSignature::verifyRequest(*callerKey, keys.ed25519(), request.method,
                                             request.path, headers, request.body)) {
        status = 401;
        body = {{"error", "bad signature"}};
    } else if (!firstUse(headers.signature, now)) {
        status = 401;
        body = {{"error", "This request was already received"}};
    } else if (!caller->confirmed) {
        status = 403;
        body = {{"error", "This device is not confirmed yet: compare the check code on both "
                          "screens and confirm it"}};
    } else {
        const auto unlocked = keys.unlock();
        const auto plain = unlocked.open(caller->x25519PublicKey, request.body);
        if (!plain) {
            status = 400;
            body = {{"error", SyncExchange::kSealedBodyRequired}};
        } else {
            const auto parsed = OrderedJson::parse(*plain, nullptr, false);
            try {
                const auto answer =
                    SyncExchange::answer(*installation.database, caller->id, parsed);
                sealedAnswer = unlocked.seal(
                    caller->x25519PublicKey,
                    answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            } catch (const CoreError& e) {
                status = 400;
                body = {{"error", e.what()}};
            }
        }
    }

    if (sealedAnswer) {
        response.status = status;
        response.set_content(*sealedAnswer, SyncExchange::kSealedContentType);
    } else {
        replyJson(response, status, body);
    }
    const auto answeredAt = std::to_string(SyncSignature::unixNow());
    response.set_header(SyncSignature::kTimestampHeader, answeredAt);
    response.set_header(
        SyncSignature::kSignatureHeader,
        SyncSignature::signResponse(keys, headers.signature, status, answeredAt, response.body));
}

bool DevicePeerRoutes::firstUse(const std::string& signature, std::int64_t now)
{
    std::lock_guard lock(seenMutex_);
    std::erase_if(seenUntil_, [now](const auto& entry) { return entry.second < now; });
    // Accepted timestamps lie within the skew on either side of now: remember the signature
    // until no timestamp it could carry is acceptable any more.
    return seenUntil_.emplace(signature, now + 2 * SyncSignature::kMaxClockSkewSeconds).second;
}

} // namespace vellumora::core::devices
