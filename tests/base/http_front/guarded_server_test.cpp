#include "base/http_front/guarded_front.h"
#include "hub/support/self_signed_certificate.h"
#include "support/stranger_http.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>

namespace vellumora::http_front {
namespace {

namespace stranger = testing::stranger;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

ServerLimits smallLimits()
{
    ServerLimits limits;
    limits.maxBodyBytes = 64 * 1024;
    limits.threads = 2;
    limits.connectionsPerAddress = 0;
    return limits;
}

std::string storeBody(const std::string& name)
{
    return nlohmann::json{{"name", name}}.dump();
}

TEST(GuardedServer, BoundsEveryBodyWhateverItsEncoding)
{
    Front front(smallLimits());
    int accepted = 0;
    for (const auto& c : stranger::bodyCases(&storeBody, 201, 64 * 1024)) {
        const auto answer =
            stranger::exchange("127.0.0.1", front.port, stranger::postRequest("/store", "x", c));
        EXPECT_EQ(answer.status, c.status) << c.name << "\n" << answer.head << "\n" << answer.body;
        accepted += c.accepted;
    }
    EXPECT_EQ(front.stored, accepted) << "nothing past the cap reached the route";
    EXPECT_FALSE(front.sawFraming);
    // The server's own refusals carry a reason.
    const auto refused = stranger::exchange(
        "127.0.0.1", front.port,
        stranger::postRequest("/store", "x", {"", "Content-Length: 999999999\r\n", "", 413}));
    EXPECT_NE(nlohmann::json::parse(refused.body, nullptr, false).value("error", ""), "");
}

TEST(GuardedServer, AnswersPipelinedRequestsInOrderAndContinuesOnlyWithinTheCap)
{
    Front front(smallLimits());
    const int fd = stranger::connectFrom("127.0.0.1", front.port);
    const auto body = storeBody("first");
    const std::string two =
        "POST /store HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body + "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(::send(fd, two.data(), two.size(), MSG_NOSIGNAL), static_cast<ssize_t>(two.size()));
    std::string rest;
    EXPECT_EQ(stranger::readAnswer(fd, 5s, &rest).status, 201);
    const auto second = stranger::readAnswer(fd, 5s, &rest);
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.body, "ok");

    // A client that waits for "100 Continue" gets it, and then its answer; one whose body would
    // pass the cap is refused at once.
    const std::string head = "POST /store HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                             "Content-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    char interim[64] = {};
    ASSERT_GT(::recv(fd, interim, sizeof interim - 1, 0), 0);
    EXPECT_EQ(std::string(interim), "HTTP/1.1 100 Continue\r\n\r\n");
    ::send(fd, body.data(), body.size(), MSG_NOSIGNAL);
    EXPECT_EQ(stranger::readAnswer(fd, 5s).status, 201);
    ::close(fd);
    EXPECT_EQ(stranger::exchange("127.0.0.1", front.port,
                                 "POST /store HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                                 "Content-Length: 70000\r\n\r\n")
                  .status,
              413);
    EXPECT_EQ(front.stored, 2);
}

// Deadlines are per request: a head or body that trickles a byte at a time is cut off when its
// time is up, not kept alive by each byte; an idle connection is closed too.
TEST(GuardedServer, AWholeRequestHasOneDeadlineHoweverItsBytesTrickle)
{
    auto limits = smallLimits();
    limits.idleTimeout = 300ms;
    limits.headTimeout = 400ms;
    limits.bodyTimeout = 400ms;
    limits.slowestBytesPerSecond = 1u << 30;
    Front front(limits);

    struct Trickle
    {
        const char* name;
        std::string start;
        std::string drip;
        int status;
    };
    const std::vector<Trickle> trickles = {
        {"a trickling head", "GET /health HTTP/1.1\r\n", "X", 408},
        {"a body shorter than its length",
         "POST /store HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{", " ", 408},
        {"trickling chunks",
         "POST /store HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", "1\r\n \r\n",
         408},
        {"an idle connection", "", "", 0},
    };
    for (const auto& t : trickles) {
        const int fd = stranger::connectFrom("127.0.0.1", front.port);
        ASSERT_GE(fd, 0);
        const auto started = Clock::now();
        ::send(fd, t.start.data(), t.start.size(), MSG_NOSIGNAL);
        std::string got;
        bool closed = false;
        while (!closed && Clock::now() - started < 3s) {
            if (!t.drip.empty())
                ::send(fd, t.drip.data(), t.drip.size(), MSG_NOSIGNAL);
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 50) > 0) {
                char buffer[512];
                const auto n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    closed = true;
                else
                    got.append(buffer, static_cast<std::size_t>(n));
            }
        }
        ::close(fd);
        EXPECT_TRUE(closed) << t.name;
        EXPECT_LT(Clock::now() - started, 1500ms) << t.name;
        if (t.status)
            EXPECT_EQ(got.substr(0, 12), "HTTP/1.1 " + std::to_string(t.status)) << t.name << got;
        else
            EXPECT_EQ(got, "") << t.name;
    }
    EXPECT_EQ(front.stored, 0);
}

