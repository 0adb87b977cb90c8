/*
 * Publishes library catalogues to the hub over HTTP, reads them back, and checks what is stored,
 * counted and refused. A test first registers its libraries, because the path and token that
 * registration returns are used in the later calls, then alternates writes and reads on one
 * catalogue path. Reads that name a viewer leave a trace in the owner's stats, so the order of
 * reads decides the totals expected afterwards. One test uses a raw socket in place of the
 * fixture's client, to control when the answer is taken off the connection.
 */
#include "hub/support/hub_fixture.h"
#include "support/stranger_http.h"

#include <gmock/gmock.h>

#include <sys/socket.h>

#include <chrono>
#include <thread>

using namespace vellumora::hub::test;

namespace {

// The fixed date and the explicit null cover make the result depend on the two arguments alone, so
// an entry read back can be compared for equality with the one sent.
Json entry(const std::string& isbn, const std::string& title)
{
    return Json{{"isbn", isbn},
                {"title", title},
                {"author", "Author of " + title},
                {"cover_url", nullptr},
                {"added_at", "2024-05-01T10:00:00.000Z"}};
}

} // namespace

// The steps build on each other: three entries are replaced by one, the refused bodies must leave
// that one, and the last publication clears it.
TEST_F(HubTest, PublishingReplacesTheWholeCatalogue)
{
    const auto a = registerNode("lib-a", "Atelier");
    // The third entry has an empty isbn and a title with quotes, a backslash, a newline, a tab and
    // the control byte 0x01, which JSON has to escape; it must come back unchanged.
    const Json three{{"entries",
                      {entry("9782070368228", "L'Étranger"), entry("9780140449136", "Crime"),
                       entry("", "A \"quoted\" \\ title\nover\ttwo lines\x01")}}};
    const auto published = put(a.path() + "/catalog", three, a.token);
    ASSERT_EQ(published.status, 200) << published.raw;
    EXPECT_EQ(published.body.at("count"), 3);
    const auto read = get(a.path() + "/catalog");
    ASSERT_EQ(read.status, 200);
    EXPECT_EQ(read.body.at("node_id"), "lib-a");
    EXPECT_EQ(read.body.at("entries"), three.at("entries")) << "same entries, same order";

    ASSERT_EQ(
        put(a.path() + "/catalog", Json{{"entries", {entry("9780140449136", "Crime")}}}, a.token)
            .status,
        200);
    EXPECT_EQ(get(a.path() + "/catalog").body.at("entries").size(), 1u);

    // An invalid publication keeps the catalogue that was there.
    const std::vector<Json> invalid = {
        Json{{"entries", "all of them"}},
        Json{{"entries", {Json{{"isbn", 9780140449136}}}}},
        Json{{"entries", {entry("9780000000001", "Ok"), Json{{"title", "no isbn"}}}}},
        Json{{"entries", {42}}},
    };
    // The bodies go wrong at different depths: entries that is no list, a numeric isbn, an entry
    // without isbn after a good one, and an entry that is no object. The third shows that one bad
    // entry refuses the whole list.
    for (const auto& body : invalid) {
        const auto reply = put(a.path() + "/catalog", body, a.token);
        EXPECT_EQ(reply.status, 400) << body.dump();
        EXPECT_EQ(reply.body.at("code"), "invalid_field");
    }
    EXPECT_EQ(get(a.path() + "/catalog").body.at("entries").size(), 1u);

    // An empty list is a valid publication and clears the catalogue. A registered library then
    // reads as 200 with no entries, while an unknown one is 404.
    EXPECT_EQ(
        put(a.path() + "/catalog", Json{{"entries", Json::array()}}, a.token).body.at("count"), 0);
    EXPECT_TRUE(get(a.path() + "/catalog").body.at("entries").empty());
    EXPECT_EQ(get("/api/directory/nodes/lib-zz/catalog").status, 404);
}

TEST_F(HubTest, ALargeCatalogueFitsInOnePublication)
{
    const auto a = registerNode("lib-a", "Atelier");
    Json entries = Json::array();
    // Adding i to 1000000000 keeps the number at ten digits, so the isbns are distinct and
    // thirteen long: 9781000000000 for i = 0, 9781000009999 for i = 9999.
    for (int i = 0; i < 10000; ++i)
        entries.push_back(
            entry("978" + std::to_string(1000000000 + i), "Book number " + std::to_string(i)));
    const auto published = put(a.path() + "/catalog", Json{{"entries", entries}}, a.token);
    ASSERT_EQ(published.status, 200) << published.raw.substr(0, 200);
    EXPECT_EQ(published.body.at("count"), 10000);
    const auto read = get(a.path() + "/catalog").body.at("entries");
    ASSERT_EQ(read.size(), 10000u);
    EXPECT_EQ(read[9999].at("title"), "Book number 9999");
}

