// The core's local HTTP server, started through the C exports as the application starts it.

#include "core/http/local_server.h"
#include "http/raw_http.h"
#include "protocol/calls/system_calls.h"
#include "support/core_fixture.h"
#include "support/core_harness.h"
#include "support/stranger_http.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ifaddrs.h>
#include <net/if.h>

using namespace vellumora;
namespace vt = vellumora::testing;
using vt::getRequest;
using vt::rawStatus;

namespace {

// A listening socket of someone else's on a loopback address; `port` 0 takes any free port.
struct PortHolder
{
    PortHolder(const std::string& address, std::uint16_t wanted, bool sharePort)
    {
        const bool v6 = address.find(':') != std::string::npos;
        fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        // The option has to be set before bind. With it, a second socket that sets it too may bind
        // the same port, so a server that shares ports and looks only at whether its own bind
        // succeeds would not notice this holder.
        if (sharePort)
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
        // Large enough and suitably aligned for either address family. It is zeroed because the
        // branches below fill in only family, port and address; the other fields, such as the IPv6
        // scope, have to stay 0.
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (v6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
            a->sin6_family = AF_INET6;
            a->sin6_port = htons(wanted);
            ::inet_pton(AF_INET6, address.c_str(), &a->sin6_addr);
            length = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&storage);
            a->sin_family = AF_INET;
            a->sin_port = htons(wanted);
            ::inet_pton(AF_INET, address.c_str(), &a->sin_addr);
            length = sizeof *a;
        }
        // `listen` runs only when `bind` succeeded. A failure of either is left in `ok`, not
        // thrown, so each test decides whether it is an error or, as in `ipv6Loopback`, an answer.
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0 && ::listen(fd, 4) == 0;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
        // When 0 was asked for, the kernel picked the number, and `getsockname` has written it
        // back into `storage`. It is in network byte order there, hence the conversion.
        port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                        : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    }
    // Closing frees the port, so a holder has to live until the server has made its choice. The
    // tests declare it before the harness for that reason.
    ~PortHolder() { ::close(fd); }
    int fd = -1;
    bool ok = false;
    std::uint16_t port = 0;
};

bool ipv6Loopback()
{
    // Port 0 rules out a clash with a port in use, so a failed bind here points to the address
    // itself: the machine has no usable ::1.
    PortHolder probe("::1", 0, false);
    return probe.ok;
}

std::string hostHeader(const std::string& host)
{
    return "Host: " + host + "\r\n";
}

int health(std::uint16_t port, const std::string& address = "127.0.0.1")
{
    return rawStatus(address, port,
                     getRequest("/api/health", hostHeader("localhost:" + std::to_string(port))));
}

std::uint16_t startServer(vt::CoreHarness& core, std::uint16_t port)
{
    // The answer is the port really bound, which can differ from the wanted one; callers must use
    // the result. A wanted port of 0 leaves the choice open.
    return core.call<protocol::StartServer>(port);
}

} // namespace

TEST(LocalServer, StartOnPort8000SendsItAsTwoLittleEndianBytesAndAnswersTheBoundPort)
{
    vt::CoreHarness core;
    // The low byte goes first: 0x40, 0x1F is 0x1F40, which is 8000. The reply is a zero byte
    // followed by the bound port in the same order, so a move to 8001 would come back as 0, 0x41,
    // 0x1F.
    const auto reply = core.callRaw(protocol::StartServer::functionId, {0x40, 0x1F});
    ASSERT_EQ(reply.size(), 3u);
    ASSERT_EQ(reply[0], 0);
    // Another program on this machine may hold 8000; the server then moves up.
    const std::uint16_t port = static_cast<std::uint16_t>(reply[1] | (reply[2] << 8));
    EXPECT_GE(port, 8000);
    EXPECT_EQ(health(port), 200);
}

