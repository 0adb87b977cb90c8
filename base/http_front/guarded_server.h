#pragma once

#include "base/http_front/tls_session.h"

#include <httplib.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vellumora::http_front {

// What one server lets a stranger make it hold. The defaults suit a listener that other machines
// reach; each server sets its own. Every budget is shared fairly between sources (an IPv4 address,
// an IPv6 /64): a source holds at most its share, and when a budget is full the source that holds
// the most gives way, never the newcomer alone.
struct ServerLimits
{
    // The largest request body, counted after any transfer or content encoding is undone.
    std::size_t maxBodyBytes = 16u * 1024u * 1024u;
    // Request body bytes held by all connections at once, reserved as they are unpacked; past it
    // the connection holding the most gives way (503), or the newcomer is refused when it is that.
    std::size_t bodyBudget = 64u * 1024u * 1024u;
    // A source's share of the body budget (0: all of it).
    std::size_t bodySharePerSource = 0;
    // A request whose body is at most this many bytes (pairing, hello, health) is small: small
    // bodies may pass the body budget by `smallBodyBudget`, so they are answered while bulk
    // bodies wait.
    std::size_t smallBodyBytes = 64u * 1024u;
    std::size_t smallBodyBudget = 4u * 1024u * 1024u;
    // Answer bytes waiting for slow readers; past it the reader holding the most gives way (its
    // answer dropped), else the answer is kept and is the next to give way. Handlers never wait
    // for their readers; a large body is sent from where the handler made it, never copied.
    std::size_t answerBudget = 256u * 1024u * 1024u;
    // A source's share of the answer budget (0: all of it).
    std::size_t answerSharePerSource = 0;
    // Threads that run the handlers (and read and write between them).
    unsigned threads = 4;
    // Of those, how many may run bulk requests at once (0: a quarter, at least one): small
    // routes always find a thread.
    unsigned bulkThreads = 0;
    // Open connections from one source (0: no limit; a loopback-only server has one source).
    std::size_t connectionsPerAddress = 16;
    // Open connections in all, within the process's one reserve of descriptors; when full, the
    // source holding the most connections gives one up (its longest idle, else its oldest).
    std::size_t maxConnections = 8192;
    // A connection that sends nothing of a request for this long is closed.
    std::chrono::milliseconds idleTimeout{5000};
    // A request's head (and a TLS handshake) must arrive whole within this time of its first byte.
    std::chrono::milliseconds headTimeout{10000};
    // A body must arrive whole within this time after the head, plus its length at the slowest
    // rate below: one deadline for the whole body, however its bytes trickle.
    std::chrono::milliseconds bodyTimeout{30000};
    std::size_t slowestBytesPerSecond = 256u * 1024u;
    // A body is dropped early when nothing of it arrives for this long, or when, this long after
    // its head, it has arrived at less than `minimumBytesPerSecond` on average.
    std::chrono::milliseconds stallTimeout{5000};
    std::size_t minimumBytesPerSecond = 32u * 1024u;
    // An answer must be taken by the reader within this time, plus its length at the slowest rate.
    std::chrono::milliseconds answerTimeout{30000};
};

// An HTTP/1.1 server for strangers: its routes are those of the HTTP library's server it is, but
// connections are its own. Threads wait on one event queue: a request is read whole (head within
// its deadline, body within its deadline and its cap, unpacked) without a thread waiting on its
// bytes, and only then does a thread run its handler; answers are written without waiting on slow
// readers. Idle and trickling connections thus hold no thread, and deadlines are per request, not
// per byte.
class GuardedServer : public httplib::Server
{
public:
    // The body and content type of an answer the server gives itself (413, 408, 400...).
    using ErrorBody =
        std::function<std::pair<std::string, std::string>(int status, const std::string& message)>;
    // Looks at a request's head as soon as it is read, before any of its body is taken: a status
    // and message refuse it.
    using HeadCheck =
        std::function<std::optional<std::pair<int, std::string>>(const httplib::Request& head)>;

