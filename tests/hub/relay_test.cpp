// Relay mailboxes: creation, deposit with the write token, reading and acknowledging with the read
// token, deletion, expiry and the limits of a mailbox.

#include "hub/support/hub_fixture.h"

#include <gmock/gmock.h>
#include <sodium.h>

#include <fstream>
#include <iterator>
#include <thread>

using namespace vellumora::hub::test;
using ::testing::HasSubstr;

namespace {

struct Mailbox
{
    std::string id;
    std::string writeToken;
    std::string readToken;
    std::string path() const { return "/api/relay/mailbox/" + id; }
};

} // namespace

class RelayTest : public HubTest
{
protected:
    Mailbox create()
    {
        const auto reply = post("/api/relay/mailbox", Json::object());
        EXPECT_EQ(reply.status, 201) << reply.raw;
        return {reply.body.value("mailbox_id", ""), reply.body.value("write_token", ""),
                reply.body.value("read_token", "")};
    }

    // A deposit as a peer sends it: raw bytes, the write token as bearer token.
    Reply deposit(const Mailbox& box, const std::string& bytes, const std::string& token)
    {
        httplib::Headers headers;
        if (!token.empty())
            headers.emplace("Authorization", "Bearer " + token);
        auto result =
            client->Post(box.path() + "/messages", headers, bytes, "application/octet-stream");
        Reply reply;
        if (!result) {
            ADD_FAILURE() << "deposit failed: " << httplib::to_string(result.error());
            return reply;
        }
        reply.status = result->status;
        reply.raw = result->body;
        reply.body = Json::parse(result->body, nullptr, false);
        return reply;
    }
    Reply deposit(const Mailbox& box, const std::string& bytes)
    {
        return deposit(box, bytes, box.writeToken);
    }

    // The message bodies the owner reads, in arrival order.
    std::vector<std::string> bodies(const Mailbox& box, const std::string& query = {})
    {
        const auto reply = get(box.path() + "/messages" + query, box.readToken);
        EXPECT_EQ(reply.status, 200) << reply.raw;
        std::vector<std::string> result;
        for (const auto& m : reply.body.value("messages", Json::array()))
            result.push_back(fromBase64(m.at("body").get<std::string>()));
        return result;
    }

    void useLimits(const vellumora::hub::RelayLimits& limits)
    {
        const auto lock = server->context().database.lock();
        server->context().relayLimits = limits;
    }
};

TEST_F(RelayTest, DepositedBytesReachTheOwnerInOrderUntilAcknowledged)
{
    const auto box = create();
    EXPECT_THAT(box.id,
                ::testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]"
                                        "{3}-[0-9a-f]{12}"));
    EXPECT_NE(box.writeToken, box.readToken);

    const std::string binary("\x00\xff{\"type\":\"x\"}\n", 15);
    const auto first = deposit(box, R"({"type":"connection_request","name":"Atelier"})");
    ASSERT_EQ(first.status, 201) << first.raw;
    ASSERT_EQ(deposit(box, binary).status, 201);
    ASSERT_EQ(deposit(box, "third").status, 201);

    EXPECT_EQ(bodies(box),
              (std::vector<std::string>{R"({"type":"connection_request","name":"Atelier"})", binary,
                                        "third"}));

    // Paging: a limit, then the messages after the last one seen.
    const auto page = get(box.path() + "/messages?limit=2", box.readToken);
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.body.at("messages").size(), 2u);
    EXPECT_TRUE(page.body.at("has_more").get<bool>());
    const auto secondId = page.body.at("messages")[1].at("id").get<std::int64_t>();
    EXPECT_EQ(bodies(box, "?after=" + std::to_string(secondId)),
              (std::vector<std::string>{"third"}));

    // Acknowledging removes everything up to that id, and nothing after it.
    const auto ack = post(box.path() + "/ack", Json{{"up_to", secondId}}, box.readToken);
    ASSERT_EQ(ack.status, 200) << ack.raw;
    EXPECT_EQ(ack.body.at("deleted"), 2);
    EXPECT_EQ(bodies(box), (std::vector<std::string>{"third"}));
}

