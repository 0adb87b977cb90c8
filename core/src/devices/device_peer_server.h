#pragma once

#include "base/http_front/guarded_server.h"
#include "core/devices/device_peer_routes.h"
#include "core/devices/local_installation.h"
#include "core/peers/peer_listener_routes.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vellumora::core::devices {

// The listener that other installations reach: it serves the device routes
// (devices/device_peer_routes.h) and the peer routes (peers/peer_listener_routes.h) and nothing
// else, on the address and port it is given (all interfaces by default). The local API stays on
// the loopback address; none of its routes is reachable here. Strangers reach it too: requests
// are read whole within their deadlines and caps before a handler runs, and one address holds
// only a few connections (http_front/guarded_server.h).
class DevicePeerServer
{
public:
    // The listener of the core's process-wide installation.
    static DevicePeerServer& instance();

    explicit DevicePeerServer(InstallationProvider provider);
    ~DevicePeerServer();
    DevicePeerServer(const DevicePeerServer&) = delete;
    DevicePeerServer& operator=(const DevicePeerServer&) = delete;

    // Listens on `address` at `port` (0: any free port) and answers the bound port. A running
    // listener on the same address answers its port; on another address it is restarted there.
    // Throws CoreError when the address cannot be bound.
    std::uint16_t start(const std::string& address, std::uint16_t port);
    void stop();
    std::optional<std::uint16_t> port() const;
    std::optional<std::string> address() const;

    // What the listener lets one stranger make it hold.
    static http_front::ServerLimits limits();

private:
    void stopLocked();

    mutable std::mutex mutex_;
    InstallationProvider provider_;
    DevicePeerRoutes routes_;
    peers::PeerListenerRoutes peerRoutes_;
    std::unique_ptr<http_front::GuardedServer> server_;
    std::optional<std::uint16_t> port_;
    std::string address_;
};

} // namespace vellumora::core::devices
