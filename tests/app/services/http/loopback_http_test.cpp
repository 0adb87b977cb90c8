// Requests to a server on this machine: answers framed every way HTTP/1.1 allows and broken ones,
// against a raw socket that sends exactly the bytes given; kept connections and their limit,
// against a real keep-alive server.

#include "services/http/http_client.h"
#include "support/await_task.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using vellumora::ApiRequestError;
using vellumora::HttpClient;
using vellumora::HttpRequest;
using vellumora::HttpResponse;
using vellumora::HttpResponseType;
using vellumora::testing::awaitTask;

namespace {

// Answers every connection with the same bytes, then closes it; keeps what each request said.
class CannedAnswerServer
{
public:
    // The socket is bound and listening before the thread starts and the constructor returns, so a
    // client that connects at once waits in the backlog instead of being refused. Starting the
    // thread in the body, not the initialiser list, means that the mutex and the request text,
    // declared after it, already exist.
    explicit CannedAnswerServer(std::string answer) : answer_(std::move(answer))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        // The port stays zero, so the system picks a free one and test runs cannot collide;
        // getsockname below reads back which it was.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~CannedAnswerServer()
    {
        // The order matters: the thread still polls the listener until it sees the flag, so the
        // descriptor may be closed only after the join.
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    std::string lastRequest()
    {
        std::lock_guard lock(mutex_);
        return request_;
    }

private:
    void serve()
    {
        while (!stopping_) {
            pollfd waiting{listener_, POLLIN, 0};
            // The short wait bounds how long a stop can go unnoticed: a blocking accept would keep
            // the destructor's join waiting for a client.
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            std::string seen;
            char buffer[4096];
            // A connection that stays silent (the network module may open one ahead) is given
            // up after a second, so that it holds up neither the next one nor the server's stop.
            int silentPolls = 0;
            // Reading ends at the blank line that closes the headers; a request body would not be
            // waited for. The silent polls add up over the whole connection, 50 of 20 ms each, and
            // data arriving in between does not reset them.
            while (seen.find("\r\n\r\n") == std::string::npos && !stopping_ && silentPolls < 50) {
                pollfd speaking{client, POLLIN, 0};
                if (::poll(&speaking, 1, 20) <= 0) {
                    ++silentPolls;
                    continue;
                }
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                seen.append(buffer, static_cast<std::size_t>(n));
            }
            // Without complete headers nothing is answered or recorded, so a connection opened
            // ahead cannot overwrite the request that a test wants to look at.
            if (seen.find("\r\n\r\n") == std::string::npos) {
                ::close(client);
                continue;
            }
            {
                // Stored before the answer is written: a test that has received its answer is sure
                // to find the request here.
                std::lock_guard lock(mutex_);
                request_ = seen;
            }
            [[maybe_unused]] const ssize_t written =
                ::write(client, answer_.data(), answer_.size());
            ::shutdown(client, SHUT_WR);
            ::close(client);
        }
    }

    std::string answer_;
    int listener_ = -1;
    int port_ = 0;
    // Set by the test's thread and read by the serving one without the mutex, hence atomic.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::string request_;
};

TEST(LoopbackHttpTest, AnswersAreReadHoweverTheyAreFramedAndBrokenOnesFail)
{
    using Kind = ApiRequestError::Kind;
    struct Case
    {
        const char* name;
        std::string answer;
        std::optional<Kind> failure; // unset: an answer
        // Compared only when an answer is expected; a failing case leaves it empty.
        const char* body = "";
        std::optional<qint64> cap = std::nullopt;
    };
    // In the chunked answer the pieces "abc" and "de" must come out as "abcde", without the
    // extension "x=y" or the trailer. Chunk sizes are hexadecimal, so the cut-off chunk promises
    // 16 bytes and brings three. The capped case announces no length: its 8 bytes can be found to
    // exceed 4 only while the chunks are being read.
    const std::vector<Case> cases = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", {}, "hello"},
        {"chunked with an extension and a trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n2\r\nde\r\n0\r\n"
         "Trailer-Note: t\r\n\r\n",
         {},
         "abcde"},
        {"until the server closes", "HTTP/1.0 200 OK\r\n\r\nto the end", {}, "to the end"},
        {"after an interim answer",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         {},
         "ok"},
        {"no body", "HTTP/1.1 204 No Content\r\n\r\n", {}, ""},
        // A body cut short must not pass for a whole one.
        {"cut off", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", Kind::ConnectionError},
        {"cut off inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc",
         Kind::ConnectionError},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", Kind::Unknown},
        {"a bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         Kind::Unknown},
        {"larger than the cap, in chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8\r\n12345678\r\n0\r\n\r\n",
         Kind::Unknown, "", 4},
    };
    for (const Case& c : cases) {
        // A new server and a new client for each case, so that no connection left over from a
        // broken answer can affect the next one.
        CannedAnswerServer server(c.answer);
        HttpRequest request = HttpRequest::make("GET", "/x");
        request.responseType = HttpResponseType::Bytes;
        request.maxResponseBytes = c.cap;
        try {
            const HttpResponse response =
                awaitTask(HttpClient(server.base(), 2s, 2s).send(request));
            // Reached only if nothing was thrown, so a case that should have failed is caught
            // here.
            EXPECT_FALSE(c.failure) << c.name;
            EXPECT_EQ(response.bytes.toStdString(), c.body) << c.name;
        } catch (const ApiRequestError& error) {
            // An unset optional equals no kind, so this also reports a good answer that was
            // refused.
            EXPECT_EQ(c.failure, error.kind()) << c.name << ": " << error.what();
        }
    }
}

TEST(LoopbackHttpTest, HeadersGoOutAsLinesOfTheirOwnAndComeBackJoined)
{
    // The two names differ only in case and must count as one header, its values joined in the
    // order they came: "a, b".
    CannedAnswerServer server(
        "HTTP/1.1 200 OK\r\nX-Shelf: a\r\nx-shelf: b\r\nContent-Length: 2\r\n\r\n{}");
    HttpRequest request = HttpRequest::make("GET", "/x");
    // A line break from outside must not start a header of its own.
    request.setHeader("X-Note", "one\r\nInjected: yes");
    const HttpResponse response = awaitTask(HttpClient(server.base()).send(request));
    EXPECT_EQ(response.header("X-Shelf"), QByteArray("a, b"));
    const std::string sent = server.lastRequest();
    // The line break is dropped and the rest kept, which leaves "oneInjected: yes" as a single
    // value. The second check makes sure that no line starts with the smuggled name.
    EXPECT_NE(sent.find("\r\nX-Note: oneInjected: yes\r\n"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("\r\nInjected:"), std::string::npos) << sent;
}

// A keep-alive server that notes from which client port each request came.
class KeepAliveServer
{
public:
    KeepAliveServer()
    {
        // One second of idleness ends a connection; the connection test sleeps 1.5 seconds to get
        // past it.
        server_.set_keep_alive_timeout(1);
        server_.Get("/port", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                // Requests on a kept connection come from the same client port, so the size of
                // this set is the number of connections used.
                ports_.insert(req.remote_port);
            }
            // Holds the request long enough for a burst to overlap; answered instantly, twenty
            // requests might get by on fewer connections and not test the limit.
            std::this_thread::sleep_for(5ms);
            res.set_content("{}", "application/json");
        });
        server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // Must stay above the 700 ms that the time limit test allows, or that test could no
            // longer tell an aborted exchange from a finished one.
            std::this_thread::sleep_for(800ms);
            res.set_content("{}", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits for the listening thread, so that both the requests and the destructor's stop()
        // meet a running server.
        while (!server_.is_running())
            std::this_thread::sleep_for(1ms);
    }
    ~KeepAliveServer()
    {
        server_.stop();
        thread_.join();
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    std::size_t connections()
    {
        std::lock_guard lock(mutex_);
        return ports_.size();
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::set<int> ports_;
};

TEST(LoopbackHttpTest, ConnectionsAreKeptLimitedAndReplacedWhenTheServerClosedThem)
{
    KeepAliveServer server;
    // One client for the whole test, since kept connections can show only between requests of the
    // same client.
    const HttpClient client(server.base(), 2s, 2s);
    for (int i = 0; i < 3; ++i)
        awaitTask(client.get("/port"));
    EXPECT_EQ(server.connections(), 1u);

    // The server ends the idle connection while nothing reads it; the next request still goes.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(awaitTask(client.get("/port")).statusCode, 200);
    EXPECT_EQ(server.connections(), 2u);

    // Many at once share six connections (the kept one and five more), so the server's workers are
    // never all held.
    std::vector<QCoro::Task<HttpResponse>> started;
    // QCoro tasks run as soon as they are created, so all twenty requests are under way before the
    // first is awaited.
    for (int i = 0; i < 20; ++i)
        started.push_back(client.get("/port"));
    for (auto& task : started)
        EXPECT_EQ(awaitTask(std::move(task)).statusCode, 200);
    // Two ports were seen before the burst and the kept connection serves again, so at most five
    // are new. It is an upper bound because a quick run may need fewer.
    EXPECT_LE(server.connections(), 2u + 5u);
}

TEST(LoopbackHttpTest, TheLimitOnTheWholeExchangeEndsAnAnswerThatIsTooSlow)
{
    KeepAliveServer server;
    HttpRequest request = HttpRequest::make("GET", "/slow");
    request.totalTimeout = 200ms;
    QElapsedTimer clock;
    clock.start();
    try {
        // The client's own limits of 5 seconds are far off, so only the 200 ms on the whole
        // exchange can end this one.
        awaitTask(HttpClient(server.base(), 5s, 5s).send(request));
        ADD_FAILURE() << "the slow answer was waited for";
    } catch (const ApiRequestError& error) {
        EXPECT_EQ(error.kind(), ApiRequestError::Kind::ReceiveTimeout) << error.what();
        EXPECT_TRUE(error.detail().contains(QLatin1String("Not done within 200 ms")))
            << error.what();
    }
    EXPECT_LT(clock.elapsed(), 700);
}

TEST(LoopbackHttpTest, ARedirectIsFollowed)
{
    // Created first because the redirecting server's answer contains its address, port included.
    KeepAliveServer target;
    CannedAnswerServer redirecting(
        "HTTP/1.1 302 Found\r\nLocation: " + target.base().toStdString() +
        "/port\r\nContent-Length: 0\r\n\r\n");
    const HttpResponse response = awaitTask(HttpClient(redirecting.base(), 2s, 2s).get("/old"));
    // The first server can say nothing but 302, so a 200 must come from the target, whose count
    // confirms that it was reached.
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(target.connections(), 1u);
}

} // namespace
