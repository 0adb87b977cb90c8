#include "core/http/local_server.h"

#include "core/base/core_error.h"
#include "core/base/json_reply.h"
#include "core/http/failure_reply.h"
#include "core/http/loopback_guard.h"

#include <chrono>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vellumora::core::http {

namespace {

constexpr const char* kLoopbackV4 = "127.0.0.1";
constexpr const char* kLoopbackV6 = "::1";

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
    for (auto& listener : listeners_)
        if (listener.thread.joinable())
            listener.thread.join();
    listeners_.clear();
    port_.reset();
}

} // namespace vellumora::core::http
