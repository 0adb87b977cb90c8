#pragma once

#include "hub_context.h"
#include "store/hub_database.h"

#include <httplib.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace vellumora::hub {

struct HubServerOptions
{
    std::string databasePath = "vellumora-hub.db";
    // Receives one line per request (method, path, status) and unexpected failures. Lines never
    // hold request bodies, query strings or headers, so no credential reaches them.
    std::function<void(const std::string&)> log;
};

// The hub service: its database, its routes and the HTTP server that carries them.
class HubServer
{
public:
    explicit HubServer(HubServerOptions options);
    ~HubServer();
    HubServer(const HubServer&) = delete;
    HubServer& operator=(const HubServer&) = delete;

    // Binds the listening socket; port 0 takes a free one. Answers the bound port, or -1.
    int bind(const std::string& host, int port);
    // Serves on the calling thread until stop().
    bool serve();
    // Serves on a thread of its own; returns once connections are accepted (true), or once
    // serving failed (false).
    bool start();
    void stop();

    int port() const { return port_; }
    HubContext& context() { return context_; }

private:
    void installRoutes();
    void log(const std::string& line) const;

    HubServerOptions options_;
    HubDatabase database_;
    HubContext context_;
    httplib::Server server_;
    std::thread thread_;
    std::atomic<bool> serveEnded_{false};
    int port_ = -1;
};

} // namespace vellumora::hub
