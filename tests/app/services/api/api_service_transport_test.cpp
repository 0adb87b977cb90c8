// ApiService's transport against loopback servers: the health check and its reuse, the restart
// through the facade, the retrying local client, port discovery on the main client, the token
// header's origin and the "ffi" base URL of bridge mode.

#include "app/services/api/api_service_fixture.h"

#include <QElapsedTimer>

#include <atomic>

using namespace vellumora;
using namespace vellumora::testing;
using namespace std::chrono_literals;
using nlohmann::ordered_json;
using Kind = ApiRequestError::Kind;

namespace {

// Adds nothing to ApiServiceTest but a suite name; the members used below without a declaration,
// such as ffi, store, clockNow and useManualClock, come from that fixture.
class ApiTransportTest : public ApiServiceTest
{
};

TEST_F(ApiTransportTest, DefaultAddressesComeFromTheEnvironmentFileWhenItHasThem)
{
    struct Case
    {
        QMap<QString, QString> env;
        QString base;
        QString hub;
    };
    const QString fallbackHub = QString::fromLatin1(ApiService::kDefaultHubUrl);
    const std::vector<Case> cases = {
        {{}, "http://localhost:8001", fallbackHub},
        {{{"API_BASE_URL", ""}, {"HUB_URL", ""}}, "http://localhost:8001", fallbackHub},
        {{{"API_BASE_URL", "http://10.0.0.2:9000"}, {"HUB_URL", "https://hub.test"}},
         "http://10.0.0.2:9000",
         "https://hub.test"},
    };
    for (const Case& c : cases) {
        // The values stay set after the loop, so the last row is still in force for the
        // forApplication() calls that follow.
        EnvConfig::setValuesForTests(c.env);
        EXPECT_EQ(ApiService::defaultBaseUrl(), c.base);
        EXPECT_EQ(ApiService::hubUrl(), c.hub);
        EXPECT_EQ(ApiService(AuthService()).baseUrl(), c.base);
    }
    // The shared instance of the root says which mode and address it took.
    LogCapture log;
    EXPECT_TRUE(ApiService::forApplication(AuthService(), true)->useFfi());
    EXPECT_EQ(ApiService::forApplication(AuthService(), true)->baseUrl(), "ffi://local");
    const auto configured = ApiService::forApplication(AuthService(), false);
    EXPECT_FALSE(configured->useFfi());
    EXPECT_EQ(configured->baseUrl(), "http://10.0.0.2:9000");
    EnvConfig::setValuesForTests({});
    EXPECT_EQ(ApiService::forApplication(AuthService(), false)->baseUrl(), "http://localhost:8001");
    // Each forApplication() call logs its choice, so the counts follow the calls above: two with
    // true, one with the configured address and one after the values were cleared.
    EXPECT_EQ(log.count("Using FFI mode for local database operations"), 2);
    EXPECT_EQ(log.count("Using API_BASE_URL from .env: http://10.0.0.2:9000"), 1);
    EXPECT_EQ(log.count("Using Default Backend URL: http://localhost:8001"), 1);

    ApiService api(AuthService(), QStringLiteral("http://127.0.0.1:1234"));
    api.updatePort(8005);
    EXPECT_EQ(api.baseUrl(), "http://localhost:8005");
    EXPECT_EQ(ApiService::httpPort(), 8000); // the server's port is another matter
}

TEST_F(ApiTransportTest, HealthCheckIsReusedForThirtySeconds)
{
    LoopbackServer server(LoopbackServer::answering("/api/health", 200));
    // The manual clock has to be in place before setHttpPort(), because that call stamps the time
    // from which the thirty seconds are counted.
    useManualClock();
    ApiService::setHttpPort(server.port());
    EXPECT_TRUE(ApiService::serverHealthy());

    // Setting the port counted as a successful check, so at 10 s and at 20 s ensureServerRunning()
    // answers true without a request, which the zero hits confirm.
    clockNow = clockNow.addSecs(10);
    EXPECT_TRUE(awaitTask(ApiService::ensureServerRunning()));
    clockNow = clockNow.addSecs(10);
    EXPECT_TRUE(awaitTask(ApiService::ensureServerRunning()));
    EXPECT_EQ(server.hits("/api/health"), 0);

    // The limit is exclusive: at 10 + 10 + 10 = 30 s exactly, the old result is no longer reused
    // and a request goes out.
    clockNow = clockNow.addSecs(10); // 30 s after setHttpPort
    EXPECT_TRUE(awaitTask(ApiService::ensureServerRunning()));
    EXPECT_EQ(server.hits("/api/health"), 1);
    EXPECT_EQ(ApiService::lastHealthCheck(), clockNow); // stamped anew

    // This is 59 s after setHttpPort() but only 29 s after the check that was just stamped, so the
    // result is reused. The period runs from the latest check.
    clockNow = clockNow.addSecs(29);
    EXPECT_TRUE(awaitTask(ApiService::ensureServerRunning()));
    EXPECT_EQ(server.hits("/api/health"), 1);

    // An unhealthy server is checked at once, however recent the last check.
    ApiService::markServerUnhealthy();
    EXPECT_TRUE(awaitTask(ApiService::ensureServerRunning()));
    EXPECT_EQ(server.hits("/api/health"), 2);
    // startedWith collects the port of each start asked of the facade; a server that answers its
    // health check must not cause one.
    EXPECT_TRUE(ffi->startedWith.empty());
}

TEST_F(ApiTransportTest, FailedHealthCheckRestartsTheServerAndTakesItsNewPort)
{
    const int dead = closedPort();
    LoopbackServer moved(LoopbackServer::answering("/api/health", 200));
    useManualClock();
    ApiService::setHttpPort(dead);
    // setHttpPort() has just made the server count as healthy; without this mark
    // ensureServerRunning() would answer true from the recent stamp and not notice the dead port.
    ApiService::markServerUnhealthy();
    // The fake facade reports this port as the one it bound, which stands for a server that comes
    // back somewhere else.
    ffi->restartPort = moved.port();
    LogCapture log;

    EXPECT_TRUE(awaitTask(ApiService::ensureServerRunning()));
    EXPECT_EQ(ffi->startedWith, std::vector<int>{dead}); // asked for the port it had
    EXPECT_EQ(ApiService::httpPort(), moved.port());
    EXPECT_TRUE(ApiService::serverHealthy());
    EXPECT_EQ(ApiService::lastHealthCheck(), clockNow);
    EXPECT_EQ(log.count("⚠️ Server health check failed: "), 1);
    EXPECT_EQ(log.count("🔄 Attempting to restart embedded HTTP server..."), 1);
    EXPECT_EQ(
        log.count(QStringLiteral("✅ Server restarted successfully on port %1").arg(moved.port())),
        1);

    // A restart that binds nothing answers false and leaves the server unhealthy.
    ApiService::setHttpPort(dead);
    ApiService::markServerUnhealthy();
    // With no port to report, the fake start fails. The port known to the process must then stay
    // the old one, as the last check of this test shows.
    ffi->restartPort.reset();
    EXPECT_FALSE(awaitTask(ApiService::ensureServerRunning()));
    EXPECT_FALSE(ApiService::serverHealthy());
    EXPECT_EQ(ApiService::httpPort(), dead);
}

TEST_F(ApiTransportTest, HealthAnswerOtherThan200LeadsToARestart)
{
    // 204 is a success code by HTTP's own rules, but the health check does not accept it, so the
    // server is treated like one that is down.
    LoopbackServer server(LoopbackServer::answering("/api/health", 204));
    ApiService::setHttpPort(server.port());
    ApiService::markServerUnhealthy();
    // The result is false because the restart that follows the refused answer yields no port: this
    // test sets no restartPort.
    EXPECT_FALSE(awaitTask(ApiService::ensureServerRunning()));
    EXPECT_EQ(ffi->startedWith.size(), 1u);
}

TEST_F(ApiTransportTest, RetryingClientTriesFourTimesAgainstAStoppedServerAndRestartsOnce)
{
    const int dead = closedPort();
    ApiService::setHttpPort(dead); // healthy as far as the process knows
    LogCapture log;
    // Since the server counts as healthy, the client is handed out without a check or a restart;
    // the dead port is only discovered by the request below.
    const HttpClient client = awaitTask(ApiService::getLocalClient());
    EXPECT_EQ(client.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(dead));

    QElapsedTimer timer;
    timer.start();
    const ApiRequestError error = requestFailure(client.get("/api/export"));
    // The pauses add up to 3 x 500 = 1500 ms; the bound is 100 ms lower so that timers firing
    // slightly early do not fail the test.
    EXPECT_GE(timer.elapsed(), 1400); // three pauses of 500 ms
    EXPECT_EQ(error.kind(), Kind::ConnectionError);
    EXPECT_EQ(error.request().extra.value("retries").toInt(), 3); // the innermost failure

    // Four attempts fail, but the facade is asked for a restart just once, so a stopped server
    // does not cause a start for each retry.
    EXPECT_EQ(ffi->startedWith.size(), 1u);
    EXPECT_EQ(log.count("🔄 Connection failed, attempting server restart..."), 1);
    for (int attempt = 1; attempt <= 3; ++attempt)
        EXPECT_EQ(log.count(QStringLiteral("retrying in 500ms... (Attempt %1/3)").arg(attempt)), 1);
    EXPECT_EQ(log.count("❌ Local server connection failed after 3 retries."), 1);
    // One line for each failed retry; the first attempt is not a retry and is not counted here.
    EXPECT_EQ(log.count("❌ Retry failed: "), 3);
    EXPECT_EQ(log.count("✅ Server restarted, retrying request..."), 0);
    EXPECT_FALSE(ApiService::serverHealthy());
}

TEST_F(ApiTransportTest, RetryingClientFollowsARestartToTheNewPort)
{
    const int dead = closedPort();
    LoopbackServer moved([](httplib::Server& s) {
        s.Get("/api/health", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json");
        });
        s.Get("/api/collections", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"([{"id":1}])", "application/json");
        });
    });
    ApiService::setHttpPort(dead);
    // Only the facade knows the new port. The client below is created for the dead one and has to
    // learn of the move through the restart.
    ffi->restartPort = moved.port();
    LogCapture log;

    const HttpClient client = awaitTask(ApiService::getLocalClient());
    const HttpResponse response = awaitTask(client.get("/api/collections"));
    EXPECT_EQ(response.data, ordered_json::parse(R"([{"id":1}])"));
    EXPECT_EQ(ApiService::httpPort(), moved.port());
    // The client object obtained before the move now reports the new address, so a caller that
    // keeps it can go on using it without asking for another.
    EXPECT_EQ(client.baseUrl(), moved.base());
    EXPECT_EQ(log.count("✅ Server restarted, retrying request..."), 1);
    // The first retry already reaches the moved server, so no second one is announced.
    EXPECT_EQ(log.count("(Attempt 1/3)"), 1);
    EXPECT_EQ(log.count("(Attempt 2/3)"), 0);
}

