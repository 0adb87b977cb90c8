#include "abi/reply_channel.h"

#include "protocol/codec.h"

#include <atomic>

namespace vellumora::core {

namespace {
std::atomic<vl_core_deliver_fn> g_deliver{nullptr};
}

void ReplyChannel::setDelivery(vl_core_deliver_fn deliver)
{
    g_deliver.store(deliver);
}

bool ReplyChannel::deliver(std::int64_t port, const std::vector<std::uint8_t>& message)
{
    return deliver(port, message.data(), static_cast<std::int32_t>(message.size()));
}

bool ReplyChannel::deliver(std::int64_t port, const std::uint8_t* message, std::int32_t length)
{
    const auto fn = g_deliver.load();
    if (!fn)
        return false;
    return fn(port, message, length);
}

std::vector<std::uint8_t> ReplyChannel::textMessage(ReplyAction action, const std::string& text)
{
    wire::VectorWriter w(static_cast<std::int32_t>(text.size() + 8));
    w.putByte(static_cast<std::uint8_t>(action));
    protocol::encode(w, text);
    return w.take();
}

} // namespace vellumora::core
