#include "services/http/http_transports.h"

#include "services/http/large_body.h"

#include "services/http/loopback_http.h"
#include "services/http/reply_bounds.h"

#include <QCoro/QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace vellumora {

namespace {

using Kind = ApiRequestError::Kind;

// Watches one reply for the two time-outs. Until the connection shows a first sign of life only
// the connect timer runs; after that every bit of progress restarts the receive timer. A timer
// that fires aborts the reply and records which time-out it was, unless the reply failed
// already and is about to end with its own error. The abort resumes the waiting
// coroutine at once, which ends this watch inside the timer's own signal: hence the timers are
// deleted later and every connection is cut when the watch ends.
class ReplyWatch
{
public:
    ReplyWatch(QNetworkReply* reply, std::optional<std::chrono::milliseconds> connectTimeout,
               std::optional<std::chrono::milliseconds> receiveTimeout,
               std::optional<std::chrono::milliseconds> totalTimeout = std::nullopt)
        : reply_(reply), receiveTimeout_(receiveTimeout)
    {
        connectTimer_->setSingleShot(true);
        receiveTimer_->setSingleShot(true);
        totalTimer_->setSingleShot(true);
        // A deadline: a coarse timer may fire up to 5 % early.
        totalTimer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(totalTimer_.get(), &QTimer::timeout, [this] {
            if (!abortable(*reply_))
                return;
            fired_ = connected_ ? Kind::ReceiveTimeout : Kind::ConnectionTimeout;
            total_ = true;
            reply_->abort();
        });
        if (totalTimeout)
            totalTimer_->start(*totalTimeout);
        QObject::connect(connectTimer_.get(), &QTimer::timeout, [this] {
            if (!abortable(*reply_))
                return;
            fired_ = Kind::ConnectionTimeout;
            reply_->abort();
        });
        QObject::connect(receiveTimer_.get(), &QTimer::timeout, [this] {
            if (!abortable(*reply_))
                return;
            fired_ = sent_ ? Kind::ReceiveTimeout : Kind::SendTimeout;
            reply_->abort();
        });
        QObject::connect(reply, &QNetworkReply::uploadProgress, connectTimer_.get(),
                         [this](qint64 sent, qint64) {
                             if (sent > 0)
                                 progress();
                         });
        const auto answered = [this] {
            sent_ = true;
            progress();
        };
        QObject::connect(reply, &QNetworkReply::requestSent, connectTimer_.get(), answered);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, connectTimer_.get(), answered);
        QObject::connect(reply, &QNetworkReply::readyRead, connectTimer_.get(), answered);
        QObject::connect(reply, &QNetworkReply::downloadProgress, connectTimer_.get(), answered);
        if (connectTimeout)
            connectTimer_->start(*connectTimeout);
    }

    ~ReplyWatch()
    {
        connectTimer_->stop();
        receiveTimer_->stop();
        totalTimer_->stop();
        QObject::disconnect(reply_, nullptr, connectTimer_.get(), nullptr);
        connectTimer_->disconnect();
        receiveTimer_->disconnect();
        totalTimer_->disconnect();
    }

    ReplyWatch(const ReplyWatch&) = delete;
    ReplyWatch& operator=(const ReplyWatch&) = delete;

    std::optional<Kind> fired() const { return fired_; }
    bool connected() const { return connected_; }
    bool sent() const { return sent_; }
    // The limit on the whole exchange fired.
    bool total() const { return total_; }

private:
    void progress()
    {
        connected_ = true;
        connectTimer_->stop();
        if (receiveTimeout_)
            receiveTimer_->start(*receiveTimeout_);
    }

    QNetworkReply* reply_;
    std::optional<std::chrono::milliseconds> receiveTimeout_;
    std::unique_ptr<QTimer, DeleteObjectLater> connectTimer_{new QTimer()};
    std::unique_ptr<QTimer, DeleteObjectLater> receiveTimer_{new QTimer()};
    std::unique_ptr<QTimer, DeleteObjectLater> totalTimer_{new QTimer()};
    std::optional<Kind> fired_;
    bool total_ = false;
    bool connected_ = false;
    bool sent_ = false;
};

QByteArray quotedParameter(const QString& text)
{
    // A quote or a line break in a name must not end the header value or start a new header.
    QByteArray bytes = text.toUtf8();
    bytes.replace('"', "%22");
    bytes.replace('\r', "");
    bytes.replace('\n', "");
    return '"' + bytes + '"';
}

QHttpMultiPart* buildMultipart(const HttpMultipartBody& body)
{
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const HttpFormPart& field : body.parts) {
        QHttpPart part;
        QByteArray disposition = "form-data; name=" + quotedParameter(field.name);
        if (!field.fileName.isNull()) {
            disposition += "; filename=" + quotedParameter(field.fileName);
            part.setRawHeader("Content-Type", field.contentType);
        }
        part.setRawHeader("Content-Disposition", disposition);
        part.setBody(field.value);
        multipart->append(part);
    }
    return multipart;
}

