// The relay method of the facade, the peer calls and the three event streams through the bridge,
// against the real core; a small fake relay on loopback stands in for the hub's mailbox API.

#include "ffi_branch_table.h"
#include "src/native/api/core_relay.h"
#include "src/native/api/core_system.h"
#include "src/native/native_errors.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>

using namespace vellumora;
using namespace vellumora::testing;

// getRelayConfig swallows the missing bridge and answers "none", while the subscribe functions
// throw from the call itself, so no task has to be awaited to see their error.
TEST_F(FfiUninitialisedTest, RelayCallsBeforeTheBridgeIsInitialised)
{
    expectBranchBeforeInit({"getRelayConfig", Branch::Fallback,
                            [](FfiService& f) { return shown(f.getRelayConfig()); }, "none"},
                           ffi, log);
    // A subscription fails at once, before any stream exists.
    EXPECT_THROW(native::subscribeRelayNudges(), native::NativeStateError);
    EXPECT_THROW(native::subscribeCatalogChanges(), native::NativeStateError);
    EXPECT_THROW(native::subscribeProfileChanges(), native::NativeStateError);
}

namespace {

using Json = nlohmann::ordered_json;

// The owner's side of a relay mailbox: one mailbox, messages the test deposits, reads after an
// id, acknowledgements.
class FakeRelay
{
public:
    // The constructor returns only once the server accepts requests, so a test can hand url() to
    // the core straight away. The handlers answer fixed ids and tokens, which lets the test
    // compare the stored configuration literally.
    FakeRelay()
    {
        server_.Post("/api/relay/mailbox", [](const httplib::Request&, httplib::Response& res) {
            res.status = 201;
            res.set_content(Json{{"mailbox_id", "box-1"},
                                 {"write_token", "write-secret"},
                                 {"read_token", "read-secret"}}
                                .dump(),
                            "application/json");
        });
        // This handler captures `this` because its answer depends on deposited_; the other two are
        // stateless.
        server_.Get("/api/relay/mailbox/box-1/messages", [this](const httplib::Request& req,
                                                                httplib::Response& res) {
            // Requests run on the server's own threads while deposit() is called from the test
            // thread.
            std::lock_guard lock(mutex_);
            // `after` is exclusive: with two deposits, after=1 returns message 2 only and after=2
            // returns an empty array. std::stoll throws if the parameter is absent or not a
            // number.
            const auto after = std::stoll(req.get_param_value("after"));
            Json messages = Json::array();
            for (std::int64_t id = after + 1; id <= deposited_; ++id)
                messages.push_back(Json{
                    {"id", id}, {"received_at", "2024-05-01T12:00:00.000Z"}, {"body", "aGVsbG8="}});
            res.set_content(Json{{"messages", messages}, {"has_more", false}}.dump(),
                            "application/json");
        });
        // An acknowledgement leaves deposited_ alone, so what a later poll sees depends only on
        // the `after` value it sends.
        server_.Post("/api/relay/mailbox/box-1/ack",
                     [](const httplib::Request&, httplib::Response& res) {
                         res.set_content(R"({"deleted": 1})", "application/json");
                     });
        // Binding happens before the thread starts, so port_ is fixed and readable without a lock.
        // The system picks a free port, which keeps parallel runs apart.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Without this wait a very short test could call stop() before the server runs, and the
        // join in the destructor would then hang.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeRelay()
    {
        // stop() makes listen_after_bind() return, which lets the thread end; destroying a thread
        // that is still joinable would terminate the process.
        server_.stop();
        thread_.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void deposit()
    {
        std::lock_guard lock(mutex_);
        ++deposited_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    // Both the number of messages and the highest id, since ids count up from 1. Guarded by
    // mutex_.
    std::int64_t deposited_ = 0;
};

class FfiRelayTest : public FfiCoreTest
{
protected:
    void SetUp() override
    {
        // The base loads the core and opens the database, and the server is started through that
        // same bridge, so it must come first.
        FfiCoreTest::SetUp();
        port_ = awaitTask(native::startServer(0));
    }

    int localPost(const std::string& path, const std::string& body = {})
    {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(std::chrono::seconds(30));
        const auto result = client.Post(path, body, "application/json");
        // 0 stands for no HTTP answer at all, so a refused connection or a timeout shows up as a
        // plain mismatch against 200.
        return result ? result->status : 0;
    }

private:
    std::uint16_t port_ = 0;
};

} // namespace

TEST_F(FfiRelayTest, NudgesReachEveryListeningSubscriberUntilItCancels)
{
    EXPECT_EQ(awaitTask(ffi.getRelayConfig()), std::nullopt);
    EXPECT_TRUE(log.startingWith("FFI ").isEmpty()) << "no mailbox is not a failure";

    FakeRelay relay;
    ASSERT_EQ(localPost("/api/peers/relay/setup", Json{{"relay_url", relay.url()}}.dump()), 200);
    EXPECT_EQ(awaitTask(ffi.getRelayConfig()),
              (protocol::CoreRelayConfig{relay.url(), "box-1", "write-secret"}));

    // Declared before the subscriptions because the handlers hold references to the counters: on
    // an early return from an ASSERT the subscriptions are destroyed first.
    int first = 0;
    int second = 0;
    auto a = native::subscribeRelayNudges();
    auto b = native::subscribeRelayNudges();
    a.listen([&](const protocol::CoreNudgeEvent& e) {
        EXPECT_EQ(e.mailboxId, "box-1");
        ++first;
    });
    b.listen([&](const protocol::CoreNudgeEvent&) { ++second; });
    // The poll must not run before both streams are registered, or its event could pass a
    // subscriber by.
    ASSERT_TRUE(spinUntil([&] { return a.isSubscribed() && b.isSubscribed(); }));

    relay.deposit();
    ASSERT_EQ(localPost("/api/relay/poll_now"), 200);
    EXPECT_TRUE(spinUntil([&] { return first == 1 && second == 1; }));

    b.cancel();
    relay.deposit();
    ASSERT_EQ(localPost("/api/relay/poll_now"), 200);
    EXPECT_TRUE(spinUntil([&] { return first == 2; }));
    // Checked only after `first` has reached 2, which proves that the second event was really sent
    // and that b did not get it.
    EXPECT_EQ(second, 1);
    a.cancel();
}

TEST_F(FfiRelayTest, PeerCallsAnswerAsTheirCallersExpect)
{
    // No error form: an unknown peer is an outcome, not a failure.
    EXPECT_EQ(awaitTask(native::tryPeerCatalogDeltaDetailed(99)), "error:Peer 99 does not exist");
    EXPECT_FALSE(awaitTask(native::tryPeerAvatarPull(99)));
    // Caught by hand rather than with EXPECT_THROW because the text matters too. ADD_FAILURE does
    // not leave the test, so the check after the block still runs.
    try {
        awaitTask(native::setPeerDeltaCursor(7, 1000));
        ADD_FAILURE() << "an unknown peer's cursor was accepted";
    } catch (const native::CoreErrorReply& e) {
        EXPECT_STREQ(e.what(), "Peer 7 does not exist");
    }
    EXPECT_THROW(awaitTask(native::updatePeerLibraryUuid(7, "uuid")), native::CoreErrorReply);
}
