// Reading the own mailbox: what others deposit is kept in the relay inbox, handed to the
// handlers of its type, and announced to every live nudge subscriber; the waits between reads
// back off; a mailbox the relay lost is replaced.

#include "relay/relay_fixture.h"

#include "core/base/stream_sinks.h"
#include "core/relay/relay_inbox.h"

#include <gmock/gmock.h>

#include <atomic>

using namespace vellumora;
using core::relay::PollBackoff;
using core::relay::PollOutcome;
using core::relay::PollTiming;
using core::relay::RelayPoller;
using vellumora::testing::HubReply;
using vellumora::testing::Json;

namespace {

// Adds nudge ports and reads on demand to the relay fixture. Apart from the first test, which
// wants the background reads, a test that has set up a mailbox stops the poller before it deposits
// or breaks anything, so that its own pollNow() is the read whose result it checks.
class RelayPolling : public vellumora::testing::RelayCoreTest
{
protected:
    // The port is the handle for the rest of a test: core.collected() takes it to look at the
    // messages that arrived, core.closePort() to end the subscription from the receiving side.
    std::int64_t subscribeNudges()
    {
        const auto port = core.openCollector();
        core.call<protocol::SubscribeRelayNudges>(protocol::StreamSinkPort{port});
        return port;
    }

    static protocol::CoreNudgeEvent nudgeOf(const std::vector<std::uint8_t>& message)
    {
        // A message is one zero byte followed by the encoded record. Reading that byte also moves
        // the reader on; without it the decoding would start one byte early. The check is an
        // EXPECT because gtest's ASSERT macros do not compile in a function that returns a value.
        wire::Reader r(message);
        EXPECT_EQ(r.byte(), 0);
        return protocol::decode<protocol::CoreNudgeEvent>(r);
    }

    // Works after RelayPoller::stop() too, which the tests rely on to choose the moment of a read.
    HubReply pollNow() { return local("POST", "/api/relay/poll_now"); }
};

} // namespace

TEST_F(RelayPolling, ADepositReachesEveryNudgeSubscriberThroughTheBackgroundReads)
{
    const auto mailboxId = setUpRelay();
    const auto token = relayConfig().writeToken;
    const auto first = subscribeNudges();
    const auto second = subscribeNudges();
    // In the order first wait, idle cap, failure cap. Idle reads are then 40 and later 50 ms
    // apart, so the deposit below is picked up without any pollNow(). Both ports subscribe
    // beforehand and so cannot miss the nudge.
    RelayPoller::instance().setTiming(
        {std::chrono::milliseconds(20), std::chrono::milliseconds(50), std::chrono::seconds(1)});

    // A type without a handler, so the message waits in the inbox.
    ASSERT_EQ(deposit(mailboxId, R"({"type":"catalog_request","name":"Atelier"})", token), 201);
    for (const auto port : {first, second}) {
        const auto messages = core.collected(port, 1);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(nudgeOf(messages[0]), (protocol::CoreNudgeEvent{mailboxId, "relay"}));
    }

    // The message was taken off the relay and is not announced again.
    RelayPoller::instance().stop();
    // With the background reads stopped, this read has no rival for the message: 0 received means
    // that an earlier read already took it. The message still counts as waiting in the inbox, and
    // a read that brings nothing adds no nudge, so the first port stays at one.
    const auto again = pollNow();
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body.at("received"), 0);
    EXPECT_EQ(local("GET", "/api/relay/status").body.at("inbox_waiting"), 1);
    EXPECT_EQ(core.collected(first, 1).size(), 1u);
}