TEST_F(ApiTransportTest, RetryingClientPassesAnswersOnAtOnce)
{
    LoopbackServer server(LoopbackServer::answering("/api/missing", 404, R"({"error":"nope"})"));
    ApiService::setHttpPort(server.port());
    LogCapture log;
    const HttpClient client = awaitTask(ApiService::getLocalClient());
    const ApiRequestError error = requestFailure(client.get("/api/missing"));
    // A 404 is an answer, not a lost connection. It is passed to the caller after a single
    // request, with no pause, no restart and no change to the server's healthy state.
    EXPECT_EQ(error.kind(), Kind::BadResponse);
    EXPECT_EQ(error.response()->statusCode, 404);
    EXPECT_EQ(server.hits("/api/missing"), 1);
    EXPECT_TRUE(ffi->startedWith.empty());
    EXPECT_EQ(log.count("Attempt"), 0);
    EXPECT_TRUE(ApiService::serverHealthy());
}

// Answers the port probe with `probeStatus`, and /api/thing with this server's port.
std::function<void(httplib::Server&)> probeTarget(int probeStatus,
                                                  std::chrono::milliseconds probeDelay = 0ms)
{
    // The handlers run on the server long after probeTarget() has returned, so both parameters are
    // captured by value.
    return [=](httplib::Server& s) {
        s.Get("/api/books", [=](const httplib::Request& req, httplib::Response& res) {
            std::this_thread::sleep_for(probeDelay);
            // The probe asks for /api/books with limit=1. A request without that parameter gets
            // 400, so a probe of another form would make the discovery tests fail.
            res.status = req.get_param_value("limit") == "1" ? probeStatus : 400;
            res.set_content("{}", "application/json");
        });
        s.Get("/api/thing", [](const httplib::Request& req, httplib::Response& res) {
            // Echoing the Host header shows which server took the request and under which host
            // name it was addressed.
            res.set_content(ordered_json{{"host", req.get_header_value("Host")}}.dump(),
                            "application/json");
        });
    };
}

