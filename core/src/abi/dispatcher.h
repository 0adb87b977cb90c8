#pragma once

#include <cstdint>

namespace vellumora::core {

// Runs dispatched calls on the worker pool and answers each exactly once.
class Dispatcher
{
public:
    // Queues the call; takes ownership of `arguments` (freed after the handler ran).
    static void dispatch(std::int32_t functionId, std::int64_t port, std::uint8_t* arguments,
                         std::int32_t length);

    // Decodes and runs one call on the current thread, then delivers its reply.
    static void run(std::int32_t functionId, std::int64_t port, const std::uint8_t* arguments,
                    std::int32_t length);

    // Stops the workers; calls dispatched afterwards are answered with a failure.
    static void shutdown();
};

} // namespace vellumora::core
