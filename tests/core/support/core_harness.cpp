#include "support/core_harness.h"

#include <atomic>
#include <cstring>

namespace vellumora::testing {

namespace {
struct Port
{
    bool collector = false;
    std::vector<std::vector<std::uint8_t>> messages;
};
std::mutex g_mutex;
std::condition_variable g_arrived;
std::map<std::int64_t, Port> g_ports;
std::atomic<std::int64_t> g_next{1'000'000};
} // namespace

CoreHarness::CoreHarness()
{
    vl_core_set_delivery(&CoreHarness::deliver);
}

bool CoreHarness::deliver(std::int64_t port, std::uint8_t* message, std::int32_t length)
{
    {
        std::lock_guard lock(g_mutex);
        auto it = g_ports.find(port);
        if (it == g_ports.end())
            return false;
        if (!it->second.collector && !it->second.messages.empty())
            return false; // one-shot: exactly one message
        it->second.messages.emplace_back(message, message + length);
    }
    vl_core_buffer_release(message); // taken, copied, given back
    g_arrived.notify_all();
    return true;
}

std::vector<std::uint8_t> CoreHarness::callRaw(std::int32_t functionId,
                                               const std::vector<std::uint8_t>& args,
                                               std::chrono::milliseconds timeout)
{
    const std::int64_t port = g_next++;
    {
        std::lock_guard lock(g_mutex);
        g_ports[port] = Port{};
    }
    const auto capacity = static_cast<std::int32_t>(std::max<std::size_t>(args.size(), 8));
    std::uint8_t* buffer = vl_core_buffer_alloc(capacity);
    if (!args.empty())
        std::memcpy(buffer, args.data(), args.size());
    vl_core_dispatch(functionId, port, buffer, capacity, static_cast<std::int32_t>(args.size()));

    std::unique_lock lock(g_mutex);
    if (!g_arrived.wait_for(lock, timeout, [&] { return !g_ports[port].messages.empty(); }))
        throw std::runtime_error("no reply from the core for function " +
                                 std::to_string(functionId));
    auto reply = std::move(g_ports[port].messages.front());
    g_ports.erase(port);
    return reply;
}

std::int64_t CoreHarness::openCollector()
{
    const std::int64_t port = g_next++;
    std::lock_guard lock(g_mutex);
    g_ports[port] = Port{true, {}};
    return port;
}

std::vector<std::vector<std::uint8_t>> CoreHarness::collected(std::int64_t port, std::size_t count,
                                                              std::chrono::milliseconds timeout)
{
    std::unique_lock lock(g_mutex);
    g_arrived.wait_for(lock, timeout, [&] { return g_ports[port].messages.size() >= count; });
    return g_ports[port].messages;
}

void CoreHarness::closePort(std::int64_t port)
{
    std::lock_guard lock(g_mutex);
    g_ports.erase(port);
}

} // namespace vellumora::testing
