/*
 * Serves HTTP connections from one epoll queue that a pool of worker threads shares, with a
 * sweeper thread for deadlines and broken listeners. The order of calls is listenOn(), then
 * start() once, then stop(). Each event carries a 64-bit tag that tells a worker whether to end,
 * resume queued work, accept, or look a connection up by id and serve it. Listeners and
 * connections are one-shot, so they stay silent until armed again. A connection's `owned` flag,
 * under its own mutex, gives it to one thread at a time; `mutex_` guards the tables of
 * connections, sources and listeners.
 */
#include "base/http_front/guarded_server.h"

#include "base/http_front/connection_state.h"
#include "base/http_front/descriptor_reserve.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace vellumora::http_front {

namespace {

// Tags share one number space with connection ids, which count up from 1 and so stay below bit 62.
// The wake and resume tags have bit 62 set as well, so a worker must compare with them before it
// tests for kListenerTag.
constexpr std::uint64_t kWakeTag = ~std::uint64_t{0};
constexpr std::uint64_t kResumeTag = ~std::uint64_t{1};
constexpr std::uint64_t kListenerTag = std::uint64_t{1} << 62;
constexpr auto kSweepInterval = std::chrono::milliseconds(100);
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

const char* reasonOf(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 417:
        return "Expectation Failed";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}

// Default ErrorBody; the status goes unused and is there for the signature. Quotes and backslashes
// get a backslash before them, so the message a"b gives {"error":"a\"b"}.
std::pair<std::string, std::string> jsonError(int, const std::string& message)
{
    std::string body = "{\"error\":\"";
    for (const char c : message) {
        if (c == '"' || c == '\\')
            body.push_back('\\');
        body.push_back(c);
    }
    body += "\"}";
    return {body, "application/json"};
}

} // namespace

// Sets up the library's side only; sockets come with listenOn() and threads with start(). The idle
// timeout is cut to whole seconds but never below 1: 5000 ms is announced as 5, 900 ms as 1.
GuardedServer::GuardedServer(ServerLimits limits) : limits_(limits), errorBody_(&jsonError)
{
    set_payload_max_length(limits_.maxBodyBytes);
    // The keep-alive header tells clients how long an idle connection is kept.
    set_keep_alive_timeout(std::max<std::int64_t>(
        1, std::chrono::duration_cast<std::chrono::seconds>(limits_.idleTimeout).count()));
    set_keep_alive_max_count(1000);
    // The qualified name is needed: this class's own method of that name only stores a handler.
    // The stored handler runs first, so takeLargeBody() gets the response as that handler left it.
    httplib::Server::set_post_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            if (postRouting_)
                postRouting_(request, response);
            takeLargeBody(request, response);
        });
}

// Hides the library's method, whose one slot is taken by the hook from the constructor. The hook
// reads `postRouting_` without a lock, so set it before start().
GuardedServer& GuardedServer::set_post_routing_handler(Handler handler)
{
    postRouting_ = std::move(handler);
    return *this;
}

// stop() comes first because it joins the threads that use the listeners. Listeners are closed
// here and not in stop(); -1 marks one whose replacement socket could not be made.
GuardedServer::~GuardedServer()
{
    stop();
    for (const int fd : listeners_)
        if (fd >= 0)
            ::close(fd);
}

// Call before start(): workers read `tls_` without a lock.
void GuardedServer::useTls(std::shared_ptr<const TlsContext> tls)
{
    tls_ = std::move(tls);
}

// An empty function brings the default back, so errorAnswer() can call `errorBody_` without
// checking it.
void GuardedServer::setErrorBody(ErrorBody errorBody)
{
    errorBody_ = errorBody ? std::move(errorBody) : ErrorBody(&jsonError);
}

