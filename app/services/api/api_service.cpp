/*
 * Manages the application's HTTP clients and the state of its embedded local server. Each
 * ApiService has a main client with a bearer token hook, while the local server's port, health and
 * last check are shared by the instances through server(). getLocalClient() first has
 * ensureServerRunning() check or restart the server, then returns a client whose failures go to
 * retryLocalRequest(). For a failed connection, that hook marks the server unhealthy, may restart
 * it and sends the request again. A restart can change the port, so addresses must be built after
 * it.
 */
#include "services/api/api_service.h"

#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/env_config.h"
#include "services/http/retry_interceptor.h"
#include "utils/debug_log.h"

#include <QCoro/QCoroTimer>
#include <QDebug>

namespace vellumora {

namespace {

using namespace std::chrono_literals;
using Kind = ApiRequestError::Kind;

struct ServerState
{
    int httpPort = ApiService::kDefaultHttpPort;
    bool healthy = false;
    std::optional<QDateTime> lastCheck;
    std::function<QDateTime()> clock;
};

ServerState& server()
{
    static ServerState s;
    return s;
}

QDateTime now()
{
    return server().clock ? server().clock() : QDateTime::currentDateTime();
}

// Health and time are set together, since ensureServerRunning() needs both to skip a check.
void markHealthy()
{
    server().healthy = true;
    server().lastCheck = now();
}

using vellumora::logging::log;

QString loopbackBase()
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server().httpPort);
}

// Failures the retrying client handles: nothing could be connected, or the operating system's
// socket failed underneath. Answers of the server and time-outs while reading are not retried.
bool isConnectionFailure(const ApiRequestError& error)
{
    switch (error.kind()) {
    case Kind::ConnectionError:
    case Kind::ConnectionTimeout:
        return true;
    case Kind::BadResponse:
    case Kind::ReceiveTimeout:
    case Kind::SendTimeout:
    case Kind::Cancelled:
        return false;
    case Kind::Unknown:
        break;
    }
    // Qt numbers its network-layer errors from 1 to 99, which leaves out 0 for no error and the
    // proxy and content errors from 101 on. A cancelled operation lies inside that range and is
    // excluded by name.
    const int code = error.networkError();
    return code > 0 && code < 100 && error.networkError() != QNetworkReply::OperationCanceledError;
}

QCoro::Task<HttpErrorOutcome> retryLocalRequest(ApiRequestError error, HttpClient client)
{
    if (!isConnectionFailure(error))
        co_return HttpErrorOutcome::next(std::move(error));

    // This must come before ensureServerRunning(), which could otherwise reuse a recent good check
    // and skip the restart.
    ApiService::markServerUnhealthy();
    // The count travels in the request's `extra`, where a first failure has none and reads as 0.
    // Counts 0, 1 and 2 lead to another send, and 3 gives up. Only count 0 tries a restart, and
    // the resend follows even if that fails.
    const int retries = error.request().extra.value(QStringLiteral("retries"), 0).toInt();
    if (retries == 0) {
        log(QStringLiteral("🔄 Connection failed, attempting server restart..."));
        const bool restarted = co_await ApiService::ensureServerRunning();
        if (restarted) {
            log(QStringLiteral("✅ Server restarted, retrying request..."));
            // The restart may have bound another port.
            client.setBaseUrl(loopbackBase());
        }
    }
    if (retries >= 3) {
        log(QStringLiteral("❌ Local server connection failed after 3 retries."));
        co_return HttpErrorOutcome::next(std::move(error));
    }

    log(QStringLiteral("⚠️ Local server connection error, retrying in 500ms... (Attempt %1/3)")
            .arg(retries + 1));
    co_await QCoro::sleepFor(500ms);
    // This is a copy, so `error` keeps its request unchanged for the last return.
    HttpRequest again = error.request();
    again.extra.insert(QStringLiteral("retries"), retries + 1);
    try {
        HttpResponse response = co_await client.send(std::move(again));
        co_return HttpErrorOutcome::resolve(std::move(response));
    } catch (const ApiRequestError& failed) {
        log(QStringLiteral("❌ Retry failed: ") + QString::fromUtf8(failed.what()));
        // The newer failure replaces the first one, while an exception of another type leaves the
        // first to be passed on.
        co_return HttpErrorOutcome::next(failed);
    } catch (const std::exception& failed) {
        log(QStringLiteral("❌ Retry failed: ") + QString::fromUtf8(failed.what()));
    }
    co_return HttpErrorOutcome::next(std::move(error));
}

} // namespace

ApiService::ApiService(AuthService auth, QString baseUrl, bool useFfi)
    : auth_(auth), useFfi_(useFfi), main_(baseUrl.isEmpty() ? defaultBaseUrl() : baseUrl),
      peerCatalogs_(std::make_unique<PeerCatalogCache>())
{
    // The lambda holds its own copy of `auth` and fetches the token when called, not here.
    main_.addRequestHook(HttpClient::bearerTokenHook([auth]() mutable { return auth.getToken(); }));
    main_.addErrorHook(RetryInterceptor::hook());
}

