// Large answers streamed a piece at a time: the bytes arrive whole in either framing, a slow
// reader holds a few pieces rather than the answer, and a reader that goes, or a maker that
// fails, leaves nothing behind and nothing that passes for a whole answer.

#include "base/http_front/guarded_server.h"
#include "hub/support/self_signed_certificate.h"
#include "support/stranger_http.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vellumora::http_front {
namespace {

namespace stranger = testing::stranger;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The byte at `at` of every streamed answer.
char streamedByte(std::size_t at)
{
    return static_cast<char>('a' + (at * 7 + at / 4093) % 26);
}

std::string streamedBody(std::size_t size)
{
    std::string body(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = streamedByte(i);
    return body;
}

// How a test's maker ends.
enum class Ending { whole, short_, throws };

// Routes that stream `size` bytes: /sized with its Content-Length, /chunked without. The maker
// counts what it made and holds `alive` while it lives.
struct StreamRoutes
{
    template <class Server> void installOn(Server& server)
    {
        const auto route = [this](bool sized) {
            return [this, sized](const httplib::Request&, httplib::Response& response) {
                const std::size_t total = size;
                auto at = std::make_shared<std::size_t>(0);
                GuardedServer::streamAnswer(
                    response, "application/json",
                    [this, at, total, token = alive](std::string& piece) {
                        const auto until = std::min(total, *at + 100'000);
                        if (ending != Ending::whole && until > total / 2) {
                            if (ending == Ending::throws)
                                throw std::runtime_error("the store went away");
                            return false;
                        }
                        for (; *at < until; ++*at)
                            piece.push_back(streamedByte(*at));
                        made += piece.size();
                        return *at < total;
                    },
                    sized ? std::optional<std::size_t>(total) : std::nullopt);
            };
        };
        server.Get("/sized", route(true));
        server.Get("/chunked", route(false));
    }

    std::size_t size = 3'000'000;
    Ending ending = Ending::whole;
    std::atomic<std::size_t> made{0};
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

ServerLimits streamLimits()
{
    ServerLimits limits;
    limits.threads = 2;
    limits.connectionsPerAddress = 0;
    return limits;
}

struct StreamingFront
{
    explicit StreamingFront(ServerLimits limits = streamLimits(),
                            std::shared_ptr<const TlsContext> tls = {})
        : server(limits)
    {
        if (tls)
            server.useTls(std::move(tls));
        routes.installOn(server);
        port = static_cast<std::uint16_t>(server.listenOn("127.0.0.1", 0));
        EXPECT_TRUE(server.start());
    }
    // Drops the test's own hold on the makers' token: what is left is the makers'.
    std::weak_ptr<int> makers()
    {
        std::weak_ptr<int> weak = routes.alive;
        routes.alive.reset();
        return weak;
    }

    StreamRoutes routes;
    GuardedServer server;
    std::uint16_t port = 0;
};

bool becomes(const std::function<bool()>& condition, std::chrono::milliseconds within)
{
    const auto deadline = Clock::now() + within;
    while (!condition() && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    return condition();
}

// The same bytes through the HTTP library's client, whatever the framing, the packing it asks for
// or the server (this one, in clear or over TLS, or the library's own, where the pieces are made
// as it writes).
TEST(AnswerStream, ArrivesWholeInEitherFraming)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("stream-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto files = hub::test::writeSelfSignedCertificate(folder);
    StreamingFront front;
    StreamingFront secure(streamLimits(), std::make_shared<TlsContext>(files.certificate.string(),
                                                                       files.key.string()));
    StreamRoutes plainRoutes;
    httplib::Server plain;
    plainRoutes.installOn(plain);
    const int plainPort = plain.bind_to_any_port("127.0.0.1");
    std::thread listening([&] { plain.listen_after_bind(); });
    ASSERT_TRUE(becomes([&] { return plain.is_running(); }, 2s));
    const auto expected = streamedBody(front.routes.size);
    httplib::SSLClient tls("127.0.0.1", secure.port);
    tls.set_ca_cert_path(files.certificate.string().c_str());
    tls.enable_server_certificate_verification(true);
    httplib::ClientImpl guardedClient("127.0.0.1", front.port);
    httplib::ClientImpl plainClient("127.0.0.1", plainPort);
    const std::vector<std::pair<const char*, httplib::ClientImpl*>> servers = {
        {"guarded", &guardedClient}, {"guarded over TLS", &tls}, {"plain", &plainClient}};
    for (const auto& [server, client] : servers)
        for (const char* path : {"/sized", "/chunked"})
            for (const bool packed : {false, true}) {
                SCOPED_TRACE(std::string(server) + " " + path + (packed ? " gzip" : ""));
                const bool guarded = client != &plainClient;
                httplib::Headers headers;
                if (packed)
                    headers.emplace("Accept-Encoding", "gzip");
                const auto answer = client->Get(path, headers);
                ASSERT_TRUE(answer);
                EXPECT_EQ(answer->status, 200);
                EXPECT_TRUE(answer->body == expected) << answer->body.size() << " bytes";
                EXPECT_EQ(answer->has_header("Content-Length"), std::string(path) == "/sized");
                if (guarded) {
                    EXPECT_FALSE(answer->has_header("Content-Encoding"));
                }
            }
    plain.stop();
    listening.join();
    std::filesystem::remove_all(folder);
}

// Readers that ask and read nothing hold a few pieces each (and what the sockets take), not the
// answer; read at their pace later, every answer arrives whole.
TEST(AnswerStream, SlowReadersHoldAFewPiecesAndGetTheWholeAnswerAtTheirPace)
{
    StreamingFront front;
    front.routes.size = 32u << 20;
    constexpr int kReaders = 20;
    std::vector<int> readers;
    for (int i = 0; i < kReaders; ++i) {
        const int fd = stranger::connectFrom("127.0.0.1", front.port);
        const int small = 64 * 1024;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        const std::string ask = std::string("GET ") + (i % 2 ? "/sized" : "/chunked") +
                                " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        ::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL);
        readers.push_back(fd);
    }
    std::this_thread::sleep_for(500ms);
    // A few pieces ahead and the socket's buffer (at most 4 MiB on Linux by default) per reader.
    EXPECT_LT(front.routes.made.load(), std::size_t{kReaders} * (6u << 20));
    EXPECT_GT(front.routes.made.load(), 0u);
    std::vector<std::thread> reading;
    std::atomic<int> whole{0};
    for (int i = 0; i < kReaders; ++i)
        reading.emplace_back([&, i] {
            std::string got;
            std::vector<char> buffer(1u << 20);
            for (;;) {
                pollfd wait{readers[i], POLLIN, 0};
                if (::poll(&wait, 1, 5000) <= 0)
                    break;
                const auto n = ::recv(readers[i], buffer.data(), buffer.size(), 0);
                if (n <= 0)
                    break;
                got.append(buffer.data(), static_cast<std::size_t>(n));
            }
            const auto head = got.find("\r\n\r\n");
            if (head == std::string::npos)
                return;
            std::string body = got.substr(head + 4);
            if (i % 2 == 0) {
                // Chunked: undone here, so that the framing is checked too.
                std::string plain;
                std::size_t at = 0;
                for (;;) {
                    const auto line = body.find("\r\n", at);
                    const auto size = std::stoul(body.substr(at, line - at), nullptr, 16);
                    if (size == 0) {
                        if (body.compare(line, 4, "\r\n\r\n") != 0)
                            return;
                        break;
                    }
                    plain.append(body, line + 2, size);
                    at = line + 2 + size + 2;
                }
                body.swap(plain);
            }
            if (body.size() != front.routes.size)
                return;
            for (std::size_t k = 0; k < body.size(); k += 4099)
                if (body[k] != streamedByte(k))
                    return;
            ++whole;
        });
    for (auto& thread : reading)
        thread.join();
    EXPECT_EQ(whole, kReaders);
    for (const int fd : readers)
        ::close(fd);
}

// A reader that closes, or stops reading past the answer's time-out, is dropped with its maker and
// the pieces it held, at once rather than when the answer would have ended.
TEST(AnswerStream, AReaderThatGoesOrStopsTakesItsPiecesWithIt)
{
    auto limits = streamLimits();
    limits.answerTimeout = 300ms;
    StreamingFront front(limits);
    front.routes.size = 64u << 20;
    for (const bool closes : {true, false}) {
        SCOPED_TRACE(closes ? "the reader closes" : "the reader stops");
        std::weak_ptr<int> makers;
        {
            const int fd = stranger::connectFrom("127.0.0.1", front.port);
            const std::string ask = "GET /chunked HTTP/1.1\r\nHost: x\r\n\r\n";
            ::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL);
            // Its head and a little of the body, as a reader that then stops.
            std::string start(4096, 0);
            pollfd wait{fd, POLLIN, 0};
            ASSERT_EQ(::poll(&wait, 1, 2000), 1);
            ASSERT_GT(::recv(fd, start.data(), start.size(), 0), 12);
            EXPECT_EQ(start.substr(0, 12), "HTTP/1.1 200");
            makers = front.makers();
            EXPECT_FALSE(makers.expired()) << "the answer is still being made";
            if (closes)
                ::close(fd);
            EXPECT_TRUE(becomes([&] { return makers.expired(); }, closes ? 1s : 3s));
            if (!closes) {
                // The server closed its end: the reader finds the end of what was sent.
                std::vector<char> buffer(1u << 20);
                ssize_t n = 1;
                while (n > 0)
                    n = ::recv(fd, buffer.data(), buffer.size(), 0);
                EXPECT_EQ(n, 0);
                ::close(fd);
            }
        }
        EXPECT_LT(front.routes.made.load(), 32u << 20) << "the answer was never made whole";
        front.routes.made = 0;
        front.routes.alive = std::make_shared<int>(0);
    }
    EXPECT_EQ(front.server.openConnections(), 0u);
}

// A maker that fails, or ends before the length it announced, cuts the answer: the reader sees a
// connection that ends short, never what passes for a whole answer.
TEST(AnswerStream, AMakerThatFailsCutsTheAnswer)
{
    StreamingFront front;
    // Without a length, a maker that ends early has simply ended.
    const std::vector<std::pair<Ending, const char*>> cases = {
        {Ending::short_, "/sized"}, {Ending::throws, "/sized"}, {Ending::throws, "/chunked"}};
    for (const auto& [ending, path] : cases) {
        {
            SCOPED_TRACE(std::string(path) + (ending == Ending::throws ? " throws" : " short"));
            front.routes.ending = ending;
            httplib::Client client("127.0.0.1", front.port);
            const auto answer = client.Get(path);
            EXPECT_FALSE(answer) << "a cut answer is no answer";
            // The server goes on serving.
            front.routes.ending = Ending::whole;
            const auto next = client.Get(path);
            ASSERT_TRUE(next);
            EXPECT_EQ(next->body.size(), front.routes.size);
        }
    }
}

} // namespace
} // namespace vellumora::http_front
