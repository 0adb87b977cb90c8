#pragma once

#include "services/api/api_request_error.h"
#include "services/http/http_request.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace vellumora {

class LoopbackConnections;

struct DeleteObjectLater
{
    void operator()(QObject* object) const { object->deleteLater(); }
};

// How one exchange ended, from either transport, before the client's rules are applied.
struct HttpExchanged
{
    bool tooLarge = false;
    std::optional<ApiRequestError::Kind> fired;
    bool total = false;
    bool connected = false;
    bool sent = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    bool answered = false; // a status line arrived
    int statusCode = 0;
    QString statusMessage;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// The network module's transport: any host, https, redirects, multipart bodies. Throws
// ApiRequestError for a JSON body that cannot be written.
QCoro::Task<HttpExchanged>
exchangeOnNetwork(QNetworkAccessManager& network, const HttpRequest& request, const QUrl& url,
                  std::optional<std::chrono::milliseconds> connectTimeout,
                  std::optional<std::chrono::milliseconds> receiveTimeout);

// Plain sockets to a server on this machine (see LoopbackConnections::serves), reporting what
// happened in the network module's terms.
QCoro::Task<HttpExchanged>
exchangeOnLoopback(LoopbackConnections& connections, const HttpRequest& request, const QUrl& url,
                   std::optional<std::chrono::milliseconds> connectTimeout,
                   std::optional<std::chrono::milliseconds> receiveTimeout);

} // namespace vellumora
