/*
 * Takes libraries through their life in the hub's directory over HTTP: registration, update,
 * recovery, purge, listing and search. Registration returns a write token and a recovery code,
 * which the tests carry into later calls, checking the effects through the profile, the config or
 * the listing. After refused calls they read the state again to show that it did not change. Tests
 * that register many libraries lift the creation limit first, and one test stops the server so
 * that it can search the database files.
 */
#include "hub/support/hub_fixture.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>
#include <set>
#include <thread>

using namespace vellumora::hub::test;
using ::testing::HasSubstr;

namespace {

// Binary mode keeps the bytes as they are on disk, which a search for secrets in a database file
// needs. A file that cannot be opened gives an empty string, not an error.
std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps the order of the page, so callers can check sorting and overlap. A reply without "nodes"
// makes at() throw, which fails the test instead of passing as an empty page.
std::vector<std::string> nodeIds(const Json& page)
{
    std::vector<std::string> ids;
    for (const auto& node : page.at("nodes"))
        ids.push_back(node.at("node_id").get<std::string>());
    return ids;
}

} // namespace

TEST_F(HubTest, RegistrationIssuesCredentialsThatAreStoredOnlyAsDigests)
{
    // Posts directly because the test needs the whole reply, and sends the name with spaces around
    // it to see them trimmed.
    const auto reply = post("/api/directory/nodes", nodeRecord("lib-a", "  Atelier des Livres "));
    ASSERT_EQ(reply.status, 201) << reply.raw;
    const auto token = reply.body.at("write_token").get<std::string>();
    const auto code = reply.body.at("recovery_code").get<std::string>();
    EXPECT_EQ(token.size(), 43u);
    EXPECT_EQ(code.size(), 12u);
    // The permitted set leaves out the letters I, L, O and U; npos means that no character of the
    // code falls outside it.
    EXPECT_EQ(code.find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ"), std::string::npos)
        << code;
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(reply.body.at("config"), (Json{{"node_id", "lib-a"},
                                             {"is_listed", true},
                                             {"requires_approval", false},
                                             {"accept_from", "everyone"},
                                             {"allow_borrowing", true}}));

    // The public profile: trimmed name, no credentials, no relay write token.
    const auto profile = get("/api/directory/nodes/lib-a");
    ASSERT_EQ(profile.status, 200);
    EXPECT_EQ(profile.body.at("display_name"), "Atelier des Livres");
    EXPECT_EQ(profile.body.at("location_city_id"), 2988507);
    EXPECT_EQ(profile.body.at("x25519_public_key"), "x25519-lib-a");
    EXPECT_FALSE(profile.body.at("last_seen_at").get<std::string>().empty());
    EXPECT_FALSE(profile.body.contains("relay_write_token"));
    EXPECT_THAT(profile.raw, Not(HasSubstr(token)));
    // The machine's fingerprint stays with the registration: no reader of the profile or the
    // listing gets it, the owner's own answer keeps it.
    EXPECT_THAT(profile.raw, Not(HasSubstr("fp-lib-a")));
    EXPECT_THAT(get("/api/directory/nodes?limit=50").raw, Not(HasSubstr("fp-lib-a")));
    EXPECT_EQ(reply.body.at("profile").at("device_fingerprint"), "fp-lib-a");

    const auto config = get("/api/directory/nodes/lib-a/config", token);
    EXPECT_EQ(config.status, 200);
    EXPECT_EQ(config.body, reply.body.at("config"));

    // Neither secret is anywhere in the database files.
    server->stop();
    // SQLite can hold recent writes in the -wal file before they reach the main one, so the
    // companion files are searched too. They may be gone once the server has stopped, hence the
    // exists check.
    std::string stored;
    for (const auto* suffix : {"", "-wal", "-shm"}) {
        const std::filesystem::path file = dbPath.string() + suffix;
        if (std::filesystem::exists(file))
            stored += fileText(file);
    }
    // Without this check, a wrong path would leave nothing to search and the two searches below
    // would pass without proving anything.
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.find(token), std::string::npos);
    EXPECT_EQ(stored.find(code), std::string::npos);
}

