#include "core/devices/device_peer_server.h"

#include "core/base/core_error.h"
#include "core/base/json_reply.h"
#include "core/devices/device_archives.h"

namespace vellumora::core::devices {

http_front::ServerLimits DevicePeerServer::limits()
{
    http_front::ServerLimits limits;
    // Sync batches are bounded (devices/sync_exchange.h); this leaves room for large payloads.
    limits.maxBodyBytes = 16u * 1024u * 1024u;
    // Four such bodies at once, two of them from any one source: a stranger holding its share
    // leaves room for a linked device's sync and for every pairing (small bodies pass the budget).
    limits.bodyBudget = 4 * limits.maxBodyBytes;
    limits.bodySharePerSource = 2 * limits.maxBodyBytes;
    limits.answerSharePerSource = limits.answerBudget / 4;
    limits.threads = 8;
    limits.connectionsPerAddress = 16;
    return limits;
}

DevicePeerServer& DevicePeerServer::instance()
{
    static DevicePeerServer server(&LocalInstallation::current);
    return server;
}

DevicePeerServer::DevicePeerServer(InstallationProvider provider)
    : provider_(provider), routes_(provider), peerRoutes_(provider)
{
}

DevicePeerServer::~DevicePeerServer()
{
    stop();
}

std::uint16_t DevicePeerServer::start(const std::string& address, std::uint16_t port)
{
    std::lock_guard lock(mutex_);
    if (server_ && server_->running() && address == address_ && (port == 0 || port == port_))
        return *port_;
    stopLocked();
    // No piece of an archive is on its way now: what came of unfinished ones only takes room.
    try {
        DeviceArchives(provider_()).dropUnfinished();
    } catch (const std::exception&) {
        // No library open yet: nothing to remove.
    }

    auto server = std::make_unique<http_front::GuardedServer>(limits());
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
    // A peer's whole catalogue is the one large answer.
    server->setBulkRoutes([](const std::string& method, const std::string& target) {
        return method == "GET" && target.substr(0, target.find('?')) == "/api/books";
    });

    const int bound = server->listenOn(address, port);
    if (bound <= 0 || !server->start())
        throw CoreError("Could not start the device listener on " + address + ":" +
                        std::to_string(port));
    server_ = std::move(server);
    port_ = static_cast<std::uint16_t>(bound);
    address_ = address;
    return *port_;
}

void DevicePeerServer::stop()
{
    std::lock_guard lock(mutex_);
    stopLocked();
}

void DevicePeerServer::stopLocked()
{
    if (server_)
        server_->stop();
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
