/*
 * Carries messages to the application through one process-wide function pointer. Both deliver
 * overloads end in deliverBlock, which settles who owns the malloc block: the application once it
 * accepts, this code when it refuses.
 */
#include "core/base/reply_channel.h"

#include "protocol/codec.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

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
    const auto size = static_cast<std::size_t>(std::max(length, 0));
    // At least one byte is requested, because malloc(0) may return null and an empty message would
    // then pass for exhausted memory.
    auto* block = static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(size, 1)));
    if (!block)
        throw std::bad_alloc();
    if (size)
        std::memcpy(block, message, size);
    return deliverBlock(port, block, length);
}

bool ReplyChannel::deliverBlock(std::int64_t port, std::uint8_t* block, std::int32_t length)
{
    // Loaded once, so the null check and the call see the same pointer even if setDelivery runs in
    // between.
    const auto fn = g_deliver.load();
    if (!fn || !fn(port, block, length)) {
        std::free(block);
        return false;
    }
    return true;
}

std::vector<std::uint8_t> ReplyChannel::textMessage(ReplyAction action, const std::string& text)
{
    wire::VectorWriter w(static_cast<std::int32_t>(text.size() + 8));
    w.putByte(static_cast<std::uint8_t>(action));
    protocol::encode(w, text);
    return w.take();
}

} // namespace vellumora::core