TEST_F(HubTest, UpdateReplacesTheWholeRecord)
{
    const auto a = registerNode("lib-a", "Atelier", [](Json& r) {
        r["website"] = "https://atelier.example";
        r["description"] = "Romans et poésie";
    });
    // Starts from a new record without the website and description set above, so their null values
    // below show that an update clears what it does not carry rather than merging it.
    auto record = nodeRecord("lib-a", "Atelier renamed");
    record["is_listed"] = false;
    record["requires_approval"] = true;
    record["accept_from"] = "anyone";
    record["location_city_id"] = nullptr;
    const auto reply = put(a.path(), record, a.token);
    ASSERT_EQ(reply.status, 200) << reply.raw;
    EXPECT_EQ(reply.body.at("config").at("accept_from"), "anyone");

    const auto profile = get(a.path()).body;
    EXPECT_EQ(profile.at("display_name"), "Atelier renamed");
    EXPECT_TRUE(profile.at("website").is_null());
    EXPECT_TRUE(profile.at("description").is_null());
    EXPECT_TRUE(profile.at("location_city_id").is_null());
    EXPECT_TRUE(profile.at("requires_approval").get<bool>());

    // The full-text index follows the rename, and the unlisted node leaves the listing.
    EXPECT_TRUE(get("/api/directory/nodes?q=atelier").body.at("nodes").empty());
    // This record does not turn listing off, so lib-a is in the listing again. The empty result
    // for "renamed" below therefore means that the old name has left the index, not that the
    // library is hidden.
    ASSERT_EQ(put(a.path(), nodeRecord("lib-a", "Librairie Bleue"), a.token).status, 200);
    EXPECT_EQ(nodeIds(get("/api/directory/nodes?q=bleue").body), std::vector<std::string>{"lib-a"});
    EXPECT_TRUE(get("/api/directory/nodes?q=renamed").body.at("nodes").empty());

    // The record in the body must be the one in the path.
    const auto mismatch = put(a.path(), nodeRecord("lib-b", "Other"), a.token);
    EXPECT_EQ(mismatch.status, 400);
    EXPECT_THAT(mismatch.body.at("error").get<std::string>(), HasSubstr("node_id"));
}

