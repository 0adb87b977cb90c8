#pragma once

// Calls the core the way the application does: through its C exports, with arguments in a buffer
// the core allocated, and the reply awaited on a port of our own delivery function.

#include "native_lib_app.h"
#include "protocol/call.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace vellumora::testing {

// A reply other than success: `action` 1 (error reply) or 3 (failure inside the core).
struct CoreReplyError : std::runtime_error
{
    CoreReplyError(int a, const std::string& text) : std::runtime_error(text), action(a) {}
    int action;
};

class CoreHarness
{
public:
    CoreHarness();

    // Sends raw argument bytes and waits (up to `timeout`) for the raw reply.
    std::vector<std::uint8_t> callRaw(std::int32_t functionId,
                                      const std::vector<std::uint8_t>& args,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Calls a declared call with its arguments in wire order; throws CoreReplyError on an error
    // reply.
    template <class C, class... A> typename C::result_type call(A&&... args)
    {
        wire::VectorWriter w(8);
        std::apply([&w](const auto&... v) { protocol::encodeAll(w, v...); },
                   typename C::args_type{std::forward<A>(args)...});
        const auto reply = callRaw(C::functionId, w.take());
        wire::Reader r(reply);
        const auto action = r.byte();
        if (action == 1 || action == 3)
            throw CoreReplyError(action, protocol::decode<std::string>(r));
        if (action != 0)
            throw std::runtime_error("unexpected reply action " + std::to_string(action));
        return protocol::decode<typename C::result_type>(r);
    }

    // Opens a port that collects every message sent to it (stream sinks).
    std::int64_t openCollector();
    // Waits until the collector holds at least `count` messages; returns them.
    std::vector<std::vector<std::uint8_t>>
    collected(std::int64_t port, std::size_t count,
              std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void closePort(std::int64_t port);

private:
    static bool deliver(std::int64_t port, std::uint8_t* message, std::int32_t length);
};

} // namespace vellumora::testing
