#pragma once

// A forwarder on a loopback address of its own that hands every request on to one installation's
// listener and its answer back, keeping every byte that passed (request lines, headers, bodies)
// for the scenario to search. It may also alter the answers it hands back.

#include <httplib.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vellumora::scenarios {

class RecordingProxy
{
public:
    // Changes an answer's body on its way back (the path it answered).
    using Tamper = std::function<void(const std::string& path, std::string& body)>;

    RecordingProxy(const std::string& host, std::string targetUrl, Tamper tamper = {});
    ~RecordingProxy();
    RecordingProxy(const RecordingProxy&) = delete;
    RecordingProxy& operator=(const RecordingProxy&) = delete;

    std::string url() const;
    // Everything that passed, both ways.
    std::string recorded() const;
    bool saw(const std::string& text) const { return recorded().find(text) != std::string::npos; }
    // The requests that passed, in order, as they were handed on (a stranger on the way may send
    // one again).
    std::vector<httplib::Request> requests() const;

private:
    void forward(const httplib::Request& request, httplib::Response& response);

    std::string targetUrl_;
    Tamper tamper_;
    mutable std::mutex mutex_;
    std::string recorded_;
    std::vector<httplib::Request> requests_;
    httplib::Server server_;
    std::thread thread_;
    std::string host_;
    int port_ = 0;
};

} // namespace vellumora::scenarios