TEST(LocalServer, TakenPortMovesToAnotherPortThatAnswersTheHealthCheck)
{
    // A holder that allows port sharing is what another running installation looks like.
    for (const bool sharing : {false, true}) {
        SCOPED_TRACE(sharing ? "holder allows port sharing" : "plain holder");
        PortHolder holder("127.0.0.1", 0, sharing);
        ASSERT_TRUE(holder.ok);
        vt::CoreHarness core;
        // Asking for the number the holder was just given guarantees the clash, whatever else runs
        // on the machine.
        const auto port = startServer(core, holder.port);
        EXPECT_NE(port, holder.port);
        EXPECT_EQ(health(port), 200);
        // The server is one instance for the whole process, and a start while it runs only answers
        // the running port. Without this stop the second pass could get the first pass's port back
        // and never meet its own holder.
        core::http::LocalServer::instance().stop();
    }
}

TEST(LocalServer, PortTakenOnlyOnIpv6LoopbackIsAlsoSkipped)
{
    if (!ipv6Loopback())
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    PortHolder holder("::1", 0, false);
    ASSERT_TRUE(holder.ok);
    vt::CoreHarness core;
    const auto port = startServer(core, holder.port);
    EXPECT_NE(port, holder.port);
    // The replacement port has to serve both loopback addresses, not just the one that was free.
    EXPECT_EQ(health(port, "::1"), 200);
    EXPECT_EQ(health(port, "127.0.0.1"), 200);
}

TEST(LocalServer, SecondStartAnswersTheRunningPort)
{
    vt::CoreHarness core;
    const auto first = startServer(core, 0);
    ASSERT_NE(first, 0);
    EXPECT_EQ(startServer(core, 0), first);
    // A different wish does not move a running server. Should `first` be 65535, the cast wraps the
    // sum to 0, a request for any port, and the expected answer is still `first`.
    EXPECT_EQ(startServer(core, static_cast<std::uint16_t>(first + 1)), first);
    EXPECT_EQ(health(first), 200);
}

TEST(LocalServer, StopClosesThePortAndALaterStartServesAgain)
{
    vt::CoreHarness core;
    const auto port = startServer(core, 0);
    core::http::LocalServer::instance().stop();
    // 0 is no HTTP status: it stands for getting no answer at all, which tells a closed port from
    // a server that refuses.
    EXPECT_EQ(health(port), 0);
    EXPECT_FALSE(core::http::LocalServer::instance().port().has_value());
    // The old number is only a wish here. The check uses the port that was answered, so the test
    // also holds if another program took the old one in between.
    const auto again = startServer(core, port);
    EXPECT_EQ(health(again), 200);
}