TEST_F(HubTest, EveryWriteNeedsTheNodesOwnWriteToken)
{
    const auto a = registerNode("lib-a", "Atelier");
    const auto b = registerNode("lib-b", "Bouquinerie");
    // The raw profile text is kept to compare at the end, so that a change to any public field by
    // a refused call would show.
    const auto before = get(a.path()).raw;

    struct Case
    {
        std::string method;
        std::string path;
        Json body;
    };
    // Reads of private data are in the list along with the writes. The last case goes to lib-b's
    // path but names lib-a as the viewer, so the token it needs is lib-a's and lib-b's own is
    // refused.
    const std::vector<Case> writes = {
        {"PUT", a.path(), nodeRecord("lib-a", "Hijacked")},
        {"DELETE", a.path(), nullptr},
        {"GET", a.path() + "/config", nullptr},
        {"PUT", a.path() + "/catalog", Json{{"entries", Json::array()}}},
        {"GET", a.path() + "/stats", nullptr},
        {"GET", a.path() + "/following", nullptr},
        {"POST", a.path() + "/following", Json{{"node_id", "lib-b"}}},
        {"DELETE", a.path() + "/following/lib-b", nullptr},
        {"GET", a.path() + "/followers", nullptr},
        {"GET", a.path() + "/follow-requests", nullptr},
        {"PUT", a.path() + "/followers/contacts", Json{{"contacts", Json::array()}}},
        {"POST", a.path() + "/follows/1/resolve", Json{{"decision", "approve"}}},
        {"POST", a.path() + "/borrow-requests",
         Json{{"lender_node_id", "lib-b"}, {"isbn", "9780000000001"}}},
        {"GET", a.path() + "/borrow-requests/incoming", nullptr},
        {"DELETE", a.path() + "/borrow-requests/outgoing/closed", nullptr},
        {"POST", a.path() + "/borrow-requests/1/cancel", Json::object()},
        {"GET", "/api/directory/nodes/lib-b/catalog?viewer=lib-a", nullptr},
    };
    for (const auto& c : writes) {
        // A null body marks a request sent without one, which differs from Json::object(), sent as
        // "{}".
        const auto text = c.body.is_null() ? std::string() : c.body.dump();
        // Tries no token, a token that is valid for another library, and the right one with a
        // character added, which a comparison of the beginning alone would accept. With 17 cases
        // this makes 51 refused requests.
        for (const std::string& token : {std::string(), b.token, a.token + "x"}) {
            const auto reply = send(c.method, c.path, c.body.is_null() ? nullptr : &text, token);
            // The token's length tells the variants apart in a failure message without printing
            // the token: 0 is the missing one.
            EXPECT_EQ(reply.status, 401) << c.method << " " << c.path << " token=" << token.size();
            // The resolve and cancel cases name id 1, though no follow or loan request exists
            // here. The answer is still 401 and not 404, so the token is checked before the record
            // is looked up.
            EXPECT_EQ(reply.body.value("code", ""), "unauthorized") << reply.raw;
            EXPECT_FALSE(reply.body.value("error", "").empty());
        }
    }
    // A header without the Bearer scheme is no token at all.
    httplib::Headers basic{{"Authorization", "Basic " + a.token}};
    EXPECT_EQ(client->Get(a.path() + "/config", basic)->status, 401);

    // An unknown node answers 404 whatever the token.
    const auto unknown = put("/api/directory/nodes/lib-x", nodeRecord("lib-x", "X"), a.token);
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.body.at("code"), "node_not_found");

    // With the right token the listed PUT would have renamed the library, the DELETE removed it
    // and the POST added a follow; the same profile text and an empty following list show that
    // none took effect.
    EXPECT_EQ(get(a.path()).raw, before);
    EXPECT_TRUE(get(a.path() + "/following", a.token).body.at("follows").empty());
}

TEST_F(HubTest, RecoveryIssuesANewTokenAndTheOldOneStopsWorking)
{
    const auto a = registerNode("lib-a", "Atelier");
    // This code has the length and grouping of a real one, so it is refused for its value with
    // 401. A body without the field, further down, is a 400.
    const auto wrong = post(a.path() + "/recover", Json{{"recovery_code", "0000-0000-0000"}});
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.body.at("error"), "invalid recovery code");
    // The code is real but belongs to lib-a; for an id that is not registered the answer is 404,
    // not 401.
    EXPECT_EQ(
        post("/api/directory/nodes/lib-x/recover", Json{{"recovery_code", a.recoveryCode}}).status,
        404);
    EXPECT_EQ(post(a.path() + "/recover", Json::object()).status, 400);
    EXPECT_EQ(get(a.path() + "/config", a.token).status, 200)
        << "a refused recovery changes nothing";

    // The code is accepted as users write it: grouped with dashes, in lower case.
    std::string typed = a.recoveryCode.substr(0, 4) + "-" + a.recoveryCode.substr(4, 4) + "-" +
                        a.recoveryCode.substr(8);
    // A code such as ABCD1234EFGH is now abcd-1234-efgh. The cast to unsigned char is needed
    // because tolower has undefined behaviour for negative values other than EOF.
    for (auto& c : typed)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto recovered = post(a.path() + "/recover", Json{{"recovery_code", typed}});
    ASSERT_EQ(recovered.status, 200) << recovered.raw;
    const auto newToken = recovered.body.at("write_token").get<std::string>();
    EXPECT_NE(newToken, a.token);
    EXPECT_EQ(recovered.body.at("config").at("node_id"), "lib-a");
    // The reply carries a new token but no code, because recovery leaves the first code valid.
    EXPECT_FALSE(recovered.body.contains("recovery_code"));

    // The same update is sent with both tokens: the replaced one is refused from the moment of
    // recovery, and the new one takes over.
    EXPECT_EQ(put(a.path(), nodeRecord("lib-a", "Old installation"), a.token).status, 401);
    EXPECT_EQ(put(a.path(), nodeRecord("lib-a", "New installation"), newToken).status, 200);
    // The written-down code keeps working.
    EXPECT_EQ(post(a.path() + "/recover", Json{{"recovery_code", a.recoveryCode}}).status, 200);
}

