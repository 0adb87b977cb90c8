/*
 * Reacts to a failed connection of the main client by looking for the backend on a list of local
 * ports and repeating the request there. onError() first sorts out other kinds of errors and
 * requests to foreign hosts, then probes port after port. The first one that answers becomes the
 * client's new base, and the result of the repeated request replaces the error. A process-wide
 * state holds the ports and the flag that keeps a second discovery from starting meanwhile.
 */
#include "services/http/retry_interceptor.h"

#include "services/api/api_service.h"
#include "utils/debug_log.h"

#include <QDebug>
#include <QUrl>

#include <chrono>

namespace vellumora {

namespace {

using namespace std::chrono_literals;

QList<int> productionPorts()
{
    QList<int> ports;
    for (int port = 8000; port <= 8010; ++port)
        ports.append(port);
    return ports;
}

struct DiscoveryState
{
    bool inProgress = false;
    QList<int> ports = productionPorts();
};

DiscoveryState& discoveryState()
{
    static DiscoveryState s;
    return s;
}

using vellumora::logging::log;

// Clears the flag however the discovery ends (found, exhausted, or an unexpected error).
struct DiscoveryFlag
{
    DiscoveryFlag() { discoveryState().inProgress = true; }
    ~DiscoveryFlag() { clear(); }
    DiscoveryFlag(const DiscoveryFlag&) = delete;
    DiscoveryFlag& operator=(const DiscoveryFlag&) = delete;
    void clear() { discoveryState().inProgress = false; }
};

// The URL as it may appear in a log line: no query and no user info, which can carry secrets.
QString loggable(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

int portOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : 80);
}

} // namespace

HttpClient::ErrorHook RetryInterceptor::hook()
{
    // Both are handed on by value: onError() is suspended while it probes and needs copies of its
    // own until it ends.
    return [](ApiRequestError error, HttpClient client) {
        return onError(std::move(error), std::move(client));
    };
}

bool RetryInterceptor::discoveryInProgress()
{
    return discoveryState().inProgress;
}

QList<int> RetryInterceptor::probePorts()
{
    return discoveryState().ports;
}

void RetryInterceptor::setProbePortsForTests(QList<int> ports)
{
    discoveryState().ports = std::move(ports);
}

void RetryInterceptor::resetForTests()
{
    discoveryState() = DiscoveryState{};
}

bool RetryInterceptor::qualifies(const ApiRequestError& error)
{
    using Kind = ApiRequestError::Kind;
    if (error.kind() == Kind::ConnectionError || error.kind() == Kind::ConnectionTimeout)
        return true;
    // Catches refusals reported under another kind, recognised by the wording of the detail text.
    return error.networkError() != QNetworkReply::NoError &&
           error.detail().contains(QLatin1String("Connection refused"));
}

bool RetryInterceptor::isOwnRequest(const QString& path, const QString& baseUrl)
{
    if (!HttpClient::isAbsolute(path))
        return true;
    const QUrl target(path, QUrl::StrictMode);
    const QUrl base(baseUrl, QUrl::StrictMode);
    // If either address cannot be parsed, the request counts as our own and discovery goes ahead.
    if (!target.isValid() || !base.isValid())
        return true;
    return target.host().compare(base.host(), Qt::CaseInsensitive) == 0 &&
           portOf(target) == portOf(base);
}

QCoro::Task<bool> RetryInterceptor::probe(int port)
{
    const QString url = QStringLiteral("http://localhost:%1").arg(port);
    log(QStringLiteral("   → Probing ") + url + QStringLiteral("..."));
    // A client of its own, so the main client keeps its address until a port has answered.
    const HttpClient client(url, 500ms, 500ms);
    try {
        const HttpResponse response = co_await client.get(QStringLiteral("/api/books?limit=1"));
        // Any other status counts as no answer, as does an exception: something else may be
        // listening on that port.
        co_return response.statusCode == 200;
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<HttpErrorOutcome> RetryInterceptor::onError(ApiRequestError error,
                                                        HttpClient mainClient)
{
    // No co_await lies between this check and the flag set below, so two failures on one thread
    // cannot both start a discovery.
    if (!qualifies(error) || discoveryState().inProgress)
        co_return HttpErrorOutcome::next(std::move(error));

    const QString path = error.request().path;
    if (!isOwnRequest(path, mainClient.baseUrl())) {
        log(QStringLiteral("⚠️ Connection failed on ") + path +
            QStringLiteral(" (external service). Skipping port discovery."));
        co_return HttpErrorOutcome::next(std::move(error));
    }

    DiscoveryFlag flag;
    log(QStringLiteral("⚠️ Connection failed on ") + loggable(error.url()) +
        QStringLiteral(". Initiating Smart Port Discovery... 🕵️"));
    // A copy, because the shared list may be replaced while a probe is suspended.
    const QList<int> ports = discoveryState().ports;
    for (const int port : ports) {
        const bool answers = co_await probe(port);
        if (!answers)
            continue;
        log(QStringLiteral("   ✅ FOUND BACKEND AT http://localhost:%1! Healing connection...")
                .arg(port));
        ApiService::pointClientAtPort(mainClient, port);
        // Cleared before the request goes out again: its own connection failure may start a
        // discovery of its own.
        flag.clear();
        try {
            HttpResponse response = co_await mainClient.send(error.request());
            co_return HttpErrorOutcome::resolve(std::move(response));
        } catch (const std::exception&) {
            // Counts as a failed probe.
        }
        // The search goes on, so the flag is raised again. If 8001 answered the probe but the
        // repeated request failed, 8002 is next.
        discoveryState().inProgress = true;
    }
    // An empty list has no first or last port, hence the zeros.
    log(QStringLiteral("❌ Smart Port Discovery failed. Backend unreachable on ports %1-%2.")
            .arg(ports.isEmpty() ? 0 : ports.first())
            .arg(ports.isEmpty() ? 0 : ports.last()));
    // The caller gets the error that started the search, not that of a probe or a repeated
    // request.
    co_return HttpErrorOutcome::next(std::move(error));
}

} // namespace vellumora
