#include "core/base/bounded_answer.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace vellumora::core {

namespace {

// Cuts the client's connection once the deadline has passed, for as long as its request runs.
// The HTTP library only looks at its silence time-outs, which every trickled byte starts again;
// stopping the client from another thread shuts its socket, which ends the request at once. While
// the library is still connecting, a stop finds no socket yet, so it is repeated until the request
// ends.
class DeadlineWatch
{
public:
    DeadlineWatch(httplib::Client& client, AnswerClock::time_point deadline)
        : thread_([this, &client, deadline] { watch(client, deadline); })
    {
    }
    ~DeadlineWatch()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }
    DeadlineWatch(const DeadlineWatch&) = delete;
    DeadlineWatch& operator=(const DeadlineWatch&) = delete;

    bool expired() const
    {
        std::lock_guard lock(mutex_);
        return expired_;
    }

private:
    void watch(httplib::Client& client, AnswerClock::time_point deadline)
    {
        std::unique_lock lock(mutex_);
        if (ended_.wait_until(lock, deadline, [this] { return done_; }))
            return;
        expired_ = true;
        do {
            lock.unlock();
            client.stop();
            lock.lock();
        } while (!ended_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; }));
    }

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    bool expired_ = false;
    std::thread thread_;
};

} // namespace

BoundedAnswer boundedSend(httplib::Client& client, httplib::Request& request, std::size_t maxBytes,
                          AnswerClock::time_point deadline)
{
    BoundedAnswer answer;
    if (AnswerClock::now() >= deadline) {
        answer.late = true;
        return answer;
    }
    auto callerHandler = std::move(request.response_handler);
    auto callerReceiver = std::move(request.content_receiver);
    request.response_handler = [&](const httplib::Response& response) {
        if (callerHandler && !callerHandler(response))
            return false;
        // One allocation for an answer that says its size up front and fits.
        const auto length =
            std::strtoull(response.get_header_value("Content-Length").c_str(), nullptr, 10);
        if (length > maxBytes) {
            answer.tooLarge = true;
            return false;
        }
        if (!callerReceiver)
            answer.body.reserve(length);
        return true;
    };
    std::size_t received = 0;
    request.content_receiver = [&](const char* data, std::size_t length, std::uint64_t offset,
                                   std::uint64_t total) {
        if (received + length > maxBytes) {
            answer.tooLarge = true;
            return false;
        }
        if (AnswerClock::now() >= deadline) {
            answer.late = true;
            return false;
        }
        received += length;
        if (callerReceiver)
            return callerReceiver(data, length, offset, total);
        answer.body.append(data, length);
        return true;
    };
    {
        DeadlineWatch watch(client, deadline);
        answer.result = client.send(request);
        answer.late = answer.late || watch.expired();
    }
    // The handlers refer to this call's state.
    request.response_handler = std::move(callerHandler);
    request.content_receiver = std::move(callerReceiver);
    if (answer.late || answer.tooLarge) {
        answer.body.clear();
        answer.body.shrink_to_fit();
    }
    return answer;
}

BoundedAnswer boundedGet(httplib::Client& client, const std::string& path,
                         const httplib::Headers& headers, std::size_t maxBytes,
                         AnswerClock::time_point deadline)
{
    httplib::Request request;
    request.method = "GET";
    request.path = path;
    request.headers = headers;
    return boundedSend(client, request, maxBytes, deadline);
}

BoundedAnswer boundedPost(httplib::Client& client, const std::string& path,
                          const httplib::Headers& headers, const std::string& body,
                          const std::string& contentType, std::size_t maxBytes,
                          AnswerClock::time_point deadline)
{
    httplib::Request request;
    request.method = "POST";
    request.path = path;
    request.headers = headers;
    request.headers.emplace("Content-Type", contentType);
    request.body = body;
    return boundedSend(client, request, maxBytes, deadline);
}

} // namespace vellumora::core
