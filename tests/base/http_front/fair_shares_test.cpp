// Strangers from many sources at one guarded server: no source takes more than its share of the
// body budget, the answer budget or the connection table, and when one is full the source that
// holds the most gives way.

#include "base/http_front/descriptor_reserve.h"
#include "base/http_front/guarded_front.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <atomic>
#include <thread>
#include <vector>

namespace vellumora::http_front {
namespace {

using Clock = std::chrono::steady_clock;

// A body that a stranger begins and holds: its head announces `length`, `sent` bytes follow.
int heldBody(std::uint16_t port, const std::string& source, std::size_t length, std::size_t sent)
{
    const int fd = stranger::connectFrom("127.0.0.1", port, source);
    std::string start =
        "POST /store HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
    start.append(sent, ' ');
    stranger::exchange(fd, start, 0ms);
    return fd;
}

std::string storeOf(std::size_t size)
{
    auto body = nlohmann::json{{"name", "bulk"}}.dump();
    body.resize(size, ' ');
    return "POST /store HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
           std::to_string(size) + "\r\n\r\n" + body;
}

// The status that arrived on `fd` within `wait`, or 0.
int statusOn(int fd, std::chrono::milliseconds wait)
{
    return stranger::readAnswer(fd, wait).status;
}

TEST(GuardedServer, CountsAnIpv6HostByItsSlash64)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"192.0.2.7", "192.0.2.7"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"2001:db8:1:2:a:b:c:d", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::99", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::99", "2001:db8:1:3::/64"},
        {"fe80::1%eth0", "fe80::/64"},
        {"::1", "::/64"},
    };
    for (const auto& [address, source] : cases)
        EXPECT_EQ(GuardedServer::sourceOf(address), source) << address;
}

// One source holds at most its share of the bodies; when the budget is full, a newcomer's bulk
// body makes the source holding the most give way, and small bodies pass a full budget.
TEST(GuardedServer, AFullBodyBudgetMakesTheHeaviestSourceGiveWay)
{
    ServerLimits limits;
    limits.maxBodyBytes = 1u << 20;
    limits.bodyBudget = 3u << 20;
    limits.bodySharePerSource = 2u << 20;
    limits.threads = 2;
    Front front(limits);
    constexpr auto kHeld = (1u << 20) - 100;
    std::vector<int> heavy;
    for (int i = 0; i < 2; ++i)
        heavy.push_back(heldBody(front.port, "127.0.20.1", 1u << 20, kHeld));
    std::this_thread::sleep_for(200ms);
    // A third body from the same source is past its share.
    const int third = heldBody(front.port, "127.0.20.1", 1u << 20, 600u << 10);
    EXPECT_EQ(statusOn(third, 2s), 503);
    ::close(third);
    const int other = heldBody(front.port, "127.0.20.2", 1u << 20, kHeld);
    std::this_thread::sleep_for(200ms);

    // The budget is full: a pairing-sized body still passes.
    EXPECT_EQ(stranger::exchange("127.0.0.1", front.port, storeOf(2000), "127.0.20.3").status, 201);
    // A newcomer's bulk body is served, and one body of the heaviest source gave way.
    EXPECT_EQ(stranger::exchange("127.0.0.1", front.port, storeOf(900u << 10), "127.0.20.4").status,
              201);
    int refused = 0;
    for (const int fd : heavy)
        refused += statusOn(fd, 200ms) == 503;
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(statusOn(other, 200ms), 0) << "the lighter source keeps its body";
    for (const int fd : heavy)
        ::close(fd);
    ::close(other);
}

TEST(GuardedServer, BodiesThatStopOrCrawlAreDroppedEarly)
{
    ServerLimits limits;
    limits.maxBodyBytes = 1u << 20;
    limits.stallTimeout = 300ms;
    limits.minimumBytesPerSecond = 64u << 10;
    limits.threads = 2;
    Front front(limits);
    for (const bool crawls : {false, true}) {
        SCOPED_TRACE(crawls ? "a crawling body" : "a stopped body");
        const auto started = Clock::now();
        const int fd = heldBody(front.port, "127.0.20.5", 100000, 10);
        int status = 0;
        while (status == 0 && Clock::now() - started < 5s) {
            if (crawls)
                ::send(fd, " ", 1, MSG_NOSIGNAL);
            status = statusOn(fd, 50ms);
        }
        EXPECT_EQ(status, 408);
        // Well before the body's own deadline (30 s and more).
        EXPECT_LT(Clock::now() - started, 2s);
        ::close(fd);
    }
}

