/*
 * Sends HTTP requests as coroutines and turns whatever comes back into either a response or an
 * ApiRequestError. A request passes through the request hooks, has its URL resolved against the
 * base URL, and then goes out over one of two transports: plain loopback connections, or Qt's
 * network module. Both fill the same neutral record, and one function then applies size limits,
 * time-outs and status rules to it, so the two are judged alike. Failures travel through the error
 * hooks, which may replace them with a response. Settings, hooks and the lazily created transports
 * sit in one shared state behind the client handle.
 */
#include "services/http_client.h"

#include "services/loopback_http.h"

#include <QCoro/QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace vellumora {

namespace {

using Kind = ApiRequestError::Kind;

// Owning pointers with this deleter hand the object to the event loop instead of destroying it on
// the spot. An object may lose its owner while one of its own signals is still being delivered,
// and a direct delete would pull it away from under that call.
struct DeleteReplyLater
{
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Watches one reply for the two time-outs. Until the connection shows a first sign of life only
// the connect timer runs; after that every bit of progress restarts the receive timer. A timer
// that fires aborts the reply and records which time-out it was. The abort resumes the waiting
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
        // The flags are written before abort() because the abort finishes the reply at once and
        // the coroutine reads them while this slot is still running. By the time abort() returns
        // the watch may be gone, so nothing here may touch a member after it.
        QObject::connect(totalTimer_.get(), &QTimer::timeout, [this] {
            // The total limit has no error kind of its own: it counts as a connection time-out
            // until the first progress and as a receive time-out afterwards, and total_ tells it
            // apart when the message is written.
            fired_ = connected_ ? Kind::ReceiveTimeout : Kind::ConnectionTimeout;
            total_ = true;
            reply_->abort();
        });
        if (totalTimeout)
            totalTimer_->start(*totalTimeout);
        QObject::connect(connectTimer_.get(), &QTimer::timeout, [this] {
            fired_ = Kind::ConnectionTimeout;
            reply_->abort();
        });
        QObject::connect(receiveTimer_.get(), &QTimer::timeout, [this] {
            // This timer covers both directions. Upload progress restarts it but leaves sent_
            // false, so a stall halfway through the body is a send time-out, while silence after
            // the request has gone out is a receive time-out.
            fired_ = sent_ ? Kind::ReceiveTimeout : Kind::SendTimeout;
            reply_->abort();
        });
        // The connect timer serves as the context object of the reply connections, which lets the
        // destructor cut them with one disconnect call. A report of zero bytes sent is no sign of
        // life and must not end the connect phase.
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
        // Without a connect time-out the wait for the first sign of life is bounded by the total
        // limit alone, since the receive timer starts only in progress().
        if (connectTimeout)
            connectTimer_->start(*connectTimeout);
    }

    // Needs the reply to be alive still, so the owner has to declare the watch after the reply.
    // The timers outlive this object until the event loop deletes them; stopped and disconnected,
    // they can no longer call into it.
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
        // start() on a running timer begins the interval anew. With a limit of 10 s and data at 0,
        // 8 and 15 s the timer fires at 25 s, not at 10 s.
        if (receiveTimeout_)
            receiveTimer_->start(*receiveTimeout_);
    }

    QNetworkReply* reply_;
    std::optional<std::chrono::milliseconds> receiveTimeout_;
    std::unique_ptr<QTimer, DeleteReplyLater> connectTimer_{new QTimer()};
    std::unique_ptr<QTimer, DeleteReplyLater> receiveTimer_{new QTimer()};
    std::unique_ptr<QTimer, DeleteReplyLater> totalTimer_{new QTimer()};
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
        // Null and empty differ here: a null file name makes a plain field, whereas an empty one
        // still makes a file part, with filename="" and its content type.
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

// Takes the answer's bytes as they arrive, into one buffer sized by the announced length: reading
// a large answer in one piece at the end would hold up the event loop for as long as the copy.
class BodyCollector
{
public:
    BodyCollector(QNetworkReply* reply, std::optional<qint64> cap)
        : reply_(reply), cap_(cap), body_(std::make_shared<QByteArray>())
    {
        // The slot captures its own share of the buffer and the reply, not this object, so it
        // depends on nothing that goes away with the collector. The reply is the context, which
        // ends the connection together with it.
        connection_ = QObject::connect(reply, &QNetworkReply::readyRead, reply,
                                       [reply, cap, body = body_] { take(*reply, cap, *body); });
    }
    BodyCollector(const BodyCollector&) = delete;
    BodyCollector& operator=(const BodyCollector&) = delete;
    ~BodyCollector() { QObject::disconnect(connection_); }

