#pragma once

#include "app/services/closed_port.h"
#include "app/support/catalogue_environment.h"

#include <QByteArray>
#include <QtGlobal>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vellumora::testing {

// Starts `server` on a loopback port, listening in `thread`, and points every outside catalogue
// of the core at it: Open Library under "/ol" (covers "/covers"), Google Books "/gb", Inventaire
// "/inv" and the BnF "/bnf". The core reads these addresses at each look-up; the next fixture
// reset puts the program's own back (support/catalogue_environment.h). Returns the server's base
// address.
inline QByteArray serveOutsideCatalogues(httplib::Server& server, std::thread& thread)
{
    const int port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(port);
    qputenv("VELLUMORA_OPENLIBRARY_URL", base + "/ol");
    qputenv("VELLUMORA_OPENLIBRARY_COVERS_URL", base + "/covers");
    qputenv("VELLUMORA_GOOGLE_BOOKS_URL", base + "/gb");
    qputenv("VELLUMORA_INVENTAIRE_URL", base + "/inv");
    qputenv("VELLUMORA_BNF_URL", base + "/bnf");
    return base;
}

// While it lives, every outside catalogue of the core is at a loopback port nothing listens on,
// as for a machine without a network; the addresses the process had come back when it goes. Make
// it before a core program is started: the program reads them when it starts.
class UnreachableCatalogues
{
public:
    UnreachableCatalogues()
    {
        const QByteArray closed = "http://127.0.0.1:" + QByteArray::number(closedPort());
        for (const char* name : kVariables) {
            saved_.emplace_back(name, qgetenv(name));
            qputenv(name, closed);
        }
    }
    ~UnreachableCatalogues()
    {
        for (const auto& [name, value] : saved_) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    UnreachableCatalogues(const UnreachableCatalogues&) = delete;
    UnreachableCatalogues& operator=(const UnreachableCatalogues&) = delete;

private:
    static constexpr const char* kVariables[] = {
        "VELLUMORA_OPENLIBRARY_URL", "VELLUMORA_OPENLIBRARY_COVERS_URL",
        "VELLUMORA_GOOGLE_BOOKS_URL", "VELLUMORA_INVENTAIRE_URL", "VELLUMORA_BNF_URL"};
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

// The outside catalogues of the whole test program: one server answers every test, with what
// each test scripts. Its addresses and time limits become the program's own, so a test that
// points the catalogues elsewhere leaves them to the next one as this server has them.
class OutsideCatalogues
{
public:
    enum class Mode { Json, ServerError, Garbage, Slow };

    static OutsideCatalogues& instance()
    {
        static OutsideCatalogues server;
        return server;
    }

    void on(const std::string& path, std::string body, Mode mode = Mode::Json)
    {
        std::lock_guard lock(mutex_);
        scripts_[path] = {mode, std::move(body)};
    }
    void reset()
    {
        std::lock_guard lock(mutex_);
        scripts_.clear();
        seen_.clear();
        release_ = true;
        released_.notify_all();
    }
    void hold()
    {
        std::lock_guard lock(mutex_);
        release_ = false;
    }
    // The query parameters of each request to a path, oldest first.
    std::vector<httplib::Params> seen(const std::string& path) const
    {
        std::lock_guard lock(mutex_);
        std::vector<httplib::Params> out;
        for (const auto& [p, params] : seen_)
            if (p == path)
                out.push_back(params);
        return out;
    }

private:
    OutsideCatalogues()
    {
        server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::pair<Mode, std::string> script;
            {
                std::unique_lock lock(mutex_);
                seen_.emplace_back(request.path, request.params);
                const auto it = scripts_.find(request.path);
                if (it == scripts_.end()) {
                    response.status = 404;
                    return;
                }
                script = it->second;
                if (script.first == Mode::Slow)
                    released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
            }
            if (script.first == Mode::ServerError)
                response.status = 500;
            else if (script.first == Mode::Garbage)
                response.set_content("<html>not json{", "application/json");
            else
                response.set_content(script.second, "application/json");
        });
        testing::serveOutsideCatalogues(server_, thread_);
        qputenv("VELLUMORA_CATALOGUE_CONNECT_TIMEOUT_MS", "500");
        qputenv("VELLUMORA_CATALOGUE_READ_TIMEOUT_MS", "1500");
        qputenv("VELLUMORA_CATALOGUE_BUDGET_MS", "2000");
        CatalogueEnvironment::adopt();
    }
    ~OutsideCatalogues()
    {
        reset();
        server_.stop();
        thread_.join();
    }

    httplib::Server server_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = true;
    std::map<std::string, std::pair<Mode, std::string>> scripts_;
    std::vector<std::pair<std::string, httplib::Params>> seen_;
};

} // namespace vellumora::testing