TEST_F(RelayPolling, PollNowReadsAtOnceAndAClosedSubscriberIsDropped)
{
    const auto mailboxId = setUpRelay();
    const auto token = relayConfig().writeToken;
    const auto kept = subscribeNudges();
    const auto closed = subscribeNudges();
    RelayPoller::instance().stop();
    // The test closes the port without a call to unsubscribe. After the read below, one of the two
    // subscriptions must be left.
    core.closePort(closed);

    ASSERT_EQ(deposit(mailboxId, "one", token), 201);
    ASSERT_EQ(deposit(mailboxId, "two", token), 201);
    const auto reply = pollNow();
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    // Both deposits come in with a single read, hence 2 and not 1.
    EXPECT_EQ(reply.body,
              (Json{{"configured", true}, {"mailbox_uuid", mailboxId}, {"received", 2}}));

    // One nudge per read that brought something, not one per message.
    EXPECT_EQ(core.collected(kept, 1).size(), 1u);
    EXPECT_EQ(core::StreamSinks::instance().count(protocol::SubscribeRelayNudges::functionId), 1u);

    // A second read that brings something gives a second nudge, so the port ends with two nudges
    // for three messages.
    ASSERT_EQ(deposit(mailboxId, "three", token), 201);
    EXPECT_EQ(pollNow().body.at("received"), 1);
    EXPECT_EQ(core.collected(kept, 2).size(), 2u);
}

TEST_F(RelayPolling, WithoutAMailboxThereIsNothingToRead)
{
    // Having no mailbox is an ordinary state and not a failure: the answer is 200 with a null
    // mailbox, and the status keeps its relay_url key with a null value.
    const auto reply = pollNow();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body,
              (Json{{"configured", false}, {"mailbox_uuid", nullptr}, {"received", 0}}));
    const auto status = local("GET", "/api/relay/status");
    EXPECT_EQ(status.body.at("configured"), false);
    EXPECT_EQ(status.body.at("relay_url"), nullptr);
}

TEST_F(RelayPolling, MessagesOfAHandledTypeGoToTheirHandlerOthersWait)
{
    const auto mailboxId = setUpRelay();
    const auto token = relayConfig().writeToken;
    RelayPoller::instance().stop();

    std::vector<std::string> handled;
    // Returning true takes the message as handled, which is why it is missing from the waiting
    // ones counted at the end. The handler fills a local vector, so the poller was stopped first
    // and the deposits are read by pollNow() while the test waits for the reply.
    core::relay::RelayInbox::setHandler("connection_request",
                                        [&handled](const core::relay::InboxMessage& m) {
                                            handled.push_back(m.body);
                                            return true;
                                        });
    const std::string request = R"({"type":"connection_request","name":"Atelier","url":""})";
    ASSERT_EQ(deposit(mailboxId, request, token), 201);
    ASSERT_EQ(deposit(mailboxId, R"({"type":"catalog_request"})", token), 201);
    // The length is given because the text starts with a zero byte; built from the bare literal,
    // the string would be empty. The 11 bytes are the two control bytes and the nine characters of
    // " not json".
    ASSERT_EQ(deposit(mailboxId, std::string("\x00\x01 not json", 11), token), 201);
    EXPECT_EQ(pollNow().body.at("received"), 3);

    // The handler gets the deposited text unchanged. Of the three messages received, the one
    // without a handler and the one that is not JSON remain, which makes two waiting.
    EXPECT_EQ(handled, std::vector<std::string>{request});
    EXPECT_EQ(local("GET", "/api/relay/status").body.at("inbox_waiting"), 2);
}