// Takes the answer's bytes as they arrive, into one buffer sized by the announced length: reading
// a large answer in one piece at the end would hold up the event loop for as long as the copy.
class BodyCollector
{
public:
    BodyCollector(QNetworkReply* reply, std::optional<qint64> cap)
        : reply_(reply), cap_(cap), body_(std::make_shared<QByteArray>())
    {
        connection_ = QObject::connect(reply, &QNetworkReply::readyRead, reply,
                                       [reply, cap, body = body_] { take(*reply, cap, *body); });
    }
    BodyCollector(const BodyCollector&) = delete;
    BodyCollector& operator=(const BodyCollector&) = delete;
    ~BodyCollector() { QObject::disconnect(connection_); }

    // Everything received, the rest included.
    QByteArray finish()
    {
        QObject::disconnect(connection_);
        take(*reply_, cap_, *body_);
        return std::move(*body_);
    }

private:
    static void take(QNetworkReply& reply, std::optional<qint64> cap, QByteArray& body)
    {
        const qint64 available = reply.bytesAvailable();
        if (available <= 0)
            return;
        if (body.isEmpty()) {
            constexpr qint64 kMaxReserve = 256ll * 1024 * 1024;
            bool known = false;
            const qint64 announced =
                reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            // With a little room after the end: readers of large answers (SIMD JSON parsers)
            // read a few bytes past the last one and can then work on the buffer in place.
            constexpr qint64 kRoomAfterEnd = 64;
            if (known && announced > 0)
                reserveBody(body, std::min({announced, cap.value_or(kMaxReserve), kMaxReserve}) +
                                      kRoomAfterEnd);
        }
        const qint64 at = body.size();
        body.resize(at + available);
        const qint64 read = reply.read(body.data() + at, available);
        body.resize(at + std::max<qint64>(read, 0));
    }

    QNetworkReply* reply_;
    std::optional<qint64> cap_;
    std::shared_ptr<QByteArray> body_;
    QMetaObject::Connection connection_;
};

} // namespace

QCoro::Task<HttpExchanged>
exchangeOnNetwork(QNetworkAccessManager& network, const HttpRequest& request, const QUrl& url,
                  std::optional<std::chrono::milliseconds> connectTimeout,
                  std::optional<std::chrono::milliseconds> receiveTimeout)
{
    QNetworkRequest wire(url);
    if (request.maxRedirects) {
        wire.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::NoLessSafeRedirectPolicy);
        wire.setMaximumRedirectsAllowed(*request.maxRedirects);
    }
    for (const auto& [name, value] : request.headers) {
        // A multipart body brings its own content type with the boundary in it.
        if (std::holds_alternative<HttpMultipartBody>(request.body) &&
            name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            continue;
        wire.setRawHeader(name, value);
    }

    QNetworkReply* sent = nullptr;
    if (const auto* json = std::get_if<nlohmann::ordered_json>(&request.body)) {
        QByteArray payload;
        try {
            payload = QByteArray::fromStdString(json->dump());
        } catch (const nlohmann::json::exception& error) {
            throw ApiRequestError(Kind::Unknown, request, url,
                                  QStringLiteral("Body is not valid JSON: ") + error.what());
        }
        if (!request.header("Content-Type"))
            wire.setRawHeader("Content-Type", "application/json");
        sent = network.sendCustomRequest(wire, request.method, payload);
    } else if (const auto* encoded = std::get_if<HttpEncodedJson>(&request.body)) {
        if (!request.header("Content-Type"))
            wire.setRawHeader("Content-Type", "application/json");
        sent = network.sendCustomRequest(wire, request.method, encoded->text);
    } else if (const auto* form = std::get_if<HttpMultipartBody>(&request.body)) {
        QHttpMultiPart* multipart = buildMultipart(*form);
        sent = network.sendCustomRequest(wire, request.method, multipart);
        multipart->setParent(sent);
    } else if (request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
        sent = network.sendCustomRequest(wire, request.method, QByteArray());
    } else {
        sent = network.sendCustomRequest(wire, request.method);
    }
    const std::unique_ptr<QNetworkReply, DeleteObjectLater> reply(sent);

    ReplyWatch watch(reply.get(), connectTimeout, receiveTimeout, request.totalTimeout);
    // The time limits are the watch's, which tells them apart; the size is the bounds'.
    const auto* bounds = new ReplyBounds(reply.get(), request.maxResponseBytes, std::nullopt);
    BodyCollector collector(reply.get(), request.maxResponseBytes);
    co_await reply.get();
    HttpExchanged exchanged;
    exchanged.tooLarge = bounds->tooLarge();
    exchanged.body = exchanged.tooLarge ? QByteArray() : collector.finish();
    exchanged.fired = watch.fired();
    exchanged.total = watch.total();
    exchanged.connected = watch.connected();
    exchanged.sent = watch.sent();
    exchanged.error = reply->error();
    exchanged.errorString = reply->errorString();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    exchanged.answered = status.isValid();
    exchanged.statusCode = status.toInt();
    exchanged.statusMessage =
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        exchanged.headers.append({name, value});
    co_return exchanged;
}

