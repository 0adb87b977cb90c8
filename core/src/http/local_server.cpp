#include "core/http/local_server.h"

#include "core/base/core_error.h"
#include "core/base/json_reply.h"
#include "core/http/failure_reply.h"
#include "core/http/loopback_guard.h"

#include <chrono>
#include <cstdlib>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vellumora::core::http {

namespace {

constexpr const char* kLoopbackV4 = "127.0.0.1";
constexpr const char* kLoopbackV6 = "::1";

// The HTTP library closes a kept-alive connection after 5 requests, so the application's one
// long-lived client reconnected on every fifth (a small page took 0.8 ms instead of 0.5 ms). A
// worker still gives up its connection after this many, so that connections waiting for a
// worker are not held back by a busy one for long.
constexpr std::size_t kRequestsPerConnection = 100;

// Some machines (containers, hardened hosts) have no IPv6 loopback; the server then listens on
// 127.0.0.1 alone rather than failing.
bool ipv6LoopbackAvailable()
{
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    address.sin6_port = 0;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// A listening socket of ours must not share its port: the default options of the HTTP library
// set SO_REUSEPORT, with which a second installation of the same user would silently split the
// requests with the first instead of moving to the next port. SO_REUSEADDR only lets a restart
// bind while old connections linger.
void exclusiveSocketOptions(int socket)
{
    int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// The port of a connected TCP socket's own end; 0 for anything else (a listening socket, another
// kind of descriptor).
std::uint16_t acceptedSocketPort(int fd)
{
    int value = 0;
    socklen_t length = sizeof value;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &value, &length) != 0 || value != SOCK_STREAM)
        return 0;
    length = sizeof value;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &value, &length) != 0 || value != 0)
        return 0;
    sockaddr_storage local{};
    socklen_t size = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return 0;
    if (local.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
    if (local.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
    return 0;
}

// Between two requests of a kept-alive connection the library's worker waits for the next one
// for its whole keep-alive timeout (seconds) without looking at the server's state, and stopping
// waits for the workers. The connections this server accepted are the sockets of this process
// whose own end has the server's port (the listening sockets are closed by then; our clients'
// own ends have other ports): shutting down their reading side ends an idle wait at once and
// lets an answer being written finish.
void endIdleConnections(std::uint16_t port)
{
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return;
    const int own = ::dirfd(fds);
    while (const dirent* entry = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own)
            continue;
        if (acceptedSocketPort(static_cast<int>(fd)) == port)
            ::shutdown(static_cast<int>(fd), SHUT_RD);
    }
    ::closedir(fds);
}

} // namespace

LocalServer& LocalServer::instance()
{
    static LocalServer server;
    return server;
}

LocalServer::~LocalServer()
{
    stop();
}

void LocalServer::route(RouteTable::Method method, std::string pattern, RouteTable::Handler handler)
{
    std::lock_guard lock(mutex_);
    extraRoutes_.add(method, std::move(pattern), std::move(handler));
}

void LocalServer::setSettings(const LocalServerSettings& settings)
{
    std::lock_guard lock(mutex_);
    settings_ = settings;
}

std::optional<std::uint16_t> LocalServer::port() const
{
    std::lock_guard lock(mutex_);
    return port_;
}

std::unique_ptr<httplib::Server> LocalServer::makeServer(std::shared_ptr<int> socket) const
{
    auto server = std::make_unique<httplib::Server>();
    const unsigned threads = std::max(1u, settings_.threadsPerListener);
    server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server->set_socket_options([socket = std::move(socket)](int s) {
        *socket = s;
        exclusiveSocketOptions(s);
    });
    // Small answers must not wait for delayed acknowledgements (tens of milliseconds otherwise).
    server->set_tcp_nodelay(true);
    server->set_keep_alive_max_count(kRequestsPerConnection);
    server->set_payload_max_length(settings_.maxBodyBytes);
    server->set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            if (const auto why = LoopbackGuard::refusal(request, boundPort_.load())) {
                replyError(response, 403, *why);
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
    server->set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
            try {
                if (error)
                    std::rethrow_exception(error);
            } catch (const std::exception& e) {
                return replyFailure(response, e);
            } catch (...) {
            }
            replyError(response, 500, "Internal error");
        });
    routes_.installOn(*server);
    return server;
}

// Binds the loopback addresses at `port` (0: any free port, the same for both). A server that was
// bound but is not kept is closed through its socket, as the library closes only what listened.
bool LocalServer::bindAll(std::uint16_t port, bool ipv6)
{
    const auto v4Socket = std::make_shared<int>(-1);
    auto v4 = makeServer(v4Socket);
    int bound = port;
    if (port == 0) {
        bound = v4->bind_to_any_port(kLoopbackV4);
        if (bound <= 0)
            return false;
    } else if (!v4->bind_to_port(kLoopbackV4, port)) {
        return false;
    }

    std::unique_ptr<httplib::Server> v6;
    if (ipv6) {
        v6 = makeServer(std::make_shared<int>(-1));
        if (!v6->bind_to_port(kLoopbackV6, bound)) {
            ::close(*v4Socket);
            return false;
        }
    }

    boundPort_ = static_cast<std::uint16_t>(bound);
    listeners_.push_back(Listener{std::move(v4), {}});
    if (v6)
        listeners_.push_back(Listener{std::move(v6), {}});
    return true;
}

bool LocalServer::running() const
{
    if (listeners_.empty())
        return false;
    for (const auto& listener : listeners_)
        if (!listener.server->is_running())
            return false;
    return true;
}

std::uint16_t LocalServer::start(std::uint16_t port)
{
    std::lock_guard lock(mutex_);
    if (port_ && running())
        return *port_;
    // A listener that died (or a half-started server) is replaced as a whole.
    stopLocked();

    routes_ = RouteTable::fromGroups();
    for (const auto& route : extraRoutes_.routes())
        routes_.add(route.method, route.pattern, route.handler);

    const bool ipv6 = ipv6LoopbackAvailable();
    bool bound = false;
    if (port != 0) {
        const unsigned last = std::min<unsigned>(65535u, port + settings_.portsToTry);
        for (unsigned candidate = port; candidate <= last && !bound; ++candidate)
            bound = bindAll(static_cast<std::uint16_t>(candidate), ipv6);
    }
    // Any free port; with two addresses the first free one on 127.0.0.1 may be taken on ::1.
    for (int attempt = 0; attempt < 8 && !bound; ++attempt)
        bound = bindAll(0, ipv6);
    if (!bound)
        throw CoreError("Could not start the local HTTP server: no free loopback port from " +
                        std::to_string(port));

    for (auto& listener : listeners_) {
        auto* server = listener.server.get();
        listener.thread = std::thread([server] { server->listen_after_bind(); });
    }
    // stop() only reaches a server that has begun listening; wait so that a stop right after the
    // start cannot be lost.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!running()) {
        stopLocked();
        throw CoreError("Could not start the local HTTP server on port " +
                        std::to_string(boundPort_.load()));
    }
    port_ = boundPort_.load();
    return *port_;
}

void LocalServer::stop()
{
    std::lock_guard lock(mutex_);
    stopLocked();
}

void LocalServer::stopLocked()
{
    for (auto& listener : listeners_)
        listener.server->stop();
    if (!listeners_.empty() && boundPort_.load() != 0)
        endIdleConnections(boundPort_.load());
    for (auto& listener : listeners_)
        if (listener.thread.joinable())
            listener.thread.join();
    listeners_.clear();
    port_.reset();
}

} // namespace vellumora::core::http