    explicit GuardedServer(ServerLimits limits = {});
    ~GuardedServer() override;
    GuardedServer(const GuardedServer&) = delete;
    GuardedServer& operator=(const GuardedServer&) = delete;

    // Speak TLS on every connection.
    void useTls(std::shared_ptr<const TlsContext> tls);
    void setErrorBody(ErrorBody errorBody);
    void setHeadCheck(HeadCheck check) { headCheck_ = std::move(check); }
    // Names the requests whose answers may be large (a whole catalogue, an archive). They and
    // those with large bodies are bulk: they wait for one of the bulk threads, and each reserves
    // in the answer budget what its route's last answer took before its handler runs.
    using BulkRoute = std::function<bool(const std::string& method, const std::string& target)>;
    void setBulkRoutes(BulkRoute bulk) { bulk_ = std::move(bulk); }
    // Runs after each handler, as the HTTP library's own (which this server uses itself).
    GuardedServer& set_post_routing_handler(Handler handler);

    // A large answer made a piece at a time: `next` appends the next piece of the body to its
    // argument and answers whether more follow. On this server it runs as the reader takes what
    // was sent, never more than a few pieces ahead of it, each piece reserved in the answer budget
    // before it is made; it is dropped, with all it holds, as soon as the answer ends or its
    // reader goes. The body goes with `length` as its Content-Length (a body of another length is
    // cut, never passed off as whole), else chunked. On any other server of the HTTP library the
    // pieces are made as that server writes them.
    using AnswerPieces = std::function<bool(std::string& piece)>;
    static void streamAnswer(httplib::Response& response, const std::string& contentType,
                             AnswerPieces next, std::optional<std::size_t> length = std::nullopt);
    // The size a piece aims at, and what the answer budget holds for a streamed answer before
    // its handler runs.
    static constexpr std::size_t kAnswerPiece = 256u * 1024u;

    // The source an address counts for: an IPv4 address itself (also when mapped into IPv6), an
    // IPv6 address by its /64; anything else as it is written.
    static std::string sourceOf(const std::string& address);

    // Listens on `host` (a numeric address or a name) at `port`; 0 takes a free port. Answers the
    // port, or -1. Several addresses may be listened on before start().
    int listenOn(const std::string& host, int port);
    // Starts the threads. False when nothing listens or it ran before.
    bool start();
    // Stops accepting, lets running handlers end, writes the answers they gave (each within its
    // deadline), closes every connection and joins the threads.
    void stop();
    bool running() const { return running_.load(); }

    const ServerLimits& limits() const { return limits_; }
    std::size_t openConnections() const;

private:
    friend class DescriptorReserve;
    struct Connection;
    class Exchange;
    using ConnectionPtr = std::shared_ptr<Connection>;
    // What one source holds. Guarded by `mutex_`.
    struct Source
    {
        std::size_t connections = 0;
        std::size_t body = 0;
        std::size_t answer = 0;
        std::vector<std::uint64_t> ids;
    };