TEST_F(ApiTransportTest, PortDiscoveryReissuesOnTheFirstPortThatAnswersTheProbe)
{
    const int dead = closedPort();
    LoopbackServer refusing(probeTarget(500));
    LoopbackServer found(probeTarget(200));
    LoopbackServer later(probeTarget(200));
    // The order matters: a port that refuses the connection, one that answers 500, one that
    // answers 200, and another good one that must not be reached because the search stops at the
    // first 200.
    RetryInterceptor::setProbePortsForTests({dead, refusing.port(), found.port(), later.port()});
    store->put(AuthService::kAuthToken, "session-1");
    // The instance starts on a closed port of its own, so its first request fails to connect and
    // that failure sets the discovery off.
    ApiService api(AuthService(), QStringLiteral("http://localhost:%1").arg(closedPort()));
    LogCapture log;

    const HttpResponse response = awaitTask(api.mainClient().get("/api/thing"));
    EXPECT_EQ(response.data["host"],
              QStringLiteral("localhost:%1").arg(found.port()).toStdString());
    EXPECT_EQ(api.baseUrl(), QStringLiteral("http://localhost:%1").arg(found.port()));
    EXPECT_EQ(refusing.hits("/api/books"), 1);
    EXPECT_EQ(found.hits("/api/books"), 1);
    EXPECT_EQ(later.totalHits(), 0);
    // The re-issued request went through the token hook again, against the healed base URL.
    EXPECT_EQ(found.lastAuthorization(), "Bearer session-1");
    EXPECT_EQ(log.count("Initiating Smart Port Discovery..."), 1);
    // Three probes for four listed ports: dead, refusing and found. The fourth is left alone, as
    // its zero hits also show.
    EXPECT_EQ(log.count("   → Probing http://localhost:"), 3);
    EXPECT_EQ(log.count(QStringLiteral("   ✅ FOUND BACKEND AT http://localhost:%1! Healing "
                                       "connection...")
                            .arg(found.port())),
              1);
    // The flag is shared by the whole process; if it stayed set, later connection failures would
    // fail at once instead of searching.
    EXPECT_FALSE(RetryInterceptor::discoveryInProgress());
}