TEST_F(RelayTest, EachTokenOpensOnlyItsOwnDoorOfItsOwnMailbox)
{
    const auto box = create();
    const auto other = create();
    ASSERT_EQ(deposit(box, "hello").status, 201);

    struct Case
    {
        const char* what;
        int status;
        std::string message;
    };
    const auto check = [](const Reply& reply, const Case& c) {
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.raw;
        EXPECT_EQ(reply.body.value("error", ""), c.message) << c.what;
    };
    check(deposit(box, "x", ""), {"deposit without token", 401, "missing write token"});
    check(deposit(box, "x", "not-the-token"), {"deposit, wrong token", 401, "invalid write token"});
    check(deposit(box, "x", box.readToken), {"deposit, read token", 401, "invalid write token"});
    check(deposit(box, "x", other.writeToken),
          {"deposit, other mailbox's token", 401, "invalid write token"});
    check(get(box.path() + "/messages"), {"read without token", 401, "missing read token"});
    check(get(box.path() + "/messages", box.writeToken),
          {"read, write token", 401, "invalid read token"});
    check(post(box.path() + "/ack", Json{{"up_to", 100}}, box.writeToken),
          {"ack, write token", 401, "invalid read token"});
    check(del(box.path(), box.writeToken), {"delete, write token", 401, "invalid read token"});
    EXPECT_EQ(bodies(box), std::vector<std::string>{"hello"});

    // Nothing went to the other mailbox.
    EXPECT_TRUE(bodies(other).empty());
}

TEST_F(RelayTest, AGoneMailboxAnswers404ToDepositsAndToItsOwner)
{
    const auto box = create();
    ASSERT_EQ(deposit(box, "before").status, 201);
    const auto removed = del(box.path(), box.readToken);
    ASSERT_EQ(removed.status, 200) << removed.raw;
    EXPECT_TRUE(removed.body.at("deleted").get<bool>());

    const auto late = deposit(box, "after");
    EXPECT_EQ(late.status, 404) << late.raw;
    EXPECT_EQ(late.body.value("code", ""), "mailbox_not_found");
    EXPECT_EQ(get(box.path() + "/messages", box.readToken).status, 404);
    EXPECT_EQ(del(box.path(), box.readToken).status, 404);

    Mailbox unknown{"6f0c1e1a-0000-4000-8000-000000000000", box.writeToken, box.readToken};
    EXPECT_EQ(deposit(unknown, "x").status, 404);
    Mailbox malformed{"not a mailbox/..", box.writeToken, box.readToken};
    EXPECT_EQ(deposit(malformed, "x").status, 404);
}

TEST_F(RelayTest, AMailboxRefusesOversizedMessagesAndTooManyUntilRead)
{
    vellumora::hub::RelayLimits limits;
    limits.maxMessageBytes = 100;
    limits.maxMessagesPerMailbox = 3;
    limits.maxBytesPerMailbox = 250;
    useLimits(limits);
    const auto box = create();

    EXPECT_EQ(deposit(box, "").status, 400);
    const auto big = deposit(box, std::string(101, 'x'));
    EXPECT_EQ(big.status, 413) << big.raw;
    EXPECT_EQ(big.body.value("code", ""), "body_too_large");
    ASSERT_EQ(deposit(box, std::string(100, 'a')).status, 201);
    ASSERT_EQ(deposit(box, std::string(100, 'b')).status, 201);

    // 250 bytes in all: a third message of 100 does not fit, one of 50 does.
    const auto overBytes = deposit(box, std::string(100, 'c'));
    EXPECT_EQ(overBytes.status, 429) << overBytes.raw;
    EXPECT_EQ(overBytes.body.value("code", ""), "mailbox_full");
    ASSERT_EQ(deposit(box, std::string(50, 'c')).status, 201);
    EXPECT_EQ(deposit(box, "d").status, 429); // three messages already

    // Reading alone frees nothing; acknowledging does.
    const auto read = get(box.path() + "/messages", box.readToken);
    const auto firstId = read.body.at("messages")[0].at("id").get<std::int64_t>();
    EXPECT_EQ(deposit(box, "d").status, 429);
    ASSERT_EQ(post(box.path() + "/ack", Json{{"up_to", firstId}}, box.readToken).status, 200);
    EXPECT_EQ(deposit(box, "d").status, 201);

    EXPECT_EQ(post(box.path() + "/ack", Json{{"up_to", "all"}}, box.readToken).status, 400);
}