// Refused once started, because start() registers the listeners and sizes `pausedUntil_` to match
// them.
int GuardedServer::listenOn(const std::string& host, int port)
{
    if (started_)
        return -1;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const auto service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return -1;
    int bound = -1;
    // Stops at the first address that binds and listens, so a name that resolves to several
    // addresses gets one listener per call. An address that fails is skipped; if none works, the
    // answer is -1.
    for (auto* candidate = found; candidate && bound < 0; candidate = candidate->ai_next) {
        const int fd =
            ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                     candidate->ai_protocol);
        if (fd < 0)
            continue;
        // Never SO_REUSEPORT: a second process on the same port would silently split the
        // requests with this one instead of failing to bind.
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (candidate->ai_family == AF_INET6)
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
        if (::bind(fd, candidate->ai_addr, candidate->ai_addrlen) != 0 ||
            ::listen(fd, SOMAXCONN) != 0) {
            ::close(fd);
            continue;
        }
        // Asks the socket for its address instead of keeping the candidate's: with port 0 only the
        // socket knows the port it was given, and relisten() needs that port to bind again.
        // `addresses_` and `listeners_` grow together, so one index fits both.
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
        addresses_.emplace_back(local, length);
        bound = local.ss_family == AF_INET6
                    ? ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port)
                    : ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
        listeners_.push_back(fd);
    }
    ::freeaddrinfo(found);
    return bound;
}

bool GuardedServer::start()
{
    if (started_ || listeners_.empty())
        return false;
    // Set before anything can fail, so a second call is refused whatever the first one gave.
    started_ = true;
    // The table is bounded by the process's one reserve of descriptors too, which every server
    // takes its places from.
    maxConnections_ = std::max<std::size_t>(
        16, std::min(limits_.maxConnections, DescriptorReserve::instance().capacity()));
    DescriptorReserve::instance().enrol(*this);
    // Without a set number, a quarter of the threads and at least one: 16 threads give 4, 4 give
    // 1, and 2 give 0, raised to 1.
    bulkLimit_ =
        limits_.bulkThreads ? limits_.bulkThreads : std::max(1u, std::max(1u, limits_.threads) / 4);
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    resume_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epoll_ < 0 || wake_ < 0 || resume_ < 0)
        return false;
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u64 = kWakeTag;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &wake);
    epoll_event resume{};
    resume.events = EPOLLIN;
    resume.data.u64 = kResumeTag;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, resume_, &resume);
    // A default time point means that the listener is not paused; the sweeper tests for exactly
    // that value.
    pausedUntil_.assign(listeners_.size(), Clock::time_point{});
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
        epoll_event event{};
        // One-shot, so one worker at a time accepts on a listener. Otherwise a single waiting
        // connection could wake several workers.
        event.events = EPOLLIN | EPOLLONESHOT;
        event.data.u64 = kListenerTag | i;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listeners_[i], &event);
    }
    // The HTTP library streams an answer only while its server socket is set: it stops writing
    // when the server shuts down.
    svr_sock_ = epoll_;
    running_ = true;
    for (unsigned i = 0; i < std::max(1u, limits_.threads); ++i)
        workers_.emplace_back([this] { work(); });
    sweeper_ = std::thread([this] { sweep(); });
    return true;
}

