// Short invite links: a stored payload comes back embedded in its page, under the hub's address
// (or the configured public one); malformed payloads are refused and nothing is stored.

#include "hub/support/hub_fixture.h"

#include <gmock/gmock.h>

#include <regex>

using namespace vellumora::hub;
using namespace vellumora::hub::test;
using ::testing::HasSubstr;

namespace {

std::string base64UrlDecode(const std::string& text)
{
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    int bits = 0;
    unsigned value = 0;
    for (const char c : text) {
        value = (value << 6) | static_cast<unsigned>(alphabet.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xff));
        }
    }
    return out;
}

std::string embedded(const std::string& page, const char* pattern)
{
    std::smatch match;
    if (!std::regex_search(page, match, std::regex(pattern)))
        return {};
    return match[1];
}

} // namespace

class InviteTest : public HubTest
{
protected:
    // A page: HTML, not JSON.
    std::pair<int, std::string> page(const std::string& path)
    {
        const auto result = client->Get(path);
        if (!result)
            return {0, {}};
        return {result->status, result->body};
    }
};

TEST_F(InviteTest, AShortLinkPageEmbedsTheStoredPayload)
{
    const std::string payload = R"({"v":4,"n":"Bücherei Süd","u":"","ru":"https://hub.example"})";
    const auto created = post("/api/invite", Json{{"payload", payload}});
    ASSERT_EQ(created.status, 201) << created.raw;
    const std::string url = created.body.at("url");
    const std::string prefix = "http://127.0.0.1:" + std::to_string(server->port()) + "/i/";
    ASSERT_THAT(url, ::testing::StartsWith(prefix));

    const auto [status, html] = page(url.substr(url.find("/i/")));
    ASSERT_EQ(status, 200);
    const std::string data = embedded(html, R"re(var\s+data\s*=\s*"([A-Za-z0-9_-]+)")re");
    EXPECT_EQ(base64UrlDecode(data), payload);
    EXPECT_EQ(embedded(html, R"(vellumora://invite\?d=([A-Za-z0-9_-]+))"), data);

    const auto second = post("/api/invite", Json{{"payload", payload}});
    EXPECT_NE(second.body.at("url"), url) << "every request gets a code of its own";
    EXPECT_EQ(page("/i/Unknown1").first, 404);
}

TEST_F(InviteTest, MalformedPayloadsAreRefused)
{
    server->creationLimiter().setRules(CreationRules::unlimited());
    const struct
    {
        const char* name;
        Json body;
        int status;
    } rows[] = {
        {"no payload", Json::object(), 400},
        {"payload not a text", Json{{"payload", Json{{"n", "x"}}}}, 400},
        {"text that is no JSON", Json{{"payload", "{nope"}}, 400},
        {"JSON that is no object", Json{{"payload", "[1,2]"}}, 400},
        {"too long", Json{{"payload", "{\"n\":\"" + std::string(7000, 'a') + "\"}"}}, 413},
    };
    for (const auto& row : rows) {
        const auto reply = post("/api/invite", row.body);
        EXPECT_EQ(reply.status, row.status) << row.name << ": " << reply.raw;
    }
    const auto lock = server->context().database.lock();
    EXPECT_EQ(
        server->context().database.db().execAndGet("SELECT COUNT(*) FROM invite_links").getInt(),
        0);
}

TEST_F(InviteTest, LinksUseTheConfiguredPublicAddressAndLongLinksGetAPage)
{
    server->context().publicUrl = "https://hub.example.org";
    const auto created = post("/api/invite", Json{{"payload", R"({"n":"A"})"}});
    ASSERT_EQ(created.status, 201) << created.raw;
    EXPECT_THAT(created.body.at("url").get<std::string>(),
                ::testing::MatchesRegex("https://hub\\.example\\.org/i/[A-Za-z0-9]{8}"));

    const auto [status, html] = page("/invite?d=eyJuIjoiQSJ9");
    ASSERT_EQ(status, 200);
    EXPECT_THAT(html, HasSubstr("var data = \"eyJuIjoiQSJ9\""));
    EXPECT_EQ(page("/invite?d=%22%3E%3Cscript%3E").first, 400) << "only base64url is echoed";
}
