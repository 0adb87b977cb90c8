// Connecting two libraries and syncing with one. The application only starts the exchange: the
// core saves the peer, deposits relay messages with the token it keeps for the peer's mailbox,
// and pulls catalogues. A peer's relay values (address, mailbox, write token) are one unit, taken
// whole from one source.

#include "services/api/api_service.h"

#include "platform/discovery/peer_network.h"
#include "services/api/api_service_support.h"
#include "utils/log_redaction.h"

using namespace std::chrono_literals;

namespace vellumora {

using namespace api_support;
using nlohmann::ordered_json;
using Kind = ApiRequestError::Kind;

namespace {

// The scheme test is case-sensitive and looks at the prefix alone. connectLocalPeer uses it to
// keep such a peer off the LAN path, and syncPeer to answer at once without a network call.
bool isRelayAddress(const QString& url)
{
    return url.startsWith(QLatin1String("relay://"));
}

// An absent value and an empty string count the same here, so callers may pass either for "not
// known".
bool hasText(const std::optional<QString>& value)
{
    return value && !value->isEmpty();
}

// Missing, non-string and empty values all come back as nullopt, which matches hasText: whatever
// this returns with a value can be stored in a PeerConnection and counted as known.
std::optional<QString> textOf(const ordered_json& map, const char* key)
{
    const auto value = valueOf(map, key);
    if (!value.is_string() || value.get<std::string>().empty())
        return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

// The local save request: each optional value only when known.
ordered_json saveBody(const ApiService::PeerConnection& peer, const QString& url)
{
    // Name and url go in unconditionally. On the relay-only path the url is the empty string, so
    // the core receives "url": "" rather than no key at all.
    ordered_json body{{"name", utf8(peer.name)}, {"url", utf8(url)}};
    // The table holds pointers into peer, not copies, so it must not outlive this call. A new
    // optional value needs just one more row here to be sent.
    const std::pair<const char*, const std::optional<QString>*> fields[] = {
        {"library_uuid", &peer.libraryUuid},
        {"ed25519_public_key", &peer.ed25519PublicKey},
        {"x25519_public_key", &peer.x25519PublicKey},
        {"relay_url", &peer.relayUrl},
        {"mailbox_id", &peer.mailboxId},
        {"relay_write_token", &peer.relayWriteToken}};
    // An unknown value is left out instead of being sent as null or as an empty string.
    for (const auto& [key, value] : fields)
        if (hasText(*value))
            body[key] = utf8(**value);
    return body;
}

// The write token is deliberately not part of the test. With an address and a mailbox but no
// token, the relay path still saves the peer and then skips the deposit, as connectThroughRelay
// checks the token itself.
bool relayDataPresent(const ApiService::PeerConnection& peer)
{
    return hasText(peer.relayUrl) && hasText(peer.mailboxId);
}

// The message of a failed LAN handshake.
QString failureMessage(const ApiRequestError& error)
{
    // The body of the answer comes first, because it says more than the kind of failure. {"error":
    // "busy"} gives busy, {"error": {"code": 3}} gives the inner object as JSON text, and an
    // object whose "error" is null is shown whole. A response with a null body falls through to
    // the switch below.
    if (const auto& response = error.response()) {
        const auto& body = response->data;
        if (body.is_object()) {
            const auto value = valueOf(body, "error");
            if (value.is_null())
                return QString::fromStdString(body.dump());
            return value.is_string() ? QString::fromStdString(value.get<std::string>())
                                     : QString::fromStdString(value.dump());
        }
        if (!body.is_null())
            return body.is_string() ? QString::fromStdString(body.get<std::string>())
                                    : QString::fromStdString(body.dump());
    }
    // Reached without a response, or with one whose body is null. A bare 503 of kind BadResponse,
    // for example, reads "Peer responded with error (503)".
    switch (error.kind()) {
    case Kind::ConnectionTimeout:
        return QStringLiteral("Connection timed out - peer may be offline");
    case Kind::ReceiveTimeout:
        return QStringLiteral("Peer did not respond in time");
    case Kind::BadResponse:
        return QStringLiteral("Peer responded with error (%1)")
            .arg(error.response() ? QString::number(error.response()->statusCode)
                                  : QStringLiteral("unknown"));
    case Kind::ConnectionError:
        return QStringLiteral("Could not reach peer - check network and URL");
    // Other kinds show their own detail, and the name of the kind when the detail is empty, so the
    // message is not left blank for want of a detail.
    default:
        return error.detail().isEmpty() ? ApiRequestError::kindName(error.kind()) : error.detail();
    }
}

// Used as the acceptStatus of the deposit: a status that passes comes back as a normal response,
// to be sorted by its code. So 202, 401 and 409 pass, while 404 and 503 do not and surface as an
// ApiRequestError.
bool depositAnswered(int status)
{
    return status != 404 && status >= 100 && status < 500;
}

// This library's values that a handshake message carries.
constexpr const char* kOwnHandshakeKeys[] = {"library_uuid",      "ed25519_public_key",
                                             "x25519_public_key", "relay_url",
                                             "mailbox_id",        "relay_write_token"};

// The core's refusal to save a library whose UUID a saved peer holds with another key: passed on
// as it is ("peer_key_changed" with that peer's "peer_id"), so that the screen can say so and
// offer to remove the saved peer.
std::optional<ApiResponse> keyChangedRefusal(const std::exception_ptr& failure)
{
    // Rethrowing is the way to get at the type of a stored exception. The pointer must not be
    // null, which holds for the callers here: each passes what it captured with current_exception.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiRequestError& error) {
        // Both the 409 and the error text must match. Another 409, or the same text under another
        // status, gives nullopt, and the caller then builds its own error answer.
        const auto& response = error.response();
        if (response && response->statusCode == 409 &&
            valueOf(response->data, "error") == "peer_key_changed")
            return ApiResponse::fromHttp(*response);
    } catch (...) {
    }
    return std::nullopt;
}

// Every key given is the key the handshake answer carries.
bool answerHoldsKeys(const ApiService::PeerConnection& peer, const ordered_json& answer)
{
    // Only the two public keys are compared. A different library_uuid in the answer does not make
    // this check fail.
    const std::pair<const char*, const std::optional<QString>*> keys[] = {
        {"ed25519_public_key", &peer.ed25519PublicKey},
        {"x25519_public_key", &peer.x25519PublicKey}};
    for (const auto& [key, given] : keys) {
        // A key the caller was not given puts no demand on the answer. With neither key given the
        // result is true for whatever the peer sent, even a body that is not an object.
        if (!hasText(*given))
            continue;
        // A given key that the answer lacks counts as a mismatch, just like a different one.
        // Letter case is ignored, so "AB12" matches "ab12".
        const auto answered = answer.is_object() ? textOf(answer, key) : std::nullopt;
        if (!answered || answered->compare(**given, Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// Accepts JSON integers alone: 7 gives 7, while "7", 7.0 and a missing id give nullopt. Callers
// treat nullopt as "no row to refer to".
std::optional<std::int64_t> idOf(const ordered_json& body)
{
    const auto id = valueOf(body, "id");
    if (id.is_number_integer())
        return id.get<std::int64_t>();
    return std::nullopt;
}

} // namespace

// Builds the address that other libraries are told to use, from a LAN IP and the port the running
// listener reports. Either one missing gives nullopt, which connectLocalPeer and syncPeer take as
// "no LAN path"; a failed lookup of the WiFi address or the listener is logged and does not reach
// the caller.
QCoro::Task<std::optional<QString>> ApiService::getMyUrl()
{
    std::optional<QString> address;
    try {
        address = co_await PeerNetwork::instance().wifiIpv4();
    } catch (const std::exception& e) {
        log(QStringLiteral("Failed to get WiFi IP: ") + QString::fromUtf8(e.what()));
    }
    // This prefix is the IPv4 link-local range, which a machine assigns itself when it gets no
    // address from the network. Dropping it here lets the discovery address below take its place.
    if (address && address->startsWith(QLatin1String("169.254.")))
        address.reset();
    if (!address || address->isEmpty())
        address = PeerNetwork::instance().discoveryLanIp();
    if (!address || address->isEmpty()) {
        log(QStringLiteral("⚠️ P2P: No valid LAN IP found, cannot build peer URL"));
        co_return std::nullopt;
    }
    // Other libraries reach this one on the peer listener: the local API answers this machine
    // only.
    std::optional<int> port;
    // The port is asked for each time, not assumed: startPeerListener may have ended up on another
    // port than the preferred one.
    try {
        const ApiResponse listener =
            co_await sendPeerApi(HttpRequest::make("GET", QStringLiteral("/api/devices/listener")),
                                 LocalHost::Loopback, 5s, 5s);
        // A port number alone is not enough; the listener must also report that it is running.
        // Otherwise port stays empty and no URL is built.
        if (valueOf(listener.data, "running") == true &&
            valueOf(listener.data, "port").is_number_integer())
            port = valueOf(listener.data, "port").get<int>();
    } catch (...) {
        log(QStringLiteral("P2P: could not read the peer listener: ") +
            errorText(std::current_exception()));
    }
    if (!port) {
        log(QStringLiteral("⚠️ P2P: the peer listener is not running, cannot build peer URL"));
        co_return std::nullopt;
    }
    co_return QStringLiteral("http://%1:%2").arg(*address).arg(*port);
}

// Returns the port the core reports, which may differ from preferredPort, so callers must use the
// result. nullopt means that neither attempt gave a port.
QCoro::Task<std::optional<int>> ApiService::startPeerListener(int preferredPort, bool discovery)
{
    const QString path = QStringLiteral("/api/devices/listener");
    // Port 0 is the customary way to ask for any free port, so the second round covers a preferred
    // port that is taken. An answer without an integer port also moves on to the next round.
    for (const int port : {preferredPort, 0}) {
        try {
            ordered_json body = ordered_json::object();
            body["port"] = port;
            body["discovery"] = discovery;
            const ApiResponse state = co_await sendPeerApi(HttpRequest::make("POST", path, body),
                                                           LocalHost::Loopback, 5s, 10s);
            if (valueOf(state.data, "port").is_number_integer())
                co_return valueOf(state.data, "port").get<int>();
        } catch (...) {
            log(QStringLiteral("P2P: the peer listener did not start on port %1: %2")
                    .arg(port)
                    .arg(errorText(std::current_exception())));
        }
    }
    co_return std::nullopt;
}

QCoro::Task<ApiResponse> ApiService::connectPeer(PeerConnection peer)
{
    // The core saves peers in both modes; HTTP mode reaches it through the main client.
    co_return co_await connectLocalPeer(std::move(peer));
}

// Asks the core to leave a connection request for an already saved peer, named by the id of its
// local row. The status is kept in the answer, since connectThroughRelay tells delivered, pending
// and refused apart by it.
QCoro::Task<ApiResponse> ApiService::depositConnectionRequest(HttpClient local, std::int64_t peerId)
{
    HttpRequest request =
        HttpRequest::make("POST", QStringLiteral("/api/peers/%1/connection_request").arg(peerId));
    // 202: the relay did not take it now; the core tries again later. 401: the peer's token was
    // refused (marked invalid). Only 404 (mailbox gone) fails.
    request.acceptStatus = depositAnswered;
    const HttpResponse response = co_await local.send(std::move(request));
    co_return ApiResponse::fromHttp(response);
}

// The order is save, deposit, and removal if the mailbox is gone; the deposit needs the row id
// that the save returns. Since this is a coroutine taking a reference, peer and logPrefix must
// live until the task ends. connectLocalPeer meets this by awaiting it at once with its own copy
// of the peer and string literals.
QCoro::Task<ApiResponse> ApiService::connectThroughRelay(const PeerConnection& peer,
                                                         QString savedUrl, const char* logPrefix)
{
    const QString connectPath = QStringLiteral("/api/peers/connect");
    const HttpClient local = peerApiClient(LocalHost::Localhost, std::nullopt, std::nullopt);
    // A failed save raises from here, before any deposit, and the caller checks the exception for
    // a changed key.
    ApiResponse saved =
        ApiResponse::fromHttp(co_await local.post(connectPath, saveBody(peer, savedUrl)));
    if (QLatin1String(logPrefix) == QLatin1String("P2P relay fallback"))
        log(QStringLiteral("P2P relay fallback: peer saved HTTP %1")
                .arg(saved.statusCode.value_or(0)));
    // Without a write token or a usable row id no deposit is possible. The saved answer then goes
    // back without "relay_delivery", so a missing field means that nothing was tried.
    const auto id = idOf(saved.data);
    if (!hasText(peer.relayWriteToken) || !id)
        co_return saved;
    // Keeps the 404 beyond the handler, because C++ does not allow co_await inside a catch block
    // and the removal below has to be awaited.
    std::optional<ApiRequestError> gone;
    try {
        const ApiResponse deposit = co_await depositConnectionRequest(local, *id);
        // 200 gives "delivered" and 202 "pending". Other statuses that depositAnswered lets
        // through, such as 401, give "refused", and the peer stays saved in all three cases.
        std::string delivery = "delivered";
        if (deposit.hasStatus(202))
            delivery = "pending";
        else if (deposit.statusCode != 200)
            delivery = "refused";
        saved.data["relay_delivery"] = delivery;
        co_return saved;
    } catch (const ApiRequestError& error) {
        // Only a missing mailbox is dealt with here. A timeout or a 503 goes on to
        // connectLocalPeer, which reports it in its own way.
        if (!error.response() || error.response()->statusCode != 404)
            throw;
        gone = error;
    }
    log(QLatin1String(logPrefix) +
        QStringLiteral(": deposit 404 -- peer mailbox stale, removing ghost peer"));
    // The removal is best effort: if it fails, the caller must still learn that the mailbox has
    // expired.
    try {
        co_await local.deleteResource(QStringLiteral("/api/peers/%1").arg(*id));
    } catch (...) {
    }
    co_return ApiResponse::withError(404, connectPath,
                                     QStringLiteral("peer_relay_mailbox_expired"));
}

// Chooses between three routes: relay-only when the LAN cannot be used, the LAN handshake, and the
// relay as a fallback when that handshake fails. Most failures become an ApiResponse with an error
// body, so callers have to look at the status and not just wait for an exception.
QCoro::Task<ApiResponse> ApiService::connectLocalPeer(PeerConnection peer)
{
    const QString connectPath = QStringLiteral("/api/peers/connect");
    // Of the key and the relay address the log says only whether they are there. The write token
    // is not mentioned, and the URL is redacted first.
    log(QStringLiteral("P2P connectLocalPeer: name=\"%1\", url=\"%2\", uuid=%3, e2ee=%4, "
                       "relay=%5, mailbox=%6")
            .arg(peer.name, redactForLog(peer.url), peer.libraryUuid.value_or(QString()),
                 hasText(peer.ed25519PublicKey) ? QStringLiteral("true") : QStringLiteral("false"),
                 hasText(peer.relayUrl) ? QStringLiteral("true") : QStringLiteral("false"),
                 peer.mailboxId.value_or(QString())));

    // The relay values are one unit: without a mailbox there is nothing to deposit into.
    if (!relayDataPresent(peer)) {
        // All three are cleared together so that no leftover half, such as a token without its
        // mailbox, is saved or mixed with values from the peer's answer further down.
        peer.relayUrl.reset();
        peer.mailboxId.reset();
        peer.relayWriteToken.reset();
    }
    const QString ownName = fallbackLibraryName();
    // Needed before the routes are chosen: the handshake tells the peer where to reach this
    // library, so without an own URL the LAN path has nothing to offer.
    const std::optional<QString> ownUrl = co_await getMyUrl();
    const bool lanUsable = !peer.url.isEmpty() && !isRelayAddress(peer.url);
    const bool relay = relayDataPresent(peer);

    if (relay && (!ownUrl || !lanUsable)) {
        std::exception_ptr failure;
        try {
            co_return co_await connectThroughRelay(peer, QString(), "P2P relay-only");
        } catch (...) {
            failure = std::current_exception();
        }
        // Checked before the general 502, which would hide the "peer_id" that the screen needs.
        if (auto refused = keyChangedRefusal(failure))
            co_return std::move(*refused);
        co_return ApiResponse::withError(502, connectPath,
                                         QStringLiteral("Failed to save peer via relay path: ") +
                                             errorText(failure));
    }
    if (!ownUrl)
        co_return ApiResponse::withError(503, connectPath,
                                         QStringLiteral("No valid LAN IP available for P2P "
                                                        "handshake"));

    // LAN path.
    std::optional<ApiRequestError> lanError;
    // The two kinds of failure are kept apart because they end differently: an ApiRequestError may
    // lead to the relay fallback, anything else ends in a 500.
    std::exception_ptr otherError;
    try {
        const QString target = peer.url + QStringLiteral("/api/peers/incoming");
        log(QStringLiteral("P2P Handshake: Sending my info (%1, %2) to %3")
                .arg(ownName, *ownUrl, redactForLog(target)));
        ordered_json message{{"name", utf8(ownName)}, {"url", utf8(*ownUrl)}};
        // Loading the own values is optional. If it fails, the handshake still goes out with name
        // and url, and the peer simply gets no keys or relay values.
        try {
            const ApiResponse config =
                co_await sendPeerApi(HttpRequest::make("GET", QStringLiteral("/api/config")),
                                     LocalHost::Localhost, std::nullopt, std::nullopt);
            if (config.data.is_object())
                for (const char* key : kOwnHandshakeKeys)
                    if (!valueOf(config.data, key).is_null())
                        message[key] = config.data[key];
        } catch (...) {
            log(QStringLiteral("Could not load own E2EE keys for handshake: ") +
                errorText(std::current_exception()));
        }
        HttpRequest handshake = HttpRequest::make("POST", target, message);
        // Limits the peer's answer to 64 KiB, as its size is up to another machine.
        handshake.maxResponseBytes = 64 * 1024;
        const HttpResponse answer = co_await HttpClient({}, 10s, 10s).send(std::move(handshake));
        log(QStringLiteral("P2P Handshake Success: %1 - %2")
                .arg(answer.statusCode)
                .arg(redactForLog(answer.data)));

        // The keys the caller was given (a discovery record, an invite) are what it trusts: a
        // library that answers with others is not that library, and nothing is saved for it.
        if (!answerHoldsKeys(peer, answer.data)) {
            log(QStringLiteral("P2P Handshake: %1 answered with other keys than expected, not "
                               "saved")
                    .arg(redactForLog(peer.url)));
            co_return ApiResponse::withError(
                502, connectPath,
                QStringLiteral("The library at %1 answered with other keys than it announced")
                    .arg(peer.url));
        }
        // Works on a copy, so that peer keeps the caller's own values. What the answer adds fills
        // gaps only and does not replace a value the caller gave.
        PeerConnection save = peer;
        if (answer.data.is_object()) {
            if (!hasText(save.libraryUuid))
                save.libraryUuid = textOf(answer.data, "library_uuid");
            if (!hasText(save.ed25519PublicKey))
                save.ed25519PublicKey = textOf(answer.data, "ed25519_public_key");
            if (!hasText(save.x25519PublicKey))
                save.x25519PublicKey = textOf(answer.data, "x25519_public_key");
            // The relay values come from the answer only if the caller had no complete set, and
            // then all three at once. If the answer has no token, the field becomes empty and
            // saveBody leaves it out.
            if (!relay && textOf(answer.data, "relay_url") && textOf(answer.data, "mailbox_id")) {
                save.relayUrl = textOf(answer.data, "relay_url");
                save.mailboxId = textOf(answer.data, "mailbox_id");
                save.relayWriteToken = textOf(answer.data, "relay_write_token");
            }
        }
        // The peer answered; a save that fails here is this call's failure.
        HttpResponse saved;
        std::exception_ptr saveFailure;
        // Has its own handler because the outer one would take a refused local save for a LAN
        // failure and go on to the relay, although the peer has already answered.
        try {
            saved = co_await peerApiClient(LocalHost::Localhost, std::nullopt, std::nullopt)
                        .post(connectPath, saveBody(save, peer.url));
        } catch (...) {
            saveFailure = std::current_exception();
        }
        if (saveFailure) {
            if (auto refused = keyChangedRefusal(saveFailure))
                co_return std::move(*refused);
            const QString error = errorText(saveFailure);
            log(QStringLiteral("P2P Connect: the peer answered but the local save failed: ") +
                error);
            co_return ApiResponse::withError(
                500, connectPath, QStringLiteral("Failed to save peer locally: ") + error);
        }
        log(QStringLiteral("Peer saved locally: %1 (status=%2)")
                .arg(peer.name)
                .arg(saved.statusCode));
        // The result is the peer's answer with its status, not the answer to the local save. A
        // body that is not an object is replaced by an empty one so that the id can be set.
        ApiResponse result = ApiResponse::fromHttp(answer);
        if (!result.data.is_object())
            result.data = ordered_json::object();
        // The id of this library's row for the peer, not the peer's row for us.
        if (const auto id = idOf(saved.data))
            result.data["id"] = *id;
        co_return result;
    } catch (const ApiRequestError& error) {
        lanError = error;
    } catch (...) {
        otherError = std::current_exception();
    }

    // Covers failures that are not request errors, for instance an exception from the JSON
    // library. The relay is not tried for these.
    if (otherError) {
        const QString error = errorText(otherError);
        log(QStringLiteral("P2P Connect Error: ") + error);
        co_return ApiResponse::withError(500, connectPath, error);
    }
    // lanError is set here: the try block above either returns or throws, and otherError has just
    // been ruled out.
    const ApiRequestError& error = *lanError;
    // Empty when the peer gave no HTTP response at all, such as on a timeout.
    const std::optional<int> status =
        error.response() ? std::optional(error.response()->statusCode) : std::nullopt;
    log(QStringLiteral("P2P Connect type=%1 status=%2 message=%3")
            .arg(ApiRequestError::kindName(error.kind()),
                 status ? QString::number(*status) : QStringLiteral("null"),
                 redactForLog(error.detail())));
    // Any request error leads here, also a peer that answered with an error status. An expired
    // mailbox comes back from connectThroughRelay as a normal 404 answer and is returned as it is,
    // instead of the LAN error.
    if (relay) {
        log(QStringLiteral("P2P Connect: LAN failed (%1), falling back to relay-only (mailbox=%2)")
                .arg(ApiRequestError::kindName(error.kind()), *peer.mailboxId));
        std::exception_ptr fallbackFailure;
        try {
            co_return co_await connectThroughRelay(peer, peer.url, "P2P relay fallback");
        } catch (...) {
            fallbackFailure = std::current_exception();
        }
        // A changed key outranks the LAN error, since the user can act on it. Other fallback
        // failures are just logged, and the answer below describes the LAN attempt.
        if (auto refused = keyChangedRefusal(fallbackFailure))
            co_return std::move(*refused);
        log(QStringLiteral("P2P relay fallback failed: ") + errorText(fallbackFailure));
    }
    ApiResponse failed;
    // A peer that answered 403 gives 403 in both places. With no response the statusCode is 502
    // while "status" in the body is null, so the two cases can be told apart.
    failed.statusCode = status.value_or(502);
    failed.requestPath = error.request().path;
    failed.data = {{"error", utf8(failureMessage(error))},
                   {"status", status ? ordered_json(*status) : ordered_json()}};
    co_return failed;
}

// Unlike connectLocalPeer, this raises when the sync fails as a whole. A relay-only peer and a
// missing LAN address still come back as ordinary answers, with 200 and 503.
QCoro::Task<ApiResponse> ApiService::syncPeer(QString peerUrl, bool skipLan)
{
    const QString path = QStringLiteral("/api/peers/sync_by_url");
    if (isRelayAddress(peerUrl))
        co_return ApiResponse::withData(
            200, path, {{"message", std::string("Relay-only peer, skipping direct sync")}});
    QString base = peerUrl;
    if (!base.startsWith(QLatin1String("http")))
        base.prepend(QStringLiteral("http://"));
    // Request bodies are built before any co_await: GCC 12 mishandles braced temporaries that
    // live across a suspension.
    ordered_json asGiven{{"url", utf8(peerUrl)}};
    ordered_json peerBase{{"url", utf8(base)}};
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("POST", path, std::move(asGiven)));

    std::exception_ptr failure;
    try {
        // Leaves out the request to the peer and needs no own URL; the local core alone does the
        // sync, with a much longer limit (110s) than the 10s of the local step below.
        if (skipLan) {
            const HttpResponse response =
                co_await localServerClient(LocalHost::Loopback, 5s, 110s).post(path, peerBase);
            co_return ApiResponse::fromHttp(response);
        }
        const std::optional<QString> ownUrl = co_await getMyUrl();
        if (!ownUrl)
            co_return ApiResponse::withError(503, path,
                                             QStringLiteral("No valid LAN IP available for P2P "
                                                            "sync"));
        log(QStringLiteral("P2P Sync: Requesting sync from %1/api/peers/sync_by_url with my URL %2")
                .arg(redactForLog(base), *ownUrl));
        // A LAN sync has two halves: the peer is asked to sync with this library by its URL, then
        // the local core is asked to sync with the peer. This stays empty if the first half fails,
        // which does not stop the second.
        std::optional<HttpResponse> remote;
        try {
            ordered_json mine{{"url", utf8(*ownUrl)}};
            HttpRequest request = HttpRequest::make("POST", base + path, std::move(mine));
            request.maxResponseBytes = 64 * 1024;
            remote = co_await HttpClient({}, 5s, 10s).send(std::move(request));
        } catch (const ApiRequestError& error) {
            if (error.response() && error.response()->statusCode == 404)
                log(QStringLiteral("P2P Sync: Remote returned 404 for %1 (keeping peer, falling "
                                   "through to local sync/relay)")
                        .arg(redactForLog(base)));
            log(QStringLiteral("P2P remote sync error (non-fatal): ") + error.message());
        } catch (const std::exception& error) {
            log(QStringLiteral("P2P remote sync error (non-fatal): ") +
                QString::fromUtf8(error.what()));
        }
        bool localDone = false;
        // Runs whatever the outcome of the remote half, so an unreachable peer listener does not
        // keep the local core from trying.
        try {
            co_await localServerClient(LocalHost::Loopback, 5s, 10s).post(path, peerBase);
            localDone = true;
        } catch (const std::exception& error) {
            log(QStringLiteral("P2P local sync error (non-fatal): ") +
                QString::fromUtf8(error.what()));
        }
        // One half is enough for success. If the remote one worked, its answer is returned even
        // when the local one failed; if just the local one worked, a plain 200 is made up below.
        if (!remote && !localDone)
            throw std::runtime_error(std::string("Both remote and local sync failed for ") +
                                     utf8(base));
        if (remote)
            co_return ApiResponse::fromHttp(*remote);
        co_return ApiResponse::withData(200, path,
                                        {{"message", std::string("Local sync completed")}});
    } catch (...) {
        failure = std::current_exception();
    }
    // Logged once here for every failure that leaves the try block, including the one thrown
    // above, and then passed on unchanged.
    log(QStringLiteral("P2P Sync Error: ") + errorText(failure));
    std::rethrow_exception(failure);
}

} // namespace vellumora
