/*
 * Sends HTTP requests through hooks and one of two transports, and turns failures into
 * ApiRequestError. send runs the request hooks on a copy, transmit resolves the URL and picks the
 * loopback or network exchange, and settle decides whether the result is a response or an error.
 * Error hooks then run in order and may replace the error or resolve it with a response. Copies of
 * a client share one State, so a changed base URL, time-out or hook list is seen by them all.
 */
#include "services/http/http_client.h"

#include "services/http/http_transports.h"
#include "services/http/loopback_http.h"

#include <QNetworkAccessManager>

#include <algorithm>
#include <memory>
#include <vector>

namespace vellumora {

namespace {

using Kind = ApiRequestError::Kind;

// Lets sameOrigin treat a missing port as the scheme's own; -1 is also what QUrl::port returns
// when no port is set.
int defaultPort(const QString& scheme)
{
    if (scheme == QLatin1String("http"))
        return 80;
    if (scheme == QLatin1String("https"))
        return 443;
    return -1;
}

QString encodedQueryPart(const QString& text)
{
    // Everything but the unreserved characters is escaped, "+" and "&" included, so the server
    // reads back exactly what was given.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

HttpResponse readResponse(HttpExchanged& exchanged, const HttpRequest& request)
{
    HttpResponse response;
    response.statusCode = exchanged.statusCode;
    response.statusMessage = std::move(exchanged.statusMessage);
    response.requestPath = request.path;
    response.headers = std::move(exchanged.headers);
    response.bytes = std::move(exchanged.body);
    if (request.responseType == HttpResponseType::Json && !response.bytes.isEmpty()) {
        // With exceptions off, text that is not JSON comes back as a discarded value; it is then
        // kept as a plain string, so an HTML error page still reaches the caller. An empty body
        // leaves data untouched.
        auto parsed = nlohmann::ordered_json::parse(response.bytes.cbegin(), response.bytes.cend(),
                                                    nullptr, false);
        if (parsed.is_discarded())
            response.data = response.bytes.toStdString();
        else
            response.data = std::move(parsed);
    }
    return response;
}

QString durationText(std::optional<std::chrono::milliseconds> timeout)
{
    return timeout ? QString::number(timeout->count()) + QStringLiteral(" ms") : QString();
}

// Source and client are taken by value because they must outlive the co_await; request is a
// reference to the copy that send keeps alive until the hook has finished.
QCoro::Task<void> applyBearerToken(HttpClient::TokenSource source, HttpRequest& request,
                                   HttpClient client)
{
    const std::optional<QString> token = co_await source();
    if (!token || token->isEmpty())
        co_return;
    // Checked after the read: the base URL is the one the request will really be sent against.
    if (!HttpClient::sameOrigin(client.resolveUrl(request), QUrl(client.baseUrl())))
        co_return;
    // Reached only for the base URL's own origin, so an absolute path to another host gets no
    // token here.
    request.setHeader("Authorization", "Bearer " + token->toUtf8());
}

// The client's rules over what came back: limits, time-outs, transport failures, statuses.
HttpResponse settle(const HttpRequest& request, const QUrl& url, HttpExchanged exchanged,
                    std::optional<std::chrono::milliseconds> connectTimeout,
                    std::optional<std::chrono::milliseconds> receiveTimeout)
{
    // The size limit and the time-outs come first, so they win over whatever error code came with
    // them. tooLarge requires maxResponseBytes to be set, since it is dereferenced here.
    if (exchanged.tooLarge) {
        throw ApiRequestError(
            Kind::Unknown, request, url,
            QStringLiteral("The answer is larger than %1 bytes").arg(*request.maxResponseBytes));
    }
    if (const auto fired = exchanged.fired) {
        const QString detail =
            exchanged.total
                ? QStringLiteral("Not done within ") + durationText(request.totalTimeout)
            : *fired == Kind::ConnectionTimeout
                ? QStringLiteral("No connection within ") + durationText(connectTimeout)
                : QStringLiteral("No data for ") + durationText(receiveTimeout);
        throw ApiRequestError(*fired, request, url, detail, std::nullopt, exchanged.error);
    }

    const QNetworkReply::NetworkError networkError = exchanged.error;
    const bool answered = exchanged.answered;
    // Connection and proxy errors (codes below 200) mean no usable answer, even when a status line
    // had already arrived; content, protocol and server errors come with the server's answer.
    const bool transportFailure = networkError != QNetworkReply::NoError && networkError < 200;
    // HostNotFoundError (3) ends here, whereas ContentNotFoundError (203) goes on, so a 404 is
    // judged by its status and keeps its body.
    if (!answered || transportFailure) {
        throw ApiRequestError(networkError == QNetworkReply::NoError
                                  ? Kind::Unknown
                                  : ApiRequestError::kindForNetworkError(
                                        networkError, exchanged.connected, exchanged.sent),
                              request, url, exchanged.errorString, std::nullopt, networkError);
    }

    HttpResponse response = readResponse(exchanged, request);
    // acceptStatus replaces the default test rather than adding to it, so a request can take a 404
    // as a normal answer.
    const bool accepted =
        request.acceptStatus ? request.acceptStatus(response.statusCode) : response.isSuccess();
    if (!accepted) {
        // Built before the throw, which moves the response away; gives for example "Status 404 Not
        // Found".
        QString detail = QStringLiteral("Status %1").arg(response.statusCode);
        if (!response.statusMessage.isEmpty())
            detail += QLatin1Char(' ') + response.statusMessage;
        throw ApiRequestError(Kind::BadResponse, request, url, detail, std::move(response),
                              networkError);
    }
    return response;
}

} // namespace

struct HttpClient::State
{
    QString baseUrl;
    std::optional<Milliseconds> connectTimeout;
    std::optional<Milliseconds> receiveTimeout;
    std::vector<RequestHook> requestHooks;
    std::vector<ErrorHook> errorHooks;
    // Deleted later: the last handle may go away inside a signal of one of its replies.
    std::unique_ptr<QNetworkAccessManager, DeleteObjectLater> manager;
    std::unique_ptr<LoopbackConnections, DeleteObjectLater> loopbackConnections;

