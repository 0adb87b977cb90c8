#include "base/http_front/connection_state.h"

#include <netdb.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

// Serving one connection: reading its request whole, answering it, writing without waiting.

namespace vellumora::http_front {

namespace {

std::chrono::milliseconds atSlowestRate(std::uint64_t bytes, std::size_t bytesPerSecond)
{
    return std::chrono::milliseconds(bytes * 1000 / std::max<std::size_t>(1, bytesPerSecond));
}

// Sends what the socket takes now: the bytes sent, or -1 when the connection failed.
ssize_t sendWhatFits(int fd, const char* data, std::size_t size)
{
    std::size_t sent = 0;
    while (sent < size) {
        const auto n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        else
            return -1;
    }
    return static_cast<ssize_t>(sent);
}

} // namespace

// The one request being answered, as the HTTP library's request code reads it: the plain form of
// the request from memory, and an answer that goes to the connection without waiting on it.
class GuardedServer::Exchange final : public httplib::Stream
{
public:
    Exchange(GuardedServer& server, Connection& connection)
        : server_(server), connection_(connection)
    {
    }

    bool is_readable() const override
    {
        return headAt_ < connection_.reader.head().size() || connection_.reader.body().size() > 0;
    }
    bool is_writable() const override { return !failed_; }

    ssize_t read(char* ptr, std::size_t size) override
    {
        const auto& head = connection_.reader.head();
        if (headAt_ < head.size()) {
            const auto n = std::min(size, head.size() - headAt_);
            std::memcpy(ptr, head.data() + headAt_, n);
            headAt_ += n;
            return static_cast<ssize_t>(n);
        }
        return static_cast<ssize_t>(connection_.reader.body().take(ptr, size));
    }