TEST(LocalServer, AnswersOnlyRequestsAddressedToALoopbackHostWithItsPortAndNoOrigin)
{
    vt::CoreHarness core;
    const auto port = startServer(core, 0);
    const auto p = std::to_string(port);
    // A neighbouring port that is still a valid number: 65535 gives 65534, any other port the next
    // one up.
    const auto other = std::to_string(port == 65535 ? port - 1 : port + 1);

    struct Case
    {
        // Complete header lines with their line ends, so that a case can send no Host at all, or
        // two of them.
        std::string headers;
        int status;
    };
    const std::vector<Case> cases = {
        {hostHeader("localhost:" + p), 200},
        {hostHeader("LocalHost:" + p), 200},
        {hostHeader("127.0.0.1:" + p), 200},
        {hostHeader("127.45.0.9:" + p), 200},
        {hostHeader("[::1]:" + p), 200},
        // A page that rebound its own name to 127.0.0.1 still sends that name.
        {hostHeader("attacker.example:" + p), 403},
        {hostHeader("localhost.attacker.example:" + p), 403},
        {hostHeader("127.0.0.1.attacker.example:" + p), 403},
        {hostHeader("128.0.0.1:" + p), 403},
        {hostHeader("127.0.0.256:" + p), 403},
        {hostHeader("[::2]:" + p), 403},
        {hostHeader("localhost:" + other), 403},
        {hostHeader("localhost"), 403},
        {hostHeader(""), 403},
        {"", 403},
        {hostHeader("localhost:" + p) + hostHeader("attacker.example:" + p), 403},
        // Any fetch from a web page carries an Origin.
        {hostHeader("localhost:" + p) + "Origin: http://localhost:" + p + "\r\n", 403},
        {hostHeader("localhost:" + p) + "Origin: null\r\n", 403},
        // A page's image or link sends no Origin with a GET, but tells where it comes from.
        {hostHeader("localhost:" + p) + "Sec-Fetch-Site: cross-site\r\n", 403},
        {hostHeader("localhost:" + p) + "Sec-Fetch-Site: same-site\r\n", 403},
        {hostHeader("localhost:" + p) + "Sec-Fetch-Site: same-origin\r\n", 200},
        {hostHeader("localhost:" + p) + "Sec-Fetch-Site: none\r\n", 200},
        {hostHeader("localhost:" + p) + "Referer: https://attacker.example/page\r\n", 403},
        {hostHeader("localhost:" + p) + "Referer: http://localhost:" + other + "/\r\n", 403},
        {hostHeader("localhost:" + p) + "Referer: http://localhost:" + p + ".attacker/\r\n", 403},
        {hostHeader("localhost:" + p) + "Referer: http://127.0.0.1:" + p + "/api?x\r\n", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers);
        EXPECT_EQ(rawStatus("127.0.0.1", port, getRequest("/api/health", c.headers)), c.status);
    }
}

TEST(LocalServer, IsNotReachableOnTheMachinesOtherAddresses)
{
    vt::CoreHarness core;
    const auto port = startServer(core, 0);
    ifaddrs* list = nullptr;
    ASSERT_EQ(::getifaddrs(&list), 0);
    int probed = 0;
    for (auto* it = list; it; it = it->ifa_next) {
        // An interface may have no address at all, which leaves `ifa_addr` null, so that test has
        // to come before the family is read. Loopback interfaces are left out because the server
        // is meant to answer there.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr, text,
                    sizeof text);
        SCOPED_TRACE(text);
        // A negative descriptor means the connection failed, which is the wanted outcome for each
        // address.
        const int fd = vt::connectTo(text, port);
        EXPECT_LT(fd, 0);
        if (fd >= 0)
            ::close(fd);
        ++probed;
    }
    ::freeifaddrs(list);
    // The skip returns from the test, so it comes after the list is freed. Without it, a machine
    // with loopback only would report a pass although nothing was tried.
    if (probed == 0)
        GTEST_SKIP() << "no address besides loopback on this machine";
}

TEST(LocalServer, RefusesOversizedBodiesAndTurnsHandlerFailuresIntoJsonErrors)
{
    auto& server = core::http::LocalServer::instance();
    // Settings and routes are taken when the server starts: a server left running by an earlier
    // test would not see them.
    server.stop();
    // Kept to be put back at the end: the instance outlives this test, and the small cap would
    // otherwise apply to later ones.
    const core::http::LocalServerSettings defaults;
    core::http::LocalServerSettings settings;
    settings.maxBodyBytes = 1024;
    server.setSettings(settings);
    server.route(core::http::RouteTable::Method::Post, "/api/test/echo",
                 [](const httplib::Request& request, httplib::Response& response) {
                     response.set_content(request.body, "text/plain");
                 });
    server.route(core::http::RouteTable::Method::Get, "/api/test/fail",
                 [](const httplib::Request&, httplib::Response&) {
                     throw std::runtime_error("shelf table is gone");
                 });
    vt::CoreHarness core;
    const auto port = startServer(core, 0);

    httplib::Client client("127.0.0.1", port);
    // 1000 bytes fit under the cap of 1024 and reach the echo route; 4096 do not and are answered
    // with 413.
    EXPECT_EQ(client.Post("/api/test/echo", std::string(1000, 'a'), "text/plain")->status, 200);
    EXPECT_EQ(client.Post("/api/test/echo", std::string(4096, 'a'), "text/plain")->status, 413);

    const auto failed = client.Get("/api/test/fail");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    // The text of the exception thrown in the route arrives as the `error` field, so the client
    // gets a reason it can parse along with the 500.
    EXPECT_EQ(nlohmann::json::parse(failed->body).at("error"), "shelf table is gone");
    server.stop();
    server.setSettings(defaults);
}