namespace {

// A header line must not be able to end early or start another one.
QByteArray headerText(QByteArray text)
{
    text.replace('\r', "");
    text.replace('\n', "");
    return text;
}

// The request as it goes on the wire to a server on this machine. No compression is offered:
// packing an answer on loopback costs more than sending it.
LoopbackRequest loopbackRequest(const HttpRequest& request, const QUrl& url)
{
    LoopbackRequest local;
    local.host = url.host();
    local.port = static_cast<quint16>(url.port(80));
    local.totalTimeout = request.totalTimeout;
    local.maxBodyBytes = request.maxResponseBytes;
    local.expectsNoBody = request.method == "HEAD";
    bool json = false;
    if (const auto* document = std::get_if<nlohmann::ordered_json>(&request.body)) {
        try {
            local.body = QByteArray::fromStdString(document->dump());
        } catch (const nlohmann::json::exception& error) {
            throw ApiRequestError(Kind::Unknown, request, url,
                                  QStringLiteral("Body is not valid JSON: ") + error.what());
        }
        json = true;
    } else if (const auto* encoded = std::get_if<HttpEncodedJson>(&request.body)) {
        local.body = encoded->text;
        json = true;
    }

    QByteArray target =
        url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1 && url.port() != 80)
        host += ':' + QByteArray::number(url.port());

    QByteArray& head = local.head;
    head.reserve(256 + target.size());
    head += headerText(request.method) + ' ' + headerText(target) + " HTTP/1.1\r\nHost: " + host +
            "\r\n";
    for (const auto& [name, value] : request.headers) {
        if (name.compare("Host", Qt::CaseInsensitive) == 0 ||
            name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            continue;
        head += headerText(name) + ": " + headerText(value) + "\r\n";
    }
    if (json && !request.header("Content-Type"))
        head += "Content-Type: application/json\r\n";
    if (!local.body.isEmpty() || request.method == "POST" || request.method == "PUT" ||
        request.method == "PATCH")
        head += "Content-Length: " + QByteArray::number(local.body.size()) + "\r\n";
    head += "\r\n";
    return local;
}

// The code the network module gives an answer with this status, so that either transport
// reports a refused request the same way.
QNetworkReply::NetworkError networkErrorForStatus(int status)
{
    switch (status) {
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        if (status >= 400 && status < 500)
            return QNetworkReply::UnknownContentError;
        if (status >= 500 && status < 600)
            return QNetworkReply::UnknownServerError;
        return QNetworkReply::NoError;
    }
}

} // namespace

QCoro::Task<HttpExchanged>
exchangeOnLoopback(LoopbackConnections& connections, const HttpRequest& request, const QUrl& url,
                   std::optional<std::chrono::milliseconds> connectTimeout,
                   std::optional<std::chrono::milliseconds> receiveTimeout)
{
    LoopbackRequest local = loopbackRequest(request, url);
    local.connectTimeout = connectTimeout;
    local.receiveTimeout = receiveTimeout;
    LoopbackReply reply = co_await connections.exchange(std::move(local));
    HttpExchanged exchanged;
    exchanged.tooLarge = reply.tooLarge;
    switch (reply.timedOut) {
    case LoopbackReply::Timer::None:
        break;
    case LoopbackReply::Timer::Connect:
        exchanged.fired = Kind::ConnectionTimeout;
        break;
    case LoopbackReply::Timer::Receive:
        exchanged.fired = reply.sent ? Kind::ReceiveTimeout : Kind::SendTimeout;
        break;
    case LoopbackReply::Timer::Total:
        exchanged.fired = reply.connected ? Kind::ReceiveTimeout : Kind::ConnectionTimeout;
        exchanged.total = true;
        break;
    }
    exchanged.connected = reply.connected;
    exchanged.sent = reply.sent;
    // A broken answer is no answer, even after a good status line.
    exchanged.answered = reply.status > 0 && reply.error != QNetworkReply::ProtocolFailure;
    exchanged.error =
        reply.error != QNetworkReply::NoError ? reply.error : networkErrorForStatus(reply.status);
    exchanged.errorString = std::move(reply.errorString);
    exchanged.statusCode = reply.status;
    exchanged.statusMessage = std::move(reply.reason);
    exchanged.headers = std::move(reply.headers);
    exchanged.body = std::move(reply.body);
    co_return exchanged;
}

} // namespace vellumora