// Only the first call does the work; a later or concurrent one returns at once, perhaps before the
// first has finished. Not to be called from a handler, since it joins the thread that the handler
// runs on.
void GuardedServer::stop()
{
    if (!started_ || stopping_.exchange(true))
        return;
    {
        std::lock_guard lock(mutex_);
        for (const int fd : listeners_)
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    }
    // `wake_` is not one-shot and no worker reads it, so this single write keeps it readable and
    // wakes each worker in turn. `stopping_` is already set by then, so a woken worker leaves its
    // loop.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
    {
        // Taking the lock, even for nothing, waits until the sweeper is not between its check of
        // `stopping_` and its sleep. A notify in that gap would be lost and the stop would wait
        // out a sweep interval.
        std::lock_guard lock(sweepMutex_);
    }
    sweepWake_.notify_all();
    for (auto& worker : workers_)
        worker.join();
    workers_.clear();
    sweeper_.join();
    // Only now: an answer that a handler gave just before the stop is written whole.
    svr_sock_ = INVALID_SOCKET;
    // Copied out because close() takes `mutex_` itself and erases from `connections_`. With
    // workers and sweeper joined, the connections can now be used without their locks.
    std::vector<ConnectionPtr> left;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, connection] : connections_)
            left.push_back(connection);
    }
    finishAnswers(left);
    for (auto& connection : left)
        close(connection);
    // After the closes, as each of them gives its place back to the reserve.
    DescriptorReserve::instance().leave(*this);
    {
        std::lock_guard lock(mutex_);
        bulkWaiting_.clear();
        resumable_.clear();
    }
    ::close(epoll_);
    ::close(wake_);
    ::close(resume_);
    running_ = false;
}

// A handler that answered just before the stop (the last call a listener was kept for) has its
// answer written out: cutting it at what the socket took would lose it. Each connection is given
// up at its answer's deadline, so a reader that stops reading holds the stop no longer than it
// would have held the answer.
void GuardedServer::finishAnswers(const std::vector<ConnectionPtr>& connections)
{
    // Plain pointers suffice: the caller's vector keeps the connections alive throughout.
    std::vector<Connection*> writing;
    for (const auto& connection : connections)
        if (connection->phase == Phase::answering && connection->unsent() > 0)
            writing.push_back(connection.get());
    std::vector<pollfd> waits;
    while (!writing.empty()) {
        const auto now = Clock::now();
        std::erase_if(writing, [now](const Connection* c) { return c->deadline <= now; });
        if (writing.empty())
            break;
        auto soonest = Clock::time_point::max();
        waits.clear();
        for (const auto* c : writing) {
            soonest = std::min(soonest, c->deadline);
            waits.push_back({c->fd, POLLOUT, 0});
        }
        // Rounded up: 0.4 ms left must wait 1 ms, as a wait of 0 would make the loop spin until
        // the deadline. One poll waits at most 1000 ms.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(soonest - now);
        if (::poll(waits.data(), waits.size(),
                   static_cast<int>(std::min<std::int64_t>(wait.count(), 1000))) < 0 &&
            errno != EINTR)
            break;
        std::vector<Connection*> still;
        // `waits` was built from `writing` in the same order, so index i means the same connection
        // in both. One that is dropped here is only no longer waited for; stop() closes it
        // afterwards.
        for (std::size_t i = 0; i < writing.size(); ++i) {
            auto& c = *writing[i];
            if (waits[i].revents & (POLLERR | POLLHUP | POLLNVAL))
                continue;
            if (waits[i].revents & POLLOUT) {
                if (!flush(c))
                    continue;
            }
            if (c.unsent() > 0)
                still.push_back(&c);
        }
        writing.swap(still);
    }
}

std::size_t GuardedServer::openConnections() const
{
    std::lock_guard lock(mutex_);
    return connections_.size();
}

// Answers a shared pointer, so the connection outlives the lock even if another thread closes it
// meanwhile; null when the id is gone.
GuardedServer::ConnectionPtr GuardedServer::find(std::uint64_t id) const
{
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(id);
    return it == connections_.end() ? nullptr : it->second;
}

