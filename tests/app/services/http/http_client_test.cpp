// The HTTP client against real loopback servers: bodies both ways, the error kinds with the
// transport's failures behind them, both time-outs, the token hook's origin check and error hooks.

#include "app/services/closed_port.h"
#include "services/http/http_client.h"
#include "support/await_task.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using vellumora::ApiRequestError;
using vellumora::HttpClient;
using vellumora::HttpErrorOutcome;
using vellumora::HttpMultipartBody;
using vellumora::HttpRequest;
using vellumora::HttpResponse;
using vellumora::HttpResponseType;
using vellumora::testing::awaitTask;
using vellumora::testing::closedPort;
using Kind = ApiRequestError::Kind;

namespace {

std::string patterned()
{
    std::string text(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>((i * 7919) % 251);
    return text;
}

// A loopback server with the few routes these tests need; it records what it was sent.
class TestServer
{
public:
    TestServer()
    {
        // One request per connection: a kept-alive connection would hold stop() for seconds.
        server_.set_keep_alive_max_count(1);
        server_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            remember(req);
            res.set_content(req.body, "application/json");
        });
        server_.Get("/query", [](const httplib::Request& req, httplib::Response& res) {
            ordered_json params = ordered_json::object();
            for (const auto& [key, value] : req.params)
                params[key] = value;
            res.set_content(params.dump(), "application/json");
        });
        server_.Get("/who", [this](const httplib::Request& req, httplib::Response& res) {
            remember(req);
            res.set_content(R"({"ok":true})", "application/json");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content(R"({"error":"no such book"})", "application/json");
        });
        server_.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("\x89PNG\0\r\n\xff", 8), "image/png");
        });
        server_.Get("/large", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(100 * 1024, 'x'), "text/plain");
        });
        // Several megabytes that differ everywhere, with their length announced or sent in chunks.
        server_.Get("/patterned", [](const httplib::Request& req, httplib::Response& res) {
            auto body = std::make_shared<std::string>(patterned());
            if (!req.has_param("chunked")) {
                res.set_content(*body, "application/octet-stream");
                return;
            }
            res.set_chunked_content_provider(
                "application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= body->size()) {
                        sink.done();
                        return true;
                    }
                    const auto size = std::min<std::size_t>(37 * 1024, body->size() - offset);
                    return sink.write(body->data() + offset, size);
                });
        });
        server_.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("plain words", "text/plain");
        });
        server_.Get("/flaky", [this](const httplib::Request&, httplib::Response& res) {
            if (flakyHits_.fetch_add(1) == 0) {
                res.status = 503;
                return;
            }
            res.set_content(R"({"second":true})", "application/json");
        });
        server_.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            released_.wait_for(lock, 10s, [this] { return release_; });
            res.set_content("{}", "application/json");
        });
        server_.Post("/upload", [](const httplib::Request& req, httplib::Response& res) {
            const auto file = req.get_file_value("file");
            const auto note = req.get_file_value("note");
            ordered_json seen = {{"file_name", file.filename},
                                 {"file_type", file.content_type},
                                 {"file_content", file.content},
                                 {"note", note.content},
                                 {"note_has_file_name", !note.filename.empty()}};
            res.set_content(seen.dump(), "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(1ms);
    }

    ~TestServer()
    {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }

    int port() const { return port_; }
    QString base(const char* host = "127.0.0.1") const
    {
        return QStringLiteral("http://%1:%2").arg(QLatin1String(host)).arg(port_);
    }
    int flakyHits() const { return flakyHits_; }

    struct Seen
    {
        std::string contentType;
        std::string authorization;
        bool hasAuthorization = false;
    };
    Seen last()
    {
        std::lock_guard lock(mutex_);
        return last_;
    }

private:
    void remember(const httplib::Request& req)
    {
        std::lock_guard lock(mutex_);
        last_ = {req.get_header_value("Content-Type"), req.get_header_value("Authorization"),
                 req.has_header("Authorization")};
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> flakyHits_{0};
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    Seen last_;
};

ApiRequestError failureOf(QCoro::Task<HttpResponse> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const ApiRequestError& error) {
        return error;
    }
    throw std::runtime_error("the request did not fail");
}

TEST(HttpClientUrlTest, JoinsRelativePathsAndKeepsAbsoluteOnes)
{
    struct Case
    {
        const char* base;
        const char* path;
        QList<std::pair<QString, QString>> query;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:8000", "/api/books", {}, "http://127.0.0.1:8000/api/books"},
        {"http://127.0.0.1:8000/", "/api/books", {}, "http://127.0.0.1:8000/api/books"},
        {"http://host:1/root", "api/x", {}, "http://host:1/root/api/x"},
        {"http://host:1", "", {}, "http://host:1"},
        {"http://host:1", "https://peer.example:9/api/x", {}, "https://peer.example:9/api/x"},
        {"http://host:1", "HTTP://Peer:2/a", {}, "http://peer:2/a"},
        {"http://host:1",
         "/api/books?limit=1",
         {{"title", "a+b & c=d"}},
         "http://host:1/api/books?limit=1&title=a%2Bb%20%26%20c%3Dd"},
        {"ffi://local", "/api/health", {}, "ffi://local/api/health"},
    };
    for (const Case& c : cases) {
        HttpRequest request = HttpRequest::make("GET", QString::fromUtf8(c.path));
        request.queryParameters = c.query;
        EXPECT_EQ(HttpClient(QString::fromUtf8(c.base))
                      .resolveUrl(request)
                      .toString(QUrl::FullyEncoded)
                      .toStdString(),
                  c.expected)
            << c.base << " + " << c.path;
    }
}

TEST(HttpClientTest, JsonBodyAndQueryRoundTrip)
{
    TestServer server;
    HttpClient client(server.base());
    // Key order, non-ASCII text and an integer beyond double precision must survive both ways.
    const ordered_json body = {{"zeta", 1},
                               {"alpha", "Émile — 読書"},
                               {"big", 9007199254740993LL},
                               {"nested", {{"list", {1, nullptr, true}}}}};
    const HttpResponse response = awaitTask(client.post("/echo", body));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.statusMessage.toStdString(), "OK");
    EXPECT_EQ(response.requestPath.toStdString(), "/echo");
    EXPECT_EQ(response.data.dump(), body.dump());
    EXPECT_EQ(server.last().contentType, "application/json");

    const HttpResponse query =
        awaitTask(client.get("/query", {{"q", "a+b & c=d/é"}, {"lang", "fr,en"}, {"empty", ""}}));
    EXPECT_EQ(query.data, (ordered_json{{"empty", ""}, {"lang", "fr,en"}, {"q", "a+b & c=d/é"}}));
}