    void work();
    void sweep();
    void acceptOn(std::size_t listener);
    void relisten(std::size_t listener);
    void admit(int fd, std::string address, int port);
    // Closes one connection to make room for a newcomer from `forSource` (empty: from another
    // server of the process). False when no source holds more than the newcomer's.
    bool makeRoom(const std::string& forSource);
    ConnectionPtr roomVictim(const std::string& forSource);
    bool reserveBody(Connection& connection, std::size_t bytes);
    void reserveAnswer(Connection& connection, std::size_t bytes);
    ConnectionPtr heaviest(const Connection& asking, bool body, std::size_t askingHolds,
                           bool sameSourceOnly);
    bool checkHead(const ConnectionPtr& connection);
    // Takes a connection over for the caller, unless a thread took it meanwhile or it is closed.
    static ConnectionPtr takeOver(ConnectionPtr connection);
    // Bulk requests: a thread to run one, or a place in the queue (false: the connection waits,
    // no longer this thread's); giving a thread on to the next in the queue.
    bool bulkKey(const Connection& connection, std::string& key) const;
    bool enterBulk(const ConnectionPtr& connection);
    void leaveBulk(Connection& connection);
    void resume();
    void serve(const ConnectionPtr& connection, std::uint32_t events);
    enum class Step { more, gone };
    void readAndAnswer(const ConnectionPtr& connection);
    Step feed(const ConnectionPtr& connection, const char* data, std::size_t size);
    bool afterFeeding(const ConnectionPtr& connection);
    Step answer(const ConnectionPtr& connection);
    void refuse(const ConnectionPtr& connection, int status, const std::string& message);
    void linger(const ConnectionPtr& connection);
    bool queue(Connection& connection, const char* data, std::size_t size);
    bool send(Connection& connection, const char* data, std::size_t size);
    bool flush(Connection& connection);
    void dropBody(Connection& connection);
    void takeLargeBody(const httplib::Request& request, httplib::Response& response);
    // Takes the streamed answer the handler gave over from the HTTP library, which then writes
    // only its head; false when the library is to write it (HEAD, ranges).
    bool takeStream(const httplib::Request& request, httplib::Response& response);
    // Makes pieces of a streamed answer while its reader holds less than a few of them; false
    // when the stream failed (and the connection must close).
    bool pull(Connection& connection);
    // Drops the connection's streamed answer, if any, with what its maker holds.
    void endStream(Connection& connection);
    void finishAnswers(const std::vector<ConnectionPtr>& connections);
    void arm(const ConnectionPtr& connection, std::uint32_t events);
    void close(const ConnectionPtr& connection);
    void releaseBody(Connection& connection);
    void releaseAnswer(Connection& connection, std::size_t bytes);
    // Lets go of what a failed request or a closed connection holds.
    void dropHeld(Connection& connection);
    void timedOut(const ConnectionPtr& connection);
    std::string errorAnswer(int status, const std::string& message, bool close) const;
    ConnectionPtr find(std::uint64_t id) const;

    ServerLimits limits_;
    std::shared_ptr<const TlsContext> tls_;
    ErrorBody errorBody_;
    HeadCheck headCheck_;
    BulkRoute bulk_;
    Handler postRouting_;
    // The connection whose handler runs on this thread.
    static inline thread_local Connection* answering_ = nullptr;
    // Guarded by `mutex_` once started (a listener that stopped listening is replaced).
    std::vector<int> listeners_;
    std::vector<std::pair<sockaddr_storage, socklen_t>> addresses_;
    int epoll_ = -1;
    int wake_ = -1;
    // Counts bulk requests handed on to a thread through `resumable_`.
    int resume_ = -1;
    std::vector<std::thread> workers_;
    std::thread sweeper_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    bool started_ = false;
    std::size_t maxConnections_ = 0;

    mutable std::mutex mutex_;
    std::unordered_map<std::uint64_t, ConnectionPtr> connections_;
    std::unordered_map<std::string, Source> sources_;
    std::uint64_t nextId_ = 1;
    unsigned bulkLimit_ = 1;
    unsigned bulkRunning_ = 0;
    std::deque<ConnectionPtr> bulkWaiting_;
    std::deque<ConnectionPtr> resumable_;
    // What each bulk route's last answer took, by method and path.
    std::unordered_map<std::string, std::size_t> bulkAnswers_;
    // Listeners that ran out of descriptors wait a moment before accepting again.
    std::vector<std::chrono::steady_clock::time_point> pausedUntil_;

    std::mutex sweepMutex_;
    std::condition_variable sweepWake_;

    // Changed under `mutex_`.
    std::atomic<std::size_t> heldBody_{0};
    std::atomic<std::size_t> heldAnswer_{0};
    // Much memory was given back: the sweeper returns it to the system.
    std::atomic<bool> trimWanted_{false};
};

} // namespace vellumora::http_front
