#include "core/abi/call_registry.h"
#include "core/abi/dispatcher.h"
#include "core/base/core_error.h"
#include "core/base/reply_channel.h"
#include "protocol/interface_constant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <mutex>

using namespace vellumora;

namespace {
std::mutex g_mutex;
std::map<std::int64_t, std::vector<std::uint8_t>> g_replies;

bool capture(std::int64_t port, std::uint8_t* m, std::int32_t n)
{
    std::lock_guard lock(g_mutex);
    g_replies[port] = std::vector<std::uint8_t>(m, m + n);
    std::free(m); // the block is ours once taken
    return true;
}

std::vector<std::uint8_t> runCall(std::int32_t id, const std::vector<std::uint8_t>& args)
{
    static std::int64_t port = 1000;
    const auto p = ++port;
    core::ReplyChannel::setDelivery(&capture);
    core::Dispatcher::run(id, p, args.data(), static_cast<std::int32_t>(args.size()));
    core::ReplyChannel::setDelivery(nullptr);
    std::lock_guard lock(g_mutex);
    return g_replies.at(p);
}

// A handler in the process-wide table for one test; what was there before comes back after.
class ScopedHandler
{
public:
    ScopedHandler(std::int32_t id, core::CallRegistry::Handler handler) : id_(id)
    {
        if (const auto* old = core::CallRegistry::instance().find(id))
            previous_ = *old;
        core::CallRegistry::instance().set(id, std::move(handler));
    }
    ~ScopedHandler() { core::CallRegistry::instance().set(id_, std::move(previous_)); }
    ScopedHandler(const ScopedHandler&) = delete;
    ScopedHandler& operator=(const ScopedHandler&) = delete;

private:
    std::int32_t id_;
    core::CallRegistry::Handler previous_;
};
} // namespace

TEST(CoreDispatcher, AnswersEveryCallExactlyOnce)
{
    const ScopedHandler refused(
        200, [](wire::Reader&, wire::Writer&) { throw core::CoreError("Book 9 not found"); });
    const ScopedHandler failing(
        201, [](wire::Reader&, wire::Writer&) { throw std::runtime_error("disk on fire"); });

    // The ping answers unit; an unknown id and an escaped exception are failures inside the core;
    // a CoreError is an error reply with exactly its text.
    EXPECT_EQ(runCall(1, {}), std::vector<std::uint8_t>{0});
    EXPECT_EQ(runCall(250, {})[0], 3);
    const auto error = runCall(200, {});
    EXPECT_EQ(error[0], 1);
    wire::Reader r(error.data() + 1, error.size() - 1);
    EXPECT_EQ(protocol::decode<std::string>(r), "Book 9 not found");
    EXPECT_EQ(runCall(201, {})[0], 3);
}

#include "protocol/calls/ping.h"
#include "support/core_harness.h"

TEST(CoreExports, PingThroughTheCInterface)
{
    vellumora::testing::CoreHarness core;
    EXPECT_NO_THROW(core.call<vellumora::protocol::CorePing>());
    EXPECT_EQ(vl_core_interface_constant(), vellumora::protocol::kInterfaceConstant);
    EXPECT_EQ(core.callRaw(250, {})[0], 3);
}
