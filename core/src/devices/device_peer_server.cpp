#include "core/devices/device_peer_server.h"

#include "core/base/core_error.h"
#include "core/base/json_reply.h"

#include <chrono>
#include <iostream>

#include <sys/socket.h>

namespace vellumora::core::devices {

namespace {

// Sync batches are bounded (devices/sync_exchange.h); this leaves room for large payloads.
constexpr std::size_t kMaxBodyBytes = 16u * 1024u * 1024u;
constexpr unsigned kThreads = 4;

} // namespace

DevicePeerServer& DevicePeerServer::instance()
{
    static DevicePeerServer server(&LocalInstallation::current);
    return server;
}

DevicePeerServer::DevicePeerServer(InstallationProvider provider)
    : routes_(provider), peerRoutes_(provider)
{
}

DevicePeerServer::~DevicePeerServer()
{
    stop();
}

std::uint16_t DevicePeerServer::start(const std::string& address, std::uint16_t port)
{
    std::lock_guard lock(mutex_);
    if (server_ && server_->is_running() && address == address_ && (port == 0 || port == port_))
        return *port_;
    stopLocked();

    auto server = std::make_unique<httplib::Server>();
    server->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    // Like the local server: never share a port with another process (SO_REUSEPORT).
    server->set_socket_options([](int socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server->set_tcp_nodelay(true);
    server->set_payload_max_length(kMaxBodyBytes);
    server->set_read_timeout(std::chrono::seconds(10));
    server->set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
            std::string message = "Internal error";
            try {
                if (error)
                    std::rethrow_exception(error);
            } catch (const CoreError& e) {
                message = e.what();
            } catch (...) {
            }
            http::replyError(response, 500, message);
        });
    server->set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty())
            http::replyError(response, response.status, "Not found");
    });
    routes_.installOn(*server);
    peerRoutes_.installOn(*server);

    const int bound = port == 0 ? server->bind_to_any_port(address)
                                : (server->bind_to_port(address, port) ? port : -1);
    if (bound <= 0)
        throw CoreError("Could not start the device listener on " + address + ":" +
                        std::to_string(port));
    auto* raw = server.get();
    stopping_ = false;
    finished_ = false;
    thread_ = std::thread([this, raw, address, bound] {
        // The library ends its accept loop by itself when accepting fails with anything but a lack
        // of descriptors or an interruption, and closes the socket: other installations would be
        // refused from then on. The listener binds its port again and goes on, unless stopped.
        while (!raw->listen_after_bind()) {
            std::clog << "Device listener on " << address << ":" << bound
                      << " stopped accepting connections; listening again" << std::endl;
            if (!rebind(*raw, address, bound))
                break;
        }
        finished_ = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!raw->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_ = std::move(server);
    if (!server_->is_running()) {
        stopLocked();
        throw CoreError("Could not start the device listener on " + address);
    }
    port_ = static_cast<std::uint16_t>(bound);
    address_ = address;
    return *port_;
}

void DevicePeerServer::stop()
{
    std::lock_guard lock(mutex_);
    stopLocked();
}

bool DevicePeerServer::rebind(httplib::Server& server, const std::string& address,
                              std::uint16_t port)
{
    std::unique_lock lock(rebindMutex_);
    while (!stopping_) {
        if (server.bind_to_port(address, port))
            return true;
        // The port may still be held for a moment (or taken): try again until stopped.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        lock.lock();
    }
    return false;
}

void DevicePeerServer::stopLocked()
{
    if (server_) {
        {
            std::lock_guard lock(rebindMutex_);
            stopping_ = true;
        }
        // A listener that has just bound its port again listens in a moment: stop() reaches only
        // a listening server.
        while (!finished_ && !server_->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!finished_)
            server_->stop();
    }
    if (thread_.joinable())
        thread_.join();
    server_.reset();
    port_.reset();
    address_.clear();
}

std::optional<std::uint16_t> DevicePeerServer::port() const
{
    std::lock_guard lock(mutex_);
    return port_;
}

std::optional<std::string> DevicePeerServer::address() const
{
    std::lock_guard lock(mutex_);
    if (!port_)
        return std::nullopt;
    return address_;
}

} // namespace vellumora::core::devices
