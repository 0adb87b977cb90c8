/*
 * Answers the HTTP requests of other installations. The three pairing steps go through
 * pairingStep, which needs nothing but a local identity, since the two sides may not know each
 * other yet. Sync, clone and archive go through signedCall, which checks the caller, runs the
 * route's handler once all checks pass, and signs the result. The sync and archive handlers open
 * the body with the caller's X25519 key and seal a successful answer for that same key; clone
 * streams its answer instead. The installation is asked of provider_ on each request, so a changed
 * one is picked up without installing the routes again.
 */
#include "core/devices/device_peer_routes.h"

#include "base/http_front/guarded_server.h"
#include "core/base/core_error.h"
#include "core/base/json_reply.h"
#include "core/crypto/sodium_support.h"
#include "core/devices/device_archives.h"
#include "core/devices/linked_device_repository.h"
#include "core/devices/pairing_protocol.h"
#include "core/devices/peer_listener_demand.h"
#include "core/devices/replay_guard.h"
#include "core/devices/sync/copy_pieces.h"
#include "core/devices/sync/library_clone.h"
#include "core/devices/sync/sync_exchange.h"
#include "core/devices/sync_signature.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace vellumora::core::devices {

namespace {

using OrderedJson = nlohmann::ordered_json;
using http::replyError;
using http::replyJson;

} // namespace