    // Everything received, the rest included.
    QByteArray finish()
    {
        // Bytes that arrived without a further readyRead are fetched here. The buffer is moved
        // out, so this is to be called once.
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
        // An empty buffer means the first piece, the one moment where reserving costs no copy. By
        // then the headers have arrived, so the announced length can be read.
        if (body.isEmpty()) {
            constexpr qint64 kMaxReserve = 256ll * 1024 * 1024;
            bool known = false;
            const qint64 announced =
                reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            // With a little room after the end: readers of large answers (SIMD JSON parsers)
            // read a few bytes past the last one and can then work on the buffer in place.
            constexpr qint64 kRoomAfterEnd = 64;
            // The announced length is only a claim and is therefore bounded: with 1,000,000
            // announced and a cap of 500,000, room for 500,064 bytes is reserved. The cap merely
            // sizes the buffer here; a longer body still grows it, and enforcing the limit is left
            // to the caller.
            if (known && announced > 0)
                body.reserve(std::min({announced, cap.value_or(kMaxReserve), kMaxReserve}) +
                             kRoomAfterEnd);
        }
        const qint64 at = body.size();
        body.resize(at + available);
        const qint64 read = reply.read(body.data() + at, available);
        // read() may give less than was available, or -1 on an error. From 100 bytes with 50
        // available and 30 read, the size goes 100, 150, 130; an error puts it back to 100.
        body.resize(at + std::max<qint64>(read, 0));
    }

    QNetworkReply* reply_;
    std::optional<qint64> cap_;
    std::shared_ptr<QByteArray> body_;
    QMetaObject::Connection connection_;
};

// How one exchange ended, from either transport, before the client's rules are applied.
struct Exchanged
{
    bool tooLarge = false;
    std::optional<Kind> fired;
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

HttpResponse readResponse(Exchanged& exchanged, const HttpRequest& request)
{
    HttpResponse response;
    response.statusCode = exchanged.statusCode;
    response.statusMessage = std::move(exchanged.statusMessage);
    response.requestPath = request.path;
    response.headers = std::move(exchanged.headers);
    response.bytes = std::move(exchanged.body);
    if (request.responseType == HttpResponseType::Json && !response.bytes.isEmpty()) {
        // Parsing is told not to throw. A body that is not JSON, such as an HTML error page, ends
        // up in data as plain text instead, and bytes keeps the raw answer in both cases. An empty
        // body leaves data as it was constructed.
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

QCoro::Task<void> applyBearerToken(HttpClient::TokenSource source, HttpRequest& request,
                                   HttpClient client)
{
    // source, request and client have to outlast this suspension: source and client are copies in
    // the coroutine's frame, while request is a reference that the awaiting sender keeps alive.
    const std::optional<QString> token = co_await source();
    if (!token || token->isEmpty())
        co_return;
    // Checked after the read: the base URL is the one the request will really be sent against.
    if (!HttpClient::sameOrigin(client.resolveUrl(request), QUrl(client.baseUrl())))
        co_return;
    request.setHeader("Authorization", "Bearer " + token->toUtf8());
}

// The network module's transport: any host, https, redirects, multipart bodies.
QCoro::Task<Exchanged> exchangeOnNetwork(QNetworkAccessManager& network, const HttpRequest& request,
                                         const QUrl& url,
                                         std::optional<std::chrono::milliseconds> connectTimeout,
                                         std::optional<std::chrono::milliseconds> receiveTimeout)
{
    QNetworkRequest wire(url);
    // Left unset, the network module's own redirect rules apply. The policy set here follows
    // redirects but refuses a step from https down to http.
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
            // dump() throws when a string in the document is not valid UTF-8. That is turned into
            // the client's own error before anything has been sent.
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
        // The network module reads the parts while it uploads, so they have to live as long as the
        // reply. As its child they are deleted with it.
        multipart->setParent(sent);
    } else if (request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
        sent = network.sendCustomRequest(wire, request.method, QByteArray());
    } else {
        sent = network.sendCustomRequest(wire, request.method);
    }
    const std::unique_ptr<QNetworkReply, DeleteReplyLater> reply(sent);

    ReplyWatch watch(reply.get(), connectTimeout, receiveTimeout, request.totalTimeout);
    bool tooLarge = false;
    QMetaObject::Connection capWatch;
    if (request.maxResponseBytes) {
        const qint64 cap = *request.maxResponseBytes;
        QNetworkReply* raw = reply.get();
        capWatch = QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                                    [raw, cap, &tooLarge](qint64 received, qint64 total) {
                                        // An unknown total is -1 and does not exceed the cap. With
                                        // a cap of 1000, an announced 5000 aborts at the first
                                        // report, an unannounced body once more than 1000 bytes
                                        // are reported. The flag is set before abort(), which
                                        // resumes the coroutine, and it also keeps a report made
                                        // during the abort from aborting again.
                                        if (!tooLarge && (received > cap || total > cap)) {
                                            tooLarge = true;
                                            raw->abort();
                                        }
                                    });
    }
    BodyCollector collector(reply.get(), request.maxResponseBytes);
    co_await reply.get();
    // The slot refers to tooLarge in this frame, so it must be cut before the frame ends. Without
    // a cap the handle is empty and this does nothing.
    QObject::disconnect(capWatch);
    Exchanged exchanged;
    exchanged.body = collector.finish();
    exchanged.tooLarge = tooLarge;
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
    // An answer to HEAD may announce a length without sending any bytes, so a reader that went by
    // the length would wait in vain.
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

    // The target is path and query alone: of a URL that ends in :8080/a?x=1#top only /a?x=1 is
    // kept. A URL without a path gives an empty text or one that starts with "?", and the request
    // line needs the leading slash.
    QByteArray target =
        url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    // Only an IPv6 address has a colon in it, and it needs brackets so that a port can follow: ::1
    // with port 8080 becomes [::1]:8080.
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1 && url.port() != 80)
        host += ':' + QByteArray::number(url.port());