// lib-a first gets a follow, a catalogue and a loan request, so that the checks after the purge
// have something of each kind that could be left behind.
TEST_F(HubTest, PurgeRemovesTheNodeAndARegistrationAfterItIsFresh)
{
    const auto a = registerNode("lib-a", "Atelier");
    const auto b = registerNode("lib-b", "Bouquinerie");
    ASSERT_EQ(post(a.path() + "/following", Json{{"node_id", "lib-b"}}, a.token).status, 201);
    // The entry has nothing but an isbn, and that is enough for a publication to be accepted.
    ASSERT_EQ(put(a.path() + "/catalog", Json{{"entries", {{{"isbn", "9780000000001"}}}}}, a.token)
                  .status,
              200);
    ASSERT_EQ(post(a.path() + "/borrow-requests",
                   Json{{"lender_node_id", "lib-b"}, {"isbn", "9780000000002"}}, a.token)
                  .status,
              201);

    // Registering an id that exists needs its credentials, not a second registration.
    const auto taken = post("/api/directory/nodes", nodeRecord("lib-a", "Impostor"));
    EXPECT_EQ(taken.status, 409);
    EXPECT_EQ(taken.body.at("code"), "node_id_taken");

    const auto purged = del(a.path(), a.token);
    ASSERT_EQ(purged.status, 200) << purged.raw;
    EXPECT_EQ(get(a.path()).status, 404);
    // The token was valid a moment ago, but the answer is 404 rather than 401 because the library
    // itself is gone.
    EXPECT_EQ(get(a.path() + "/config", a.token).status, 404);
    // The purge reaches the other side too: lib-a's follow and its loan request disappear from
    // lib-b's lists, although lib-b did nothing.
    EXPECT_TRUE(get(b.path() + "/followers", b.token).body.at("follows").empty());
    EXPECT_TRUE(get(b.path() + "/borrow-requests/incoming", b.token).body.at("requests").empty());

    const auto fresh = registerNode("lib-a", "Atelier again");
    EXPECT_NE(fresh.token, a.token);
    EXPECT_NE(fresh.recoveryCode, a.recoveryCode);
    // The id exists again, so the old token now gives 401 where it gave 404 after the purge. The
    // old recovery code, checked last, is refused in the same way and cannot take over the new
    // registration.
    EXPECT_EQ(put(a.path(), nodeRecord("lib-a", "Old token"), a.token).status, 401);
    EXPECT_TRUE(get(a.path() + "/catalog").body.at("entries").empty());
    EXPECT_TRUE(get(a.path() + "/following", fresh.token).body.at("follows").empty());
    EXPECT_EQ(post(a.path() + "/recover", Json{{"recovery_code", a.recoveryCode}}).status, 401);
}

