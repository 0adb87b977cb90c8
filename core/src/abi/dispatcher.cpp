#include "core/abi/dispatcher.h"

#include "core/abi/call_registry.h"
#include "core/abi/worker_pool.h"
#include "core/base/core_error.h"
#include "core/base/reply_channel.h"

#include <algorithm>
#include <cstdlib>
#include <sodium.h>
#include <thread>

namespace vellumora::core {

namespace {

WorkerPool& pool()
{
    // Never destroyed: the threads must outlive static destruction in a process that never ran
    // the shutdown hook. Calls may block on the network, so keep a few more threads than cores.
    static auto* workers = new WorkerPool(std::clamp(std::thread::hardware_concurrency(), 4u, 16u));
    return *workers;
}

} // namespace

void Dispatcher::run(std::int32_t functionId, std::int64_t port, const std::uint8_t* arguments,
                     std::int32_t length)
{
    std::vector<std::uint8_t> failure;
    try {
        const auto* handler = CallRegistry::instance().find(functionId);
        if (!handler) {
            failure = ReplyChannel::textMessage(
                ReplyAction::Failure, "No core function with id " + std::to_string(functionId));
        } else {
            wire::Reader args(arguments, static_cast<std::size_t>(std::max(length, 0)));
            wire::HeapWriter out;
            out.putByte(static_cast<std::uint8_t>(ReplyAction::Success));
            (*handler)(args, out);
            const auto size = out.size();
            ReplyChannel::deliverBlock(port, out.release(), size);
            return;
        }
    } catch (const CoreError& e) {
        failure = ReplyChannel::textMessage(ReplyAction::Error, e.what());
    } catch (const std::exception& e) {
        failure = ReplyChannel::textMessage(ReplyAction::Failure, e.what());
    } catch (...) {
        failure = ReplyChannel::textMessage(ReplyAction::Failure, "Unknown failure in the core");
    }
    ReplyChannel::deliver(port, failure);
}

void Dispatcher::dispatch(std::int32_t functionId, std::int64_t port, std::uint8_t* arguments,
                          std::int32_t length)
{
    const bool queued = pool().submit([functionId, port, arguments, length] {
        run(functionId, port, arguments, length);
        sodium_memzero(arguments, static_cast<std::size_t>(std::max(length, 0)));
        std::free(arguments);
    });
    if (!queued) {
        sodium_memzero(arguments, static_cast<std::size_t>(std::max(length, 0)));
        std::free(arguments);
        ReplyChannel::deliver(
            port, ReplyChannel::textMessage(ReplyAction::Failure, "The core is shutting down"));
    }
}

void Dispatcher::shutdown()
{
    pool().stop();
}

} // namespace vellumora::core