void GuardedServer::work()
{
    // One event at a time: a thread that took several would keep the others waiting behind a
    // slow handler while idle threads could have served them.
    epoll_event event{};
    // A failed wait other than EINTR ends this worker.
    while (!stopping_) {
        const int n = ::epoll_wait(epoll_, &event, 1, -1);
        if (n < 0 && errno != EINTR)
            break;
        if (n <= 0 || stopping_)
            continue;
        const auto tag = event.data.u64;
        if (tag == kWakeTag)
            continue;
        if (tag == kResumeTag) {
            resume();
            continue;
        }
        if (tag & kListenerTag) {
            acceptOn(static_cast<std::size_t>(tag & ~kListenerTag));
            continue;
        }
        // The event holds an id and not a pointer, so one that arrives after its connection was
        // closed finds nothing instead of freed memory.
        const auto connection = find(tag);
        if (!connection)
            continue;
        {
            std::lock_guard lock(connection->mutex);
            // The sweeper may have taken the connection between the event and this point. The
            // event can then be dropped, because whoever owns the connection either arms it again
            // or closes it.
            if (connection->owned || connection->closed)
                continue;
            connection->owned = true;
        }
        serve(connection, event.events);
    }
}

void GuardedServer::acceptOn(std::size_t listener)
{
    int fd;
    {
        std::lock_guard lock(mutex_);
        fd = listeners_[listener];
    }
    // At most 64 connections per event, so that a burst does not keep this worker from other work.
    // Arming the listener again reports it at once if more are waiting.
    for (int i = 0; i < 64 && !stopping_; ++i) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int accepted = ::accept4(fd, reinterpret_cast<sockaddr*>(&address), &length,
                                       SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (accepted < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            // A place freed by makeRoom() is used straight away by trying the accept again.
            if ((errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) &&
                makeRoom({}))
                continue;
            // Out of descriptors with nothing to make room, or a listening socket that stopped
            // listening (shut down under us): listen again and accept in a moment.
            if (errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM)
                relisten(listener);
            // Returns without arming the listener, so it stays silent until the sweeper finds the
            // pause over: the first sweep at least 100 ms from now.
            std::lock_guard lock(mutex_);
            pausedUntil_[listener] = Clock::now() + kAcceptPause;
            return;
        }
        std::array<char, NI_MAXHOST> host{};
        std::array<char, NI_MAXSERV> service{};
        std::string text;
        int port = 0;
        // Numeric flags keep this from asking a name server, which could block the worker. If it
        // fails, the connection is still admitted, with an empty address and port 0.
        if (::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host.data(), host.size(),
                          service.data(), service.size(), NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            text = host.data();
            port = std::atoi(service.data());
        }
        admit(accepted, std::move(text), port);
    }
    if (stopping_)
        return;
    epoll_event event{};
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.u64 = kListenerTag | listener;
    std::lock_guard lock(mutex_);
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, listeners_[listener], &event);
}

void GuardedServer::relisten(std::size_t listener)
{
    // A listening socket that was shut down gave its port up: listening on it again would pick
    // another one. A new socket takes the old one's address and port.
    std::lock_guard lock(mutex_);
    const auto& [address, length] = addresses_[listener];
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listeners_[listener], nullptr);
    ::close(listeners_[listener]);
    // Stays -1 if a step below fails; the sweeper sees that and tries again at its next round.
    listeners_[listener] = -1;
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (address.ss_family == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return;
    }
    listeners_[listener] = fd;
    // Armed by the sweeper after the pause.
    epoll_event event{};
    // No EPOLLIN yet, so no accepts are reported. The socket must be in the set all the same,
    // because the later EPOLL_CTL_MOD fails on a descriptor that was never added.
    event.events = EPOLLONESHOT;
    event.data.u64 = kListenerTag | listener;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
}

