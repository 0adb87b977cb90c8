#pragma once

// A cpp-httplib server on a free loopback port, listening in a thread of its own from start()
// until it is destroyed: the stand-in for the core's local API in the benchmarks that measure the
// application's side.

#include <QString>

#include <httplib.h>

#include <chrono>
#include <thread>

namespace vellumora::bench {

class LoopbackServer
{
public:
    LoopbackServer() = default;
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer()
    {
        server_.stop();
        if (thread_.joinable())
            thread_.join();
    }

    // Add the routes here, then start().
    httplib::Server& routes() { return server_; }
    void start()
    {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

} // namespace vellumora::bench
