#pragma once

#include "app/services/app_services_fixture.h"
#include "app/services/closed_port.h"
#include "app/services/fake_secure_store.h"

#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/http/retry_interceptor.h"

#include <QDateTime>

#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vellumora::testing {

// A loopback HTTP server with the routes a test gives it; it counts the requests per path and
// remembers the Authorization header of the last one.
class LoopbackServer
{
public:
    explicit LoopbackServer(const std::function<void(httplib::Server&)>& routes)
    {
        server_.set_keep_alive_max_count(1);
        server_.set_tcp_nodelay(true);
        routes(server_);
        // Noted before the answer goes out (the logger runs after it, so a test could look
        // before the request was noted).
        server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex_);
            ++hits_[req.path];
            authorization_ = req.has_header("Authorization")
                                 ? std::optional(req.get_header_value("Authorization"))
                                 : std::nullopt;
            return httplib::Server::HandlerResponse::Unhandled;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void stop()
    {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

    int port() const { return port_; }
    QString base(const char* host = "127.0.0.1") const
    {
        return QStringLiteral("http://%1:%2").arg(QLatin1String(host)).arg(port_);
    }
    int hits(const std::string& path) const
    {
        std::lock_guard lock(mutex_);
        const auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }
    int totalHits() const
    {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& [path, count] : hits_)
            n += count;
        return n;
    }
    std::optional<std::string> lastAuthorization() const
    {
        std::lock_guard lock(mutex_);
        return authorization_;
    }

    // Answers `body` as JSON on GET `path` with `status`.
    static std::function<void(httplib::Server&)> answering(std::string path, int status,
                                                           std::string body = "{}")
    {
        return [=](httplib::Server& s) {
            s.Get(path, [=](const httplib::Request&, httplib::Response& res) {
                res.status = status;
                res.set_content(body, "application/json");
            });
        };
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, int> hits_;
    std::optional<std::string> authorization_;
};

// A facade without a core for what the transport asks of it: the server restart and the public
// keys. Everything else is the plain facade (which fails at once without a bridge).
class FakeFfiService : public FfiService
{
public:
    QCoro::Task<std::optional<int>> startServer(int port) override
    {
        startedWith.push_back(port);
        co_return restartPort;
    }
    QCoro::Task<std::optional<QString>> getPublicKeys() override { co_return publicKeys; }
    QCoro::Task<protocol::CoreGamificationStatus> getGamificationStatus() override
    {
        if (!status)
            throw std::runtime_error(failure);
        co_return *status;
    }
    QCoro::Task<protocol::CoreLeaderboardResponse> getGamificationLeaderboard() override
    {
        if (!leaderboard)
            throw std::runtime_error(failure);
        co_return *leaderboard;
    }
    QCoro::Task<void> updateGamificationConfig(std::int32_t readingGoalYearly) override
    {
        if (failGoal)
            throw std::runtime_error(failure);
        goals.push_back(readingGoalYearly);
        co_return;
    }

    std::optional<int> restartPort;
    std::vector<int> startedWith;
    std::optional<QString> publicKeys;
    // Gamification: an absent record fails with `failure`, and so does a goal with `failGoal`.
    std::optional<protocol::CoreGamificationStatus> status;
    std::optional<protocol::CoreLeaderboardResponse> leaderboard;
    std::vector<int> goals;
    bool failGoal = false;
    std::string failure = "core unavailable";
};

// The transport and its process-wide state start fresh in every test: port 8000, unknown health,
// no discovery, no probe ports (a test that wants discovery names its own), a fake facade, an
// in-memory credential store and the system clock.
class ApiServiceTest : public AppServicesTest
{
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        store = std::make_shared<FakeSecureStore>();
        AuthService::setStorage(store);
        auto fake = std::make_unique<FakeFfiService>();
        ffi = fake.get();
        FfiService::replaceInstanceForTests(std::move(fake));
        RetryInterceptor::setProbePortsForTests({});
    }

    // A clock the test moves by hand.
    void useManualClock()
    {
        clockNow = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
        ApiService::setClockForTests([this] { return clockNow; });
    }

    std::shared_ptr<FakeSecureStore> store;
    FakeFfiService* ffi = nullptr;
    QDateTime clockNow;
};

template <class T> ApiRequestError requestFailure(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const ApiRequestError& error) {
        return error;
    }
    throw std::runtime_error("the request did not fail with a request error");
}

// The text of the error `task` fails with, or "(no failure)".
template <class T> QString failureText(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("(no failure)");
}

} // namespace vellumora::testing