TEST_F(RelayPolling, AMailboxTheRelayLostIsReplacedOnTheSameRelay)
{
    const auto lost = setUpRelay();
    const auto lostToken = relayConfig().writeToken;
    RelayPoller::instance().stop();
    {
        // The mailbox is deleted inside the hub, past the core, which goes on believing in it. The
        // hub is running, so its database lock is taken, and the block gives it back before
        // pollNow() makes the hub serve a request.
        auto& context = hub->context();
        const auto lock = context.database.lock();
        context.relay.deleteMailbox(context.relay.credentials(lost)->ref);
    }

    // One read both finds the mailbox gone and sets up the new one: the configuration read next
    // already differs.
    EXPECT_EQ(pollNow().status, 200);
    const auto replaced = relayConfig();
    EXPECT_EQ(replaced.relayUrl, hubUrl());
    EXPECT_NE(replaced.mailboxUuid, lost);
    EXPECT_NE(replaced.writeToken, lostToken);
    // The new pair of id and token has to work on the hub, not just look different, while the old
    // pair stays refused.
    EXPECT_EQ(deposit(replaced.mailboxUuid, "hello", replaced.writeToken), 201);
    EXPECT_EQ(deposit(lost, "hello", lostToken), 404);
}

TEST_F(RelayPolling, AnUnreachableRelayIsReportedAndRetried)
{
    setUpRelay();
    RelayPoller::instance().stop();
    // Short limits keep the test quick when the hub no longer answers. They are set after the
    // set-up, which still ran with the usual ones.
    core::hub::HubTimeouts::set({std::chrono::milliseconds(300), std::chrono::milliseconds(300),
                                 std::chrono::milliseconds(300), std::chrono::milliseconds(1000)});
    hub->stop();
    const auto reply = pollNow();
    EXPECT_EQ(reply.status, 502);
    // value() with a default turns a missing key into an empty text, so the check fails with a
    // message and does not throw.
    EXPECT_THAT(reply.body.value("error", ""), ::testing::HasSubstr("unreachable"));
    // The mailbox is kept for when the relay is back.
    EXPECT_TRUE(core.call<protocol::GetRelayConfigFfi>().has_value());
    EXPECT_THAT(local("GET", "/api/relay/status").body.value("last_error", ""),
                ::testing::HasSubstr("unreachable"));
}

// The steps run through one PollBackoff, so each expected wait depends on the steps before it and
// the order of the table matters.
TEST(RelayBackoff, WaitsDoubleWhileIdleOrFailingAndStartOverOnNews)
{
    using std::chrono::milliseconds;
    // Base wait 100 ms, at most 700 ms while idle and 1000 ms while failing.
    PollBackoff backoff(PollTiming{milliseconds(100), milliseconds(700), milliseconds(1000)});
    // The third value is the number of messages received and the last one the error. An empty read
    // and a failed one differ here by the error alone.
    PollOutcome empty{true, "m", 0, std::nullopt};
    PollOutcome news{true, "m", 2, std::nullopt};
    PollOutcome failed{true, "m", 0, std::string("Hub unreachable")};
    PollOutcome none{false, "", 0, std::nullopt};

    struct Step
    {
        const PollOutcome* outcome;
        long long waitMs;
    };
    // An empty read doubles before it waits, so idling starts at 200 and 800 is cut to 700. A
    // failure starts at the base itself: 100, 200, 400, 800, then 1600 is cut to 1000. Without a
    // mailbox the wait is the idle cap straight away.
    const Step steps[] = {
        {&empty, 200},   {&empty, 400},   {&empty, 700},  {&empty, 700}, // idle, capped
        {&news, 100},    {&empty, 200},                                  // news start over
        {&failed, 100},  {&failed, 200},  {&failed, 400}, {&failed, 800},
        {&failed, 1000}, {&failed, 1000}, // failures, capped
        {&empty, 200},                    // a success ends them
        {&none, 700},                     // nothing set up
    };
    int i = 0;
    for (const auto& step : steps) {
        EXPECT_EQ(backoff.after(*step.outcome).count(), step.waitMs) << "step " << i;
        ++i;
    }
    // The count is 1 and not 7: the success in the table wiped out the six failures before it.
    // After reset() an empty read waits 200 again, twice the base.
    backoff.after(failed);
    EXPECT_EQ(backoff.failures(), 1);
    backoff.reset();
    EXPECT_EQ(backoff.failures(), 0);
    EXPECT_EQ(backoff.after(empty).count(), 200);
}