    ssize_t write(const char* ptr, std::size_t size) override
    {
        if (failed_)
            return -1;
        // The body of a streamed answer is made by the server itself.
        if (connection_.stream && connection_.stream->swallow)
            return static_cast<ssize_t>(size);
        if (connection_.tls) {
            thread_local std::string sealed;
            sealed.clear();
            if (!connection_.tls->send(ptr, size, sealed) ||
                !server_.queue(connection_, sealed.data(), sealed.size())) {
                failed_ = true;
                return -1;
            }
            return static_cast<ssize_t>(size);
        }
        if (!server_.queue(connection_, ptr, size)) {
            failed_ = true;
            return -1;
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = connection_.address;
        port = connection_.port;
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        ip.clear();
        port = 0;
        if (::getsockname(connection_.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        std::array<char, NI_MAXHOST> host{};
        std::array<char, NI_MAXSERV> service{};
        if (::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host.data(), host.size(),
                          service.data(), service.size(), NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            ip = host.data();
            port = std::atoi(service.data());
        }
    }

    socket_t socket() const override { return connection_.fd; }

    bool failed() const { return failed_; }

private:
    GuardedServer& server_;
    Connection& connection_;
    std::size_t headAt_ = 0;
    bool failed_ = false;
};

void GuardedServer::serve(const ConnectionPtr& connection, std::uint32_t events)
{
    auto& c = *connection;
    if (events & EPOLLERR)
        return close(connection);
    if (c.phase == Phase::lingering) {
        std::array<char, kReadStep> scratch;
        for (;;) {
            const auto n = ::recv(c.fd, scratch.data(), scratch.size(), 0);
            if (n > 0) {
                c.lingered += static_cast<std::size_t>(n);
                if (c.lingered > c.lingerLimit)
                    return close(connection);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return arm(connection, EPOLLIN);
            return close(connection);
        }
    }
    if (c.phase == Phase::answering) {
        if (!flush(c) || (c.stream && !pull(c)))
            return close(connection);
        if (c.unsent() > 0 || (c.stream && !c.stream->done))
            return arm(connection, EPOLLOUT);
        endStream(c);
        if (c.closeAfterAnswer)
            return c.lingerAfterAnswer ? linger(connection) : close(connection);
        if (!c.reader.started()) {
            c.phase = Phase::idle;
            c.readySince = Clock::now();
        } else {
            c.phase = Phase::reading;
        }
    }
    readAndAnswer(connection);
}

void GuardedServer::readAndAnswer(const ConnectionPtr& connection)
{
    auto& c = *connection;
    thread_local std::string plain;
    thread_local std::string toPeer;
    std::array<char, kReadStep> scratch;
    for (;;) {
        if (!c.pending.empty()) {
            // What arrived after the request just answered: the next requests.
            std::string next;
            next.swap(c.pending);
            if (feed(connection, next.data(), next.size()) == Step::gone)
                return;
            continue;
        }
        const auto n = ::recv(c.fd, scratch.data(), scratch.size(), 0);
        if (n == 0)
            return close(connection);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            return close(connection);
        }
        const char* data = scratch.data();
        auto size = static_cast<std::size_t>(n);
        if (tls_) {
            if (!c.tls)
                c.tls = std::make_unique<TlsSession>(*tls_);
            if (c.requestStart == Clock::time_point{})
                c.requestStart = Clock::now();
            plain.clear();
            toPeer.clear();
            const bool ok = c.tls->receive(data, size, plain, toPeer);
            if (!toPeer.empty() && !queue(c, toPeer.data(), toPeer.size()))
                return close(connection);
            if (!ok)
                return close(connection);
            data = plain.data();
            size = plain.size();
        }
        if (feed(connection, data, size) == Step::gone)
            return;
        if (c.unsent() > 0) {
            // A handshake or a "100 Continue" that the socket did not take at once.
            c.phase = Phase::answering;
            c.deadline = Clock::now() + limits_.answerTimeout;
            return arm(connection, EPOLLOUT);
        }
    }
    // Waiting for more of the request, within its deadline.
    const auto now = Clock::now();
    const bool handshaking =
        c.tls && !c.tls->established() && c.requestStart != Clock::time_point{};
    if (!c.reader.started() && !handshaking) {
        c.phase = Phase::idle;
        c.requestStart = {};
        c.deadline = c.readySince + limits_.idleTimeout;
    } else {
        c.phase = Phase::reading;
        if (c.requestStart == Clock::time_point{})
            c.requestStart = now;
        if (c.headDone) {
            const auto length = std::min<std::uint64_t>(
                c.reader.announcedLength().value_or(limits_.maxBodyBytes), limits_.maxBodyBytes);
            // One deadline for the whole body; earlier when it stops arriving, or arrives
            // slower than the slowest rate let in.
            c.deadline =
                std::min({c.headDoneAt + limits_.bodyTimeout +
                              atSlowestRate(length, limits_.slowestBytesPerSecond),
                          c.lastBodyAt + limits_.stallTimeout,
                          c.headDoneAt + limits_.stallTimeout +
                              atSlowestRate(c.bodyBytesIn, limits_.minimumBytesPerSecond)});
        } else {
            c.deadline = c.requestStart + limits_.headTimeout;
        }
    }
    if (now >= c.deadline)
        return timedOut(connection);
    arm(connection, EPOLLIN | EPOLLRDHUP);
}

// Feeds plain request bytes to the reader and answers each request they complete. `gone`: the
// connection is no longer this thread's (closed, lingering or waiting to write); what was not
// fed then waits in `pending`.
GuardedServer::Step GuardedServer::feed(const ConnectionPtr& connection, const char* data,
                                        std::size_t size)
{
    auto& c = *connection;
    while (size > 0) {
        const bool inBody = c.headDone;
        const auto used = c.reader.feed(data, size);
        if (c.reader.started() && c.requestStart == Clock::time_point{})
            c.requestStart = Clock::now();
        if (inBody && used > 0) {
            c.bodyBytesIn += used;
            c.lastBodyAt = Clock::now();
        }
        data += used;
        size -= used;
        if (!afterFeeding(connection))
            return Step::gone;
        if (c.reader.state() != RequestReader::State::complete)
            continue;
        if (!c.bulkSlot && bulkKey(c, c.bulkRoute)) {
            // What follows the request waits with it.
            c.pending.append(data, size);
            size = 0;
            if (!enterBulk(connection))
                return Step::gone;
        }
        if (answer(connection) == Step::gone) {
            if (!c.closed && !c.closeAfterAnswer)
                c.pending.append(data, size);
            return Step::gone;
        }
        c.phase = Phase::idle;
        c.readySince = Clock::now();
    }
    return Step::more;
}

// Budget, "100 Continue" and failures after the reader took bytes. False when the connection
// was refused.
bool GuardedServer::afterFeeding(const ConnectionPtr& connection)
{
    auto& c = *connection;
    const auto state = c.reader.state();
    if (state == RequestReader::State::failed) {
        refuse(connection, c.reader.failureStatus(), c.reader.failureMessage());
        return false;
    }
    if (!c.headDone &&
        (state == RequestReader::State::body || state == RequestReader::State::complete)) {
        c.headDone = true;
        c.headDoneAt = Clock::now();
        c.lastBodyAt = c.headDoneAt;
        c.bodyBytesIn = 0;
        // Refused from its head, a request sends none of its body into the server's memory.
        if (headCheck_ && !checkHead(connection))
            return false;
    }
    if (c.reader.expectsContinue()) {
        c.reader.continueSent();
        static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        if (!send(c, kContinue.data(), kContinue.size())) {
            close(connection);
            return false;
        }
    }
    return true;
}

bool GuardedServer::send(Connection& c, const char* data, std::size_t size)
{
    if (c.tls) {
        thread_local std::string sealed;
        sealed.clear();
        return c.tls->send(data, size, sealed) && queue(c, sealed.data(), sealed.size());
    }
    return queue(c, data, size);
}

GuardedServer::Step GuardedServer::answer(const ConnectionPtr& connection)
{
    auto& c = *connection;
    c.phase = Phase::answering;
    if (c.bulkSlot) {
        // What this route's last answer took is reserved before its handler makes the next, and
        // at least a piece of a streamed one (the first answer's size is not known).
        std::lock_guard lock(mutex_);
        const auto it = bulkAnswers_.find(c.bulkRoute);
        c.answerEstimate = std::max(kAnswerPiece, it == bulkAnswers_.end() ? 0 : it->second);
    }
    if (c.answerEstimate > 0)
        reserveAnswer(c, c.answerEstimate);
    bool clientCloses = false;
    bool failed = false;
    {
        Exchange exchange(*this, c);
        answering_ = &c;
        process_request(exchange, stopping_.load(), clientCloses, nullptr);
        answering_ = nullptr;
        failed = exchange.failed();
        if (failed)
            c.closeAfterAnswer = true;
    }
    const bool streaming = c.stream && c.stream->taken;
    if (streaming)
        c.stream->swallow = false;
    else
        c.stream.reset();
    if (clientCloses || stopping_)
        c.closeAfterAnswer = true;
    releaseAnswer(c, std::exchange(c.answerEstimate, 0));
    if (c.bulkSlot) {
        {
            std::lock_guard lock(mutex_);
            bulkAnswers_[c.bulkRoute] = std::max(c.unsent(), std::exchange(c.answerSize, 0));
        }
        leaveBulk(c);
    }
    if (std::exchange(c.answerFailed, false))
        dropHeld(c);
    else
        releaseBody(c);
    c.reader.reset();
    c.headDone = false;
    c.requestStart = {};
    if (streaming && (failed || !pull(c))) {
        // Its head could not be sent, or its first pieces not made: nothing of it is kept.
        close(connection);
        return Step::gone;
    }
    if (c.unsent() > 0 || (c.stream && !c.stream->done)) {
        if (!c.stream)
            c.deadline = Clock::now() + limits_.answerTimeout +
                         atSlowestRate(c.unsent(), limits_.slowestBytesPerSecond);
        arm(connection, EPOLLOUT);
        return Step::gone;
    }
    endStream(c);
    if (c.closeAfterAnswer) {
        close(connection);
        return Step::gone;
    }
    return Step::more;
}

void GuardedServer::refuse(const ConnectionPtr& connection, int status, const std::string& message)
{
    auto& c = *connection;
    dropHeld(c);
    c.pending.clear();
    c.closeAfterAnswer = true;
    c.lingerAfterAnswer = true;
    const auto announced = c.reader.announcedLength().value_or(0);
    c.lingerLimit = std::max<std::size_t>(
        kLingerBytes,
        std::min<std::uint64_t>(announced, 2 * std::uint64_t{limits_.maxBodyBytes}) + (1u << 20));
    const auto answer = errorAnswer(status, message, true);
    // What was read of the body is dropped at once (`message` may be the reader's).
    c.reader.reset();
    c.headDone = false;
    if (!send(c, answer.data(), answer.size()))
        return close(connection);
    c.phase = Phase::answering;
    if (c.unsent() > 0) {
        c.deadline = Clock::now() + limits_.answerTimeout;
        return arm(connection, EPOLLOUT);
    }
    linger(connection);
}

void GuardedServer::linger(const ConnectionPtr& connection)
{
    auto& c = *connection;
    ::shutdown(c.fd, SHUT_WR);
    c.phase = Phase::lingering;
    c.lingered = 0;
    c.deadline = Clock::now() + kLingerTime;
    arm(connection, EPOLLIN | EPOLLRDHUP);
}

void GuardedServer::timedOut(const ConnectionPtr& connection)
{
    auto& c = *connection;
    if (c.phase == Phase::waiting) {
        const auto answer =
            errorAnswer(503, "This server holds too many requests at once; try again", true);
        if (!c.tls) [[maybe_unused]]
            const auto n = ::send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        return close(connection);
    }
    if (c.phase == Phase::reading && c.reader.started() && (!c.tls || c.tls->established())) {
        const auto answer = errorAnswer(408, "The request did not arrive in time", true);
        thread_local std::string sealed;
        sealed.clear();
        const char* data = answer.data();
        auto size = answer.size();
        if (c.tls) {
            if (!c.tls->send(answer.data(), answer.size(), sealed))
                return close(connection);
            data = sealed.data();
            size = sealed.size();
        }
        if (c.unsent() == 0) [[maybe_unused]]
            const auto n = ::send(c.fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    close(connection);
}

// Sends what the socket takes at once and keeps the rest for the connection's writable events,
// within the answer budget: when the answers held for slow readers pass it, the reader holding the
// most gives way; the handler never waits for its own reader.
bool GuardedServer::queue(Connection& c, const char* data, std::size_t size)
{
    const bool body = !c.outBody.empty() && data >= c.outBody.data() &&
                      data + size <= c.outBody.data() + c.outBody.size();
    if (!body && c.outBodyEnd > c.outBodySent) {
        // Bytes after a taken body (none are written so far): they keep their order.
        c.out.append(c.outBody, c.outBodySent, c.outBodyEnd - c.outBodySent);
        c.outBodySent = c.outBodyEnd;
    }
    if (c.unsent() == 0) {
        const auto sent = sendWhatFits(c.fd, data, size);
        if (sent < 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
        if (body)
            c.outBodySent = c.outBodyEnd = static_cast<std::size_t>(data - c.outBody.data());
        if (size == 0) {
            if (body)
                dropBody(c);
            return true;
        }
    }
    if (body) {
        // The body is held where the handler made it; only its end is noted.
        if (c.outBodyEnd == 0 || c.outBodyEnd == c.outBodySent)
            c.outBodySent = static_cast<std::size_t>(data - c.outBody.data());
        c.outBodyEnd = static_cast<std::size_t>(data - c.outBody.data()) + size;
    } else {
        c.out.append(data, size);
    }
    reserveAnswer(c, size);
    return true;
}

void GuardedServer::dropBody(Connection& c)
{
    std::string().swap(c.outBody);
    c.outBodySent = c.outBodyEnd = 0;
}

bool GuardedServer::flush(Connection& c)
{
    if (c.outSent < c.out.size()) {
        const auto sent = sendWhatFits(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent);
        if (sent < 0)
            return false;
        c.outSent += static_cast<std::size_t>(sent);
        if (c.outSent >= c.out.size()) {
            releaseAnswer(c, c.out.size());
            std::string().swap(c.out);
            c.outSent = 0;
        } else if (c.outSent > (1u << 20) && c.outSent > c.out.size() / 2) {
            releaseAnswer(c, c.outSent);
            c.out.erase(0, c.outSent);
            c.outSent = 0;
        }
        if (!c.out.empty())
            return true;
    }
    if (c.outBodySent < c.outBodyEnd) {
        const auto sent =
            sendWhatFits(c.fd, c.outBody.data() + c.outBodySent, c.outBodyEnd - c.outBodySent);
        if (sent < 0)
            return false;
        c.outBodySent += static_cast<std::size_t>(sent);
        releaseAnswer(c, static_cast<std::size_t>(sent));
        if (c.outBodySent >= c.outBodyEnd)
            dropBody(c);
    }
    return true;
}

// A large answer's body is taken from the handler's answer and sent from where it is, rather than
// copied for a slow reader (and a failed answer noted: its request's body is dropped). Left to the
// HTTP library: answers it packs (the client accepts an encoding), parts of answers, TLS (sealed as
// it goes) and answers with no body.
void GuardedServer::takeLargeBody(const httplib::Request& request, httplib::Response& response)
{
    auto* c = answering_;
    if (c) {
        releaseAnswer(*c, std::exchange(c->answerEstimate, 0));
        c->answerFailed = response.status >= 400;
    }
    if (takeStream(request, response))
        return;
    if (!c || c->tls || response.body.size() < kLargeAnswer || response.content_provider_ ||
        request.method == "HEAD" || request.has_header("Range") ||
        request.has_header("Accept-Encoding"))
        return;
    c->answerSize = response.body.size();
    c->outBody = std::move(response.body);
    response.body.clear();
    response.content_length_ = c->outBody.size();
    response.is_chunked_content_provider_ = false;
    response.content_provider_ = [c](std::size_t offset, std::size_t length,
                                     httplib::DataSink& sink) {
        return sink.write(c->outBody.data() + offset, length);
    };
}

} // namespace vellumora::http_front