// Owns `fd` from here on: it ends up in a Connection or is closed. The caller must not hold
// `mutex_`, which is taken here more than once.
void GuardedServer::admit(int fd, std::string address, int port)
{
    int yes = 1;
    // Small answers must not wait for delayed acknowledgements.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // Worked out before `address` is moved into the connection.
    auto source = sourceOf(address);
    bool overShare = false;
    bool full = false;
    {
        std::lock_guard lock(mutex_);
        // With a share of 16, a source holding 15 gets one more and a source holding 16 is
        // refused. This is settled before any room is made, so a source at its limit cannot push
        // out another's connection.
        const auto it = sources_.find(source);
        overShare = limits_.connectionsPerAddress != 0 && it != sources_.end() &&
                    it->second.connections >= limits_.connectionsPerAddress;
        full = connections_.size() >= maxConnections_;
    }
    if (overShare) {
        // One source holds its share: the newcomer is told so (over plain HTTP) and closed.
        if (!tls_) {
            // Sent once without waiting, so the answer may be lost. With TLS nothing is sent,
            // since the client expects a handshake and could not read it.
            const auto answer = errorAnswer(503, "Too many connections from this address", true);
            [[maybe_unused]] const auto n =
                ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        ::close(fd);
        return;
    }
    // A full table, or a process out of places, makes room from the source holding the most.
    if ((full && !makeRoom(source)) || !DescriptorReserve::instance().take(*this, source)) {
        ::close(fd);
        return;
    }
    RequestReader::Limits readerLimits;
    readerLimits.maxBodyBytes = limits_.maxBodyBytes;
    ConnectionPtr connection;
    {
        // The connection enters the table before epoll knows its socket. An event could come at
        // once, and a worker that did not find the id would drop it, with the one-shot already
        // spent.
        std::lock_guard lock(mutex_);
        const auto id = nextId_++;
        connection =
            std::make_shared<Connection>(fd, id, std::move(address), source, port, readerLimits);
        connection->deadline = connection->readySince + limits_.idleTimeout;
        connection->reader.setReserve(
            [this, c = connection.get()](std::size_t bytes) { return reserveBody(*c, bytes); });
        connections_.emplace(id, connection);
        auto& from = sources_[source];
        ++from.connections;
        from.ids.push_back(id);
    }
    epoll_event event{};
    event.events = EPOLLIN | EPOLLONESHOT | EPOLLRDHUP;
    event.data.u64 = connection->id;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
        {
            std::lock_guard lock(connection->mutex);
            // Marked as owned so the sweeper leaves it alone; close() then undoes the table entry,
            // the source's count and the reserve place.
            connection->owned = true;
        }
        close(connection);
    }
}

// Builds a whole answer, head and body. With the default body, the message x gives {"error":"x"}
// and a Content-Length of 13. The length has to be exact: when `close` is false, the client finds
// the next answer by it.
std::string GuardedServer::errorAnswer(int status, const std::string& message, bool close) const
{
    auto [body, type] = errorBody_(status, message);
    std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) + "\r\n";
    answer += "Content-Type: " + type + "\r\n";
    answer += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (status == 503)
        answer += "Retry-After: 5\r\n";
    if (close)
        answer += "Connection: close\r\n";
    answer += "\r\n";
    answer += body;
    return answer;
}

// Hands the connection back; the caller must not touch it afterwards, as another worker may
// already be serving it. Both steps happen under one lock: a worker woken at once waits for it and
// then finds `owned` false. Had it found true, it would have dropped the event, and the one-shot
// would not fire again.
void GuardedServer::arm(const ConnectionPtr& connection, std::uint32_t events)
{
    std::lock_guard lock(connection->mutex);
    connection->owned = false;
    epoll_event event{};
    event.events = events | EPOLLONESHOT;
    event.data.u64 = connection->id;
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, connection->fd, &event);
}

