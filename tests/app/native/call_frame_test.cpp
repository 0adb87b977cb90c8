#include "bridge_fixture.h"

#include <QTimer>

using namespace vellumora;
using namespace vellumora::native;
using namespace vellumora::testing;

namespace {

using Unit = protocol::Unit;
using ErrorReply = ScriptedCall<11, Unit>;
using ClosedReply = ScriptedCall<12, Unit>;
using UnknownAction = ScriptedCall<13, Unit>;
using TrailingBytes = ScriptedCall<14, std::uint16_t>;
using CorePanic = ScriptedCall<15, Unit>;
using BadUtf8 = ScriptedCall<16, std::string>;
using ShortReply = ScriptedCall<17, std::string>;
using ErrorWithoutDecoder = ScriptedCallWithoutErrorDecoder<11, Unit>;

template <class C> std::string failureOf()
{
    try {
        awaitTask(callCore<C>());
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

class ScriptedCoreTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        initFrom(fixtureDir("scripted"));
    }
};

} // namespace

TEST_F(ScriptedCoreTest, RepliesReadWithTheActionTable)
{
    EXPECT_EQ(failureOf<ErrorReply>(), "E_IDENTITY_DECRYPT_FAILED: keys unreadable");
    EXPECT_THROW(awaitTask(callCore<ErrorReply>()), CoreErrorReply);
    EXPECT_THROW(awaitTask(callCore<ClosedReply>()), StreamClosedSignal);
    EXPECT_EQ(failureOf<UnknownAction>(), "Unsupported message (action=7)");
    EXPECT_EQ(awaitTask(callCore<TrailingBytes>()), 8000);
    EXPECT_THROW(awaitTask(callCore<CorePanic>()), CoreFailure);
    EXPECT_EQ(failureOf<CorePanic>(), "core panicked");
    EXPECT_THROW(awaitTask(callCore<BadUtf8>()), wire::FormatError);
    EXPECT_THROW(awaitTask(callCore<ShortReply>()), wire::RangeError);

    const std::string noDecoder = failureOf<ErrorWithoutDecoder>();
    EXPECT_NE(noDecoder.find("no error decoder"), std::string::npos) << noDecoder;
    EXPECT_NE(noDecoder.find("01 2a 00 00 00 45 5f"), std::string::npos) << noDecoder;
}

namespace {
// The scripted core answers with the capacity and length it received, two int32 values that read
// back here as one little-endian int64.
struct Echo : protocol::Call<static_cast<protocol::CallId>(10), std::int64_t, std::string>
{
};
struct EchoNoArgs : protocol::Call<static_cast<protocol::CallId>(10), std::int64_t>
{
};
std::pair<std::int32_t, std::int32_t> split(std::int64_t v)
{
    return {static_cast<std::int32_t>(v & 0xFFFFFFFF), static_cast<std::int32_t>(v >> 32)};
}
} // namespace

TEST_F(ScriptedCoreTest, ArgumentBufferStartsAtEightAndGrowsToWhatIsNeeded)
{
    // The count fits the first 8 bytes; the 16-byte text then needs 20, more than twice 8.
    EXPECT_EQ(split(awaitTask(callCore<Echo>(std::string(16, 'x')))), std::make_pair(20, 20));
    EXPECT_EQ(split(awaitTask(callCore<EchoNoArgs>())), std::make_pair(8, 0));
}

TEST_F(ScriptedCoreTest, ManyPendingCallsCompleteOutOfOrder)
{
    using Delayed = ScriptedCall<30, std::int32_t, std::int32_t, std::int32_t>;
    constexpr int kCalls = 40;
    std::vector<int> finished;
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < kCalls; ++i) {
        tasks.push_back([](int n, std::vector<int>& out) -> QCoro::Task<void> {
            const int got = co_await callCore<Delayed>(n, n == 0 ? 500 : 0);
            EXPECT_EQ(got, n);
            out.push_back(got);
        }(i, finished));
    }
    ASSERT_TRUE(spinUntil([&] { return finished.size() == kCalls; }));
    // The first call was answered last; every other reply found its own caller meanwhile.
    EXPECT_EQ(finished.back(), 0);
}

TEST_F(ScriptedCoreTest, StreamBuffersItemsUntilTheFirstListener)
{
    auto stream = subscribeCore<ScriptedStream<20>>();
    // Everything arrives before anyone listens: the end item, sent last, closes the port.
    ASSERT_TRUE(spinUntil([&] { return !ReplyPorts::instance().isOpen(stream.port()); }));
    std::vector<std::int32_t> items;
    bool done = false;
    stream.listen([&](std::int32_t n) { items.push_back(n); }, {}, [&] { done = true; });
    EXPECT_EQ(items, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE(done);
    EXPECT_THROW(stream.listen([](std::int32_t) {}), NativeStateError);
}

TEST_F(ScriptedCoreTest, StreamEndsAfterAnErrorItem)
{
    auto stream = subscribeCore<ScriptedStream<21>>();
    std::vector<std::int32_t> items;
    std::string error;
    bool done = false;
    stream.listen([&](std::int32_t n) { items.push_back(n); },
                  [&](std::exception_ptr e) {
                      try {
                          std::rethrow_exception(e);
                      } catch (const StreamError& se) {
                          error = se.what();
                      }
                  },
                  [&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(items, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(error, "feed broke");
    EXPECT_FALSE(ReplyPorts::instance().isOpen(stream.port()));
}

TEST_F(ScriptedCoreTest, StreamDeliversLiveEventsThenEnds)
{
    auto stream = subscribeCore<ScriptedStream<22>>();
    const auto port = stream.port();
    std::vector<std::int32_t> items;
    bool done = false;
    stream.listen([&](std::int32_t n) { items.push_back(n); }, {}, [&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(items, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_FALSE(ReplyPorts::instance().isOpen(port));
}

TEST_F(ScriptedCoreTest, CancelClosesTheStreamPort)
{
    auto stream = subscribeCore<ScriptedStream<22>>();
    int items = 0;
    stream.listen([&](std::int32_t) { ++items; });
    stream.cancel();
    EXPECT_FALSE(ReplyPorts::instance().isOpen(stream.port()));
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(items, 0);
}