// Strangers that hold connections open hold no thread: with two threads, 50 trickling and 2,000
// idle connections, the health route still answers at once.
TEST(GuardedServer, TricklingAndIdleConnectionsLeaveTheServerAnswering)
{
    Front front(smallLimits());
    std::vector<int> held;
    for (int i = 0; i < 50; ++i) {
        held.push_back(stranger::connectFrom("127.0.0.1", front.port));
        constexpr std::string_view kStart = "POST /store HTTP/1.1\r\nContent-Length: 9000\r\n\r\n{";
        ::send(held.back(), kStart.data(), kStart.size(), MSG_NOSIGNAL);
    }
    for (int i = 0; i < 2000; ++i)
        held.push_back(stranger::connectFrom("127.0.0.1", front.port));
    ASSERT_EQ(std::count(held.begin(), held.end(), -1), 0);
    const auto started = Clock::now();
    EXPECT_EQ(front.get("/health").status, 200);
    EXPECT_LT(Clock::now() - started, 1s);
    EXPECT_GE(front.server.openConnections(), 2000u);
    for (const int fd : held)
        ::close(fd);
}

TEST(GuardedServer, OneAddressHoldsOnlyItsShareOfConnections)
{
    auto limits = smallLimits();
    limits.connectionsPerAddress = 4;
    Front front(limits);
    std::vector<int> held;
    for (int i = 0; i < 4; ++i)
        held.push_back(stranger::connectFrom("127.0.0.1", front.port, "127.0.0.7"));
    const auto refused = front.get("/health", "127.0.0.7");
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.head.find("Retry-After"), std::string::npos);
    EXPECT_EQ(front.get("/health", "127.0.0.8").status, 200) << "other addresses are served";
    ::close(held.back());
    held.pop_back();
    const auto deadline = Clock::now() + 2s;
    int status = 0;
    while ((status = front.get("/health", "127.0.0.7").status) != 200 && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(status, 200) << "a closed connection gives its place back";
    for (const int fd : held)
        ::close(fd);
}

// An answer nobody reads holds no handler thread: with one thread, a client that asked for an
// answer larger than the sockets' buffers and reads none of it leaves the next client answered.
TEST(GuardedServer, SlowReadersDoNotHoldTheHandlers)
{
    auto limits = smallLimits();
    limits.threads = 1;
    Front front(limits);
    const int lazy = stranger::connectFrom("127.0.0.1", front.port);
    const std::string ask = "GET /large HTTP/1.1\r\nHost: x\r\n\r\n";
    ::send(lazy, ask.data(), ask.size(), MSG_NOSIGNAL);
    std::this_thread::sleep_for(100ms);
    const auto started = Clock::now();
    EXPECT_EQ(front.get("/health").status, 200);
    EXPECT_LT(Clock::now() - started, 1s);
    // The lazy reader still gets all of its answer when it reads.
    const auto answer = stranger::readAnswer(lazy, 10s);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body.size(), 32u << 20);
    ::close(lazy);
}