// A catalogue is sent a part at a time as its reader takes it: a reader that is slow while the
// library publishes again gets an answer that is cut, never one that mixes two publications; the
// next read has the new one whole.
TEST_F(HubTest, ACatalogueReadAcrossAPublicationIsCutNotMixed)
{
    const auto a = registerNode("lib-a", "Atelier");
    // A failed ASSERT inside this lambda returns from the lambda alone: the failure is recorded,
    // but the test goes on.
    const auto publish = [&](const std::string& title) {
        Json entries = Json::array();
        // The 120 dots make the answer large: 60000 entries carry 7.2 million bytes of padding
        // alone, against a receive buffer request of 64 KiB, so much of it is still unsent while
        // the reader waits.
        for (int i = 0; i < 60000; ++i)
            entries.push_back(entry("978" + std::to_string(1000000000 + i),
                                    title + " " + std::to_string(i) + std::string(120, '.')));
        ASSERT_EQ(put(a.path() + "/catalog", Json{{"entries", entries}}, a.token).status, 200);
    };
    publish("First");
    const int reader = vellumora::testing::stranger::connectFrom("127.0.0.1", server->port());
    const int small = 64 * 1024;
    ::setsockopt(reader, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const std::string ask =
        "GET " + a.path() + "/catalog HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    ::send(reader, ask.data(), ask.size(), MSG_NOSIGNAL);
    // The order matters here: the pause lets the hub start answering from the first publication,
    // and the second replaces it before the reader takes anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    publish("Second");
    const auto answer = vellumora::testing::stranger::readAnswer(reader, std::chrono::seconds(10));
    ::close(reader);
    // The status is still 200 because it was sent ahead of the body, before the cut; a reader can
    // notice the cut from the body alone.
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body.find("Second"), std::string::npos) << "nothing of the second";
    // With exceptions turned off, parse returns a discarded value for incomplete JSON, so the
    // check needs no try block.
    EXPECT_TRUE(Json::parse(answer.body, nullptr, false).is_discarded()) << "cut short";
    const auto read = get(a.path() + "/catalog").body.at("entries");
    ASSERT_EQ(read.size(), 60000u);
    // "Second 59999" is exactly 12 characters, which leaves the padding dots out of the
    // comparison.
    EXPECT_EQ(read[59999].at("title").get<std::string>().substr(0, 12), "Second 59999");
}

