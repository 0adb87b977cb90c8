// Copying a library to another installation: the code made through the local API, checked on the
// device listener, and the one-time export token the check hands out.

#include "devices/device_listener_fixture.h"

#include "core/devices/clone_codes.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class CloneCode : public DeviceListenerFixture
{
protected:
    // CloneCodes::instance() is shared by the tests in this process, so codes left by an earlier
    // test are cleared once the base fixture is set up.
    void SetUp() override
    {
        DeviceListenerFixture::SetUp();
        core::devices::CloneCodes::instance().clear();
    }

    // Asks on the local port, since the listener port answers 404 for this path. A failed status
    // is recorded without stopping the test, and an answer lacking "code" gives an empty string.
    std::string issueCode()
    {
        const auto [status, body] =
            postJson(localPort, "/api/auth/pairing/code",
                     {{"uuid", "library-1"}, {"secret", "library-1"}, {"ip", "192.168.1.20:4000"}});
        EXPECT_EQ(status, 200) << body.dump();
        return body.value("code", "");
    }

    std::pair<int, nlohmann::json> verify(const std::string& code)
    {
        return postJson(listenerPort, "/api/auth/pairing/verify", {{"code", code}});
    }

    // An empty authorization sends no header at all, which differs from sending an empty one. 0
    // stands for no response, so a failed connection cannot pass for an HTTP status.
    int exportStatus(const std::string& authorization)
    {
        httplib::Client client("127.0.0.1", listenerPort);
        httplib::Headers headers;
        if (!authorization.empty())
            headers.emplace("Authorization", authorization);
        const auto response = client.Get("/api/export", headers);
        return response ? response->status : 0;
    }
};

// The result differs from code whatever it is: "000000" gives "000001", and any other code gives
// "000000".
std::string wrongCloneCode(const std::string& code)
{
    return code == "000000" ? "000001" : "000000";
}

} // namespace

TEST_F(CloneCode, VerifiedCodeGivesTheUuidAndAOneTimeExportToken)
{
    const auto code = issueCode();
    EXPECT_THAT(code, ::testing::MatchesRegex("[0-9]{6}"));

    EXPECT_EQ(exportStatus(""), 401);
    // The spaces around the code check that verification ignores them, as may come from typing or
    // pasting.
    const auto [status, grant] = verify("  " + code + " ");
    ASSERT_EQ(status, 200) << grant.dump();
    EXPECT_EQ(grant["uuid"], "library-1");
    const auto token = grant["export_token"].get<std::string>();
    EXPECT_THAT(token, ::testing::MatchesRegex("[0-9a-f]{32}"));
    EXPECT_NE(token, "library-1");

    EXPECT_EQ(verify(code).first, 403) << "a code serves one verification";
    // These two refusals come before the good request on purpose: they also show that a failed
    // attempt does not use up the token.
    EXPECT_EQ(exportStatus("Bearer " + wrongCloneCode(code)), 401);
    EXPECT_EQ(exportStatus(token), 401) << "the token goes in a bearer header";
    EXPECT_EQ(exportStatus("Bearer " + token), 200);
    EXPECT_EQ(exportStatus("Bearer " + token), 401) << "a used token opens nothing";
}

TEST_F(CloneCode, FiveWrongCodesVoidEveryLiveCode)
{
    // Four and five sit on either side of the limit: after four wrong codes the right one still
    // answers 200, after five it answers 403.
    for (const int wrong : {4, 5}) {
        core::devices::CloneCodes::instance().clear();
        const auto code = issueCode();
        for (int i = 0; i < wrong; ++i)
            EXPECT_EQ(verify(wrongCloneCode(code)).first, 403);
        EXPECT_EQ(verify(code).first, wrong < 5 ? 200 : 403) << wrong << " wrong codes";
    }
}

TEST_F(CloneCode, BadBodiesAreRefusedWithoutUsingAnAttempt)
{
    const auto code = issueCode();
    EXPECT_EQ(postJson(localPort, "/api/auth/pairing/code", {{"secret", "x"}}).first, 400);
    EXPECT_EQ(postJson(localPort, "/api/auth/pairing/code", {{"uuid", "  "}}).first, 400);
    // Six malformed bodies are one more than the five wrong codes that void a code. Had they
    // counted as attempts, the last verification would answer 403 instead of 200.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(postJson(listenerPort, "/api/auth/pairing/verify", {{"code", 12}}).first, 400);
    // The code is made on this machine only; the listener does not offer it.
    EXPECT_EQ(postJson(listenerPort, "/api/auth/pairing/code", {{"uuid", "library-1"}}).first, 404);
    EXPECT_EQ(verify(code).first, 200);
}

TEST(CloneCodes, CodesAndTokensLastFiveMinutes)
{
    core::devices::CloneCodes codes;
    // The times are passed in as seconds, so the test needs no waiting and any start value serves.
    const std::int64_t t0 = 1'000'000;
    const auto late = codes.issue("library-1", t0);
    // The limit itself is already too late: a code issued at 1'000'000 is refused at 1'000'300 but
    // accepted at 1'000'299.
    EXPECT_FALSE(codes.verify(late, t0 + 300));
    const auto code = codes.issue("library-1", t0);
    const auto grant = codes.verify(code, t0 + 299);
    ASSERT_TRUE(grant);
    // The token's five minutes start at its verification, not at the code's issue: verified at
    // 1'000'299, it is refused at 1'000'599.
    EXPECT_FALSE(codes.redeemExportToken(grant->exportToken, t0 + 299 + 300));

    const auto other = codes.verify(codes.issue("library-2", t0), t0);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->libraryUuid, "library-2");
    // An empty token must not match even while a live one is waiting to be redeemed.
    EXPECT_FALSE(codes.redeemExportToken("", t0));
    EXPECT_TRUE(codes.redeemExportToken(other->exportToken, t0 + 299));
}