TEST_F(HubTest, ListingPagesFiltersAndSearches)
{
    // More registrations from one client than the hub lets anybody make at once.
    server->creationLimiter().setRules(vellumora::hub::CreationRules::unlimited());
    // 45 listed libraries in three countries, two cities in France, and unlisted ones that never
    // appear in any listing.
    const std::vector<std::string> countries = {"FR", "DE", "IT"};
    // The remainders fix the counts expected below. Of i = 0 to 44, each country gets 15, the even
    // values put 23 in city 1001 and the odd ones 22 in city 1002, and the 9 multiples of five are
    // named Bibliothèque. Numbers from 100 to 144 have three digits each, so text order and number
    // order agree.
    for (int i = 0; i < 45; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "lib-%02d", i);
        const std::string name =
            (i % 5 == 0 ? "Bibliothèque " : "Librairie ") + std::to_string(100 + i);
        registerNode(id, name, [&](Json& r) {
            r["location_country"] = countries[static_cast<std::size_t>(i) % 3];
            r["location_city_id"] = i % 2 == 0 ? Json(1001) : Json(1002);
        });
    }
    // If this one leaked into the listing, the pages would add up to 46 and the searches for
    // "biblio" would find 10.
    registerNode("hidden-1", "Bibliothèque secrète", [](Json& r) { r["is_listed"] = false; });

    // Pages of 20 in name order, without overlap, ending with a short page.
    std::vector<std::string> seen;
    std::vector<std::string> names;
    // The loop has no end of its own and relies on a short page: offsets 0, 20 and 40 give 20, 20
    // and 5 libraries. Had the total been a multiple of 20, an empty page would end it.
    for (int offset = 0;; offset += 20) {
        const auto page = get("/api/directory/nodes?limit=20&offset=" + std::to_string(offset));
        ASSERT_EQ(page.status, 200);
        for (const auto& node : page.body.at("nodes"))
            names.push_back(node.at("display_name").get<std::string>());
        const auto ids = nodeIds(page.body);
        seen.insert(seen.end(), ids.begin(), ids.end());
        if (ids.size() < 20)
            break;
    }
    EXPECT_EQ(seen.size(), 45u);
    // A set drops repeats, so 45 ids both in the list and in the set mean that no library came up
    // on two pages.
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 45u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(get("/api/directory/nodes").body.at("nodes").size(), 20u) << "default page is 20";

    struct Case
    {
        std::string query;
        std::size_t expected;
    };
    // Combined filters are intersections. France in city 1002 needs i divisible by three and odd:
    // 3, 9, 15, 21, 27, 33 and 39, so 7. "biblio" in Germany needs a multiple of five that leaves
    // 1 when divided by three: 10, 25 and 40, so 3. "librairie 141" is i = 41 alone. The search
    // without a word returns a default page of 20, and offset 20 is past Italy's 15.
    const std::vector<Case> cases = {
        {"country=FR", 15},
        {"country=fr", 15},
        {"city_id=1001&limit=100", 23},
        {"country=FR&city_id=1002", 7},
        {"q=biblio", 9},            // a word prefix, across the accent
        {"q=BIBLIOTHEQUE", 9},      // case and diacritics folded
        {"q=biblio&country=DE", 3}, // search and filter together
        {"q=librairie%20141", 1},   // every word must match
        {"q=thèque", 0},            // prefixes of words, not inner parts
        {"q=secr%C3%A8te", 0},      // unlisted libraries are never listed
        {"q=%22%2A%28NEAR", 0},     // query syntax is searched for, not run
        {"q=%2A%2A", 20},           // no word at all: no search filter
        {"city_id=1001&limit=11&offset=0", 11},
        {"country=IT&offset=20", 0},
    };
    for (const auto& c : cases) {
        const auto page = get("/api/directory/nodes?" + c.query);
        EXPECT_EQ(page.status, 200) << c.query << ": " << page.raw;
        EXPECT_EQ(page.body.at("nodes").size(), c.expected) << c.query;
    }
    // The table compares sizes, which a wrong set of three would also satisfy, so this query is
    // run again to look at the libraries themselves. The accent is still in the name although the
    // search ignores it.
    const auto german = get("/api/directory/nodes?q=biblio&country=DE");
    for (const auto& node : german.body.at("nodes")) {
        EXPECT_EQ(node.at("location_country"), "DE");
        EXPECT_THAT(node.at("display_name").get<std::string>(), HasSubstr("Bibliothèque"));
    }
}

