#include "base/http_front/connection_state.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Bulk requests (large bodies, routes named bulk) run on a few of the threads at a time, so that
// small routes (pairing, hello, health) always find one; the others wait their turn in order,
// holding no thread.

namespace vellumora::http_front {

// Whether the complete request is bulk; `key` is its method and path.
bool GuardedServer::bulkKey(const Connection& c, std::string& key) const
{
    const std::string_view head = c.reader.head();
    const auto line = head.substr(0, head.find("\r\n"));
    const auto space = line.find(' ');
    const auto target = line.substr(space + 1, line.rfind(' ') - space - 1);
    const auto path = target.substr(0, target.find('?'));
    const auto method = line.substr(0, space);
    const bool bulk = c.reader.bodyReceived() > limits_.smallBodyBytes ||
                      (bulk_ && bulk_(std::string(method), std::string(target)));
    if (bulk)
        key = std::string(method) + " " + std::string(path);
    return bulk;
}

bool GuardedServer::enterBulk(const ConnectionPtr& connection)
{
    auto& c = *connection;
    std::lock_guard lock(mutex_);
    if (bulkRunning_ < bulkLimit_) {
        ++bulkRunning_;
        c.bulkSlot = true;
        return true;
    }
    c.phase = Phase::waiting;
    c.deadline = Clock::now() + limits_.answerTimeout;
    bulkWaiting_.push_back(connection);
    // The last touch of this thread: the connection is the queue's (or the sweeper's) now.
    std::lock_guard own(c.mutex);
    c.owned = false;
    return false;
}

// Hands the bulk thread on to the first request still waiting, through the event queue.
void GuardedServer::leaveBulk(Connection& c)
{
    c.bulkSlot = false;
    ConnectionPtr next;
    {
        std::lock_guard lock(mutex_);
        while (!next && !bulkWaiting_.empty()) {
            next = takeOver(bulkWaiting_.front());
            bulkWaiting_.pop_front();
            if (next && next->phase != Phase::waiting) {
                // Refused meanwhile to make room for another's body: no longer waiting.
                std::lock_guard own(next->mutex);
                next->owned = false;
                next = nullptr;
            }
        }
        if (!next) {
            --bulkRunning_;
            return;
        }
        next->bulkSlot = true;
        resumable_.push_back(next);
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(resume_, &one, sizeof one);
}

void GuardedServer::resume()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(resume_, &count, sizeof count);
    ConnectionPtr connection;
    {
        std::lock_guard lock(mutex_);
        if (!resumable_.empty()) {
            connection = resumable_.front();
            resumable_.pop_front();
        }
        if (!resumable_.empty()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(resume_, &one, sizeof one);
        }
    }
    if (!connection)
        return;
    // A client that went away while its request waited gets no answer made for it.
    pollfd gone{connection->fd, POLLRDHUP, 0};
    if (::poll(&gone, 1, 0) > 0 && (gone.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
        leaveBulk(*connection);
        return close(connection);
    }
    if (answer(connection) == Step::gone)
        return;
    connection->phase = Phase::idle;
    connection->readySince = Clock::now();
    readAndAnswer(connection);
}

} // namespace vellumora::http_front