    QByteArray& head = local.head;
    head.reserve(256 + target.size());
    head += headerText(request.method) + ' ' + headerText(target) + " HTTP/1.1\r\nHost: " + host +
            "\r\n";
    for (const auto& [name, value] : request.headers) {
        // Both headers are written here from the URL and the real body size; a copy from the
        // caller would put a second, perhaps different, value on the wire.
        if (name.compare("Host", Qt::CaseInsensitive) == 0 ||
            name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            continue;
        head += headerText(name) + ": " + headerText(value) + "\r\n";
    }
    if (json && !request.header("Content-Type"))
        head += "Content-Type: application/json\r\n";
    // For these methods the length is written even when it is 0, so the server knows that no body
    // follows.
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
        // Statuses without a code of their own fall back by range: 422 gives UnknownContentError,
        // 502 gives UnknownServerError, and 200 or 304 no error at all.
        if (status >= 400 && status < 500)
            return QNetworkReply::UnknownContentError;
        if (status >= 500 && status < 600)
            return QNetworkReply::UnknownServerError;
        return QNetworkReply::NoError;
    }
}

QCoro::Task<Exchanged> exchangeOnLoopback(LoopbackConnections& connections, LoopbackRequest request)
{
    LoopbackReply reply = co_await connections.exchange(std::move(request));
    Exchanged exchanged;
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
    // A transport error goes first; only when there was none does the status decide. A complete
    // 404 thus becomes ContentNotFoundError, while an answer that broke off after its 404 status
    // line keeps the transport's error.
    exchanged.error =
        reply.error != QNetworkReply::NoError ? reply.error : networkErrorForStatus(reply.status);
    exchanged.errorString = std::move(reply.errorString);
    exchanged.statusCode = reply.status;
    exchanged.statusMessage = std::move(reply.reason);
    exchanged.headers = std::move(reply.headers);
    exchanged.body = std::move(reply.body);
    co_return exchanged;
}

// The client's rules over what came back: limits, time-outs, transport failures, statuses.
HttpResponse settle(const HttpRequest& request, const QUrl& url, Exchanged exchanged,
                    std::optional<std::chrono::milliseconds> connectTimeout,
                    std::optional<std::chrono::milliseconds> receiveTimeout)
{
    // Limits are checked before the error code: cutting a reply off leaves a cancel error in it,
    // which would otherwise hide the real cause.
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
    // For example, a 404 has network error code 203 and goes on to the status check, but a 407 has
    // code 105 and fails here, without a response attached.
    if (!answered || transportFailure) {
        throw ApiRequestError(networkError == QNetworkReply::NoError
                                  ? Kind::Unknown
                                  : ApiRequestError::kindForNetworkError(
                                        networkError, exchanged.connected, exchanged.sent),
                              request, url, exchanged.errorString, std::nullopt, networkError);
    }

    HttpResponse response = readResponse(exchanged, request);
    // A caller's own rule replaces the usual success test entirely; with one that accepts 404, a
    // 404 is returned like any other answer.
    const bool accepted =
        request.acceptStatus ? request.acceptStatus(response.statusCode) : response.isSuccess();
    if (!accepted) {
        QString detail = QStringLiteral("Status %1").arg(response.statusCode);
        if (!response.statusMessage.isEmpty())
            detail += QLatin1Char(' ') + response.statusMessage;
        throw ApiRequestError(Kind::BadResponse, request, url, detail, std::move(response),
                              networkError);
    }
    return response;
}

} // namespace