TEST_F(RelayTest, MessagesExpireAfterTheRetentionWhetherReadOrNot)
{
    vellumora::hub::RelayLimits limits;
    limits.maxMessagesPerMailbox = 2;
    limits.retention = std::chrono::hours(24);
    useLimits(limits);
    const auto box = create();
    ASSERT_EQ(deposit(box, "old-1").status, 201);
    ASSERT_EQ(deposit(box, "old-2").status, 201);
    EXPECT_EQ(deposit(box, "refused").status, 429);

    setClock([] { return vellumora::hub::Clock::now() + std::chrono::hours(23); });
    EXPECT_EQ(bodies(box).size(), 2u);

    setClock([] { return vellumora::hub::Clock::now() + std::chrono::hours(25); });
    ASSERT_EQ(deposit(box, "new").status, 201);
    EXPECT_EQ(bodies(box), std::vector<std::string>{"new"});
}

TEST_F(RelayTest, AMailboxNobodyReadsGoesSoonerThanOneItsOwnerReads)
{
    const auto unread = create();
    const auto read = create();
    ASSERT_EQ(deposit(unread, "filler").status, 201);
    EXPECT_TRUE(bodies(read).empty());

    const auto start = vellumora::hub::Clock::now();
    setClock([start] { return start + std::chrono::hours(47); });
    EXPECT_EQ(deposit(unread, "still here").status, 201);

    setClock([start] { return start + std::chrono::hours(49); });
    EXPECT_EQ(deposit(unread, "gone").status, 404) << "never read, two days old";
    EXPECT_EQ(deposit(read, "kept").status, 201);

    // A month without a read: abandoned.
    setClock([start] { return start + std::chrono::hours(24 * 31); });
    EXPECT_EQ(deposit(read, "gone").status, 404);
}

TEST_F(RelayTest, TheHubKeepsNoTokenInClear)
{
    const auto box = create();
    ASSERT_EQ(deposit(box, "hello").status, 201);
    server.reset(); // closes the database so that everything is on disk
    std::string stored;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        stored.append(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_THAT(stored, HasSubstr(box.id));
    EXPECT_EQ(stored.find(box.writeToken), std::string::npos);
    EXPECT_EQ(stored.find(box.readToken), std::string::npos);
}

TEST_F(RelayTest, AWaitingReadAnswersAsSoonAsAMessageArrivesAndIsBounded)
{
    const auto box = create();
    using Clock = std::chrono::steady_clock;

    // Nothing arrives: the read is held for the time asked, then answers an empty list.
    auto start = Clock::now();
    EXPECT_TRUE(bodies(box, "?wait=1").empty());
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900));

    // A deposit during the wait ends it at once, while other requests go on meanwhile.
    std::string read;
    start = Clock::now();
    std::thread reader([&] {
        httplib::Client own("127.0.0.1", server->port());
        own.set_read_timeout(std::chrono::seconds(30));
        const auto answer = own.Get(box.path() + "/messages?wait=20",
                                    {{"Authorization", "Bearer " + box.readToken}});
        if (answer)
            read = answer->body;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(bodies(box).empty()) << "the wait holds no lock";
    ASSERT_EQ(deposit(box, "hello").status, 201);
    reader.join();
    const auto messages = Json::parse(read, nullptr, false).value("messages", Json::array());
    ASSERT_EQ(messages.size(), 1u) << read;
    EXPECT_EQ(fromBase64(messages[0].at("body").get<std::string>()), "hello");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));

    EXPECT_EQ(get(box.path() + "/messages?wait=31", box.readToken).status, 400);
}