TEST(HttpClientTest, BodiesThatAreNotJsonAndRawBytes)
{
    TestServer server;
    HttpClient client(server.base());

    HttpRequest bytesRequest = HttpRequest::make("GET", "/bytes");
    bytesRequest.responseType = HttpResponseType::Bytes;
    const HttpResponse bytes = awaitTask(client.send(bytesRequest));
    EXPECT_EQ(bytes.bytes, QByteArray("\x89PNG\0\r\n\xff", 8));
    EXPECT_TRUE(bytes.data.is_null());

    const HttpResponse text = awaitTask(client.get("/text"));
    EXPECT_EQ(text.data, "plain words");

    // A large answer arrives in many pieces and is put together in order.
    for (const char* path : {"/patterned", "/patterned?chunked=1"}) {
        HttpRequest large = HttpRequest::make("GET", path);
        large.responseType = HttpResponseType::Bytes;
        const HttpResponse answer = awaitTask(client.send(large));
        EXPECT_TRUE(answer.bytes.toStdString() == patterned()) << path;
    }
}

TEST(HttpClientTest, StatusOutside2xxIsBadResponseCarryingTheResponse)
{
    TestServer server;
    const ApiRequestError error = failureOf(HttpClient(server.base()).get("/missing"));
    EXPECT_EQ(error.kind(), Kind::BadResponse);
    ASSERT_TRUE(error.response().has_value());
    EXPECT_EQ(error.response()->statusCode, 404);
    EXPECT_EQ(error.response()->statusMessage.toStdString(), "Not Found");
    EXPECT_EQ(error.response()->data["error"], "no such book");
    EXPECT_EQ(error.response()->requestPath.toStdString(), "/missing");
    EXPECT_EQ(error.request().path.toStdString(), "/missing");
}