    LoopbackConnections& loopback()
    {
        if (!loopbackConnections)
            loopbackConnections.reset(new LoopbackConnections());
        return *loopbackConnections;
    }

    QNetworkAccessManager& network()
    {
        // Created by the first request that needs it and so belongs to that request's thread, the
        // one from which a QNetworkAccessManager must be used.
        if (!manager)
            manager.reset(new QNetworkAccessManager());
        return *manager;
    }
};

HttpClient::HttpClient(QString baseUrl, std::optional<Milliseconds> connectTimeout,
                       std::optional<Milliseconds> receiveTimeout)
    : state_(std::make_shared<State>())
{
    state_->baseUrl = std::move(baseUrl);
    state_->connectTimeout = connectTimeout;
    state_->receiveTimeout = receiveTimeout;
}

QString HttpClient::baseUrl() const
{
    return state_->baseUrl;
}
void HttpClient::setBaseUrl(QString baseUrl)
{
    state_->baseUrl = std::move(baseUrl);
}
std::optional<HttpClient::Milliseconds> HttpClient::connectTimeout() const
{
    return state_->connectTimeout;
}
void HttpClient::setConnectTimeout(std::optional<Milliseconds> timeout)
{
    state_->connectTimeout = timeout;
}
std::optional<HttpClient::Milliseconds> HttpClient::receiveTimeout() const
{
    return state_->receiveTimeout;
}
void HttpClient::setReceiveTimeout(std::optional<Milliseconds> timeout)
{
    state_->receiveTimeout = timeout;
}

void HttpClient::addRequestHook(RequestHook hook)
{
    state_->requestHooks.push_back(std::move(hook));
}
void HttpClient::addErrorHook(ErrorHook hook)
{
    state_->errorHooks.push_back(std::move(hook));
}

bool HttpClient::isAbsolute(const QString& path)
{
    return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool HttpClient::sameOrigin(const QUrl& a, const QUrl& b)
{
    if (!a.isValid() || !b.isValid() || a.host().isEmpty())
        return false;
    const QString scheme = a.scheme().toLower();
    // Scheme and host ignore case, and a missing port counts as the default: http without a port
    // matches http on port 80, but not https without a port.
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(scheme)) == b.port(defaultPort(scheme));
}

QUrl HttpClient::resolveUrl(const HttpRequest& request) const
{
    QString text = request.path;
    if (!isAbsolute(text)) {
        QString base = state_->baseUrl;
        // Joined as text, not by URL resolution, so the base keeps its path: a base ending in
        // "/api/" with "books" or "/books" gives "/api/books" either way.
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        if (text.isEmpty())
            text = base;
        else
            text =
                base + (text.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + text;
    }
    QUrl url(text, QUrl::TolerantMode);
    if (!request.queryParameters.isEmpty()) {
        // A query already in the path is kept with its escapes and comes first: "/s?x=1" with q =
        // "a&b" gives x=1&q=a%26b. Repeated keys are all sent, in list order.
        QString query = url.query(QUrl::FullyEncoded);
        for (const auto& [key, value] : request.queryParameters) {
            if (!query.isEmpty())
                query += QLatin1Char('&');
            query += encodedQueryPart(key) + QLatin1Char('=') + encodedQueryPart(value);
        }
        url.setQuery(query, QUrl::TolerantMode);
    }
    return url;
}

HttpClient::RequestHook HttpClient::bearerTokenHook(TokenSource tokenSource)
{
    // A plain lambda that hands its captures to a coroutine as arguments: the coroutine's frame
    // then holds its own source and does not depend on the lambda staying alive.
    return [source = std::move(tokenSource)](HttpRequest& request, HttpClient client) {
        return applyBearerToken(source, request, std::move(client));
    };
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) const
{
    // Copies: the handle keeps the client alive while this runs, and hooks added meanwhile apply
    // from the next request on.
    const HttpClient self = *this;
    const std::vector<RequestHook> requestHooks = state_->requestHooks;
    const std::vector<ErrorHook> errorHooks = state_->errorHooks;

    // Carried out of the try block because co_await is not allowed inside a catch handler, and the
    // error hooks have to be awaited.
    std::optional<ApiRequestError> failure;
    try {
        HttpRequest prepared = request;
        // Each hook sees the changes of those before it, and one that throws ends up in the
        // handlers below without transmit being called.
        for (const RequestHook& hook : requestHooks)
            co_await hook(prepared, self);
        HttpResponse response = co_await self.transmit(prepared);
        co_return response;
    } catch (const ApiRequestError& error) {
        // Error hooks get the request as the caller gave it, so a re-issue runs the hooks again.
        failure.emplace(error.kind(), request, error.url(), error.detail(), error.response(),
                        error.networkError());
    } catch (const std::exception& error) {
        failure.emplace(Kind::Unknown, request, resolveUrl(request),
                        QString::fromUtf8(error.what()));
    }

    // The first hook that resolves ends the chain with its response; otherwise the next hook gets
    // the error this one returned. An exception thrown by an error hook goes straight to the
    // caller.
    for (const ErrorHook& hook : errorHooks) {
        HttpErrorOutcome outcome = co_await hook(*failure, self);
        if (outcome.isResolved())
            co_return outcome.response();
        failure = outcome.error();
    }
    throw *failure;
}

QCoro::Task<HttpResponse> HttpClient::transmit(const HttpRequest& request) const
{
    const QUrl url = resolveUrl(request);
    const QString scheme = url.scheme().toLower();
    // Also catches a relative path with an empty base URL, whose scheme is empty.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        throw ApiRequestError(Kind::Unknown, request, url,
                              QStringLiteral("Unsupported URL scheme \"%1\"").arg(url.scheme()));
    }
    if (!url.isValid() || url.host().isEmpty())
        throw ApiRequestError(Kind::Unknown, request, url, QStringLiteral("Invalid URL"));