// A full table makes room for a newcomer from the source holding the most connections, not by
// turning the newcomer away.
TEST(GuardedServer, AFullTableMakesRoomFromTheSourceHoldingTheMost)
{
    ServerLimits limits;
    limits.maxConnections = 16;
    limits.connectionsPerAddress = 10;
    limits.threads = 2;
    Front front(limits);
    const stranger::HeldConnections many("127.0.0.1", front.port, 10, "127.0.21.1");
    const stranger::HeldConnections few("127.0.0.1", front.port, 6, "127.0.21.2");
    ASSERT_TRUE(many.allOpen() && few.allOpen());
    // The second source trickles a request: only the idle ones of the first are let go.
    few.sendOnEach("POST /store HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"name\":1");
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(front.server.openConnections(), 16u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(front.get("/health", "127.0.21." + std::to_string(3 + i)).status, 200);
    std::this_thread::sleep_for(100ms);
    EXPECT_LE(front.server.openConnections(), 16u);
    // The trickling source lost nothing: its requests still complete.
    few.sendOnEach(std::string(90, ' ') + "}");
    const auto deadline = Clock::now() + 2s;
    while (front.stored < 6 && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(front.stored, 6);
}

TEST(GuardedServer, ARequestRefusedFromItsHeadSendsNoneOfItsBody)
{
    Front front(ServerLimits{});
    front.server.setHeadCheck(
        [](const httplib::Request& head) -> std::optional<std::pair<int, std::string>> {
            if (head.has_header("Origin") || head.path != "/store")
                return std::pair<int, std::string>(403, "Not from web pages");
            return std::nullopt;
        });
    const int fd = stranger::connectFrom("127.0.0.1", front.port, "127.0.20.6");
    const std::string head = "POST /store HTTP/1.1\r\nHost: x\r\nOrigin: http://a.example\r\n"
                             "Content-Length: 10000000\r\n\r\n";
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    const auto answer = stranger::readAnswer(fd, 1s);
    EXPECT_EQ(answer.status, 403);
    EXPECT_EQ(nlohmann::json::parse(answer.body, nullptr, false).value("error", ""),
              "Not from web pages");
    ::close(fd);
    EXPECT_EQ(stranger::exchange("127.0.0.1", front.port, storeOf(100)).status, 201);
}

// Past the answer budget the reader holding the most gives way, within its source first: no
// handler waits for a reader, so one thread still answers everyone else at once.
TEST(GuardedServer, SlowReadersHoldingTheMostGiveWayAndNoHandlerWaits)
{
    ServerLimits limits;
    limits.answerBudget = 40u << 20;
    limits.threads = 1;
    Front front(limits);
    const auto ask = [&](const std::string& source) {
        const int fd = stranger::connectFrom("127.0.0.1", front.port, source);
        const std::string get = "GET /large HTTP/1.1\r\nHost: x\r\n\r\n";
        ::send(fd, get.data(), get.size(), MSG_NOSIGNAL);
        std::this_thread::sleep_for(300ms);
        return fd;
    };
    const int first = ask("127.0.22.1");
    const int second = ask("127.0.22.1");
    const int third = ask("127.0.22.2");
    const auto started = Clock::now();
    EXPECT_EQ(front.get("/health", "127.0.22.3").status, 200);
    EXPECT_LT(Clock::now() - started, 1s);
    EXPECT_LT(stranger::readAnswer(first, 2s).body.size(), 32u << 20) << "cut to make room";
    EXPECT_EQ(stranger::readAnswer(second, 10s).body.size(), 32u << 20);
    EXPECT_EQ(stranger::readAnswer(third, 10s).body.size(), 32u << 20);
    for (const int fd : {first, second, third})
        ::close(fd);
}

// Bulk requests wait for the few threads they may take; the health route finds one at once.
TEST(GuardedServer, SmallRoutesAreAnsweredWhileBulkRequestsWait)
{
    ServerLimits limits;
    limits.threads = 4;
    Front front(limits);
    front.server.setBulkRoutes(
        [](const std::string&, const std::string& target) { return target == "/slow"; });
    std::vector<std::thread> bulk;
    std::atomic<int> served{0};
    for (int i = 0; i < 6; ++i)
        bulk.emplace_back([&] { served += front.get("/slow").body.size() == (2u << 20); });
    std::this_thread::sleep_for(50ms);
    for (int i = 0; i < 3; ++i) {
        const auto started = Clock::now();
        EXPECT_EQ(front.get("/health").status, 200);
        EXPECT_LT(Clock::now() - started, 150ms) << "a thread was free for it";
    }
    for (auto& thread : bulk)
        thread.join();
    EXPECT_EQ(served, 6) << "every bulk request had its turn";
}

// Where the machine has an address of its own beyond loopback in IPv6, all connections from that
// host's /64 share one source's place in the table.
TEST(GuardedServer, AnIpv6HostHoldsOneShareOfConnections)
{
    std::string address;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) == 0) {
        for (auto* i = interfaces; i && address.empty(); i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET6)
                continue;
            const auto& v6 = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr;
            if (IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_LINKLOCAL(&v6))
                continue;
            char text[INET6_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET6, &v6, text, sizeof text);
            address = text;
        }
        ::freeifaddrs(interfaces);
    }
    if (address.empty())
        GTEST_SKIP() << "no IPv6 address beyond loopback on this machine";
    ServerLimits limits;
    limits.connectionsPerAddress = 4;
    GuardedServer server(limits);
    server.Get("/health", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("ok", "text/plain");
    });
    const int port = server.listenOn(address, 0);
    ASSERT_GT(port, 0);
    ASSERT_TRUE(server.start());
    const auto connect = [&] {
        const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET6, address.c_str(), &to.sin6_addr);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        return fd;
    };
    std::vector<int> held;
    for (int i = 0; i < 4; ++i)
        held.push_back(connect());
    const int fifth = connect();
    EXPECT_EQ(stranger::exchange(fifth, "GET /health HTTP/1.1\r\nHost: x\r\n\r\n", 2s).status, 503);
    ::close(fifth);
    ::close(held.back());
    held.pop_back();
    std::this_thread::sleep_for(100ms);
    const int again = connect();
    EXPECT_EQ(stranger::exchange(again, "GET /health HTTP/1.1\r\nHost: x\r\n\r\n", 2s).status, 200);
    ::close(again);
    for (const int fd : held)
        ::close(fd);
}

