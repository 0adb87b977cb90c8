// The peer listener's port against the real core: the stored port when it is free, the next free
// one (then stored) when another program holds it.
#include "services/peers/peer_listener_port.h"

#include "app/services/api/api_core_fixture.h"
#include "services/app_services_fixture.h"

#include "services/api/api_request_error.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class PeerListenerPortTest : public AppServicesTest
{
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        core_ = std::make_unique<CoreProgram>(path("vellumora.db"));
        api_ = HttpClient(QStringLiteral("http://127.0.0.1:%1").arg(core_->port()));
    }
    void TearDown() override
    {
        api_ = HttpClient();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core_.reset();
        AppServicesTest::TearDown();
    }

    // The core's device listener on loopback; a taken port is the core's 500 saying so.
    PeerListenerPort::StartListener startOnCore()
    {
        return [this](quint16 port) -> QCoro::Task<std::optional<quint16>> {
            tried_.append(port);
            // Built outside a braced list: g++ 12 miscompiles those inside coroutines.
            nlohmann::ordered_json body;
            body["address"] = "127.0.0.1";
            body["port"] = port;
            try {
                const auto response = co_await api_.post("/api/devices/listener", std::move(body));
                co_return response.data["port"].get<quint16>();
            } catch (const ApiRequestError& e) {
                const auto answer = e.response() ? e.response()->data.dump() : std::string();
                if (answer.find("Could not start the device listener") == std::string::npos)
                    throw std::runtime_error("listener start failed: " + answer);
            }
            co_return std::nullopt;
        };
    }

    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    std::unique_ptr<CoreProgram> core_;
    HttpClient api_;
    QList<quint16> tried_;
};

TEST_F(PeerListenerPortTest, KeepsTheStoredPortAndMovesOnWhenItIsTaken)
{
    const quint16 preferred = freePort();
    prefs().setInt(PeerListenerPort::kPreferenceKey, preferred);
    EXPECT_EQ(awaitTask(PeerListenerPort::start(prefs(), startOnCore())), preferred);
    EXPECT_EQ(reopened().getInt(PeerListenerPort::kPreferenceKey), preferred);

    // Another program takes the port before the next start.
    awaitTask(api_.deleteResource("/api/devices/listener"));
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, preferred));
    tried_.clear();
    const quint16 moved = awaitTask(PeerListenerPort::start(prefs(), startOnCore()));
    EXPECT_GT(moved, preferred);
    EXPECT_EQ(tried_.front(), preferred);
    EXPECT_EQ(reopened().getInt(PeerListenerPort::kPreferenceKey), moved);
    const auto state = awaitTask(api_.get("/api/devices/listener"));
    EXPECT_EQ(state.data["port"], moved);
}

TEST_F(PeerListenerPortTest, FirstStartUsesTheDefaultAndGivesUpWhenNothingIsFree)
{
    QList<quint16> asked;
    const auto taken = [&asked](quint16 port) -> QCoro::Task<std::optional<quint16>> {
        asked.append(port);
        co_return std::nullopt;
    };
    EXPECT_THROW(awaitTask(PeerListenerPort::start(prefs(), taken)), std::runtime_error);
    ASSERT_EQ(asked.size(), PeerListenerPort::kMaxTries);
    EXPECT_EQ(asked.front(), PeerListenerPort::kDefaultPort);
    EXPECT_FALSE(prefs().contains(PeerListenerPort::kPreferenceKey));

    // A stored value that is no port falls back to the default.
    prefs().setString(PeerListenerPort::kPreferenceKey, "eighty");
    const auto free = [](quint16 port) -> QCoro::Task<std::optional<quint16>> { co_return port; };
    EXPECT_EQ(awaitTask(PeerListenerPort::start(prefs(), free)), PeerListenerPort::kDefaultPort);
    EXPECT_EQ(prefs().getInt(PeerListenerPort::kPreferenceKey), PeerListenerPort::kDefaultPort);
}

} // namespace
