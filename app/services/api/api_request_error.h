#pragma once

#include "services/http/http_request.h"
#include "services/http/http_response.h"

#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>
#include <string>

namespace vellumora {

// The error an HTTP request raises. It carries the request as the caller gave it (before the
// client's request hooks ran, so that re-sending it through the client runs them afresh), the URL
// that was tried, the response when the server answered with a status outside 200 to 299, and the
// transport's own error code and text.
class ApiRequestError : public std::exception
{
public:
    enum class Kind {
        ConnectionError,   // refused, reset, unknown host: nothing usable came back
        ConnectionTimeout, // no connection within the connect time-out
        SendTimeout,       // the request body stalled for longer than the receive time-out
        ReceiveTimeout,    // the answer stalled for longer than the receive time-out
        BadResponse,       // a status outside 200 to 299; response() holds it
        Cancelled,         // the transfer was aborted by something other than a time-out
        Unknown,           // anything else (unsupported scheme, protocol failure, a hook's error)
    };

    ApiRequestError(Kind kind, HttpRequest request, QUrl url, QString detail,
                    std::optional<HttpResponse> response = std::nullopt,
                    QNetworkReply::NetworkError networkError = QNetworkReply::NoError);

    Kind kind() const { return kind_; }
    const HttpRequest& request() const { return request_; }
    const QUrl& url() const { return url_; }
    const std::optional<HttpResponse>& response() const { return response_; }
    // The transport's error code and text (Qt's wording, for example "Connection refused").
    QNetworkReply::NetworkError networkError() const { return networkError_; }
    const QString& detail() const { return detail_; }

    // The text form: kind, detail, method and URL. The query is left out because it may carry
    // secrets.
    QString message() const;
    const char* what() const noexcept override { return what_.c_str(); }

    static QString kindName(Kind kind);
    // The kind of a transport failure: `connected` tells whether the connection had been made,
    // `sent` whether the request had been sent in full.
    static Kind kindForNetworkError(QNetworkReply::NetworkError error, bool connected, bool sent);

private:
    Kind kind_;
    HttpRequest request_;
    QUrl url_;
    QString detail_;
    std::optional<HttpResponse> response_;
    QNetworkReply::NetworkError networkError_;
    std::string what_;
};

} // namespace vellumora