// Two servers of one process take their connections' descriptors from one reserve.
TEST(GuardedServer, TheServersOfAProcessShareOneReserveOfDescriptors)
{
    auto& reserve = DescriptorReserve::instance();
    EXPECT_EQ(reserve.capacity(), DescriptorReserve::processLimit() - DescriptorReserve::kKeptFree);
    Front one(ServerLimits{});
    Front two(ServerLimits{});
    const auto before = reserve.used();
    const stranger::HeldConnections first("127.0.0.1", one.port, 5, "127.0.23.1");
    const stranger::HeldConnections second("127.0.0.1", two.port, 7, "127.0.23.2");
    const auto deadline = Clock::now() + 2s;
    while (reserve.used() < before + 12 && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(reserve.used(), before + 12);
    EXPECT_EQ(one.server.openConnections() + two.server.openConnections(), 12u);
}

// Under a low limit of descriptors, one server whose strangers hold every place of the process's
// reserve gives one up for a genuine request to another server of the process. Run in a process of
// its own (a death test's), so that the lowered limit and the reserve made under it go with it.
void theFullServerGivesWay()
{
    const auto fail = [](const char* what) {
        std::fprintf(stderr, "%s\n", what);
        std::_Exit(1);
    };
    rlimit low{300, 300};
    if (::setrlimit(RLIMIT_NOFILE, &low) != 0)
        fail("cannot lower the limit of descriptors");
    // The strangers' ends are held by a process of their own, so that they do not count in this
    // one's limit; it connects once it learns the port.
    int ports[2];
    int ready[2];
    if (::pipe(ports) != 0 || ::pipe(ready) != 0)
        fail("no pipes");
    const pid_t parent = ::getpid();
    const pid_t holder = ::fork();
    if (holder == 0) {
        testing::tieChildToTestProcess(parent);
        std::uint16_t port = 0;
        if (::read(ports[0], &port, sizeof port) != sizeof port)
            std::_Exit(2);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int held = 0;
        for (int i = 0; i < 200; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
                ++held;
        }
        [[maybe_unused]] const auto n = ::write(ready[1], &held, sizeof held);
        for (;;)
            ::pause();
    }
    auto& reserve = DescriptorReserve::instance();
    if (reserve.capacity() != 150)
        fail("the reserve is not half of a limit of 300");
    ServerLimits limits;
    limits.connectionsPerAddress = 0;
    limits.threads = 2;
    limits.idleTimeout = 30s;
    Front full(limits);
    Front other(limits);
    [[maybe_unused]] const auto n = ::write(ports[1], &full.port, sizeof full.port);
    int held = 0;
    if (::read(ready[0], &held, sizeof held) != sizeof held)
        fail("the strangers did not connect");
    const auto deadline = Clock::now() + 5s;
    while (reserve.used() < reserve.capacity() && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    if (reserve.used() != reserve.capacity() || full.server.openConnections() != 150)
        fail("the strangers did not fill the reserve");
    // The strangers' source holds every place: a genuine request to the full server itself gets
    // none, one to the other server gets one of theirs.
    if (other.get("/health", "127.0.0.2").status != 200)
        fail("the other server did not answer");
    if (full.server.openConnections() != 149)
        fail("the full server did not give a connection up");
    ::kill(holder, SIGKILL);
    std::_Exit(0);
}

TEST(GuardedServer, UnderALowLimitTheServerHoldingTheMostDescriptorsGivesOneUp)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(theFullServerGivesWay(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace vellumora::http_front
