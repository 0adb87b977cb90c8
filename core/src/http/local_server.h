#pragma once

#include "base/http_front/guarded_server.h"
#include "core/http/route_table.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace vellumora::core::http {

// How the local server runs; the defaults are the production values.
struct LocalServerSettings
{
    // Largest request body accepted, after any transfer or content encoding (catalogue restores
    // and imports arrive as bodies).
    std::size_t maxBodyBytes = 256u * 1024u * 1024u;
    // Ports tried after the asked one before settling for any free port.
    unsigned portsToTry = 64;
    // Request-handling threads (for both loopback addresses).
    unsigned threadsPerListener = 8;
};

// The core's local HTTP API: one set of routes served on 127.0.0.1 and, where the machine has it,
// [::1], on the same port. Requests run on the server's own threads, each read whole before it
// runs (http_front/guarded_server.h): other programs of the machine reach it too.
class LocalServer
{
public:
    static LocalServer& instance();

    LocalServer() = default;
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // Starts listening at `port` or, when that is taken, at the next free port (any free port once
    // `portsToTry` ports were taken; 0 asks for any free port). Answers the bound port; while
    // running, answers the running port whatever was asked. Throws when nothing can be bound.
    std::uint16_t start(std::uint16_t port);
    // Stops listening, closes the connections and waits for the server's threads. Harmless when
    // stopped.
    void stop();
    std::optional<std::uint16_t> port() const;

    // Routes added here join those of the VL_HTTP_ROUTES groups from the next start on.
    void route(RouteTable::Method method, std::string pattern, RouteTable::Handler handler);
    void setSettings(const LocalServerSettings& settings);

private:
    std::unique_ptr<http_front::GuardedServer> makeServer() const;
    bool bindAll(std::uint16_t port, bool ipv6);
    bool running() const;
    void stopLocked();

    mutable std::mutex mutex_;
    LocalServerSettings settings_;
    RouteTable extraRoutes_;
    RouteTable routes_;
    std::unique_ptr<http_front::GuardedServer> server_;
    std::optional<std::uint16_t> port_;
    // Read by the request checks on the server's threads, which must not take `mutex_`: stop()
    // holds it while it waits for them.
    std::atomic<std::uint16_t> boundPort_{0};
};

} // namespace vellumora::core::http