TEST(LocalServer, CompressesOnlyAnswersWorthCompressing)
{
    auto& server = core::http::LocalServer::instance();
    server.stop();
    const std::string shortAnswer = R"({"books":[{"title":"Dune"}]})";
    // 200 titles of 25 characters make about 5,600 bytes of repetitive JSON, against 28 bytes for
    // the short answer, so the two lie far apart on either side of a sensible threshold.
    const std::string longAnswer =
        nlohmann::json{{"books", std::vector<std::string>(200, "The Left Hand of Darkness")}}
            .dump();
    server.route(core::http::RouteTable::Method::Get, "/api/test/short",
                 [&](const httplib::Request&, httplib::Response& response) {
                     response.set_content(shortAnswer, "application/json");
                 });
    server.route(core::http::RouteTable::Method::Get, "/api/test/long",
                 [&](const httplib::Request&, httplib::Response& response) {
                     response.set_content(longAnswer, "application/json");
                 });
    vt::CoreHarness core;
    const auto port = startServer(core, 0);

    httplib::Client client("127.0.0.1", port);
    // The client would otherwise unpack the body itself, and the size comparison below would
    // measure the unpacked text instead of what was sent.
    client.set_decompress(false);
    const httplib::Headers accepts{{"Accept-Encoding", "br, gzip"}};
    const auto small = client.Get("/api/test/short", accepts);
    ASSERT_TRUE(small);
    EXPECT_FALSE(small->has_header("Content-Encoding"));
    EXPECT_EQ(small->body, shortAnswer);

    const auto large = client.Get("/api/test/long", accepts);
    ASSERT_TRUE(large);
    // Both encodings are offered; the server is expected to choose br.
    EXPECT_EQ(large->get_header_value("Content-Encoding"), "br");
    EXPECT_LT(large->body.size(), longAnswer.size());
    server.stop();
}

TEST(LocalServer, StopDoesNotWaitForIdleKeptAliveConnections)
{
    vt::CoreHarness core;
    const auto port = startServer(core, 0);
    // A client that keeps its connection open after an answer, as the application's does.
    const int fd = vt::connectTo("127.0.0.1", port);
    ASSERT_GE(fd, 0);
    // No Connection header is sent: in HTTP/1.1 the connection then stays open after the answer,
    // which is the idle state this test needs.
    const std::string request =
        "GET /api/health HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    char buffer[512];
    // One read may return just part of the answer. That is enough to know that the server has
    // handled the request before the clock starts.
    ASSERT_GT(::recv(fd, buffer, sizeof buffer, 0), 0);

    // The library keeps an idle connection for 5 s; stopping must not wait that out.
    const auto started = std::chrono::steady_clock::now();
    core::http::LocalServer::instance().stop();
    const auto took = std::chrono::steady_clock::now() - started;
    // Two seconds leave room for a slow machine and still lie well under the 5 s that waiting for
    // the idle connection would take.
    EXPECT_LT(took, std::chrono::seconds(2));
    // The rest of the answer may still arrive in a later segment; then the end of the stream.
    const timeval wait{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ssize_t got = 0;
    do {
        got = ::recv(fd, buffer, sizeof buffer, 0);
    } while (got > 0);
    // `recv` gives 0 only when the server has closed its side in order. A connection left open
    // would run into the 3 s timeout and give -1, so the two are told apart.
    EXPECT_EQ(got, 0) << "the connection is closed";
    ::close(fd);
}

TEST(LocalServer, KeepsOneConnectionForManyRequests)
{
    vt::CoreHarness core;
    const auto port = startServer(core, 0);
    // The application's client sends everything over one kept-alive connection; a server that
    // closes it every few answers makes the next request pay for a new connection.
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    int connections = 0;
    // The callback runs for each socket the client creates, so it counts connections, not
    // requests.
    client.set_socket_options([&](int) { ++connections; });
    for (int i = 0; i < 30; ++i) {
        const auto answer = client.Get("/api/health");
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 200);
    }
    EXPECT_EQ(connections, 1);
    core::http::LocalServer::instance().stop();
}

