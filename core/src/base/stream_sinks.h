#pragma once

#include "core/base/reply_channel.h"
#include "protocol/codec.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace vellumora::core {

// The live subscribers of each event stream (keyed by the stream call's function id). An item goes
// to every sink of its stream; a sink whose port the application closed is dropped on the first
// delivery that reports it.
class StreamSinks
{
public:
    static StreamSinks& instance();

    void add(std::int32_t streamId, std::int64_t port);
    std::size_t count(std::int32_t streamId) const;

    // Sends one event (action 0) to every live sink; returns how many took it.
    template <class Event> std::size_t publish(std::int32_t streamId, const Event& event)
    {
        wire::VectorWriter w;
        w.putByte(static_cast<std::uint8_t>(ReplyAction::Success));
        protocol::encode(w, event);
        return fanOut(streamId, w.take());
    }

    // Ends the stream for every sink (action 2) and forgets them.
    void close(std::int32_t streamId);

    // Sends a raw message to every sink of the stream; drops refused sinks.
    std::size_t fanOut(std::int32_t streamId, const std::vector<std::uint8_t>& message);

private:
    mutable std::mutex mutex_;
    std::map<std::int32_t, std::vector<std::int64_t>> sinks_;
};

} // namespace vellumora::core