// A loaded core wins over a configured address, and the fallback serves when neither is there.
std::unique_ptr<ApiService> ApiService::forApplication(AuthService auth, bool coreLoaded)
{
    if (coreLoaded) {
        log(QStringLiteral("Using FFI mode for local database operations"));
        return std::make_unique<ApiService>(auth, QString::fromLatin1(kFfiBaseUrl), true);
    }
    if (const auto configured = EnvConfig::apiBaseUrl()) {
        log(QStringLiteral("Using API_BASE_URL from .env: ") + *configured);
        return std::make_unique<ApiService>(auth, *configured);
    }
    const QString fallback = QString::fromLatin1(kFallbackBaseUrl);
    log(QStringLiteral("Using Default Backend URL: ") + fallback);
    return std::make_unique<ApiService>(auth, fallback);
}

QString ApiService::defaultBaseUrl()
{
    return EnvConfig::apiBaseUrl().value_or(QString::fromLatin1(kFallbackBaseUrl));
}

QString ApiService::hubUrl()
{
    return EnvConfig::hubUrl().value_or(QString::fromLatin1(kDefaultHubUrl));
}

QString ApiService::baseUrl() const
{
    return main_.baseUrl();
}

void ApiService::setBaseUrl(QString baseUrl)
{
    main_.setBaseUrl(std::move(baseUrl));
}

// Moves only the main client; the local server's port in server() stays as it is.
void ApiService::updatePort(int port)
{
    pointClientAtPort(main_, port);
}

void ApiService::pointClientAtPort(HttpClient& client, int port)
{
    client.setBaseUrl(QStringLiteral("http://localhost:%1").arg(port));
    log(QStringLiteral("ApiService updated to use port %1").arg(port));
}

int ApiService::httpPort()
{
    return server().httpPort;
}

void ApiService::setHttpPort(int port)
{
    // The new port counts as healthy without a request, so ensureServerRunning() can accept it
    // unchecked for the span of kHealthReuse.
    server().httpPort = port;
    markHealthy();
    log(QStringLiteral("📡 ApiService: HTTP port set to %1").arg(port));
}

bool ApiService::serverHealthy()
{
    return server().healthy;
}

std::optional<QDateTime> ApiService::lastHealthCheck()
{
    return server().lastCheck;
}

void ApiService::markServerUnhealthy()
{
    server().healthy = false;
    log(QStringLiteral("⚠️ Server marked as unhealthy"));
}

QCoro::Task<bool> ApiService::ensureServerRunning()
{
    ServerState& s = server();
    // A good check younger than kHealthReuse is accepted without a request.
    if (s.healthy && s.lastCheck && s.lastCheck->secsTo(now()) < kHealthReuse.count())
        co_return true;

    try {
        const HttpResponse response =
            co_await HttpClient(loopbackBase(), 2s, 2s).get(QStringLiteral("/api/health"));
        // Any other answer goes on to the restart, as a failed check does.
        if (response.statusCode == 200) {
            markHealthy();
            co_return true;
        }
    } catch (...) {
        log(QStringLiteral("⚠️ Server health check failed: ") +
            ffi_policy::errorText(std::current_exception()));
        s.healthy = false;
    }

    log(QStringLiteral("🔄 Attempting to restart embedded HTTP server..."));
    try {
        // The last known port is passed in, but the one that comes back may differ and must be
        // stored before further clients are built.
        const std::optional<int> port = co_await FfiService::instance().startServer(s.httpPort);
        if (!port)
            co_return false;
        s.httpPort = *port;
        markHealthy();
        log(QStringLiteral("✅ Server restarted successfully on port %1").arg(*port));
        co_return true;
    } catch (...) {
        log(QStringLiteral("❌ Failed to restart server: ") +
            ffi_policy::errorText(std::current_exception()));
    }
    co_return false;
}

// The port is read once, so a client made before a port change keeps the old address. It gets
// neither a health check nor the retry hook here.
HttpClient ApiService::localServerClient(LocalHost host,
                                         std::optional<std::chrono::milliseconds> connectTimeout,
                                         std::optional<std::chrono::milliseconds> receiveTimeout)
{
    const QString base = host == LocalHost::Loopback
                             ? loopbackBase()
                             : QStringLiteral("http://localhost:%1").arg(server().httpPort);
    return HttpClient(base, connectTimeout, receiveTimeout);
}

QCoro::Task<HttpClient> ApiService::getLocalClient()
{
    const bool serverRunning = co_await ensureServerRunning();
    if (!serverRunning)
        log(QStringLiteral("⚠️ Local server not available after the restart attempt; trying "
                           "anyway"));
    // Built after the check, because a restart may have changed the port that loopbackBase()
    // reads.
    HttpClient client(loopbackBase(), 5s, 5s);
    client.addErrorHook(&retryLocalRequest);
    co_return client;
}

// A clock set by setClockForTests() survives this reset.
void ApiService::resetServerStateForTests()
{
    ServerState& s = server();
    s.httpPort = kDefaultHttpPort;
    s.healthy = false;
    s.lastCheck.reset();
}

void ApiService::setClockForTests(std::function<QDateTime()> clock)
{
    server().clock = std::move(clock);
}

QCoro::Task<ApiResponse> ApiService::sendMain(HttpRequest request) const
{
    // Read before the request is moved away in the next statement.
    const bool raw = request.responseType == HttpResponseType::Bytes;
    const HttpResponse response = co_await main_.send(std::move(request));
    co_return ApiResponse::fromHttp(response, raw);
}

} // namespace vellumora