// Whatever its framing or packing, a body past the cap is dropped with 413 before the route sees
// it: nothing of it is stored. The cap is set small here so that the bodies are quickly sent; the
// server's own cap is the same check at 256 MiB.
class LocalServerStrangers : public vt::CoreFixture
{
};

TEST_F(LocalServerStrangers, BoundsEveryBodyWhateverItsEncoding)
{
    namespace stranger = vt::stranger;
    auto& server = core::http::LocalServer::instance();
    server.stop();
    const core::http::LocalServerSettings defaults;
    EXPECT_EQ(defaults.maxBodyBytes, 256u * 1024u * 1024u);
    core::http::LocalServerSettings settings;
    // 256 KiB, a thousandth or so of the default checked above.
    settings.maxBodyBytes = 256 * 1024;
    server.setSettings(settings);
    const auto port = startServer(core, 0);
    const auto host = "localhost:" + std::to_string(port);

    int accepted = 0;
    const auto book = [](const std::string& name) {
        return nlohmann::json{{"title", name}}.dump();
    };
    for (const auto& c : stranger::bodyCases(book, 201, settings.maxBodyBytes)) {
        const auto answer =
            stranger::exchange("127.0.0.1", port, stranger::postRequest("/api/books", host, c));
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
        // The case itself says whether its book should be stored; the sum is compared with the
        // library's contents below.
        accepted += c.accepted;
    }
    const auto books = stranger::exchange("127.0.0.1", port,
                                          "GET /api/books HTTP/1.1\r\nHost: " + host +
                                              "\r\nConnection: close\r\n\r\n");
    ASSERT_EQ(books.status, 200);
    // A body that was refused but stored anyway would make this list longer than the count. The
    // comparison relies on the library being empty when the test begins.
    EXPECT_EQ(nlohmann::json::parse(books.body).at("books").size(),
              static_cast<std::size_t>(accepted));
    server.stop();
    server.setSettings(defaults);
}

// Other programs of the machine reach the local API too: 50 connections that trickle and 2,000
// that say nothing leave the health route answering.
TEST(LocalServer, TricklingAndIdleConnectionsLeaveTheHealthRouteAnswering)
{
    vt::CoreHarness core;
    const auto port = startServer(core, 0);
    std::vector<int> held;
    // 500 bytes of body are announced and a single one is sent, so the server is left waiting for
    // the other 499 on each of these connections.
    const std::string start =
        "POST /api/books HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
        "\r\nContent-Length: 500\r\n\r\n{";
    for (int i = 0; i < 50; ++i) {
        held.push_back(vt::stranger::connectFrom("127.0.0.1", port));
        ::send(held.back(), start.data(), start.size(), MSG_NOSIGNAL);
    }
    for (int i = 0; i < 2000; ++i)
        held.push_back(vt::stranger::connectFrom("127.0.0.1", port));
    // A failed connect is recorded as -1. All 2,050 must stand, or the health check below would be
    // made under a lighter load than intended. The server runs in this process, so its ends of the
    // connections use up descriptors here too.
    ASSERT_EQ(std::count(held.begin(), held.end(), -1), 0);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(health(port), 200);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    for (const int fd : held)
        ::close(fd);
    core::http::LocalServer::instance().stop();
}
