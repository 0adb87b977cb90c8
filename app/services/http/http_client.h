#pragma once

#include "services/api/api_request_error.h"
#include "services/http/http_request.h"
#include "services/http/http_response.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace vellumora {

class HttpClient;

// What an error hook decided: hand the (possibly replaced) error to the next hook, or settle the
// request with a response.
class HttpErrorOutcome
{
public:
    static HttpErrorOutcome next(ApiRequestError error)
    {
        return HttpErrorOutcome(std::move(error));
    }
    static HttpErrorOutcome resolve(HttpResponse response)
    {
        return HttpErrorOutcome(std::move(response));
    }

    bool isResolved() const { return std::holds_alternative<HttpResponse>(value_); }
    const HttpResponse& response() const { return std::get<HttpResponse>(value_); }
    const ApiRequestError& error() const { return std::get<ApiRequestError>(value_); }

private:
    explicit HttpErrorOutcome(ApiRequestError error) : value_(std::move(error)) {}
    explicit HttpErrorOutcome(HttpResponse response) : value_(std::move(response)) {}
    std::variant<ApiRequestError, HttpResponse> value_;
};

// The HTTP client every request of the application goes through: QNetworkAccessManager driven by
// coroutines. Paths are joined to the base URL unless they are absolute; a status outside 200 to
// 299 (or outside what the request's own acceptance rule takes) raises ApiRequestError of kind
// BadResponse carrying the response. A request may cap the size of the answer it reads.
//
// Time-outs: the connect time-out runs from the start until the connection shows a first sign of
// life (bytes of the request written, the request sent, or bytes of the answer); the receive
// time-out then limits each silence while the request is written or the answer read. A time-out
// left unset means none. A request's own time-outs replace the client's.
//
// Hooks run in the order they were added. Request hooks may change the request before it is sent.
// Error hooks see each failure in turn; one may pass it on (possibly replaced) or settle the
// request with a response, for example by sending the request again through the client it is given.
//
// The class is a handle: copies share one client (base URL, time-outs, hooks, connections). A
// request in flight keeps the client alive. Use it on one thread.
class HttpClient
{
public:
    using Milliseconds = std::chrono::milliseconds;
    // The request is the one about to be sent; hooks must finish with it before they return.
    using RequestHook = std::function<QCoro::Task<void>(HttpRequest& request, HttpClient client)>;
    using ErrorHook =
        std::function<QCoro::Task<HttpErrorOutcome>(ApiRequestError error, HttpClient client)>;
    using TokenSource = std::function<QCoro::Task<std::optional<QString>>()>;

    explicit HttpClient(QString baseUrl = {}, std::optional<Milliseconds> connectTimeout = {},
                        std::optional<Milliseconds> receiveTimeout = {});

    QString baseUrl() const;
    void setBaseUrl(QString baseUrl);
    std::optional<Milliseconds> connectTimeout() const;
    void setConnectTimeout(std::optional<Milliseconds> timeout);
    std::optional<Milliseconds> receiveTimeout() const;
    void setReceiveTimeout(std::optional<Milliseconds> timeout);

    void addRequestHook(RequestHook hook);
    void addErrorHook(ErrorHook hook);

    // Sends the request through the hooks. Throws ApiRequestError (or what an error hook throws).
    QCoro::Task<HttpResponse> send(HttpRequest request) const;

    QCoro::Task<HttpResponse> get(QString path,
                                  QList<std::pair<QString, QString>> queryParameters = {}) const;
    QCoro::Task<HttpResponse> post(QString path, HttpBody body = {}) const;
    QCoro::Task<HttpResponse> put(QString path, HttpBody body = {}) const;
    QCoro::Task<HttpResponse> patch(QString path, HttpBody body = {}) const;
    QCoro::Task<HttpResponse> deleteResource(QString path, HttpBody body = {}) const;

    // The URL a request goes to: its path joined to the base URL (or taken as it is when it is
    // absolute), with its query parameters appended to any query the path already has.
    QUrl resolveUrl(const HttpRequest& request) const;
    static bool isAbsolute(const QString& path);
    // Same scheme, host and port (a missing port counts as the scheme's default).
    static bool sameOrigin(const QUrl& a, const QUrl& b);

    // A request hook that sets "Authorization: Bearer <token>" when the source has a token, and
    // only on requests that go to the client's own base URL (same scheme, host and port), so that
    // the session token never reaches another host or port.
    static RequestHook bearerTokenHook(TokenSource tokenSource);

private:
    struct State;
    QCoro::Task<HttpResponse> transmit(const HttpRequest& request) const;

    std::shared_ptr<State> state_;
};

} // namespace vellumora
