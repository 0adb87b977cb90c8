#pragma once

// A guarded server with one storing route, a health route and a large answer, on 127.0.0.1, for
// the front's tests.

#include "base/http_front/guarded_server.h"
#include "support/stranger_http.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace vellumora::http_front {

namespace stranger = testing::stranger;
using namespace std::chrono_literals;

// A server with one storing route and a health route, on 127.0.0.1.
class Front
{
public:
    explicit Front(ServerLimits limits, std::shared_ptr<const TlsContext> tls = {}) : server(limits)
    {
        if (tls)
            server.useTls(std::move(tls));
        server.Post("/store", [this](const httplib::Request& request, httplib::Response& response) {
            // What the handler sees is the plain request: no framing or encoding left to undo.
            if (request.has_header("Transfer-Encoding") || request.has_header("Content-Encoding") ||
                request.get_header_value("Content-Length") != std::to_string(request.body.size()))
                sawFraming = true;
            const auto json = nlohmann::json::parse(request.body, nullptr, false);
            if (!json.is_object()) {
                response.status = 400;
                return;
            }
            ++stored;
            response.status = 201;
        });
        server.Get("/health", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("ok", "text/plain");
        });
        server.Get("/slow", [](const httplib::Request&, httplib::Response& response) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            response.set_content(std::string(2u << 20, 's'), "text/plain");
        });
        server.Get("/large", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(32u << 20, 'x'), "text/plain");
        });
        port = static_cast<std::uint16_t>(server.listenOn("127.0.0.1", 0));
        EXPECT_TRUE(server.start());
    }

    stranger::Answer get(const std::string& path, const std::string& source = {}) const
    {
        return stranger::exchange(
            "127.0.0.1", port, "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
            source, 5s);
    }

    GuardedServer server;
    std::uint16_t port = 0;
    std::atomic<int> stored{0};
    std::atomic<bool> sawFraming{false};
};

} // namespace vellumora::http_front
