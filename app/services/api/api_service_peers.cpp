// The saved peers and the borrow requests exchanged with them. The core keeps both in either
// mode: bridge mode reaches its local server, HTTP mode the main client (which is a core too; the
// hub keeps no peers). Bodies and links are logged only through redactForLog.

#include "services/api/api_service.h"

#include "services/api/api_request_error.h"
#include "services/api/api_service_support.h"
#include "utils/log_redaction.h"

#include <QUrl>

using namespace std::chrono_literals;

namespace vellumora {

using namespace api_support;
using nlohmann::ordered_json;

namespace {

// Process-wide: only keep repeated polling from repeating the same log lines.
int g_lastGetPeersLoggedCount = -1;
// No count can be -1, so the first poll logs its line even when the list is empty. The pending
// count and the total are compared as a pair in getPendingPeers.
int g_lastGetPendingPendingLogged = -1;
int g_lastGetPendingTotalLogged = -1;

// Tells the addresses that fetchPeerLibraryUuid and checkPeerConnectivity must not call over HTTP.
// The match is case-sensitive and at the start of the text.
bool isRelayPeerAddress(const QString& url)
{
    return url.startsWith(QLatin1String("relay://"));
}

// A JSON value as text: a text as itself, null as "null", anything else as JSON.
QString jsonText(const ordered_json& value)
{
    // Strings are taken out before dump(), which would put them in quotes and escape them: the
    // name Ana would be logged as "Ana" with its own quotes.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return QStringLiteral("null");
    return QString::fromStdString(value.dump());
}

// Used by checkPeerConnectivity, where being answered matters more than the answer: a 401 or 404
// still shows that the peer is up, while a 503 is raised as a failure.
bool belowFiveHundred(int status)
{
    return status >= 100 && status < 500;
}

// The accepted statuses of request_by_url and offer-loan.
bool belowThreeHundredOr409(int status)
{
    // A 409 comes back to the caller as an ordinary answer instead of an exception, so code that
    // uses this predicate has to look at the status: 200 and 409 both return, 404 and 500 raise.
    return (status >= 100 && status < 300) || status == 409;
}

// The accepted statuses of a loan offer's state: 404 says the core holds it no more.
bool belowThreeHundredOr404(int status)
{
    return (status >= 100 && status < 300) || status == 404;
}

} // namespace

// The guards outlive an ApiService object, so without this a test could find a log line missing
// because an earlier test had already logged the same count.
void ApiService::resetPeerLogGuardsForTests()
{
    g_lastGetPeersLoggedCount = -1;
    g_lastGetPendingPendingLogged = -1;
    g_lastGetPendingTotalLogged = -1;
}

// In HTTP mode main_ is returned as it is, and host, connect and receive have no effect. The times
// that the methods below pass to sendPeerApi therefore apply in bridge mode alone.
HttpClient ApiService::peerApiClient(LocalHost host,
                                     std::optional<std::chrono::milliseconds> connect,
                                     std::optional<std::chrono::milliseconds> receive) const
{
    if (!useFfi_)
        return main_;
    return localServerClient(host, connect, receive);
}

QCoro::Task<ApiResponse>
ApiService::sendPeerApi(HttpRequest request, LocalHost host,
                        std::optional<std::chrono::milliseconds> connect,
                        std::optional<std::chrono::milliseconds> receive) const
{
    // Held as a local in the coroutine frame, so the client is still alive when the awaited answer
    // arrives.
    const HttpClient client = peerApiClient(host, connect, receive);
    // Nothing is caught here: a transport failure or a status the request does not accept goes up
    // to the caller, which either turns it into an answer or lets it pass.
    const HttpResponse response = co_await client.send(std::move(request));
    co_return ApiResponse::fromHttp(response);
}

// In bridge mode a failure becomes a 500 answer that still carries an empty "data" array, so a
// caller can read the list without a special case. In HTTP mode whatever sendMain returns or
// raises is passed on.
QCoro::Task<ApiResponse> ApiService::getPeers()
{
    const QString path = QStringLiteral("/api/peers");
    HttpRequest request = HttpRequest::make("GET", path);
    // Unpacked: on the loopback, packing the list costs the server more than it saves.
    request.setHeader("Accept-Encoding", "identity");
    if (!useFfi_)
        co_return co_await sendMain(std::move(request));
    // Carries the exception out of the handler, so the failure answer is built after the catch
    // block has ended.
    std::exception_ptr failure;
    try {
        ApiResponse response =
            co_await sendPeerApi(std::move(request), LocalHost::Localhost, 5s, 5s);
        // Thrown inside the try on purpose of control flow: an answer of the wrong shape ends in
        // the same 500 as a failed connection.
        if (!response.data.is_object())
            throw std::runtime_error("The peer list is not a JSON object");
        // A missing or non-array "data" counts as 0 for the log line; the response itself is still
        // returned unchanged.
        const auto data = valueOf(response.data, "data");
        const int count = data.is_array() ? static_cast<int>(data.size()) : 0;
        // Polls that find 3, 3 and then 4 peers write two lines, not three.
        if (count != g_lastGetPeersLoggedCount) {
            g_lastGetPeersLoggedCount = count;
            log(QStringLiteral("✅ getPeers: %1 peers").arg(count));
        }
        co_return response;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return ApiResponse::withData(
        500, path, {{"error", utf8(errorText(failure))}, {"data", ordered_json::array()}});
}

namespace {
// A bridge-mode operation of the peer list: logged on success, a synthetic 500 on failure whose
// "error" is the core's own reason when it answered with one, else the failure's text.
QCoro::Task<ApiResponse> peerListCall(QCoro::Task<ApiResponse> call, QString path,
                                      QString failurePrefix,
                                      std::function<QString(const ApiResponse&)> successLine)
{
    // The parameters are taken by value because a coroutine may still be suspended when its
    // caller's arguments are gone. An exception from the call is kept in its task and raised again
    // at the co_await, so it lands in the try below.
    std::exception_ptr failure;
    QString coreMessage;
    try {
        ApiResponse response = co_await std::move(call);
        // An empty successLine means that success is not logged. Calling it untested would throw
        // std::bad_function_call, and the handler below would turn a successful call into a 500.
        if (successLine)
            log(successLine(response));
        co_return response;
    } catch (const ApiRequestError& e) {
        failure = std::current_exception();
        // The core said why it refused: that is the text to show, not the transport's.
        if (e.response() && e.response()->data.is_object() &&
            e.response()->data.contains("error") && e.response()->data["error"].is_string())
            coreMessage = QString::fromStdString(e.response()->data["error"].get<std::string>());
    } catch (...) {
        failure = std::current_exception();
    }
    // The log gets the error's own text while the answer may carry the core's reason, so the two
    // can differ for one failure.
    const QString error = errorText(failure);
    log(failurePrefix + error);
    // The status is 500 whatever the core answered: a refusal with 404 and the error "unknown
    // peer" is returned as 500 with "unknown peer". An empty reason counts as none and gives way
    // to the error's text.
    co_return ApiResponse::withError(500, path, coreMessage.isEmpty() ? error : coreMessage);
}
} // namespace

// In bridge mode a failed call is returned as a 500 by peerListCall, so the caller has to check
// the status and cannot rely on an exception.
QCoro::Task<ApiResponse> ApiService::updatePeerStatus(std::int64_t peerId, QString status)
{
    const QString path = QStringLiteral("/api/peers/%1/status").arg(peerId);
    // Built before the mode is looked at, so both modes send the same method, path and body.
    HttpRequest request = HttpRequest::make("PUT", path, ordered_json{{"status", utf8(status)}});
    if (!useFfi_)
        co_return co_await sendMain(std::move(request));
    // Named before the co_await: GCC 12 mishandles a temporary lambda passed into an awaited
    // call.
    std::function<QString(const ApiResponse&)> success = [status, peerId](const ApiResponse&) {
        return QStringLiteral("✅ updatePeerStatus: %1 for peer %2").arg(status).arg(peerId);
    };
    co_return co_await peerListCall(sendPeerApi(std::move(request), LocalHost::Localhost, 5s, 5s),
                                    path, QStringLiteral("❌ updatePeerStatus error: "),
                                    std::move(success));
}

QCoro::Task<ApiResponse> ApiService::deletePeer(std::int64_t peerId)
{
    const QString path = QStringLiteral("/api/peers/%1").arg(peerId);
    HttpRequest request = HttpRequest::make("DELETE", path);
    if (!useFfi_)
        co_return co_await sendMain(std::move(request));
    // peerId is captured by value: the function is moved into peerListCall and runs after the
    // answer has come.
    std::function<QString(const ApiResponse&)> success = [peerId](const ApiResponse&) {
        return QStringLiteral("🗑️ deletePeer: peer %1 deleted").arg(peerId);
    };
    co_return co_await peerListCall(sendPeerApi(std::move(request), LocalHost::Localhost, 5s, 5s),
                                    path, QStringLiteral("❌ deletePeer error: "),
                                    std::move(success));
}

// Unlike the status, delete and display-name calls, a bridge-mode failure here is logged and
// raised again, so callers need a handler for it.
QCoro::Task<ApiResponse> ApiService::updatePeerUrl(std::int64_t peerId, QString url,
                                                   std::optional<QString> libraryUuid)
{
    const QString path = QStringLiteral("/api/peers/%1/url").arg(peerId);
    ordered_json body{{"url", utf8(url)}};
    // Without a uuid the key is left out of the body altogether, not sent as null.
    if (libraryUuid)
        body["library_uuid"] = utf8(*libraryUuid);
    HttpRequest request = HttpRequest::make("PUT", path, std::move(body));
    if (!useFfi_)
        co_return co_await sendMain(std::move(request));
    // The connection gets 5 s; the empty receive time is handed on to localServerClient, which
    // settles it.
    co_return co_await rethrowLogged(
        QStringLiteral("❌ updatePeerUrl error: "),
        sendPeerApi(std::move(request), LocalHost::Localhost, 5s, std::nullopt));
}

QCoro::Task<ApiResponse> ApiService::updatePeerDisplayName(std::int64_t peerId, QString displayName)
{
    const QString path = QStringLiteral("/api/peers/%1/display-name").arg(peerId);
    HttpRequest request =
        HttpRequest::make("PATCH", path, ordered_json{{"display_name", utf8(displayName)}});
    if (!useFfi_)
        co_return co_await sendMain(std::move(request));
    // Left empty, so peerListCall logs failures of this call but not its success.
    std::function<QString(const ApiResponse&)> none;
    co_return co_await peerListCall(sendPeerApi(std::move(request), LocalHost::Localhost, 5s, 5s),
                                    path, QStringLiteral("updatePeerDisplayName error: "),
                                    std::move(none));
}

QCoro::Task<ApiResponse> ApiService::autoApproveAllPeers()
{
    const QString path = QStringLiteral("/api/peers/auto_approve_all");
    HttpRequest request = HttpRequest::make("POST", path);
    if (!useFfi_)
        co_return co_await sendMain(std::move(request));
    // The core's answer goes into the log line, hence redactForLog; the caller receives the answer
    // unredacted.
    std::function<QString(const ApiResponse&)> success = [](const ApiResponse& response) {
        return QStringLiteral("✅ autoApproveAllPeers: ") + redactForLog(response.data);
    };
    co_return co_await peerListCall(sendPeerApi(std::move(request), LocalHost::Localhost, 5s, 5s),
                                    path, QStringLiteral("❌ autoApproveAllPeers error: "),
                                    std::move(success));
}

// Filters the full peer list on this side. A failure is answered as a 200 with empty "requests",
// so the caller cannot tell it from having no pending peer; the log line is the trace of it.
// sendPeerApi picks the client, so there is no separate HTTP-mode branch.
QCoro::Task<ApiResponse> ApiService::getPendingPeers()
{
    const QString path = QStringLiteral("/api/peers");
    // The one empty answer shared by the non-200 exit and the failure exit, so both have the shape
    // of a normal result.
    const ordered_json none{{"requests", ordered_json::array()}};
    std::exception_ptr failure;
    try {
        const ApiResponse response =
            co_await sendPeerApi(HttpRequest::make("GET", path), LocalHost::Localhost, 5s, 5s);
        // An accepted status other than 200, such as 204, ends here as an empty result without a
        // log line.
        if (!response.hasStatus(200))
            co_return ApiResponse::withData(200, path, none);
        // Two shapes are read: an object with the list under "data", and a bare array.
        ordered_json list = ordered_json::array();
        if (response.data.is_object() && !valueOf(response.data, "data").is_null())
            list = response.data["data"];
        else if (response.data.is_array())
            list = response.data;
        // "data" may be something else, such as an object; looping over that would visit its
        // values as if they were peers.
        if (!list.is_array())
            list = ordered_json::array();
        ordered_json pending = ordered_json::array();
        for (const auto& peer : list) {
            // Entries that are not objects are skipped, and a peer without connection_status
            // compares as null, so it is left out too.
            if (peer.is_object() && valueOf(peer, "connection_status") == "pending") {
                // The response is const, so "direction" is added to a copy. The other fields of
                // the peer go through unchanged.
                ordered_json entry = peer;
                entry["direction"] = "incoming";
                pending.push_back(std::move(entry));
            }
        }
        // Counted now because pending is moved into the answer at the end.
        const int pendingCount = static_cast<int>(pending.size());
        const int total = static_cast<int>(list.size());
        // Either number changing is enough: 2 of 5 followed by 2 of 6 logs again, while a second 2
        // of 6 stays silent. The peers are listed in the log under the same condition.
        if (pendingCount != g_lastGetPendingPendingLogged || total != g_lastGetPendingTotalLogged) {
            g_lastGetPendingPendingLogged = pendingCount;
            g_lastGetPendingTotalLogged = total;
            log(QStringLiteral("📋 getPendingPeers: Found %1 pending from %2 total")
                    .arg(pendingCount)
                    .arg(total));
            for (const auto& entry : pending)
                log(QStringLiteral("  📚 Peer: id=%1, name=\"%2\", url=%3, auto_approve=%4")
                        .arg(jsonText(valueOf(entry, "id")), jsonText(valueOf(entry, "name")),
                             redactForLog(jsonText(valueOf(entry, "url"))),
                             jsonText(valueOf(entry, "auto_approve"))));
        }
        // The move has to come after the log loop, which still reads the entries.
        co_return ApiResponse::withData(200, path, {{"requests", std::move(pending)}});
    } catch (...) {
        failure = std::current_exception();
    }
    log(QStringLiteral("❌ getPendingPeers HTTP error: ") + errorText(failure));
    co_return ApiResponse::withData(200, path, none);
}

// Percent-encoding keeps the query a single parameter: "a&b" is sent as "a%26b". The encoded bytes
// are plain ASCII, so reading them as Latin-1 loses nothing.
QCoro::Task<ApiResponse> ApiService::searchPeers(QString query)
{
    // The core asks the hub directory: its answer may take the hub's own time.
    HttpRequest request =
        HttpRequest::make("GET", QStringLiteral("/api/peers/search?q=") +
                                     QString::fromLatin1(QUrl::toPercentEncoding(query)));
    co_return co_await sendPeerApi(std::move(request), LocalHost::Localhost, 5s, 30s);
}

namespace {

// A list read from the loopback, sent as it is: packing hundreds of records costs the server far
// more than it saves there.
HttpRequest unpackedListRequest(const char* path)
{
    HttpRequest request = HttpRequest::make("GET", QString::fromLatin1(path));
    request.setHeader("Accept-Encoding", "identity");
    return request;
}

} // namespace

// Failures are neither logged nor converted here; they reach the caller as exceptions, as in the
// two calls below.
QCoro::Task<ApiResponse> ApiService::getIncomingRequests()
{
    co_return co_await sendPeerApi(unpackedListRequest("/api/peers/requests"), LocalHost::Loopback,
                                   std::nullopt, std::nullopt);
}

QCoro::Task<ApiResponse> ApiService::getOutgoingRequests()
{
    co_return co_await sendPeerApi(unpackedListRequest("/api/peers/requests/outgoing"),
                                   LocalHost::Loopback, std::nullopt, std::nullopt);
}

// A POST without a body; the caller gets the core's answer to it, and getOutgoingRequests is the
// call that reads the list.
QCoro::Task<ApiResponse> ApiService::syncOutgoingRequests()
{
    co_return co_await sendPeerApi(
        HttpRequest::make("POST", QStringLiteral("/api/peers/requests/outgoing/sync")),
        LocalHost::Loopback, std::nullopt, std::nullopt);
}

QCoro::Task<ApiResponse> ApiService::updateRequestStatus(QString requestId, QString status,
                                                         std::optional<int> loanDurationDays)
{
    // Written before anything is sent, so an attempt that fails or hangs still leaves its id,
    // status and mode in the log.
    log(QStringLiteral("📝 updateRequestStatus: id=%1, status=%2, useFfi=%3")
            .arg(requestId, status, useFfi_ ? QStringLiteral("true") : QStringLiteral("false")));
    ordered_json body{{"status", utf8(status)}};
    // An absent duration is left out of the body, so the core can tell "not given" from a number
    // of days.
    if (loanDurationDays)
        body["loan_duration_days"] = *loanDurationDays;
    HttpRequest request = HttpRequest::make(
        "PUT", QStringLiteral("/api/peers/requests/") + requestId, std::move(body));
    if (!useFfi_)
        co_return co_await sendMain(std::move(request));
    const ApiResponse response = co_await rethrowLogged(
        QStringLiteral("❌ updateRequestStatus error: "),
        sendPeerApi(std::move(request), LocalHost::Loopback, std::nullopt, std::nullopt));
    // statusCode is optional; a response without one is logged as 0.
    log(QStringLiteral("✅ updateRequestStatus response: %1").arg(response.statusCode.value_or(0)));
    co_return response;
}

// Uses the path that getIncomingRequests reads under. Outgoing requests have a path of their own,
// so an id from that list belongs to deleteOutgoingRequest.
QCoro::Task<ApiResponse> ApiService::deleteRequest(QString requestId)
{
    HttpRequest request =
        HttpRequest::make("DELETE", QStringLiteral("/api/peers/requests/") + requestId);
    if (!useFfi_)
        co_return co_await sendMain(std::move(request));
    co_return co_await rethrowLogged(
        QStringLiteral("❌ deleteRequest error: "),
        sendPeerApi(std::move(request), LocalHost::Loopback, std::nullopt, std::nullopt));
}

QCoro::Task<ApiResponse> ApiService::deleteOutgoingRequest(QString requestId)
{
    HttpRequest request =
        HttpRequest::make("DELETE", QStringLiteral("/api/peers/requests/outgoing/") + requestId);
    if (!useFfi_)
        co_return co_await sendMain(std::move(request));
    co_return co_await rethrowLogged(
        QStringLiteral("❌ deleteOutgoingRequest error: "),
        sendPeerApi(std::move(request), LocalHost::Loopback, std::nullopt, std::nullopt));
}

QCoro::Task<ApiResponse> ApiService::requestBook(std::int64_t peerId, QString isbn, QString title)
{
    // Both modes ask the core, which signs the request for the peer (bridge mode too: a request
    // that was never sent must not read as sent).
    HttpRequest request = HttpRequest::make(
        "POST", QStringLiteral("/api/peers/request"),
        ordered_json{{"peer_id", peerId}, {"book_isbn", utf8(isbn)}, {"book_title", utf8(title)}});
    // A 409 from the core returns as an answer; the caller must read the status before telling the
    // user that the request was sent.
    request.acceptStatus = belowThreeHundredOr409;
    co_return co_await sendPeerApi(std::move(request), LocalHost::Loopback, std::nullopt,
                                   std::nullopt);
}

QCoro::Task<ApiResponse> ApiService::requestBookByUrl(QString peerUrl, QString isbn, QString title)
{
    log(QStringLiteral("📡 Sending loan request via local backend for peer ") +
        redactForLog(peerUrl));
    HttpRequest request = HttpRequest::make("POST", QStringLiteral("/api/peers/request_by_url"),
                                            ordered_json{{"peer_url", utf8(peerUrl)},
                                                         {"book_isbn", utf8(isbn)},
                                                         {"book_title", utf8(title)}});
    request.acceptStatus = belowThreeHundredOr409;
    const ApiResponse response =
        co_await sendPeerApi(std::move(request), LocalHost::Loopback, std::nullopt, std::nullopt);
    // jsonText turns a missing message into the text "null", which the log line below blanks out.
    // A body that is not an object gives an empty text.
    const QString message =
        response.data.is_object() ? jsonText(valueOf(response.data, "message")) : QString();
    // The message is filled in last, so a "%1" inside the core's text is not taken for a
    // placeholder.
    log(QStringLiteral("📡 Loan request result (%1): %2")
            .arg(response.statusCode.value_or(0))
            .arg(message == QLatin1String("null") ? QString() : message));
    co_return response;
}

QCoro::Task<ApiResponse> ApiService::offerLoanToPeer(std::int64_t peerId,
                                                     std::optional<std::int64_t> bookId,
                                                     std::optional<QString> isbn)
{
    // Made an object explicitly: a default ordered_json is null, and with neither bookId nor isbn
    // the body would be null instead of {}. Both may be given, and then both are sent.
    ordered_json body = ordered_json::object();
    if (bookId)
        body["book_id"] = *bookId;
    if (isbn)
        body["book_isbn"] = utf8(*isbn);
    HttpRequest request =
        HttpRequest::make("POST", QStringLiteral("/api/peers/%1/offer-loan").arg(peerId), body);
    request.acceptStatus = belowThreeHundredOr409;
    // The local server in both modes.
    const HttpResponse response =
        co_await localServerClient(LocalHost::Loopback).send(std::move(request));
    co_return ApiResponse::fromHttp(response);
}

// Goes to the local server in both modes, like offerLoanToPeer. An offer that is gone arrives as a
// 404 answer, not as an exception, so the status must be read before the body.
QCoro::Task<ApiResponse> ApiService::getLoanOffer(std::int64_t offerId)
{
    HttpRequest request =
        HttpRequest::make("GET", QStringLiteral("/api/peers/offers/%1").arg(offerId));
    request.acceptStatus = belowThreeHundredOr404;
    const HttpResponse response =
        co_await localServerClient(LocalHost::Loopback).send(std::move(request));
    co_return ApiResponse::fromHttp(response);
}

// Asks the peer itself, not the core. No value can mean a relay address, a status other than 200,
// a body without a uuid or a failure; the last of these is logged.
QCoro::Task<std::optional<QString>> ApiService::fetchPeerLibraryUuid(QString peerUrl)
{
    if (isRelayPeerAddress(peerUrl))
        co_return std::nullopt;
    std::exception_ptr failure;
    try {
        HttpRequest request = HttpRequest::make("GET", peerUrl + QStringLiteral("/api/config"));
        // The answer comes from another machine, so its size is bounded, here to 65,536 bytes.
        request.maxResponseBytes = 64 * 1024;
        const HttpResponse response = co_await HttpClient({}, 2s, 2s).send(std::move(request));
        if (response.statusCode != 200 || !response.data.is_object())
            co_return std::nullopt;
        const auto uuid = valueOf(response.data, "library_uuid");
        if (uuid.is_null())
            co_return std::nullopt;
        // Caught just below, so a uuid of the wrong type is logged like a failed request, while a
        // missing one returns quietly.
        if (!uuid.is_string())
            throw std::runtime_error("library_uuid is not a text");
        co_return QString::fromStdString(uuid.get<std::string>());
    } catch (...) {
        failure = std::current_exception();
    }
    log(QStringLiteral("fetchPeerLibraryUuid failed for %1: %2")
            .arg(redactForLog(peerUrl), errorText(failure)));
    co_return std::nullopt;
}

// False for a relay address means that a direct call cannot be made, not that the peer was tried;
// no request is sent and nothing is logged.
QCoro::Task<bool> ApiService::checkPeerConnectivity(QString peerUrl, int timeoutMs)
{
    if (isRelayPeerAddress(peerUrl))
        co_return false;
    try {
        HttpRequest request = HttpRequest::make("GET", peerUrl + QStringLiteral("/api/books"));
        // One book is enough to see whether the peer answers, and it keeps the reply small.
        request.queryParameters.append({QStringLiteral("limit"), QStringLiteral("1")});
        request.acceptStatus = belowFiveHundred;
        request.maxResponseBytes = 1024 * 1024;
        // The same value sets both of the client's limits: 3000 gives 3 s for each of them.
        const std::chrono::milliseconds timeout(timeoutMs);
        // The response is dropped: getting past this line without an exception is the result.
        co_await HttpClient({}, timeout, timeout).send(std::move(request));
        co_return true;
    } catch (...) {
    }
    log(QStringLiteral("Peer unreachable: ") + redactForLog(peerUrl));
    co_return false;
}

} // namespace vellumora