// The handlers keep `this`, so this object must outlive the server they are installed on.
// DevicePeerServer ensures it by declaring its routes before its server, which is therefore
// destroyed first.
void DevicePeerRoutes::installOn(httplib::Server& server)
{
    server.Get(
        PairingProtocol::kHelloPath, [this](const httplib::Request&, httplib::Response& response) {
            pairingStep(response, [](const PairingResponder& pairing) { return pairing.hello(); });
        });
    server.Post(PairingProtocol::kAcceptPath,
                [this](const httplib::Request& request, httplib::Response& response) {
                    // Capturing the request by reference works because pairingStep runs the step
                    // before it returns.
                    pairingStep(response, [&](const PairingResponder& pairing) {
                        return pairing.accept(request.body, SyncSignature::unixNow(),
                                              PairingAttempts::instance(), request.remote_addr);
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
    server.Post(LibraryClone::kPath,
                [this](const httplib::Request& request, httplib::Response& response) {
                    clone(request, response);
                });
    server.Post(DeviceArchives::kPath,
                [this](const httplib::Request& request, httplib::Response& response) {
                    archive(request, response);
                });
}

void DevicePeerRoutes::pairingStep(httplib::Response& response, const PairingStep& step) const
{
    const auto installation = provider_();
    // Returning here also skips the listener check at the end, as no pairing step has run.
    if (!installation.keys)
        return replyError(response, 503, "This installation has no identity yet");
    // The responder is built for this one call, so what a pairing must remember between accept and
    // reveal cannot live in it.
    const auto answer = step(PairingResponder(installation));
    replyJson(response, answer.status, answer.body);
    if (answer.retryAfter)
        response.set_header("Retry-After", std::to_string(*answer.retryAfter));
    // An offer used or void, a pairing settled or dropped: the listener may be needed no more.
    PeerListenerDemand::instance().reconcileSoon();
}

// Runs the checks as one chain in which the first failure decides the answer, and `handle` is
// reached by its last branch alone. `context` goes into the verified request, the replay check and
// the signed answer, so a signature made for one route does not serve for another with a different
// context.
void DevicePeerRoutes::signedCall(const httplib::Request& request, httplib::Response& response,
                                  PairingPurpose purpose, std::string_view context,
                                  const SignedHandler& handle)
{
    // A header that is not there reads as an empty string; the first check below turns away an
    // empty signature.
    const SignedRequestHeaders headers{request.get_header_value(SyncSignature::kDeviceHeader),
                                       request.get_header_value(SyncSignature::kTimestampHeader),
                                       request.get_header_value(SyncSignature::kNonceHeader),
                                       request.get_header_value(SyncSignature::kSignatureHeader)};
    const auto installation = provider_();
    // Without keys there is nothing to sign with, so this refusal goes out unsigned, unlike those
    // below.
    if (!installation.keys)
        return replyError(response, 503, "This installation has no identity yet");
    const auto& keys = *installation.keys;

    // Every answer is signed, refusals included, so the caller can tell ours from another's.
    // Refusals carry nothing but their reason and stay readable; what a device asked for goes
    // back sealed for it alone.
    SignedAnswer answer;
    const auto now = SyncSignature::unixNow();
    const auto callerKey = crypto::fromHex(headers.device, LinkedDeviceRepository::kKeySize);
    const auto timestamp = SyncSignature::parseTimestamp(headers.timestamp);
    // Filled in by the lookup in the middle of the chain. The branches after it may read it,
    // because an empty result has already been refused.
    std::optional<protocol::CoreLinkedDevice> caller;
    // Replaces the whole answer, so a refusal has no stream and takes the ordinary signed path
    // below.
    const auto refuse = [&](int status, const char* error) {
        answer = {status, OrderedJson{{"error", error}}.dump(), false};
    };
    // The order matters. The key must belong to a device linked for this purpose before its
    // signature is looked at, so a device paired for a copy gets the same 401 on sync as an
    // unknown one. The replay check comes after the signature, so a forged request never reaches
    // it and cannot use up a real caller's nonce. Confirmation comes last: the 403 tells of a
    // pairing's state, and goes only to a caller that proved it holds the key.
    if (headers.signature.empty() || !callerKey || !timestamp)
        refuse(401, "This request is not signed by a device");
    else if (!SyncSignature::isFresh(*timestamp, now))
        refuse(401, "The request's timestamp is too far from this device's clock");
    else if (!(caller = LinkedDeviceRepository(*installation.database)
                            .findByKey(*callerKey, {}, purpose)))
        refuse(401, "This device is not linked with the caller");
    else if (!SyncSignature::verifyRequest(*callerKey, keys.ed25519(), request.method, request.path,
                                           headers, request.body, context))
        refuse(401, "bad signature");
    else if (!ReplayGuard(*installation.database)
                  .firstUse(context, headers.device, headers.nonce, now))
        refuse(401, "This request was already received");
    else if (!caller->confirmed)
        refuse(403, "This device is not confirmed yet: compare the check code on both screens "
                    "and confirm it");
    else
        answer = handle(installation, *caller);

    response.status = answer.status;
    // Taken after the handler ran, so it is the time of the answer and not of the request. The
    // same text goes into the header and the signature; formatting the time twice could give two
    // different seconds.
    const auto answeredAt = std::to_string(SyncSignature::unixNow());
    response.set_header(SyncSignature::kTimestampHeader, answeredAt);
    // A streamed answer has no body to sign yet. It gets the request's signature and the time, and
    // signs itself as it goes, so the content and signature headers below are left out.
    if (answer.stream)
        return answer.stream(response, headers.signature, answeredAt);
    response.set_content(answer.body,
                         answer.sealed ? SyncExchange::kSealedContentType : "application/json");
    // Must come after set_content, since it signs response.body. Including the request's signature
    // ties the answer to this one request, so it cannot pass as the answer to another.
    response.set_header(SyncSignature::kSignatureHeader,
                        SyncSignature::signResponse(keys, headers.signature, answer.status,
                                                    answeredAt, response.body, context));
}

void DevicePeerRoutes::sync(const httplib::Request& request, httplib::Response& response)
{
    signedCall(
        request, response, PairingPurpose::link, SyncSignature::kDeviceContext,
        [&](const LocalInstallation& installation,
            const protocol::CoreLinkedDevice& caller) -> SignedAnswer {
            // One unlock serves both opening the request and sealing the answer; the secrets go
            // away when the handler returns.
            const auto unlocked = installation.keys->unlock();
            // The key is the one stored when the device was linked, not one the request names. The
            // body must therefore be sealed by the X25519 key that belongs with the Ed25519 key
            // just verified.
            const auto plain = unlocked.open(caller.x25519PublicKey, request.body);
            if (!plain)
                return {400, OrderedJson{{"error", SyncExchange::kSealedBodyRequired}}.dump(),
                        false};
            // With exceptions turned off, text that is not JSON gives a discarded value instead of
            // throwing, and the exchange receives it like any other.
            const auto parsed = OrderedJson::parse(*plain, nullptr, false);
            try {
                const auto answer = SyncExchange::answer(*installation.database, caller.id, parsed);
                // Invalid UTF-8 in a stored text would make dump() throw; the replace handler
                // writes U+FFFD in its place. A CoreError from the exchange or from sealing
                // becomes the 400 below.
                return {200,
                        unlocked.seal(
                            caller.x25519PublicKey,
                            answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)),
                        true};
            } catch (const CoreError& e) {
                return {400, OrderedJson{{"error", e.what()}}.dump(), false};
            }
        });
}

void DevicePeerRoutes::clone(const httplib::Request& request, httplib::Response& response)
{
    signedCall(
        request, response, PairingPurpose::clone, LibraryClone::kContext,
        [](const LocalInstallation& installation,
           const protocol::CoreLinkedDevice& caller) -> SignedAnswer {
            // Shared because std::function needs a callable that can be copied, while the document
            // should exist once.
            auto served =
                std::make_shared<LibraryClone::Served>(LibraryClone(installation).serve(caller));
            SignedAnswer answer{200, {}, true};
            // The document is moved out of `served` when the stream starts, so it can be started
            // once. `kept` is passed on to the callback that supplies the pieces and holds the
            // listener open as long as that callback exists, even after this route has returned.
            answer.stream = [keys = installation.keys, peer = caller.x25519PublicKey, served,
                             kept = PeerListenerDemand::instance().keepWhileSending()](
                                httplib::Response& streamed, const std::string& requestSignature,
                                const std::string& answeredAt) {
                // Sealed a piece at a time as the target takes them.
                auto writer = std::make_shared<CopyPieces::Writer>(
                    keys->unlock(), peer, served->libraryUuid, std::move(served->document),
                    requestSignature, answeredAt, LibraryClone::kContext);
                // The server pulls the pieces through the callback, and gets the total length up
                // front.
                http_front::GuardedServer::streamAnswer(
                    streamed, CopyPieces::kContentType,
                    [writer, kept](std::string& piece) { return writer->next(piece); },
                    writer->length());
            };
            return answer;
        });
    // The device it was paired for took its copy: the listener may be needed no more.
    PeerListenerDemand::instance().reconcileSoon();
}

void DevicePeerRoutes::archive(const httplib::Request& request, httplib::Response& response)
{
    signedCall(request, response, PairingPurpose::link, DeviceArchives::kContext,
               [&](const LocalInstallation& installation,
                   const protocol::CoreLinkedDevice& caller) -> SignedAnswer {
                   const auto unlocked = installation.keys->unlock();
                   const auto plain = unlocked.open(caller.x25519PublicKey, request.body);
                   if (!plain)
                       return {400,
                               OrderedJson{{"error", SyncExchange::kSealedBodyRequired}}.dump(),
                               false};
                   try {
                       // Any status but 200 sends its text back readable, though still signed;
                       // what was kept is reported sealed for the caller.
                       auto [status, answer] = DeviceArchives(installation).receive(caller, *plain);
                       if (status != 200)
                           return {status, std::move(answer), false};
                       return {200, unlocked.seal(caller.x25519PublicKey, answer), true};
                   } catch (const std::exception& e) {
                       // The disk refused: the sender hears it signed, and may try again.
                       return {507,
                               OrderedJson{{"error", std::string("The archive cannot be kept "
                                                                 "here: ") +
                                                         e.what()}}
                                   .dump(),
                               false};
                   }
               });
}

} // namespace vellumora::core::devices
