#pragma once

// What the server keeps per connection; shared by the server's sources only.

#include "base/http_front/guarded_server.h"
#include "base/http_front/request_reader.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vellumora::http_front {

using Clock = std::chrono::steady_clock;

inline constexpr std::size_t kReadStep = 64 * 1024;
// After refusing a request mid-body the rest of it is read and dropped for a moment (up to its
// announced length, within bounds), so that a client that sends its whole body before it reads
// reads the answer rather than a reset connection.
inline constexpr auto kLingerTime = std::chrono::seconds(2);
inline constexpr std::size_t kLingerBytes = 8u * 1024u * 1024u;
// An answer body from this size on is sent from the handler's answer rather than copied.
inline constexpr std::size_t kLargeAnswer = 1u << 20;

// Dropping this much at once (a failed request, a closed connection, a large answer) is worth
// giving the memory back to the system.
inline constexpr std::size_t kTrimAfter = 4u << 20;
// A streamed answer's reader holds at most this many bytes of it not yet sent.
inline constexpr std::size_t kStreamAhead = 2 * GuardedServer::kAnswerPiece;

// `waiting`: a bulk request read whole, waiting for a bulk thread.
enum class Phase { idle, reading, waiting, answering, lingering };

// A streamed answer (GuardedServer::streamAnswer): shared between the response's own content
// provider, which the HTTP library uses where the server does not take the stream over, and the
// connection that does.
struct AnswerStream
{
    GuardedServer::AnswerPieces next;
    std::optional<std::size_t> length;
    std::size_t produced = 0;
    bool done = false;
    // Taken over by the connection: the HTTP library writes the head only, and what it would
    // write of the body once the head is out is let go.
    bool taken = false;
    bool swallow = false;
    Clock::time_point since;
    Clock::time_point lastPiece;
};

struct GuardedServer::Connection
{
    Connection(int fd, std::uint64_t id, std::string address, std::string source, int port,
               RequestReader::Limits limits)
        : fd(fd), id(id), address(std::move(address)), source(std::move(source)), port(port),
          reader(limits)
    {
    }

    const int fd;
    const std::uint64_t id;
    const std::string address;
    // What the connection counts for in the shares (GuardedServer::sourceOf).
    const std::string source;
    const int port;

    // Who may touch the connection: the thread that took its event, or the sweeper for a
    // connection that waits. Guarded by `mutex`.
    std::mutex mutex;
    bool owned = false;
    bool closed = false;
    Phase phase = Phase::idle;
    Clock::time_point deadline;

    Clock::time_point readySince = Clock::now();
    Clock::time_point requestStart;
    Clock::time_point headDoneAt;
    bool headDone = false;
    // When the last bytes of the body arrived, and how many arrived since the head.
    Clock::time_point lastBodyAt;
    std::uint64_t bodyBytesIn = 0;
    RequestReader reader;
    // Plain bytes that arrived after the request being answered (a pipelined next request).
    std::string pending;
    std::string out;
    std::size_t outSent = 0;
    // A large answer's body, taken from the handler's answer rather than copied, sent after `out`
    // up to `outBodyEnd`.
    std::string outBody;
    std::size_t outBodySent = 0;
    std::size_t outBodyEnd = 0;
    // Answer bytes reserved in the server's budget (guarded by the server's mutex), of which
    // `answerEstimate` are reserved for an answer still being made.
    std::size_t heldAnswer = 0;
    std::size_t answerEstimate = 0;
    // The request runs on one of the bulk threads; its method and path.
    bool bulkSlot = false;
    std::string bulkRoute;
    // The answer its handler streams, made as the reader takes it.
    std::shared_ptr<AnswerStream> stream;
    // The size of the body the handler answered, when it was taken rather than copied.
    std::size_t answerSize = 0;
    // The handler refused the request (a status of 400 or more).
    bool answerFailed = false;
    bool closeAfterAnswer = false;
    bool lingerAfterAnswer = false;
    std::size_t lingerLimit = kLingerBytes;
    std::unique_ptr<TlsSession> tls;
    // Body bytes reserved in the server's budget (guarded by the server's mutex).
    std::size_t heldBody = 0;
    std::size_t lingered = 0;

    // Answer bytes not yet sent.
    std::size_t unsent() const { return out.size() - outSent + outBodyEnd - outBodySent; }
};

inline GuardedServer::ConnectionPtr GuardedServer::takeOver(ConnectionPtr connection)
{
    if (!connection)
        return connection;
    std::lock_guard own(connection->mutex);
    if (connection->owned || connection->closed)
        return nullptr;
    connection->owned = true;
    return connection;
}

} // namespace vellumora::http_front