TEST_F(HubTest, BadInputIsRefusedWithAClearErrorAndChangesNothing)
{
    const auto a = registerNode("lib-a", "Atelier");
    const auto profileBefore = get(a.path()).raw;

    // Changes one field of an otherwise complete record, so a refusal can be put down to that
    // field. The value is a Json and not a string so that wrong types can be sent too.
    const auto withField = [](const char* key, Json value) {
        auto record = nodeRecord("lib-new", "New");
        record[key] = std::move(value);
        return record.dump();
    };
    // withField can set a field but not remove one, so the record without a name is built
    // separately.
    auto withoutName = nodeRecord("lib-new", "New");
    withoutName.erase("display_name");

    struct Case
    {
        std::string name;
        std::string method;
        std::string path;
        std::string body;
        int status;
        std::string code;
    };
    const std::string nodes = "/api/directory/nodes";
    // The codes tell where the fault lies: invalid_json for a body that is not a JSON object,
    // invalid_field for a value inside it, invalid_request for a query parameter. Some cases sit
    // near a limit: an id of 65 characters is refused, and so is limit=1000, while the listing
    // test uses limit=100. In the country filter, F%3B decodes to "F;".
    const std::vector<Case> cases = {
        {"malformed JSON", "POST", nodes, "{\"node_id\": ", 400, "invalid_json"},
        {"array body", "POST", nodes, "[1, 2]", 400, "invalid_json"},
        {"missing name", "POST", nodes, withoutName.dump(), 400, "invalid_field"},
        {"blank name", "POST", nodes, withField("display_name", "   "), 400, "invalid_field"},
        {"count as text", "POST", nodes, withField("book_count", "12"), 400, "invalid_field"},
        {"negative count", "POST", nodes, withField("book_count", -1), 400, "invalid_field"},
        {"bool as number", "POST", nodes, withField("is_listed", 1), 400, "invalid_field"},
        {"node id with slash", "POST", nodes, withField("node_id", "a/b"), 400, "invalid_field"},
        {"node id too long", "POST", nodes, withField("node_id", std::string(65, 'a')), 400,
         "invalid_field"},
        {"city zero", "POST", nodes, withField("location_city_id", 0), 400, "invalid_field"},
        {"country digits", "POST", nodes, withField("location_country", "F1"), 400,
         "invalid_field"},
        {"oversized registration", "POST", nodes,
         withField("description", std::string(70 * 1024, 'x')), 413, "body_too_large"},
        {"update with bad JSON", "PUT", a.path(), "not json", 400, "invalid_json"},
        {"limit zero", "GET", nodes + "?limit=0", "", 400, "invalid_request"},
        {"limit too large", "GET", nodes + "?limit=1000", "", 400, "invalid_request"},
        {"limit not a number", "GET", nodes + "?limit=ten", "", 400, "invalid_request"},
        {"bad country filter", "GET", nodes + "?country=F%3B", "", 400, "invalid_request"},
        {"unknown profile", "GET", nodes + "/lib-zz", "", 404, "node_not_found"},
        {"unknown path", "GET", "/api/directory/elsewhere", "", 404, "not_found"},
    };
    for (const auto& c : cases) {
        // An empty string in the table means that no body is sent. The PUT carries a valid token,
        // so its 400 comes from the body and not from a missing credential; the other cases need
        // none.
        const auto reply = send(c.method, c.path, c.body.empty() ? nullptr : &c.body,
                                c.method == "PUT" ? a.token : std::string());
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.raw;
        EXPECT_EQ(reply.body.value("code", ""), c.code) << c.name;
        EXPECT_FALSE(reply.body.value("error", "").empty()) << c.name;
    }
    // Most of the refused registrations used this id, so a 404 shows that none of them was stored
    // in part.
    EXPECT_EQ(get(nodes + "/lib-new").status, 404);
    EXPECT_EQ(get(a.path()).raw, profileBefore);

    // A body beyond the server's own limit is refused before any route reads it.
    const std::string huge(33 * 1024 * 1024, ' ');
    // The path and token are valid, which rules out 404 and 401 and leaves the 33 MiB size as the
    // reason for the refusal.
    const auto tooLarge = send("PUT", a.path() + "/catalog", &huge, a.token);
    EXPECT_EQ(tooLarge.status, 413);
}

