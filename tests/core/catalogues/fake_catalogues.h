/*
 * Answers GET requests from a table of scripted replies, so that tests can meet healthy, failing,
 * malformed and slow services without a network. A test scripts paths with on(), puts the result
 * of settings() in force, runs its look-up and reads the received requests back with seen(). The
 * handler runs on server threads, so the scripts, the log and the release flag are shared under
 * one mutex. Two free helpers supply a port without a listener and the badge for a source name.
 */
#pragma once

// One loopback HTTP server standing in for the outside book catalogues: each service lives under
// its own path prefix ("/ol", "/gb", "/inv", "/bnf", "/covers"), answers what the test scripted for
// a path, and records the requests it got.

#include "core/base/httplib_config.h"
#include "core/catalogues/catalogue_settings.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vellumora::testing {

// A port that was free a moment ago: nothing accepts connections there.
inline std::uint16_t closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind() lets the system choose; getsockname() then writes the
    // chosen port back into it.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

class FakeCatalogues
{
public:
    // Garbage is sent as JSON with status 200 but does not parse; Slow holds a good answer back.
    enum class Mode { Json, ServerError, Garbage, Slow };

    struct Seen
    {
        std::string path;
        httplib::Params params;
    };

    FakeCatalogues()
    {
        server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Script script;
            {
                std::lock_guard lock(mutex_);
                // Logged before the script is looked up, so paths answered with 404 appear in
                // seen() as well.
                seen_.push_back({request.path, request.params});
                const auto it = scripts_.find(request.path);
                if (it == scripts_.end()) {
                    response.status = 404;
                    return;
                }
                // Copied so the lock can end here: the Slow case locks the same non-recursive
                // mutex again.
                script = it->second;
            }
            switch (script.mode) {
            case Mode::Json:
                response.set_content(script.body, "application/json");
                break;
            case Mode::ServerError:
                response.status = 500;
                response.set_content(R"({"error":"internal"})", "application/json");
                break;
            case Mode::Garbage:
                response.set_content("<html>not json{", "application/json");
                break;
            case Mode::Slow: {
                std::unique_lock lock(mutex_);
                // Ten seconds far exceed the 400 ms read time-out of settings(), so the client
                // gives up first. The wait frees the mutex, and other requests go on meanwhile.
                released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
                response.set_content(script.body, "application/json");
                break;
            }
            }
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~FakeCatalogues()
    {
        {
            // Waiting Slow handlers are released before the stop, or join() could last until their
            // ten seconds are over.
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }

    std::string base(const std::string& prefix) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + prefix;
    }

    // Settings that send every catalogue here, with short time-outs and the look-up `budget`.
    core::catalogues::CatalogueSettings settings(std::chrono::milliseconds budget) const
    {
        core::catalogues::CatalogueSettings s;
        s.openLibraryUrl = base("/ol");
        s.openLibraryCoversUrl = base("/covers");
        s.googleBooksUrl = base("/gb");
        s.inventaireUrl = base("/inv");
        s.bnfUrl = base("/bnf");
        s.connectTimeout = std::chrono::milliseconds(300);
        s.readTimeout = std::chrono::milliseconds(400);
        s.lookupBudget = budget;
        return s;
    }

    // The path is matched whole, prefix included and query excluded, such as "/ol/api/books".
    // Scripting it again replaces the earlier answer.
    void on(const std::string& path, std::string body, Mode mode = Mode::Json)
    {
        std::lock_guard lock(mutex_);
        scripts_[path] = Script{mode, std::move(body)};
    }

    std::vector<Seen> seen(const std::string& prefix) const
    {
        std::lock_guard lock(mutex_);
        std::vector<Seen> matching;
        // Searching backwards from position 0 matches only at the start of the path; an empty
        // prefix returns the whole log in order of arrival.
        for (const auto& s : seen_)
            if (s.path.rfind(prefix, 0) == 0)
                matching.push_back(s);
        return matching;
    }

private:
    struct Script
    {
        Mode mode = Mode::Json;
        std::string body;
    };

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::map<std::string, Script> scripts_;
    std::vector<Seen> seen_;
};

// The cover picker's badge for a candidate's source name.
inline std::string badgeOf(const std::string& source)
{
    // The first match wins, and a name matching none of the three, even an empty one, becomes
    // "OL".
    if (source.find("Inventaire") != std::string::npos)
        return "INV";
    if (source.find("BNF") != std::string::npos)
        return "BNF";
    if (source.find("Google") != std::string::npos)
        return "GB";
    return "OL";
}

} // namespace vellumora::testing
