#include "core/http/local_server.h"

#include "core/base/core_error.h"
#include "core/base/json_reply.h"
#include "core/http/failure_reply.h"
#include "core/http/loopback_guard.h"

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

std::unique_ptr<http_front::GuardedServer> LocalServer::makeServer() const
{
    http_front::ServerLimits limits;
    limits.maxBodyBytes = settings_.maxBodyBytes;
    // Two imports at once; past that a third waits its turn (503).
    limits.bodyBudget = 2 * settings_.maxBodyBytes;
    limits.threads = std::max(1u, settings_.threadsPerListener);
    // Every client of the loopback addresses comes from the same address: the whole budgets are
    // its share, and the connection holding the most gives way when they are full.
    limits.connectionsPerAddress = 0;
    auto server = std::make_unique<http_front::GuardedServer>(limits);
    // Whole catalogues: a few at a time, each within the answer budget before it is made.
    server->setBulkRoutes([](const std::string& method, const std::string& target) {
        const auto path = target.substr(0, target.find('?'));
        // A page of the list (?limit=) is small.
        return method == "GET" &&
               ((path == "/api/books" && target.find("limit=") == std::string::npos) ||
                path == "/api/books/catalogue" || path == "/api/export");
    });
    // A web page's request is refused from its head: none of its body is read.
    server->setHeadCheck(
        [this](const httplib::Request& head) -> std::optional<std::pair<int, std::string>> {
            if (const auto why = LoopbackGuard::refusal(head, boundPort_.load()))
                return std::pair<int, std::string>(403, *why);
            return std::nullopt;
        });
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

// Binds the loopback addresses at `port` (0: any free port, the same for both).
bool LocalServer::bindAll(std::uint16_t port, bool ipv6)
{
    auto server = makeServer();
    const int bound = server->listenOn(kLoopbackV4, port);
    if (bound <= 0)
        return false;
    if (ipv6 && server->listenOn(kLoopbackV6, bound) != bound)
        return false;
    boundPort_ = static_cast<std::uint16_t>(bound);
    server_ = std::move(server);
    return true;
}

bool LocalServer::running() const
{
    return server_ && server_->running();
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

    if (!server_->start()) {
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
    if (server_)
        server_->stop();
    server_.reset();
    port_.reset();
}

} // namespace vellumora::core::http