// For the thread that owns the connection, or for stop() once the threads are joined. `closed` is
// tested and set under the lock, so a second call does nothing and the descriptor is closed once.
void GuardedServer::close(const ConnectionPtr& connection)
{
    auto& c = *connection;
    {
        std::lock_guard lock(c.mutex);
        if (c.closed)
            return;
        c.closed = true;
    }
    dropHeld(c);
    bool listed = false;
    {
        std::lock_guard lock(mutex_);
        listed = connections_.erase(c.id) > 0;
        if (listed) {
            const auto it = sources_.find(c.source);
            if (it != sources_.end()) {
                auto& ids = it->second.ids;
                // Order does not matter in `ids`, so the last one fills the gap: removing 7 from
                // 5, 7, 9, 12 leaves 5, 12, 9.
                if (const auto at = std::find(ids.begin(), ids.end(), c.id); at != ids.end()) {
                    *at = ids.back();
                    ids.pop_back();
                }
                // The entry stays while body or answer bytes are still counted against the source,
                // even with its last connection gone.
                if (--it->second.connections == 0 && it->second.body == 0 && it->second.answer == 0)
                    sources_.erase(it);
            }
        }
    }
    // Swapping with an empty string frees the buffer; clear() would keep its capacity.
    std::string().swap(c.out);
    c.outSent = 0;
    dropBody(c);
    // A streamed answer's maker goes with all it holds.
    endStream(c);
    c.reader.reset();
    ::close(c.fd);
    // After the descriptor is closed, so the reserve does not promise a place that is still in
    // use. Only a connection that was in the table had one to give.
    if (listed)
        DescriptorReserve::instance().give(*this);
}

// Runs every 100 ms, so a deadline is noticed up to about that much late. `sweepMutex_` is held
// except while sleeping, which stop() relies on.
void GuardedServer::sweep()
{
    std::unique_lock wait(sweepMutex_);
    bool trimDue = false;
    while (!stopping_) {
        sweepWake_.wait_for(wait, kSweepInterval, [this] { return stopping_.load(); });
        if (stopping_)
            break;
        const auto now = Clock::now();
        std::vector<ConnectionPtr> expired;
        std::vector<std::size_t> resumed;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [id, connection] : connections_) {
                // Only tries the lock, so that a busy connection does not hold up the sweep while
                // `mutex_` is held; it is looked at again next time. Those past their deadline are
                // marked as owned, which keeps workers off them until timedOut() runs, after
                // `mutex_` is released.
                std::unique_lock own(connection->mutex, std::try_to_lock);
                if (!own || connection->owned || connection->closed || connection->deadline > now)
                    continue;
                connection->owned = true;
                expired.push_back(connection);
            }
            for (std::size_t i = 0; i < pausedUntil_.size(); ++i)
                if (pausedUntil_[i] != Clock::time_point{} && pausedUntil_[i] <= now) {
                    pausedUntil_[i] = {};
                    resumed.push_back(i);
                }
        }
        for (const auto& connection : expired)
            timedOut(connection);
        // Dropped bodies and answers of many megabytes go back to the system, not only to the
        // allocator's free lists: a sweep after the one that saw the ask, as the ask may come
        // just before its memory is freed (on another thread).
        if (trimDue) {
            trimDue = false;
            ::malloc_trim(0);
        }
        // Read after the trim above, so an ask seen now is served by the next sweep. Several asks
        // between two sweeps make one trim.
        if (trimWanted_.exchange(false))
            trimDue = true;
        // A listening socket shut down under us wakes nobody: it is found here and listens again.
        for (std::size_t i = 0; i < pausedUntil_.size(); ++i) {
            int accepting = 1;
            socklen_t size = sizeof accepting;
            int fd;
            {
                std::lock_guard lock(mutex_);
                fd = listeners_[i];
            }
            // A descriptor of -1 is left from a relisten() that failed. When getsockopt() itself
            // fails, the socket is left as it is.
            if (fd < 0 || (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &size) == 0 &&
                           !accepting)) {
                relisten(i);
                resumed.push_back(i);
            }
        }
        // Arms both the listeners whose pause is over and those just replaced, which relisten()
        // added without EPOLLIN. Where there is still no socket the call fails, and the next sweep
        // tries again.
        for (const auto i : resumed) {
            epoll_event event{};
            event.events = EPOLLIN | EPOLLONESHOT;
            event.data.u64 = kListenerTag | i;
            std::lock_guard lock(mutex_);
            ::epoll_ctl(epoll_, EPOLL_CTL_MOD, listeners_[i], &event);
        }
    }
}

} // namespace vellumora::http_front
