#pragma once

#include "base/http_front/guarded_server.h"
#include "hub/hub_context.h"
#include "hub/security/creation_limits.h"
#include "hub/store/hub_database.h"

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace vellumora::hub {

struct HubServerOptions
{
    std::string databasePath = "vellumora-hub.db";
    // Receives one line per request (method, path, status) and unexpected failures. Lines never
    // hold request bodies, query strings or headers, so no credential reaches them.
    std::function<void(const std::string&)> log;
    // How many nodes, mailboxes, follows... one client and everybody may create (429 beyond).
    CreationRules creationRules;
    // PEM files of the certificate (chain) and its private key: both given, the hub speaks HTTPS
    // only; neither, plain HTTP (for a hub behind a TLS front or on loopback).
    std::string tlsCertPath;
    std::string tlsKeyPath;
    // The folder of the city files; empty: none are served.
    std::string citiesDir;
    // The address short invite links are built on; empty: the address each request was sent to.
    std::string publicUrl;
    // What one client may make the server hold: bodies, connections, deadlines.
    http_front::ServerLimits limits = HubServerOptions::defaultLimits();

    static http_front::ServerLimits defaultLimits();
};

// The hub service: its database, its routes and the HTTP server that carries them.
class HubServer
{
public:
    // Request threads; waiting relay reads each hold one for up to 30 seconds.
    static constexpr unsigned kWorkerThreads = 64;

    explicit HubServer(HubServerOptions options);
    ~HubServer();
    HubServer(const HubServer&) = delete;
    HubServer& operator=(const HubServer&) = delete;

    // Binds the listening socket; port 0 takes a free one. Answers the bound port, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(), which the calling thread waits for.
    bool serve();
    // Serves on threads of its own; returns once connections are accepted (true), or once
    // serving failed (false).
    bool start();
    void stop();

    int port() const { return port_; }
    bool tls() const { return tls_; }
    HubContext& context() { return context_; }
    CreationLimiter& creationLimiter() { return limiter_; }

private:
    void installRoutes();
    // Refuses a creating request beyond its limits with 429 and Retry-After.
    httplib::Server::HandlerResponse limitCreations(const httplib::Request& req,
                                                    httplib::Response& res);
    // Gives the creation charged for this request back unless its answer says it was made.
    void settleCreation(const httplib::Response& res);
    void log(const std::string& line) const;

    HubServerOptions options_;
    HubDatabase database_;
    HubContext context_;
    CreationLimiter limiter_;
    bool tls_ = false;
    std::unique_ptr<http_front::GuardedServer> server_;
    std::mutex serveMutex_;
    std::condition_variable serveEnd_;
    bool stopped_ = false; // guarded by serveMutex_
    int port_ = -1;
};

} // namespace vellumora::hub