// A server stopped right after a handler answered (as a listener that is needed no more) still
// writes that answer whole to a reader that reads it, and gives up on one that never reads at the
// answer's deadline rather than holding the stop.
TEST(GuardedServer, StoppingWritesTheAnswersGivenWithinTheirDeadlines)
{
    for (const bool reads : {true, false}) {
        SCOPED_TRACE(reads ? "reader reads" : "reader never reads");
        auto limits = smallLimits();
        limits.answerTimeout = 500ms;
        limits.slowestBytesPerSecond = 64u << 20;
        auto front = std::make_unique<Front>(limits);
        const int reader = stranger::connectFrom("127.0.0.1", front->port);
        const std::string ask = "GET /large HTTP/1.1\r\nHost: x\r\n\r\n";
        ::send(reader, ask.data(), ask.size(), MSG_NOSIGNAL);
        // The handler has answered; most of the answer waits for the reader.
        std::this_thread::sleep_for(200ms);
        const auto stopAt = Clock::now();
        std::thread stopping([&] { front->server.stop(); });
        if (reads) {
            const auto answer = stranger::readAnswer(reader, 10s);
            EXPECT_EQ(answer.status, 200);
            EXPECT_EQ(answer.body.size(), 32u << 20);
        }
        stopping.join();
        // The deadline: 500 ms plus 32 MB at 64 MB/s.
        EXPECT_LT(Clock::now() - stopAt, 3s);
        EXPECT_EQ(front->server.openConnections(), 0u);
        ::close(reader);
    }
}

// Past the budget of answers held for slow readers, a handler waits for its reader; a large
// answer to a reader that keeps reading, slower than the bare answer time-out allows but within
// the slowest rate, still arrives whole.
TEST(GuardedServer, ALargeAnswerPastTheBudgetArrivesWholeAtAReadersPace)
{
    auto limits = smallLimits();
    limits.answerBudget = 1u << 20;
    limits.answerTimeout = 100ms;
    limits.slowestBytesPerSecond = 16u << 20;
    Front front(limits);
    const int reader = stranger::connectFrom("127.0.0.1", front.port);
    const std::string ask = "GET /large HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    ::send(reader, ask.data(), ask.size(), MSG_NOSIGNAL);
    std::string got;
    std::vector<char> chunk(256u << 10);
    const auto started = Clock::now();
    while (Clock::now() - started < 10s) {
        pollfd wait{reader, POLLIN, 0};
        if (::poll(&wait, 1, 1000) <= 0)
            break;
        const auto n = ::recv(reader, chunk.data(), chunk.size(), 0);
        if (n <= 0)
            break;
        got.append(chunk.data(), static_cast<std::size_t>(n));
        // About a second for the 32 MB: ten times the bare time-out.
        std::this_thread::sleep_for(8ms);
    }
    ::close(reader);
    const auto head = got.find("\r\n\r\n");
    ASSERT_NE(head, std::string::npos);
    EXPECT_EQ(got.substr(0, 12), "HTTP/1.1 200");
    EXPECT_EQ(got.size() - head - 4, 32u << 20);
}

TEST(GuardedServer, SpeaksTlsWithTheSameBounds)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("guarded-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto files = hub::test::writeSelfSignedCertificate(folder);
    auto limits = smallLimits();
    limits.idleTimeout = 300ms;
    Front front(limits,
                std::make_shared<TlsContext>(files.certificate.string(), files.key.string()));

    httplib::SSLClient client("127.0.0.1", front.port);
    client.set_ca_cert_path(files.certificate.string().c_str());
    client.enable_server_certificate_verification(true);
    const auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ok");
    // The client packs its bodies with gzip: one within the cap, and one that unpacks past it.
    client.set_compress(true);
    EXPECT_EQ(client.Post("/store", storeBody("small"), "application/json")->status, 201);
    auto bomb = storeBody("bomb");
    bomb.resize(1u << 20, ' ');
    const auto refused = client.Post("/store", bomb, "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 413);
    EXPECT_EQ(front.stored, 1);

    // A connection that never begins its handshake is closed like any idle one.
    const int idle = stranger::connectFrom("127.0.0.1", front.port);
    pollfd wait{idle, POLLIN, 0};
    EXPECT_EQ(::poll(&wait, 1, 2000), 1);
    char byte;
    EXPECT_EQ(::recv(idle, &byte, 1, 0), 0);
    ::close(idle);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace vellumora::http_front