TEST_F(ApiTransportTest, PortDiscoveryThatFindsNothingPassesTheOriginalErrorOn)
{
    RetryInterceptor::setProbePortsForTests({closedPort(), closedPort()});
    const QString base = QStringLiteral("http://localhost:%1").arg(closedPort());
    ApiService api(AuthService(), base);
    LogCapture log;
    const ApiRequestError error = requestFailure(api.mainClient().get("/api/thing"));
    // The caller gets the connection error of its own request, not one from a probe, and the base
    // URL stays as it was.
    EXPECT_EQ(error.kind(), Kind::ConnectionError);
    EXPECT_EQ(api.baseUrl(), base);
    EXPECT_EQ(log.count("❌ Smart Port Discovery failed."), 1);
    EXPECT_FALSE(RetryInterceptor::discoveryInProgress());
}

TEST_F(ApiTransportTest, AbsoluteAddressOfAnotherServerSkipsDiscovery)
{
    LoopbackServer probe(probeTarget(200));
    RetryInterceptor::setProbePortsForTests({probe.port()});
    ApiService api(AuthService(), QStringLiteral("http://localhost:%1").arg(closedPort()));
    LogCapture log;
    // The peer differs from the base URL in host and port, and nothing listens there. The listed
    // probe server would answer 200, so its zero hits prove that no search took place.
    const QString peer = QStringLiteral("http://127.0.0.1:%1/api/peer").arg(closedPort());
    const ApiRequestError error = requestFailure(api.mainClient().get(peer));
    EXPECT_EQ(error.kind(), Kind::ConnectionError);
    EXPECT_EQ(log.count("(external service). Skipping port discovery."), 1);
    EXPECT_EQ(probe.totalHits(), 0);
}

