/*
 * Keeps the ports subscribed to each stream and sends them messages. fanOut and close take the
 * port list out under the mutex and deliver after releasing it, so a slow delivery holds up
 * neither add nor count.
 */
#include "core/base/stream_sinks.h"

#include <algorithm>

namespace vellumora::core {

StreamSinks& StreamSinks::instance()
{
    // Never deleted, so a thread still publishing during process exit does not meet a destroyed
    // object.
    static auto* sinks = new StreamSinks();
    return *sinks;
}

void StreamSinks::add(std::int32_t streamId, std::int64_t port)
{
    std::lock_guard lock(mutex_);
    sinks_[streamId].push_back(port);
}

std::size_t StreamSinks::count(std::int32_t streamId) const
{
    std::lock_guard lock(mutex_);
    auto it = sinks_.find(streamId);
    return it == sinks_.end() ? 0 : it->second.size();
}

std::size_t StreamSinks::fanOut(std::int32_t streamId, const std::vector<std::uint8_t>& message)
{
    std::vector<std::int64_t> ports;
    {
        std::lock_guard lock(mutex_);
        auto it = sinks_.find(streamId);
        if (it == sinks_.end())
            return 0;
        ports = it->second;
    }
    std::vector<std::int64_t> closed;
    std::size_t delivered = 0;
    for (auto port : ports) {
        if (ReplyChannel::deliver(port, message))
            ++delivered;
        else
            closed.push_back(port);
    }
    // The list may have changed while unlocked, so refused ports are erased from the current one:
    // with 7 and 8 copied, 9 added meanwhile and 8 refused, 7 and 9 remain.
    if (!closed.empty()) {
        std::lock_guard lock(mutex_);
        auto& live = sinks_[streamId];
        std::erase_if(live, [&](std::int64_t p) {
            return std::find(closed.begin(), closed.end(), p) != closed.end();
        });
    }
    return delivered;
}

void StreamSinks::close(std::int32_t streamId)
{
    std::vector<std::int64_t> ports;
    {
        std::lock_guard lock(mutex_);
        auto it = sinks_.find(streamId);
        if (it == sinks_.end())
            return;
        ports = std::move(it->second);
        // Forgotten before the end message goes out; a port added afterwards starts a new list.
        sinks_.erase(it);
    }
    const std::vector<std::uint8_t> end{static_cast<std::uint8_t>(ReplyAction::StreamClosed)};
    for (auto port : ports)
        ReplyChannel::deliver(port, end);
}

} // namespace vellumora::core
