// A hub that is not set, not there or silent gives an error text within bounded time, never a
// hang.

#include "hub/support/hub_core_fixture.h"

#include "core/core_context.h"
#include "core/hub/hub_client.h"
#include "support/scripted_answer_server.h"
#include "support/silent_listener.h"

#include <gmock/gmock.h>

using namespace vellumora;
using ::testing::HasSubstr;
using vellumora::testing::Json;

namespace {

using OptText = std::optional<std::string>;
using Clock = std::chrono::steady_clock;

using vellumora::testing::SilentListener;

class HubUnreachable : public vellumora::testing::HubCoreTest
{
protected:
    void SetUp() override
    {
        HubCoreTest::SetUp();
        core::hub::HubTimeouts::set({std::chrono::milliseconds(300), std::chrono::milliseconds(300),
                                     std::chrono::milliseconds(300), std::chrono::seconds(2)});
    }

    // Each hub call that may meet the network fails with a text containing `expected`, in bounded
    // time.
    void expectEveryCallFails(const std::string& expected,
                              std::chrono::milliseconds within = std::chrono::seconds(5))
    {
        const std::vector<std::pair<const char*, std::function<std::string()>>> calls{
            {"register", [&] { return errorOf<protocol::HubDirectoryRegister>(registration()); }},
            {"list",
             [&] {
                 return errorOf<protocol::HubDirectoryList>(std::int64_t{20}, std::int64_t{0},
                                                            OptText{}, OptText{},
                                                            std::optional<std::int64_t>{});
             }},
            {"profile",
             [&] { return errorOf<protocol::HubDirectoryGetProfile>(std::string("lib-b")); }},
            {"recover",
             [&] {
                 return errorOf<protocol::HubDirectoryRecover>(std::string(kLibraryUuid),
                                                               std::string("ABCDEFGHJKMN"));
             }},
        };
        for (const auto& [name, call] : calls) {
            SCOPED_TRACE(name);
            const auto started = Clock::now();
            EXPECT_THAT(call(), HasSubstr(expected));
            EXPECT_LT(Clock::now() - started, within);
        }
    }
};

TEST_F(HubUnreachable, NoHubAddress)
{
    restartCore();
    expectEveryCallFails("setHubUrlFfi");
    EXPECT_FALSE(core.call<protocol::HubDirectoryGetConfig>().has_value());
}

TEST_F(HubUnreachable, NothingListens)
{
    const int port = hub->port();
    hub.reset();
    core.call<protocol::SetHubUrlFfi>("http://127.0.0.1:" + std::to_string(port));
    expectEveryCallFails("Hub unreachable at http://127.0.0.1:" + std::to_string(port));
}

TEST_F(HubUnreachable, SilentHub)
{
    const SilentListener silent;
    core.call<protocol::SetHubUrlFfi>("http://127.0.0.1:" + std::to_string(silent.port()));
    expectEveryCallFails("Hub unreachable");
}

// A hub that trickles its answer a byte every 100 ms (never silent for the 300 ms a read may wait)
// is given up at the 2 s deadline; one that sends without end, at the size limit. The second
// has a deadline long enough for the limit's 64 MiB to arrive on a loaded machine, so that the
// limit, not the clock, ends it.
TEST_F(HubUnreachable, TricklingOrEndlessHub)
{
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    using vellumora::testing::ScriptedAnswerServer;
    const struct
    {
        ScriptedAnswerServer::Script script;
        milliseconds total;
        const char* expected;
    } cases[] = {
        {ScriptedAnswerServer::trickled(milliseconds(100)), seconds(2), "did not answer in time"},
        {ScriptedAnswerServer::endless(), seconds(40), "answered more than the core reads"},
    };
    for (const auto& c : cases) {
        core::hub::HubTimeouts::set(
            {milliseconds(300), milliseconds(300), milliseconds(300), c.total});
        const ScriptedAnswerServer server(c.script);
        core.call<protocol::SetHubUrlFfi>(server.url());
        expectEveryCallFails(c.expected, c.total + seconds(3));
    }
}

TEST_F(HubUnreachable, RegistrationSurvivesAHubThatIsDownWhenPurging)
{
    registerLibrary();
    hub.reset();
    EXPECT_THAT(errorOf<protocol::HubDirectoryPurgeConfig>(), HasSubstr("Hub unreachable"));
    EXPECT_EQ(core.call<protocol::HubDirectoryGetConfig>()->nodeId, kLibraryUuid);
    EXPECT_TRUE(core.call<protocol::HubDirectoryExportWriteToken>().has_value());
}

} // namespace