TEST(HttpClientTest, ARequestSetsWhichStatusesAreAnswersAndHowLargeOneMayBe)
{
    TestServer server;
    const HttpClient client(server.base());
    HttpRequest notFound = HttpRequest::make("GET", "/missing");
    notFound.acceptStatus = [](int status) { return status < 300 || status == 404; };
    EXPECT_EQ(awaitTask(client.send(notFound)).statusCode, 404);

    HttpRequest only201 = HttpRequest::make("GET", "/who");
    only201.acceptStatus = [](int status) { return status == 201; };
    const ApiRequestError refused = failureOf(client.send(only201));
    EXPECT_EQ(refused.kind(), Kind::BadResponse);
    EXPECT_EQ(refused.response()->statusCode, 200);

    HttpRequest large = HttpRequest::make("GET", "/large");
    large.responseType = HttpResponseType::Bytes;
    large.maxResponseBytes = 10 * 1024;
    const ApiRequestError tooLarge = failureOf(client.send(large));
    EXPECT_NE(tooLarge.detail().indexOf("larger than 10240 bytes"), -1)
        << tooLarge.detail().toStdString();
    large.maxResponseBytes = 100 * 1024;
    EXPECT_EQ(awaitTask(client.send(large)).bytes.size(), 100 * 1024);
}

TEST(HttpClientTest, TransportFailuresGetTheirKinds)
{
    struct Case
    {
        QString base;
        Kind kind;
        const char* detailContains;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("http://127.0.0.1:%1").arg(closedPort()), Kind::ConnectionError,
         "Connection refused"},
        // A base URL no HTTP transport serves fails at once, naming its scheme.
        {QStringLiteral("ffi://local"), Kind::Unknown, "\"ffi\""},
    };
    for (const Case& c : cases) {
        QElapsedTimer clock;
        clock.start();
        const ApiRequestError error = failureOf(HttpClient(c.base).get("/api/health"));
        EXPECT_EQ(error.kind(), c.kind) << error.what();
        EXPECT_TRUE(error.detail().contains(QLatin1String(c.detailContains))) << error.what();
        EXPECT_FALSE(error.response().has_value());
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QLatin1String("/api/health")));
    }
}

TEST(HttpClientTest, ServerThatNeverAnswersHitsTheReceiveTimeout)
{
    TestServer server;
    // The client's own bound, and a request's bound that replaces a far longer client one.
    HttpClient clientBound(server.base(), 5s, 300ms);
    HttpClient requestBound(server.base(), 5s, 30s);
    HttpRequest request = HttpRequest::make("GET", "/silent");
    HttpRequest boundedRequest = request;
    boundedRequest.receiveTimeout = 300ms;

    for (auto [client, req] :
         {std::pair{clientBound, request}, std::pair{requestBound, boundedRequest}}) {
        QElapsedTimer clock;
        clock.start();
        const ApiRequestError error = failureOf(client.send(req));
        EXPECT_EQ(error.kind(), Kind::ReceiveTimeout) << error.what();
        EXPECT_GE(clock.elapsed(), 250);
        EXPECT_LT(clock.elapsed(), 3000);
    }
}

