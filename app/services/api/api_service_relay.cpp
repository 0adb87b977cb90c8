// This library's relay mailbox (set-up, configuration, removal, reading it now, its status) and
// the requests the core carries to a peer's mailbox and back: a peer's catalogue manifest and
// its pages. Bodies are logged only through redactForLog.

#include "services/api/api_service.h"

#include "services/api/api_service_support.h"
#include "utils/log_redaction.h"

using namespace std::chrono_literals;

namespace vellumora {

using namespace api_support;
using nlohmann::ordered_json;

namespace {

// A peer's answer through the relay is read up to this size.
constexpr qint64 kMaxPeerAnswerBytes = 1024 * 1024;
// Sent as "limit" with the page requests of requestPeerPage; manifest requests carry no limit.
constexpr int kRelayPageSize = 50;

// Works on the raw bytes and not on the parsed data, so an error page that is not JSON can be
// logged too.
QString bodyText(const HttpResponse& response)
{
    return redactForLog(QString::fromUtf8(response.bytes));
}

} // namespace

// Serves set-up, reading and removal of the relay configuration, which follow the mode. The
// library requests, the poll and the status check below use the local server in both modes.
HttpClient ApiService::relayConfigClient() const
{
    if (!useFfi_)
        return main_;
    return localServerClient(LocalHost::Localhost);
}

// Logs the outcome either way and raises a failure again, so the caller still gets the original
// exception.
QCoro::Task<ApiResponse> ApiService::setupRelay(QString relayUrl)
{
    HttpRequest request = HttpRequest::make("POST", QStringLiteral("/api/peers/relay/setup"),
                                            ordered_json{{"relay_url", utf8(relayUrl)}});
    const HttpClient client = relayConfigClient();
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await client.send(std::move(request));
        log(QStringLiteral("Relay setup: %1 %2").arg(response.statusCode).arg(bodyText(response)));
        co_return ApiResponse::fromHttp(response);
    } catch (...) {
        failure = std::current_exception();
    }
    // The error text is redacted as well, since it may repeat parts of the request.
    log(QStringLiteral("Relay setup failed: ") + redactForLog(errorText(failure)));
    std::rethrow_exception(failure);
}

QCoro::Task<ApiResponse> ApiService::getRelayConfig()
{
    const HttpClient client = relayConfigClient();
    const HttpResponse response =
        co_await client.send(HttpRequest::make("GET", QStringLiteral("/api/peers/relay/config")));
    co_return ApiResponse::fromHttp(response);
}

// Same path as getRelayConfig; the DELETE method alone makes it a removal.
QCoro::Task<ApiResponse> ApiService::disconnectRelay()
{
    const HttpClient client = relayConfigClient();
    const HttpResponse response = co_await client.send(
        HttpRequest::make("DELETE", QStringLiteral("/api/peers/relay/config")));
    co_return ApiResponse::fromHttp(response);
}

// The shared way to a peer's catalogue for requestPeerManifest and requestPeerPage. Failures go up
// to them; cursor and limit are left out of the body when not given.
QCoro::Task<ApiResponse> ApiService::relayLibraryRequest(std::int64_t peerId, QString requestType,
                                                         std::optional<std::int64_t> cursor,
                                                         std::optional<int> limit)
{
    ordered_json body{{"peer_id", peerId}, {"request_type", utf8(requestType)}};
    if (cursor)
        body["cursor"] = *cursor;
    if (limit)
        body["limit"] = *limit;
    HttpRequest request = HttpRequest::make(
        "POST", QStringLiteral("/api/peers/relay/library_request"), std::move(body));
    request.maxResponseBytes = kMaxPeerAnswerBytes;
    // The long receive time of 110 s leaves room for the peer's answer to travel through the relay
    // while the core holds this request open.
    const HttpClient local = localServerClient(LocalHost::Loopback, 5s, 110s);
    const HttpResponse response = co_await local.send(std::move(request));
    co_return ApiResponse::fromHttp(response);
}

// Has three outcomes: the manifest, an object whose "error" is "peer_unreachable", or no value.
// Callers must look for "error" before they read the object as a manifest.
QCoro::Task<std::optional<ordered_json>> ApiService::requestPeerManifest(std::int64_t peerId)
{
    QString line;
    try {
        const ApiResponse response =
            co_await relayLibraryRequest(peerId, QStringLiteral("manifest"));
        if (response.hasStatus(200) && response.data.is_object()) {
            ordered_json manifest = response.data;
            co_return manifest;
        }
        co_return std::nullopt;
    } catch (const ApiRequestError& error) {
        // Empty when the request failed without an answer, so it is tested before each use.
        const auto& answer = error.response();
        if (answer && answer->statusCode == 502) {
            log(QStringLiteral("requestPeerManifest: peer=%1 502 peer_unreachable - %2")
                    .arg(peerId)
                    .arg(bodyText(*answer)));
            // A 502 is kept apart from the other failures, which return no value, so the caller
            // can tell an unreachable peer from a request that went wrong.
            co_return ordered_json{{"error", "peer_unreachable"}};
        }
        line = QStringLiteral("requestPeerManifest error: peer=%1 HTTP %2 - %3")
                   .arg(peerId)
                   .arg(answer ? QString::number(answer->statusCode) : QStringLiteral("none"))
                   .arg(answer ? bodyText(*answer) : QStringLiteral("none"));
    } catch (const std::exception& error) {
        line = QStringLiteral("requestPeerManifest error: peer=%1 %2")
                   .arg(peerId)
                   .arg(redactForLog(QString::fromUtf8(error.what())));
    }
    log(line);
    co_return std::nullopt;
}

// Each failure, a 502 included, gives no value and no log line. Without a cursor the request names
// none and leaves the starting point to the peer.
QCoro::Task<std::optional<ordered_json>>
ApiService::requestPeerPage(std::int64_t peerId, std::optional<std::int64_t> cursor)
{
    try {
        const ApiResponse response =
            co_await relayLibraryRequest(peerId, QStringLiteral("page"), cursor, kRelayPageSize);
        if (response.hasStatus(200) && response.data.is_object()) {
            ordered_json page = response.data;
            co_return page;
        }
    } catch (...) {
    }
    co_return std::nullopt;
}

// Failures are logged and raised again, so a caller that polls in the background has to catch
// them.
QCoro::Task<ApiResponse> ApiService::pollRelayNow()
{
    const HttpClient local = localServerClient(LocalHost::Loopback, 5s, 10s);
    std::exception_ptr failure;
    try {
        const HttpResponse response =
            co_await local.send(HttpRequest::make("POST", QStringLiteral("/api/relay/poll_now")));
        co_return ApiResponse::fromHttp(response);
    } catch (...) {
        failure = std::current_exception();
    }
    log(QStringLiteral("pollRelayNow error: ") + errorText(failure));
    std::rethrow_exception(failure);
}

QCoro::Task<void> ApiService::logRelayStatus()
{
    QString line;
    try {
        const HttpClient local = localServerClient(LocalHost::Loopback, 3s, 10s);
        const HttpResponse response =
            co_await local.send(HttpRequest::make("GET", QStringLiteral("/api/relay/status")));
        line = QStringLiteral("Relay status (local): ") + bodyText(response);
    } catch (...) {
        // The exception is read inside the handler, because std::current_exception() is null once
        // the handler has ended. It becomes a log line and is not raised again.
        line = QStringLiteral("Relay status check failed: ") + errorText(std::current_exception());
    }
    log(line);
}

} // namespace vellumora