TEST_F(HubTest, CatalogueViewsCountOncePerLibraryAndDay)
{
    const auto a = registerNode("lib-a", "Atelier");
    const auto b = registerNode("lib-b", "Bouquinerie");
    const auto c = registerNode("lib-c", "Cabinet");
    // The follow makes lib-c's read count under total_follower, while lib-a, which follows nobody,
    // counts under total_peer.
    ASSERT_EQ(post(c.path() + "/following", Json{{"node_id", "lib-b"}}, c.token).status, 201);

    const auto stats = [&] { return get(b.path() + "/stats", b.token); };
    EXPECT_EQ(
        stats().body,
        (Json{{"total_peer", 0}, {"total_follower", 0}, {"total", 0}, {"daily", Json::array()}}));

    // Seven reads give a total of 2: lib-a's two count once, lib-c's counts once, and the
    // anonymous, owner's and two refused reads add nothing.
    const std::string catalog = b.path() + "/catalog";
    EXPECT_EQ(get(catalog + "?viewer=lib-a", a.token).status, 200);
    EXPECT_EQ(get(catalog + "?viewer=lib-a", a.token).status, 200);
    EXPECT_EQ(get(catalog + "?viewer=lib-c", c.token).status, 200);
    EXPECT_EQ(get(catalog).status, 200) << "an anonymous read is not counted";
    EXPECT_EQ(get(catalog + "?viewer=lib-b", b.token).status, 200) << "nor the owner's own";
    // The viewer's name must go with that viewer's token: another library's token gives 401, and a
    // name that is not registered gives 404.
    EXPECT_EQ(get(catalog + "?viewer=lib-a", c.token).status, 401);
    EXPECT_EQ(get(catalog + "?viewer=lib-zz", a.token).status, 404);

    const auto today = stats().body;
    EXPECT_EQ(today.at("total_peer"), 1);
    EXPECT_EQ(today.at("total_follower"), 1);
    EXPECT_EQ(today.at("total"), 2);
    ASSERT_EQ(today.at("daily").size(), 1u);
    EXPECT_EQ(today.at("daily")[0].at("total"), 2);
    const auto day = today.at("daily")[0].at("date").get<std::string>();
    EXPECT_EQ(day, vellumora::hub::utcDayText(vellumora::hub::Clock::now()));

    // The next day the same library counts again, and each day stays apart.
    setClock([] { return vellumora::hub::Clock::now() + std::chrono::hours(24); });
    // The new day takes total_peer from 1 to 2. The daily list runs from the oldest day, so
    // yesterday's date stays at index 0.
    EXPECT_EQ(get(catalog + "?viewer=lib-a", a.token).status, 200);
    const auto later = stats().body;
    EXPECT_EQ(later.at("total_peer"), 2);
    ASSERT_EQ(later.at("daily").size(), 2u);
    EXPECT_EQ(later.at("daily")[0].at("date"), day);
    EXPECT_EQ(later.at("daily")[1].at("peer"), 1);

    // Days older than the window leave the daily list but stay in the totals.
    setClock([] { return vellumora::hub::Clock::now() + std::chrono::hours(24 * 40); });
    // Forty days on, the total is still 3, two views from the first day and one from the second.
    // Nobody has read on the current day, so the daily list is empty.
    const auto month = stats().body;
    EXPECT_EQ(month.at("total"), 3);
    EXPECT_TRUE(month.at("daily").empty());
}

TEST_F(HubTest, ALibraryThatApprovesFollowersShowsItsCatalogueToThemAlone)
{
    const auto a = registerNode("lib-a", "Atelier");
    const auto b = registerNode("lib-b", "Bouquinerie",
                                [](Json& record) { record["requires_approval"] = true; });
    const auto c = registerNode("lib-c", "Cabinet");
    ASSERT_EQ(
        put(b.path() + "/catalog", Json{{"entries", {entry("9780140449136", "Crime")}}}, b.token)
            .status,
        200);
    const std::string catalog = b.path() + "/catalog";
    // The follow is created with 201 although it still waits for approval; its id is what the
    // owner later resolves.
    const auto asked = post(a.path() + "/following", Json{{"node_id", "lib-b"}}, a.token);
    ASSERT_EQ(asked.status, 201);

    struct Reader
    {
        const char* who;
        std::string target;
        std::string token;
        int status;
    };
    // A reader without approval gets 403, but a viewer name sent with someone else's token gets
    // 401, so the name alone cannot open the catalogue.
    const std::vector<Reader> beforeApproval = {
        {"anonymous", catalog, "", 403},
        {"pending follower", catalog + "?viewer=lib-a", a.token, 403},
        {"stranger", catalog + "?viewer=lib-c", c.token, 403},
        {"a follower's name without its token", catalog + "?viewer=lib-a", c.token, 401},
        {"the owner", catalog + "?viewer=lib-b", b.token, 200},
    };
    for (const auto& reader : beforeApproval) {
        const auto reply = get(reader.target, reader.token);
        EXPECT_EQ(reply.status, reader.status) << reader.who;
        if (reply.status == 403) {
            EXPECT_EQ(reply.body.at("code"), "catalog_locked") << reader.who;
        }
    }

    // The id comes from the follower's answer, but the decision is sent on the owner's path with
    // the owner's token.
    const auto followId = asked.body.at("id").get<std::int64_t>();
    ASSERT_EQ(post(b.path() + "/follows/" + std::to_string(followId) + "/resolve",
                   Json{{"decision", "approve"}}, b.token)
                  .status,
              200);
    const auto approved = get(catalog + "?viewer=lib-a", a.token);
    ASSERT_EQ(approved.status, 200);
    EXPECT_EQ(approved.body.at("entries").size(), 1u);
    EXPECT_EQ(get(catalog).status, 403) << "still locked for anyone else";
    // lib-a asked twice with its own token, once refused while pending and once served, which
    // gives 1 and not 2.
    EXPECT_EQ(get(b.path() + "/stats", b.token).body.at("total_follower"), 1)
        << "only the read that was served counts";
}