TEST_F(ApiTransportTest, SecondFailureDuringADiscoveryFailsAtOnce)
{
    // Slow enough to be caught probing, well inside the probe's 500 ms answer limit even on a
    // loaded machine (400 ms left too little of it).
    LoopbackServer slowProbe(probeTarget(200, 200ms));
    RetryInterceptor::setProbePortsForTests({slowProbe.port()});
    ApiService api(AuthService(), QStringLiteral("http://localhost:%1").arg(closedPort()));
    LogCapture log;

    std::atomic<bool> firstDone = false;
    // The lambda captures nothing on purpose: the closure is destroyed at the end of this
    // statement while the coroutine is still suspended. Parameters live in the coroutine's frame,
    // so the client is passed by value; `done` refers to a local of the test that outlives the
    // task.
    auto first = [](HttpClient client, std::atomic<bool>& done) -> QCoro::Task<HttpResponse> {
        HttpResponse response = co_await client.get("/api/thing");
        done = true;
        co_return response;
    }(api.mainClient(), firstDone);
    // Once the first discovery is probing, the second request fails without waiting for it.
    QElapsedTimer timer;
    timer.start();
    // The first request only advances while events are processed. The 5 s limit turns a discovery
    // that does not start into a failed assertion instead of a hang.
    while (!RetryInterceptor::discoveryInProgress() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(RetryInterceptor::discoveryInProgress());
    const ApiRequestError second = requestFailure(api.mainClient().get("/api/thing"));
    EXPECT_EQ(second.kind(), Kind::ConnectionError);
    // The first request is still waiting for its slow probe, so the second did not queue behind
    // the search but failed on its own.
    EXPECT_FALSE(firstDone);
    EXPECT_EQ(awaitTask(std::move(first)).statusCode, 200);
    EXPECT_EQ(log.count("Initiating Smart Port Discovery..."), 1);
    // One probe for two failed requests: the second neither started a search nor repeated a probe
    // of the first.
    EXPECT_EQ(slowProbe.hits("/api/books"), 1);
}

TEST_F(ApiTransportTest, BridgeModeMainClientFailsAtOnceWithoutDiscovery)
{
    LoopbackServer probe(probeTarget(200));
    RetryInterceptor::setProbePortsForTests({probe.port()});
    ApiService api(AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true);
    LogCapture log;
    const ApiRequestError error = requestFailure(api.mainClient().get("/api/user/status"));
    // The kind is Unknown and not ConnectionError, so a caller can tell a request that cannot be
    // sent in bridge mode from a server that is down.
    EXPECT_EQ(error.kind(), Kind::Unknown);
    EXPECT_TRUE(QString::fromUtf8(error.what()).contains("\"ffi\"")) << error.what();
    EXPECT_EQ(probe.totalHits(), 0);
    EXPECT_EQ(log.count("Smart Port Discovery"), 0);

    // The two-factor login goes that way too.
    EXPECT_EQ(requestFailure(api.loginMfa("admin", "pw", "123456")).kind(), Kind::Unknown);
}

TEST_F(ApiTransportTest, SessionTokenGoesOnlyToTheMainClientsOwnOrigin)
{
    LoopbackServer own(probeTarget(200));
    LoopbackServer peer(probeTarget(200));
    store->put(AuthService::kAuthToken, "local-session-42");
    ApiService api(AuthService(), own.base());

    awaitTask(api.mainClient().get("/api/thing"));
    EXPECT_EQ(own.lastAuthorization(), "Bearer local-session-42");
    // The same host on another port, and another host name for the same server, are other
    // origins.
    awaitTask(api.mainClient().get(peer.base() + "/api/thing"));
    // No value means that the header was missing altogether, not that it was sent empty.
    EXPECT_EQ(peer.lastAuthorization(), std::nullopt);
    awaitTask(api.mainClient().get(own.base("localhost") + "/api/thing"));
    EXPECT_EQ(own.lastAuthorization(), std::nullopt);

    // The local server clients never carry it.
    ApiService::setHttpPort(own.port());
    // These clients now address the very origin that received the token above, so the missing
    // header is due to the kind of client and not to the address.
    awaitTask(ApiService::localServerClient().get("/api/thing"));
    EXPECT_EQ(own.lastAuthorization(), std::nullopt);
    // The inner await yields the retrying client and the outer one its answer; both kinds of local
    // client are covered this way.
    awaitTask(awaitTask(ApiService::getLocalClient()).get("/api/thing"));
    EXPECT_EQ(own.lastAuthorization(), std::nullopt);
}

} // namespace
