/*
 * Runs HTTP/1.x exchanges over plain TCP sockets to hosts on this machine and keeps finished
 * connections for later requests. exchange() waits for a free place under its host and port;
 * exchangeOnce() then takes an idle connection or makes a new one, starts it and awaits settled.
 * From there socket and timer signals drive the connection, moving stage_ from the status line
 * through the headers to one of three body forms while reply_ fills up. Answers, failures and
 * timeouts all end in finish(), which emits settled. An exchange must have ended before start() is
 * called again, since both use the same stage, buffers and timers.
 */
#include "services/http/loopback_http.h"

#include "services/http/large_body.h"

#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QPointer>

#include <algorithm>
#include <deque>

namespace vellumora {

namespace {

// The network module's limit, which the local server's worker threads are sized for.
constexpr int kConnectionsPerOrigin = 6;
// A status line or header block this long is not an answer of ours.
constexpr qsizetype kMaxHeaderBytes = 1024 * 1024;
// Caps what is set aside on the word of a Content-Length alone. A longer body is still received;
// its buffer then grows as the bytes arrive.
constexpr qint64 kLargestReserve = 256ll * 1024 * 1024;
// Readers of large answers (SIMD JSON parsers) read a few bytes past the last one.
constexpr qint64 kRoomPastTheEnd = 64;

QString loopbackKey(const QString& host, quint16 port)
{
    return host.toLower() + QLatin1Char(':') + QString::number(port);
}

// Socket errors not listed here, such as an unreachable network, become UnknownNetworkError; the
// socket's own text still travels along in errorString.
QNetworkReply::NetworkError networkErrorOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

bool headerIs(const QByteArray& name, const char* expected)
{
    return name.compare(expected, Qt::CaseInsensitive) == 0;
}

// Whether a comma-separated header value names `token`.
bool listsToken(const QByteArray& value, const char* token)
{
    // Whole parts are compared, so "gzip, Chunked" names chunked but "xchunked" does not. An empty
    // value splits into one empty part and matches no token.
    for (const QByteArray& part : value.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

LoopbackConnection::LoopbackConnection(QString host, quint16 port)
    : host_(std::move(host)), port_(port)
{
    silence_.setSingleShot(true);
    deadline_.setSingleShot(true);
    // A deadline: a coarse timer may fire up to 5 % early.
    deadline_.setTimerType(Qt::PreciseTimer);
    // These handlers can run from inside a socket call such as abort(). That is why each of them,
    // or the method it calls, looks at stage_ before it touches the exchange.
    connect(&socket_, &QTcpSocket::connected, this, &LoopbackConnection::onConnected);
    connect(&socket_, &QTcpSocket::bytesWritten, this, &LoopbackConnection::onBytesWritten);
    connect(&socket_, &QTcpSocket::readyRead, this, &LoopbackConnection::onReadyRead);
    connect(&socket_, &QTcpSocket::disconnected, this, &LoopbackConnection::onDisconnected);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &LoopbackConnection::onError);
    connect(&silence_, &QTimer::timeout, this, &LoopbackConnection::onSilence);
    connect(&deadline_, &QTimer::timeout, this, &LoopbackConnection::onDeadline);
}

void LoopbackConnection::start(const LoopbackRequest& request)
{
    request_ = request;
    reply_ = {};
    stage_ = Stage::Status;
    // Also drops whatever the previous exchange left unparsed, so that it cannot be taken for the
    // start of this answer.
    in_.clear();
    inAt_ = 0;
    remaining_ = 0;
    headerBytes_ = 0;
    keepAlive_ = false;
    chunked_ = false;
    contentLength_.reset();
    // Read before everUsed_ is set: false for the first exchange on this object, true for all
    // later ones. exchange() needs it to tell a stale kept connection from a server that hangs up.
    reusedForThis_ = everUsed_;
    everUsed_ = true;
    if (request_.totalTimeout)
        deadline_.start(*request_.totalTimeout);
    // On a kept connection this timer runs too, although nothing has to be connected: it then
    // limits the wait for the first sign of life.
    if (request_.connectTimeout)
        silence_.start(*request_.connectTimeout);
    if (socket_.state() == QAbstractSocket::ConnectedState) {
        writeRequest();
        return;
    }
    socket_.connectToHost(host_, port_);
}

void LoopbackConnection::onConnected()
{
    // A small answer must not wait for a delayed acknowledgement.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    writeRequest();
}

void LoopbackConnection::writeRequest()
{
    if (stage_ == Stage::Done || stage_ == Stage::Idle)
        return;
    // Set before writing, because onBytesWritten() counts down from it. A head of 200 bytes and a
    // body of 1000 make 1200, and the request counts as sent once 1200 bytes are reported.
    toWrite_ = request_.head.size() + request_.body.size();
    // One write for a small request, so that it leaves as one segment.
    if (request_.body.size() < 64 * 1024) {
        socket_.write(request_.head + request_.body);
    } else {
        // Joining the two would copy the whole body once more just to save a segment.
        socket_.write(request_.head);
        socket_.write(request_.body);
    }
}

// Called whenever bytes move in either direction. It turns the shared timer from a connect limit
// into a receive limit and winds it up again each time, so a slow but steady answer does not time
// out. Without a receive limit the timer must be stopped, or the connect limit would go off in the
// middle of an answer.
void LoopbackConnection::lifeSign()
{
    reply_.connected = true;
    if (request_.receiveTimeout)
        silence_.start(*request_.receiveTimeout);
    else
        silence_.stop();
}

void LoopbackConnection::onBytesWritten(qint64 bytes)
{
    if (stage_ == Stage::Done || stage_ == Stage::Idle)
        return;
    lifeSign();
    toWrite_ -= bytes;
    if (toWrite_ <= 0)
        reply_.sent = true;
}

void LoopbackConnection::onReadyRead()
{
    if (stage_ == Stage::Done || stage_ == Stage::Idle) {
        // Bytes nobody asked for: this connection is out of step with the server.
        socket_.readAll();
        closed_ = true;
        return;
    }
    lifeSign();
    // An answer marks the request as sent even if bytesWritten has not caught up yet. reusable()
    // goes by toWrite_ instead, which this leaves alone.
    reply_.sent = true;
    reply_.answered = true;
    // Once the bytes that came along with the headers are used up, the rest of a body of known
    // length skips in_ and is copied only once.
    if (stage_ == Stage::FixedBody && inAt_ >= in_.size()) {
        readFixedBodyDirectly();
        return;
    }
    if (inAt_ > 0) {
        // Parsed bytes are removed here, once per arrival, rather than after each line, which
        // would move the rest of the buffer every time.
        in_.remove(0, inAt_);
        inAt_ = 0;
    }
    in_ += socket_.readAll();
    parse();
}

void LoopbackConnection::readFixedBodyDirectly()
{
    // Takes no more than belongs to this body: with 1000 bytes remaining and 1460 available, 1000
    // are read and 460 stay in the socket, where reusable() sees them and refuses to keep the
    // connection.
    const qint64 size = std::min(remaining_, socket_.bytesAvailable());
    QByteArray& body = reply_.body;
    if (request_.maxBodyBytes && body.size() + size > *request_.maxBodyBytes) {
        reply_.tooLarge = true;
        cut();
        finish();
        return;
    }
    const qint64 at = body.size();
    body.resize(at + size);
    const qint64 read = socket_.read(body.data() + at, size);
    // A short read, or -1 on error, shrinks the body back to what really arrived; otherwise it
    // would end in bytes that were never received.
    body.resize(at + std::max<qint64>(read, 0));
    remaining_ -= std::max<qint64>(read, 0);
    if (remaining_ == 0)
        finish();
}

std::optional<QByteArray> LoopbackConnection::takeLine()
{
    // For "HTTP/1.1 200 OK" with CR LF at position 0, the line feed is at 16: the line is returned
    // with its 15 characters, headerBytes_ grows by 17 and inAt_ becomes 17. If no line feed has
    // arrived, nothing is consumed and the next arrival tries again.
    const qsizetype end = in_.indexOf('\n', inAt_);
    if (end < 0)
        return std::nullopt;
    QByteArray line = in_.mid(inAt_, end - inAt_);
    if (line.endsWith('\r'))
        line.chop(1);
    headerBytes_ += end + 1 - inAt_;
    inAt_ = end + 1;
    return line;
}

// Works through in_ until it runs out of bytes or the exchange ends. The position survives in
// stage_, inAt_ and remaining_, so an answer may be split between arrivals at any byte.
void LoopbackConnection::parse()
{
    while (stage_ != Stage::Done) {
        if (stage_ == Stage::FixedBody || stage_ == Stage::ChunkData ||
            stage_ == Stage::UntilClose) {
            const qint64 available = in_.size() - inAt_;
            // If a chunk of 26 bytes has only 10 in the buffer, those 10 are appended, remaining_
            // drops to 16 and the loop leaves until more arrives. A body that lasts until the
            // close takes whatever is there.
            const qint64 size =
                stage_ == Stage::UntilClose ? available : std::min(remaining_, available);
            // On false, appendBody() has already settled the exchange, so nothing of it may be
            // touched any more.
            if (size > 0 && !appendBody(in_.constData() + inAt_, size))
                return;
            inAt_ += size;
            remaining_ -= size;
            if (stage_ == Stage::UntilClose || remaining_ > 0)
                return;
            if (stage_ == Stage::FixedBody) {
                finish();
                return;
            }
            stage_ = Stage::ChunkEnd;
            continue;
        }
        const std::optional<QByteArray> line = takeLine();
        if (!line) {
            // The unfinished line counts as well; without it, a peer that sends no line feed could
            // make in_ grow without end.
            if (in_.size() - inAt_ + headerBytes_ > kMaxHeaderBytes)
                fail(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid HTTP response"));
            return;
        }
        if (headerBytes_ > kMaxHeaderBytes) {
            fail(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid HTTP response"));
            return;
        }
        bool ok = true;
        switch (stage_) {
        case Stage::Status:
            ok = parseStatus(*line);
            stage_ = Stage::Headers;
            break;
        case Stage::Headers:
            if (!line->isEmpty()) {
                ok = parseHeader(*line);
            } else if (reply_.status >= 100 && reply_.status < 200) {
                // An interim answer; the real one follows.
                reply_.status = 0;
                reply_.headers.clear();
                stage_ = Stage::Status;
            } else {
                startBody();
            }
            break;
        case Stage::ChunkSize: {
            const qsizetype extension = line->indexOf(';');
            // "1a;name=x" is cut to "1a", which is 26 bytes. Size 0 marks the last chunk, after
            // which only trailers follow.
            const QByteArray size = (extension < 0 ? *line : line->left(extension)).trimmed();
            remaining_ = size.toLongLong(&ok, 16);
            ok = ok && remaining_ >= 0;
            stage_ = remaining_ == 0 ? Stage::Trailers : Stage::ChunkData;
            break;
        }
        case Stage::ChunkEnd:
            // Chunk data is followed by a bare line end. Anything else means the announced size
            // did not fit the data, and the rest can no longer be divided into chunks.
            ok = line->isEmpty();
            stage_ = Stage::ChunkSize;
            break;
        case Stage::Trailers:
            // Trailer lines are read and discarded, since the connection can serve the next
            // request only once the closing empty line has been consumed.
            if (line->isEmpty())
                finish();
            break;
        default:
            break;
        }
        if (!ok) {
            fail(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid HTTP response"));
            return;
        }
    }
}

// Works by fixed positions: the minor version at 7, a space at 8, the code at 9 to 11, the reason
// from 13. Twelve characters are enough, so "HTTP/1.1 200" passes with an empty reason.
bool LoopbackConnection::parseStatus(const QByteArray& line)
{
    // "HTTP/1.1 200 OK"
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line[8] != ' ')
        return false;
    httpOneOne_ = line[7] != '0';
    bool ok = false;
    reply_.status = line.mid(9, 3).toInt(&ok);
    reply_.reason = QString::fromLatin1(line.mid(13).trimmed());
    return ok && reply_.status >= 100;
}

bool LoopbackConnection::parseHeader(const QByteArray& line)
{
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return false;
    const QByteArray name = line.left(colon).trimmed();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (headerIs(name, "Content-Length")) {
        bool ok = false;
        const qint64 length = value.toLongLong(&ok);
        // A repeated Content-Length is accepted if it says the same; two different lengths would
        // leave the end of the body undecided.
        if (!ok || length < 0 || (contentLength_ && *contentLength_ != length))
            return false;
        contentLength_ = length;
    } else if (headerIs(name, "Transfer-Encoding")) {
        chunked_ = listsToken(value, "chunked");
    }
    // Repeated headers become one, as the network module hands them over.
    for (auto& [seen, text] : reply_.headers) {
        if (seen.compare(name, Qt::CaseInsensitive) == 0) {
            // Two Vary headers "a" and "b" become "a, b". Cookies are joined by a line feed,
            // because a comma may occur within a cookie, as in its expiry date.
            text += (headerIs(name, "Set-Cookie") ? "\n" : ", ") + value;
            return true;
        }
    }
    reply_.headers.append({name, value});
    return true;
}

void LoopbackConnection::startBody()
{
    QByteArray connection;
    for (const auto& [name, value] : reply_.headers)
        if (headerIs(name, "Connection"))
            connection = value;
    // HTTP/1.1 keeps the connection unless told to close, 1.0 closes it unless told to keep it.
    // This has to be settled before any finish() below, because reusable() is asked right after
    // it.
    keepAlive_ =
        httpOneOne_ ? !listsToken(connection, "close") : listsToken(connection, "keep-alive");
    const int status = reply_.status;
    // These answers have no body even if they carry a Content-Length; waiting for one would last
    // until a timer or the close.
    if (request_.expectsNoBody || status == 204 || status == 304) {
        finish();
        return;
    }
    // Checked before the length: if both headers are present, the chunk sizes decide where the
    // body ends.
    if (chunked_) {
        stage_ = Stage::ChunkSize;
        return;
    }
    // With neither chunks nor a length, only the close marks the end, so this connection cannot
    // carry another request.
    if (!contentLength_) {
        keepAlive_ = false;
        stage_ = Stage::UntilClose;
        return;
    }
    const qint64 length = *contentLength_;
    // Refused on the announcement alone, before body bytes are stored. error stays NoError here;
    // tooLarge is what tells the caller.
    if (request_.maxBodyBytes && length > *request_.maxBodyBytes) {
        reply_.tooLarge = true;
        cut();
        finish();
        return;
    }
    // A length of 1000 reserves 1064 bytes; one of 1 GiB reserves 256 MiB and 64 bytes.
    if (length > 0)
        reserveBody(reply_.body, std::min(length, kLargestReserve) + kRoomPastTheEnd);
    remaining_ = length;
    stage_ = Stage::FixedBody;
    if (length == 0)
        finish();
}

// Enforces the size limit as bytes arrive, which chunked bodies and those ending with the close
// depend on: their total is not known beforehand. A piece that would cross the limit is not stored
// even in part.
bool LoopbackConnection::appendBody(const char* data, qint64 size)
{
    if (request_.maxBodyBytes && reply_.body.size() + size > *request_.maxBodyBytes) {
        reply_.tooLarge = true;
        cut();
        finish();
        return false;
    }
    reply_.body.append(data, size);
    return true;
}

void LoopbackConnection::onDisconnected()
{
    closed_ = true;
    if (stage_ == Stage::Done || stage_ == Stage::Idle)
        return;
    // The last bytes may arrive together with the close. If they complete the answer,
    // onReadyRead() settles it and the fail() below finds the exchange done and does nothing.
    if (socket_.bytesAvailable() > 0)
        onReadyRead();
    if (stage_ == Stage::UntilClose) {
        finish();
        return;
    }
    fail(QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed"));
}

void LoopbackConnection::onError(QAbstractSocket::SocketError error)
{
    // The end of the connection is handled where it is reported as such.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    fail(networkErrorOf(error), socket_.errorString());
}

void LoopbackConnection::onSilence()
{
    if (stage_ == Stage::Done || stage_ == Stage::Idle)
        return;
    // One timer serves both limits; whether there has been a sign of life tells which of them ran
    // out.
    reply_.timedOut =
        reply_.connected ? LoopbackReply::Timer::Receive : LoopbackReply::Timer::Connect;
    fail(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
}

void LoopbackConnection::onDeadline()
{
    if (stage_ == Stage::Done || stage_ == Stage::Idle)
        return;
    reply_.timedOut = LoopbackReply::Timer::Total;
    fail(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
}

void LoopbackConnection::fail(QNetworkReply::NetworkError error, QString text)
{
    if (stage_ == Stage::Done || stage_ == Stage::Idle)
        return;
    reply_.error = error;
    reply_.errorString = std::move(text);
    cut();
    finish();
}

void LoopbackConnection::cut()
{
    // What the socket reports while it is being closed belongs to no exchange.
    const Stage was = stage_;
    // abort() may report the disconnection at once, and Done makes the handlers ignore it. The old
    // stage is put back afterwards because finish() does nothing when it finds Done.
    stage_ = Stage::Done;
    closed_ = true;
    silence_.stop();
    deadline_.stop();
    socket_.abort();
    stage_ = was;
}

void LoopbackConnection::drop()
{
    cut();
    stage_ = Stage::Done;
}

void LoopbackConnection::finish()
{
    // Keeps settled to one emission per exchange when several endings meet, such as a last byte
    // and a close.
    if (stage_ == Stage::Done)
        return;
    stage_ = Stage::Done;
    silence_.stop();
    deadline_.stop();
    // Whoever waits may start the next exchange on this connection from here: nothing after this.
    emit settled();
}

bool LoopbackConnection::settledAlready() const
{
    return stage_ == Stage::Done;
}

// True only if nothing of this exchange is left on the wire in either direction. closed_ is never
// reset, so a connection that was cut or lost stays unusable for good.
bool LoopbackConnection::reusable() const
{
    // An answer that came before the whole request was written leaves the rest unread.
    return !closed_ && keepAlive_ && stage_ == Stage::Done && toWrite_ <= 0 &&
           socket_.state() == QAbstractSocket::ConnectedState && socket_.bytesAvailable() == 0 &&
           socket_.bytesToWrite() == 0;
}

// Counts a request against its origin's connections for as long as it runs, however it ends.
struct LoopbackConnections::Lease
{
    Lease(LoopbackConnections& owner, QString key) : pool(&owner), key(std::move(key))
    {
        // The parameter of the same name has been moved from by now, hence this->key.
        ++owner.inUse_[this->key];
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease()
    {
        // A request may outlive the pool; then there is no count left to lower.
        if (!pool)
            return;
        --pool->inUse_[key];
        if (pool->waiting_.empty())
            return;
        // Later: a waiter resumed from here would run inside the end of another request.
        const std::coroutine_handle<> next = pool->waiting_.front();
        pool->waiting_.pop_front();
        QMetaObject::invokeMethod(
            pool, [next] { next.resume(); }, Qt::QueuedConnection);
    }
    QPointer<LoopbackConnections> pool;
    QString key;
};

namespace {

struct DropConnectionLater
{
    void operator()(LoopbackConnection* connection) const
    {
        // Dropped first, so that nothing settles any more, and deleted from the event loop: the
        // coroutine that lets go of a connection is often resumed from within that connection's
        // own signal.
        connection->drop();
        connection->deleteLater();
    }
};

using OwnedConnection = std::unique_ptr<LoopbackConnection, DropConnectionLater>;

// Waits in line until a request of the same origin ends. (A request always runs to its end, so a
// waiter is never abandoned.)
struct TurnForAConnection
{
    std::deque<std::coroutine_handle<>>& line;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) { line.push_back(waiter); }
    void await_resume() const noexcept {}
};

} // namespace

LoopbackConnections::~LoopbackConnections()
{
    // Later: the last handle of a client may go away inside a signal of one of them.
    for (LoopbackConnection* connection : idle_)
        DropConnectionLater()(connection);
}

bool LoopbackConnections::serves(const QString& scheme, const QString& host)
{
    if (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return false;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QCoro::Task<LoopbackReply> LoopbackConnections::exchange(LoopbackRequest request)
{
    const QString key = loopbackKey(request.host, request.port);
    // Asked again after each wake-up: the line is shared by all keys, and a newer request may have
    // taken the place before the queued resume ran.
    while (inUse_.value(key) >= kConnectionsPerOrigin)
        co_await TurnForAConnection{waiting_};
    // Held across both attempts, so a repeat on a new connection does not queue a second time.
    const Lease lease(*this, key);
    LoopbackReply reply = co_await exchangeOnce(request, false);
    // A kept connection the server had already closed fails before any answer: the request
    // never reached a handler, so it goes again on a new connection.
    const bool stale = reply.reused && !reply.answered &&
                       reply.timedOut == LoopbackReply::Timer::None &&
                       reply.error == QNetworkReply::RemoteHostClosedError;
    if (!stale)
        co_return reply;
    LoopbackReply again = co_await exchangeOnce(request, true);
    co_return again;
}

QCoro::Task<LoopbackReply> LoopbackConnections::exchangeOnce(const LoopbackRequest& request,
                                                             bool fresh)
{
    OwnedConnection connection;
    const QString key = loopbackKey(request.host, request.port);
    // Goes through the idle connections of this key, oldest first. One that the server has closed
    // meanwhile is taken off the list and dropped at the end of its round, until a usable one is
    // found or none is left.
    while (!fresh && !connection) {
        const auto found = std::find_if(idle_.begin(), idle_.end(), [&](LoopbackConnection* c) {
            return loopbackKey(c->host(), c->port()) == key;
        });
        if (found == idle_.end())
            break;
        OwnedConnection candidate(*found);
        idle_.erase(found);
        if (candidate->reusable())
            connection = std::move(candidate);
    }
    if (!connection)
        connection.reset(new LoopbackConnection(request.host, request.port));

    connection->start(request);
    // Starting can fail on the spot and emit settled before anyone listens; awaiting it after that
    // would never end.
    if (!connection->settledAlready())
        co_await qCoro(connection.get(), &LoopbackConnection::settled);
    LoopbackReply reply = connection->takeReply();
    reply.reused = connection->wasReused();
    // idle_ holds plain pointers, so ownership passes to it here. A connection that is not
    // reusable stays with its owner and is dropped on return.
    if (connection->reusable())
        idle_.push_back(connection.release());
    co_return reply;
}

} // namespace vellumora