    const auto connectTimeout =
        request.connectTimeout ? request.connectTimeout : state_->connectTimeout;
    const auto receiveTimeout =
        request.receiveTimeout ? request.receiveTimeout : state_->receiveTimeout;
    HttpExchanged exchanged;
    // The loopback exchange is left to requests with no redirect limit and no multipart body; the
    // others go through the network module even to this machine.
    if (LoopbackConnections::serves(scheme, url.host()) && !request.maxRedirects &&
        !std::holds_alternative<HttpMultipartBody>(request.body)) {
        exchanged = co_await exchangeOnLoopback(state_->loopback(), request, url, connectTimeout,
                                                receiveTimeout);
        // The network module follows redirects unless told otherwise. Our own servers send none,
        // but another program on this machine may: such a request goes again through it.
        const bool redirected =
            exchanged.statusCode >= 300 && exchanged.statusCode < 400 &&
            exchanged.statusCode != 304 &&
            std::any_of(exchanged.headers.cbegin(), exchanged.headers.cend(),
                        [](const auto& header) {
                            return header.first.compare("Location", Qt::CaseInsensitive) == 0;
                        });
        // Replaces the first result, so the caller sees only the answer of the network exchange. A
        // 304, or a 3xx with no Location header, is kept and judged by settle.
        if (redirected)
            exchanged = co_await exchangeOnNetwork(state_->network(), request, url, connectTimeout,
                                                   receiveTimeout);
    } else {
        exchanged = co_await exchangeOnNetwork(state_->network(), request, url, connectTimeout,
                                               receiveTimeout);
    }
    co_return settle(request, url, std::move(exchanged), connectTimeout, receiveTimeout);
}

QCoro::Task<HttpResponse> HttpClient::get(QString path,
                                          QList<std::pair<QString, QString>> queryParameters) const
{
    HttpRequest request = HttpRequest::make("GET", std::move(path));
    request.queryParameters = std::move(queryParameters);
    // send takes the request by value, so its coroutine owns the data after this function has
    // returned.
    return send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::post(QString path, HttpBody body) const
{
    return send(HttpRequest::make("POST", std::move(path), std::move(body)));
}

QCoro::Task<HttpResponse> HttpClient::put(QString path, HttpBody body) const
{
    return send(HttpRequest::make("PUT", std::move(path), std::move(body)));
}

QCoro::Task<HttpResponse> HttpClient::patch(QString path, HttpBody body) const
{
    return send(HttpRequest::make("PATCH", std::move(path), std::move(body)));
}

QCoro::Task<HttpResponse> HttpClient::deleteResource(QString path, HttpBody body) const
{
    return send(HttpRequest::make("DELETE", std::move(path), std::move(body)));
}

} // namespace vellumora