// Shared by the copies of a client handle, so a setting changed through one is seen by the others.
// The transports are created on first use, hence a client that has only used loopback has built no
// network manager.
struct HttpClient::State
{
    QString baseUrl;
    std::optional<Milliseconds> connectTimeout;
    std::optional<Milliseconds> receiveTimeout;
    std::vector<RequestHook> requestHooks;
    std::vector<ErrorHook> errorHooks;
    // Deleted later: the last handle may go away inside a signal of one of its replies.
    std::unique_ptr<QNetworkAccessManager, DeleteReplyLater> manager;
    std::unique_ptr<LoopbackConnections, DeleteReplyLater> loopbackConnections;

    LoopbackConnections& loopback()
    {
        if (!loopbackConnections)
            loopbackConnections.reset(new LoopbackConnections());
        return *loopbackConnections;
    }

    QNetworkAccessManager& network()
    {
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
    // A request that is still waiting in its hooks already uses the new address, because the URL
    // is resolved for sending only after they have run.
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

// Hooks run in the order in which they were added, each on the request as the one before left it.
void HttpClient::addRequestHook(RequestHook hook)
{
    state_->requestHooks.push_back(std::move(hook));
}
void HttpClient::addErrorHook(ErrorHook hook)
{
    state_->errorHooks.push_back(std::move(hook));
}

// Other schemes are not recognised: a text that begins with ftp: counts as a relative path and is
// joined to the base URL.
bool HttpClient::isAbsolute(const QString& path)
{
    return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// An invalid URL or one without a host matches nothing, so bearerTokenHook() adds no token then.
// Ports are compared with the scheme's default filled in: https without a port equals https with
// port 443.
bool HttpClient::sameOrigin(const QUrl& a, const QUrl& b)
{
    if (!a.isValid() || !b.isValid() || a.host().isEmpty())
        return false;
    const QString scheme = a.scheme().toLower();
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(scheme)) == b.port(defaultPort(scheme));
}

QUrl HttpClient::resolveUrl(const HttpRequest& request) const
{
    QString text = request.path;
    if (!isAbsolute(text)) {
        QString base = state_->baseUrl;
        // Trailing slashes go first, then one is put in if the path lacks it: base "h/api//" with
        // "users" or "/users" gives "h/api/users". An empty path gives the base without its
        // trailing slashes.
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
        // Parameters are added to a query already in the path: "/a?x=1" with y = "2 3" ends as
        // x=1&y=2%203. Working on the encoded form keeps existing escapes from being decoded, and
        // a repeated key is sent repeatedly.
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

    // The failure is carried out of the try block because co_await is not allowed inside a catch
    // handler, and the error hooks have to be awaited.
    std::optional<ApiRequestError> failure;
    try {
        HttpRequest prepared = request;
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

    for (const ErrorHook& hook : errorHooks) {
        // Each hook sees the failure as the previous one left it. The first one to resolve it ends
        // the chain, and later hooks are not asked; if none does, the last error is thrown.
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
    Exchanged exchanged;
    // The loopback path takes neither an explicit redirect limit nor multipart bodies, so requests
    // with either go to the network module even for a local host.
    if (LoopbackConnections::serves(scheme, url.host()) && !request.maxRedirects &&
        !std::holds_alternative<HttpMultipartBody>(request.body)) {
        LoopbackRequest local = loopbackRequest(request, url);
        local.connectTimeout = connectTimeout;
        local.receiveTimeout = receiveTimeout;
        exchanged = co_await exchangeOnLoopback(state_->loopback(), std::move(local));
        // The network module follows redirects unless told otherwise. Our own servers send none,
        // but another program on this machine may: such a request goes again through it.
        const bool redirected =
            exchanged.statusCode >= 300 && exchanged.statusCode < 400 &&
            exchanged.statusCode != 304 &&
            std::any_of(exchanged.headers.cbegin(), exchanged.headers.cend(),
                        [](const auto& header) {
                            return header.first.compare("Location", Qt::CaseInsensitive) == 0;
                        });
        // 304 is left out above as it answers a conditional request and leads nowhere; a 3xx
        // without Location is settled as it stands.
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
    // send() takes the request by value and keeps it in its own frame, so the task returned here
    // does not depend on this function's locals.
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
