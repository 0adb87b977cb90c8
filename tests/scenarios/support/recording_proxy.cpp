/*
 * Requests on any path by GET, POST, PUT or DELETE go through forward(), which sends a rebuilt
 * copy to the target, records both directions and gives the answer back, altered when a tamper
 * function was supplied. The server listens on its own thread while the scenario reads the
 * recording from another, so mutex_ guards what they share. The constructor returns once the
 * server is running, and the destructor stops it before joining the thread.
 */
#include "support/recording_proxy.h"

#include <chrono>
#include <stdexcept>

namespace vellumora::scenarios {

namespace {

std::string headersText(const httplib::Headers& headers)
{
    std::string text;
    for (const auto& [name, value] : headers)
        text += name + ": " + value + "\n";
    return text;
}

} // namespace

RecordingProxy::RecordingProxy(const std::string& host, std::string targetUrl, Tamper tamper)
    : targetUrl_(std::move(targetUrl)), tamper_(std::move(tamper)), host_(host)
{
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        forward(request, response);
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Delete(".*", handler);
    server_.set_payload_max_length(1024u * 1024u * 1024u);
    // Binding apart from listening makes the port chosen by the system known before the thread
    // starts, so url() is valid once construction ends.
    port_ = server_.bind_to_any_port(host);
    if (port_ <= 0)
        throw std::runtime_error("the proxy could not listen on " + host);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

RecordingProxy::~RecordingProxy()
{
    server_.stop();
    if (thread_.joinable())
        thread_.join();
}

std::string RecordingProxy::url() const
{
    return "http://" + host_ + ":" + std::to_string(port_);
}

std::string RecordingProxy::recorded() const
{
    std::lock_guard lock(mutex_);
    return recorded_;
}

std::vector<httplib::Request> RecordingProxy::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

void RecordingProxy::forward(const httplib::Request& request, httplib::Response& response)
{
    httplib::Client client(targetUrl_);
    client.set_connection_timeout(std::chrono::seconds(5));
    client.set_read_timeout(std::chrono::seconds(60));
    httplib::Request onward;
    onward.method = request.method;
    // The target keeps the query string that the path lacks: for "/books?q=dune" the path is only
    // "/books".
    onward.path = request.target.empty() ? request.path : request.target;
    onward.body = request.body;
    // The client writes its own Host and Content-Length for the new connection; the REMOTE and
    // LOCAL entries are added by httplib's server to describe the incoming one.
    for (const auto& [name, value] : request.headers)
        if (name != "Host" && name != "Content-Length" && name != "REMOTE_ADDR" &&
            name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
            onward.headers.emplace(name, value);
    const auto answer = client.send(onward);
    std::string body = answer ? answer->body : std::string();
    {
        // Locked only after the round trip, so a slow answer does not hold up readers, and entries
        // follow the order in which the exchanges ended. A request without an answer is recorded
        // too, and the body is stored as the target sent it, before tamper_ changes it.
        std::lock_guard lock(mutex_);
        requests_.push_back(onward);
        recorded_ += request.method + " " + onward.path + "\n" + headersText(request.headers) +
                     "\n" + request.body + "\n";
        if (answer)
            recorded_ += std::to_string(answer->status) + "\n" + headersText(answer->headers) +
                         "\n" + body + "\n";
    }
    if (!answer) {
        response.status = 502;
        return;
    }
    if (tamper_)
        tamper_(request.path, body);
    response.status = answer->status;
    // The body is already whole and may have changed length, so its framing headers are left to
    // httplib; the content type is set with the body below.
    for (const auto& [name, value] : answer->headers)
        if (name != "Content-Length" && name != "Content-Type" && name != "Transfer-Encoding")
            response.set_header(name, value);
    response.set_content(body, answer->get_header_value("Content-Type"));
}

} // namespace vellumora::scenarios
