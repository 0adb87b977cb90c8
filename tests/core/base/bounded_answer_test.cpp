// Answers from other machines are read within a size limit and a deadline: too much is refused
// and dropped, a trickle is cut at the deadline however short its silences.

#include "core/base/bounded_answer.h"
#include "core/catalogues/catalogue_settings.h"
#include "core/catalogues/search_sources.h"
#include "http/catalogue_api_fixture.h"
#include "protocol/calls/book_calls.h"
#include "support/core_harness.h"
#include "support/scripted_answer_server.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace std::chrono_literals;
using vellumora::testing::ScriptedAnswerServer;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kCap = 64 * 1024;

} // namespace

TEST(BoundedAnswer, TooMuchIsRefusedAndATrickleIsCutAtTheDeadline)
{
    const struct
    {
        const char* what;
        ScriptedAnswerServer::Script script;
        bool tooLarge;
        bool late;
    } cases[] = {
        {"just the bound", ScriptedAnswerServer::sized(kCap), false, false},
        {"announced beyond the bound", ScriptedAnswerServer::sized(kCap + 1), true, false},
        {"endless, no length", ScriptedAnswerServer::endless(), true, false},
        // A byte every 50 ms: far inside the 10 s silence the client allows.
        {"trickled head and body", ScriptedAnswerServer::trickled(50ms), false, true},
        {"trickled body",
         [] {
             auto script = ScriptedAnswerServer::trickled(50ms);
             script.head = "HTTP/1.1 200 OK\r\nContent-Length: 64\r\n\r\n";
             return script;
         }(),
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptedAnswerServer server(c.script);
        httplib::Client client(server.url());
        client.set_connection_timeout(2s);
        client.set_read_timeout(10s);
        const auto started = Clock::now();
        const auto answer = core::boundedGet(client, "/answer", {}, kCap, Clock::now() + 600ms);
        EXPECT_LT(Clock::now() - started, 1500ms);
        EXPECT_EQ(answer.tooLarge, c.tooLarge);
        EXPECT_EQ(answer.late, c.late);
        EXPECT_EQ(answer.ok(), !c.tooLarge && !c.late);
        // Nothing of a cut answer is handed on.
        EXPECT_EQ(answer.body.size(), answer.ok() ? kCap : 0u);
        // Not even the endless answer is read far beyond the bound.
        EXPECT_LT(server.sent(), 64u << 20);
    }
}

// The catalogues' look-ups end within their budget when every service trickles or floods.
TEST(BoundedAnswer, CatalogueLookUpsEndWithinTheirBudget)
{
    vellumora::testing::CoreHarness core;
    core::catalogues::SearchSources sources;
    sources.googleBooks = sources.bnf = true;
    sources.googleBooksApiKey = "test-key";
    core::catalogues::SearchSources::setProvider([sources] { return sources; });
    for (const auto& script : {ScriptedAnswerServer::trickled(50ms, std::string(4096, ' ')),
                               ScriptedAnswerServer::endless()}) {
        const ScriptedAnswerServer server(script);
        core::catalogues::CatalogueSettings settings;
        settings.openLibraryUrl = settings.openLibraryCoversUrl = settings.googleBooksUrl =
            settings.inventaireUrl = settings.bnfUrl = server.url();
        settings.connectTimeout = 300ms;
        settings.readTimeout = 400ms;
        settings.lookupBudget = 800ms;
        core::catalogues::CatalogueSettings::set(settings);
        const auto started = Clock::now();
        EXPECT_FALSE(core.call<protocol::LookupBookMetadata>(std::string("9782070368228"),
                                                             std::optional<std::string>("en")));
        EXPECT_LT(Clock::now() - started, 2s);
    }
    core::catalogues::SearchSources::setProvider(nullptr);
    core::catalogues::CatalogueSettings::set({});
}

namespace {

using RelayDeposit = vellumora::testing::CatalogueApiFixture;

} // namespace

// The relay a peer chose answers a deposit without end: the core reads no further than a relay's
// short answer and keeps the message for another try.
TEST_F(RelayDeposit, ARelayThatAnswersWithoutEndIsNotReadWhole)
{
    const ScriptedAnswerServer relay(ScriptedAnswerServer::endless());
    const auto saved = send("POST", "/api/peers/connect",
                            {{"name", "Relay user"},
                             {"url", ""},
                             {"ed25519_public_key", std::string(64, 'a')},
                             {"relay_url", relay.url()},
                             {"mailbox_id", "box"},
                             {"relay_write_token", "token"}});
    ASSERT_EQ(saved.status, 201) << saved.text;
    const auto started = Clock::now();
    const auto deposit = send("POST", "/api/peers/" + std::to_string(saved.body["id"].get<int>()) +
                                          "/connection_request");
    EXPECT_LT(Clock::now() - started, 5s);
    EXPECT_EQ(deposit.status, 202) << deposit.text;
    EXPECT_EQ(deposit.body.value("error", ""), "the relay's answer is larger than a relay's");
    EXPECT_LT(relay.sent(), 16u << 20);
    EXPECT_EQ(count("peer_relay_outbox"), 1);
}