TEST_F(HubTest, CredentialsNeverReachTheLog)
{
    const auto a = registerNode("lib-a", "Atelier");
    const auto recovered = post(a.path() + "/recover", Json{{"recovery_code", a.recoveryCode}});
    const auto newToken = recovered.body.at("write_token").get<std::string>();
    // The first update uses the current token and the second the one that recovery replaced, so
    // the log has to cover an accepted and a refused request.
    put(a.path(), nodeRecord("lib-a", "Atelier"), newToken);
    put(a.path(), nodeRecord("lib-a", "Atelier"), a.token);
    get("/api/directory/nodes/lib-a/catalog?viewer=lib-a", newToken);

    // Five requests were made: the registration, the recovery, two updates and the catalogue read.
    // Fewer lines would mean that some of them were not searched.
    const auto lines = logLines(5);
    ASSERT_GE(lines.size(), 5u);
    // Finding a known request shows that the lines really describe this traffic; otherwise the
    // absence of secrets would say little.
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("POST /api/directory/nodes 201")));
    for (const auto& line : lines) {
        for (const auto& secret : {a.token, a.recoveryCode, newToken, std::string("relay-secret")})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

TEST_F(HubTest, OverlappingRequestsFromManyClientsAreAllServed)
{
    // All of them from one address, which may register only a few libraries at once.
    server->creationLimiter().setRules(vellumora::hub::CreationRules::unlimited());
    const auto hubNode = registerNode("lib-hub", "Hub library");
    constexpr int kClients = 8;
    std::vector<std::thread> threads;
    // One counter per client, allocated before the threads start: a thread writes to its own
    // element alone, so no lock is needed.
    std::vector<int> failures(kClients, 0);
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            // A client of its own gives the thread a separate connection, so that requests can
            // overlap at the hub.
            httplib::Client own("127.0.0.1", server->port());
            const auto id = "par-" + std::to_string(i);
            const auto created = own.Post("/api/directory/nodes",
                                          nodeRecord(id, "Parallel " + std::to_string(i)).dump(),
                                          "application/json");
            // The result is tested before it is dereferenced, because httplib gives an empty one
            // when no response arrived. The thread then stops, as the steps below need the token
            // from this reply.
            if (!created || created->status != 201) {
                ++failures[static_cast<std::size_t>(i)];
                return;
            }
            const auto token = Json::parse(created->body).at("write_token").get<std::string>();
            const httplib::Headers auth{{"Authorization", "Bearer " + token}};
            // Ten rounds of two reads from eight clients make 160 reads, which can run alongside
            // the other clients' registrations. The size of the search result is not checked here,
            // since it depends on how many have registered by then.
            for (int round = 0; round < 10; ++round) {
                const auto page = own.Get("/api/directory/nodes?q=parallel");
                const auto profile = own.Get("/api/directory/nodes/lib-hub");
                if (!page || page->status != 200 || !profile || profile->status != 200)
                    ++failures[static_cast<std::size_t>(i)];
            }
            const auto followed = own.Post("/api/directory/nodes/" + id + "/following", auth,
                                           R"({"node_id":"lib-hub"})", "application/json");
            if (!followed || followed->status != 201)
                ++failures[static_cast<std::size_t>(i)];
        });
    }
    // The counters may be read only after the joins, which also ensure that the registrations and
    // follows checked below have been answered.
    for (auto& thread : threads)
        thread.join();
    // Comparing the whole vector shows in a failure which client went wrong and how often.
    EXPECT_EQ(failures, std::vector<int>(kClients, 0));
    // Eight matches fit in the default page of 20, so no limit is needed. The library the clients
    // follow is named "Hub library" and does not match the search.
    EXPECT_EQ(get("/api/directory/nodes?q=parallel").body.at("nodes").size(),
              static_cast<std::size_t>(kClients));
    EXPECT_EQ(get(hubNode.path() + "/followers", hubNode.token).body.at("follows").size(),
              static_cast<std::size_t>(kClients));
}
