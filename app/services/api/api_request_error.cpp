/*
 * Builds the error that a failed HTTP request raises and puts it into words. kindForNetworkError()
 * reduces Qt's error codes to a Kind, the constructor stores a kind with the request and the
 * transport's details, and message() joins the main ones into one text. That text is made once, at
 * construction, and what() hands it out from then on.
 */
#include "services/api/api_request_error.h"

namespace vellumora {

// what_ is declared last and so initialised last, which it must be because message() reads the
// members before it.
ApiRequestError::ApiRequestError(Kind kind, HttpRequest request, QUrl url, QString detail,
                                 std::optional<HttpResponse> response,
                                 QNetworkReply::NetworkError networkError)
    : kind_(kind), request_(std::move(request)), url_(std::move(url)), detail_(std::move(detail)),
      response_(std::move(response)), networkError_(networkError), what_(message().toStdString())
{
}

QString ApiRequestError::message() const
{
    // Besides the query, the fragment and any user name or password in the URL are dropped.
    const QString where =
        url_.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
    // The arguments are filled in together, so a "%1" inside the detail text is left as it is.
    return QStringLiteral("ApiRequestError [%1]: %2 (%3 %4)")
        .arg(kindName(kind_), detail_, QString::fromLatin1(request_.method), where);
}

QString ApiRequestError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::ConnectionError:
        return QStringLiteral("connection error");
    case Kind::ConnectionTimeout:
        return QStringLiteral("connection timeout");
    case Kind::SendTimeout:
        return QStringLiteral("send timeout");
    case Kind::ReceiveTimeout:
        return QStringLiteral("receive timeout");
    case Kind::BadResponse:
        return QStringLiteral("bad response");
    case Kind::Cancelled:
        return QStringLiteral("cancelled");
    case Kind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

ApiRequestError::Kind ApiRequestError::kindForNetworkError(QNetworkReply::NetworkError error,
                                                           bool connected, bool sent)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return Kind::ConnectionError;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        // The same Qt codes cover three phases: with a connection made but the request not fully
        // sent, the result is SendTimeout.
        if (!connected)
            return Kind::ConnectionTimeout;
        return sent ? Kind::ReceiveTimeout : Kind::SendTimeout;
    case QNetworkReply::OperationCanceledError:
        return Kind::Cancelled;
    default:
        return Kind::Unknown;
    }
}

} // namespace vellumora