TEST(HttpClientTest, ConnectionThatIsNeverAcceptedHitsTheConnectTimeout)
{
    // A listener whose accept queue is full drops further connection attempts, so they hang the
    // way an unreachable host would.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    std::vector<int> fillers;
    bool full = false;
    for (int i = 0; i < 16 && !full; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
        pollfd waiting{fd, POLLOUT, 0};
        full = ::poll(&waiting, 1, 200) == 0;
    }
    const auto closeAll = [&] {
        for (int fd : fillers)
            ::close(fd);
        ::close(listener);
    };
    if (!full) {
        closeAll();
        GTEST_SKIP() << "this kernel accepted every connection; cannot simulate a hung connect";
    }

    HttpClient client(QStringLiteral("http://127.0.0.1:%1").arg(ntohs(address.sin_port)), 300ms,
                      300ms);
    QElapsedTimer clock;
    clock.start();
    const ApiRequestError error = failureOf(client.get("/api/health"));
    closeAll();
    EXPECT_EQ(error.kind(), Kind::ConnectionTimeout) << error.what();
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST(HttpClientTest, TokenHookSendsTheTokenOnlyToTheBaseOrigin)
{
    TestServer server;
    TestServer other;
    std::optional<QString> token = QStringLiteral("secret-session");
    HttpClient client(server.base());
    client.addRequestHook(HttpClient::bearerTokenHook(
        // A copy: QCoro's promise moves from an lvalue given to co_return.
        [&token]() -> QCoro::Task<std::optional<QString>> { co_return std::optional(token); }));

    struct Case
    {
        QString path;
        TestServer* target;
        bool expectHeader;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("/who"), &server, true},
        {server.base() + QStringLiteral("/who"), &server, true},
        // Another port, or the same server under another host name, is another origin.
        {other.base() + QStringLiteral("/who"), &other, false},
        {server.base("localhost") + QStringLiteral("/who"), &server, false},
    };
    for (const Case& c : cases) {
        awaitTask(client.get(c.path));
        const TestServer::Seen seen = c.target->last();
        EXPECT_EQ(seen.hasAuthorization, c.expectHeader) << c.path.toStdString();
        if (c.expectHeader)
            EXPECT_EQ(seen.authorization, "Bearer secret-session");
    }

    token.reset();
    awaitTask(client.get("/who"));
    EXPECT_FALSE(server.last().hasAuthorization);
}

TEST(HttpClientTest, ErrorHooksReissueOrResolve)
{
    TestServer server;
    HttpClient client(server.base());
    std::vector<std::string> seenByHooks;
    // The first hook re-sends a failed request once, counting in the request's notes.
    client.addErrorHook(
        [&seenByHooks](ApiRequestError error, HttpClient self) -> QCoro::Task<HttpErrorOutcome> {
            seenByHooks.push_back("1 " + ApiRequestError::kindName(error.kind()).toStdString());
            const int retries = error.request().extra.value(QStringLiteral("retries"), 0).toInt();
            if (!error.response() || error.response()->statusCode != 503 || retries >= 1)
                co_return HttpErrorOutcome::next(std::move(error));
            HttpRequest again = error.request();
            again.extra[QStringLiteral("retries")] = retries + 1;
            co_return HttpErrorOutcome::resolve(co_await self.send(again));
        });
    // The second one turns a refused connection into a made-up answer.
    client.addErrorHook(
        [&seenByHooks](ApiRequestError error, HttpClient) -> QCoro::Task<HttpErrorOutcome> {
            seenByHooks.push_back("2 " + ApiRequestError::kindName(error.kind()).toStdString());
            if (error.kind() != Kind::ConnectionError)
                co_return HttpErrorOutcome::next(std::move(error));
            HttpResponse made;
            made.statusCode = 299;
            made.requestPath = error.request().path;
            co_return HttpErrorOutcome::resolve(made);
        });

    const HttpResponse reissued = awaitTask(client.get("/flaky"));
    EXPECT_EQ(reissued.statusCode, 200);
    EXPECT_EQ(reissued.data["second"], true);
    EXPECT_EQ(server.flakyHits(), 2);

    const HttpResponse resolved =
        awaitTask(client.get(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort())));
    EXPECT_EQ(resolved.statusCode, 299);

    // Nobody settles a 404: it reaches the caller after both hooks passed it on.
    seenByHooks.clear();
    EXPECT_EQ(failureOf(client.get("/missing")).kind(), Kind::BadResponse);
    EXPECT_EQ(seenByHooks, (std::vector<std::string>{"1 bad response", "2 bad response"}));
}

TEST(HttpClientTest, MultipartUploadReachesTheServer)
{
    TestServer server;
    HttpMultipartBody form;
    form.addFile("file", "books \"2024\".csv", "title;author\nLe Horla;Maupassant\n", "text/csv")
        .addField("note", "première");
    const HttpResponse response = awaitTask(HttpClient(server.base()).post("/upload", form));
    EXPECT_EQ(response.data["file_name"], "books %222024%22.csv");
    EXPECT_EQ(response.data["file_type"], "text/csv");
    EXPECT_EQ(response.data["file_content"], "title;author\nLe Horla;Maupassant\n");
    EXPECT_EQ(response.data["note"], "première");
    EXPECT_EQ(response.data["note_has_file_name"], false);
}

} // namespace
