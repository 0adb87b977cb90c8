#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vellumora {

// What a loopback exchange is asked to do: the request line, headers and body already decided.
struct LoopbackRequest
{
    QString host;
    quint16 port = 0;
    QByteArray head; // request line and headers, ending with the empty line
    QByteArray body;
    bool expectsNoBody = false; // a HEAD request
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::optional<std::chrono::milliseconds> totalTimeout;
    std::optional<qint64> maxBodyBytes;
};

// What came back, or how it failed. `error` uses the network module's codes so that callers see
// the same failures from either transport.
struct LoopbackReply
{
    int status = 0; // 0: no status line arrived
    QString reason;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    enum class Timer { None, Connect, Receive, Total } timedOut = Timer::None;
    bool tooLarge = false;
    bool connected = false; // the connection showed a first sign of life
    bool sent = false;      // the whole request was written
    bool answered = false;  // any byte of an answer arrived
    bool reused = false;    // it went out on a connection an earlier exchange had used
};

// One kept-alive connection and its timers, reused from request to request: the connect timer
// and the receive timer share one single-shot timer, the limit on the whole exchange has its own.
class LoopbackConnection : public QObject
{
    Q_OBJECT
public:
    explicit LoopbackConnection(QString host, quint16 port);

    // Starts one exchange; `settled` is emitted once when it is over (answer, failure or timer).
    void start(const LoopbackRequest& request);
    // The outcome of the exchange that settled last.
    LoopbackReply takeReply() { return std::move(reply_); }
    // Whether the connection may carry another request.
    bool reusable() const;
    bool settledAlready() const;
    // Ends the exchange under way without settling it, and the connection with it.
    void drop();

    const QString& host() const { return host_; }
    quint16 port() const { return port_; }
    // Whether this exchange went out on a connection an earlier one had used.
    bool wasReused() const { return reusedForThis_; }

signals:
    void settled();

private:
    enum class Stage {
        Idle,
        Status,
        Headers,
        FixedBody,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailers,
        UntilClose,
        Done
    };

    void onConnected();
    void writeRequest();
    void onBytesWritten(qint64 bytes);
    void onReadyRead();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    void onSilence();
    void onDeadline();
    void lifeSign();
    void parse();
    bool parseStatus(const QByteArray& line);
    bool parseHeader(const QByteArray& line);
    void startBody();
    bool appendBody(const char* data, qint64 size);
    void readFixedBodyDirectly();
    void fail(QNetworkReply::NetworkError error, QString text);
    void cut();
    void finish();
    std::optional<QByteArray> takeLine();

    QString host_;
    quint16 port_;
    QTcpSocket socket_;
    QTimer silence_;
    QTimer deadline_;
    LoopbackRequest request_;
    LoopbackReply reply_;
    Stage stage_ = Stage::Idle;
    QByteArray in_;
    qsizetype inAt_ = 0;
    qint64 toWrite_ = 0;
    qint64 remaining_ = 0; // of a fixed body or a chunk
    qint64 headerBytes_ = 0;
    bool keepAlive_ = false;
    bool httpOneOne_ = false;
    bool closed_ = false;
    bool everUsed_ = false;
    bool reusedForThis_ = false;
    bool chunked_ = false;
    std::optional<qint64> contentLength_;
};

// The connections of one client to the core's own server on this machine, spoken over plain
// sockets on the calling thread. The network module runs every request through its own thread and
// reads the status line and headers a byte at a time; for a local answer of a few hundred bytes
// that took most of the time. Like the network module, at most six connections per host and port;
// further requests wait for one.
class LoopbackConnections : public QObject
{
public:
    ~LoopbackConnections() override;

    // Loopback hosts only, and plain HTTP.
    static bool serves(const QString& scheme, const QString& host);

    QCoro::Task<LoopbackReply> exchange(LoopbackRequest request);

private:
    struct Lease;
    QCoro::Task<LoopbackReply> exchangeOnce(const LoopbackRequest& request, bool fresh);

    QHash<QString, int> inUse_;
    std::deque<std::coroutine_handle<>> waiting_;
    std::vector<LoopbackConnection*> idle_;
};

} // namespace vellumora
