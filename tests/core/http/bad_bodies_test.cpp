// Bodies that are not JSON, miss a required key or hold a value of the wrong kind get 400 with an
// "error" text from every endpoint that takes a body, and change nothing in the database.

#include "http/local_api_fixture.h"

using namespace vellumora;
using Json = nlohmann::ordered_json;

namespace {

// Sends every endpoint that takes a body a table of bad requests and expects each to be refused
// without a trace. The table is built first as plain values; the test then prepares a library, a
// book, a copy and a profile, so that a request wrongly accepted has something real to alter. One
// database snapshot taken after that preparation is the reference for the comparison made after
// every request.
struct BadBody
{
    const char* method;
    const char* path;
    // Raw text rather than a Json value, because some cases, such as the unclosed object, cannot
    // be held as parsed JSON.
    std::string body;
};

std::vector<BadBody> badBodies()
{
    std::vector<BadBody> cases;
    // Copies each text into the table, since the initializer list's strings are gone once the call
    // ends.
    const auto add = [&](const char* method, const char* path,
                         std::initializer_list<std::string> bodies) {
        for (const auto& body : bodies)
            cases.push_back({method, path, body});
    };
    // Not JSON, or not an object, for every endpoint that reads a body.
    for (const auto& [method, path] :
         std::vector<std::pair<const char*, const char*>>{{"POST", "/api/setup"},
                                                          {"POST", "/api/library/config"},
                                                          {"PUT", "/api/profile"},
                                                          {"PUT", "/api/user/config"},
                                                          {"POST", "/api/sales"},
                                                          {"POST", "/api/auth/login"},
                                                          {"POST", "/api/auth/login-mfa"},
                                                          {"POST", "/api/auth/2fa/verify"},
                                                          {"POST", "/api/import"}})
        add(method, path, {"", "{\"unclosed\": ", "[1, 2]", "\"text\"", "null"});

    // Bodies that test a later key carry the good name "A", so only that key can be the reason for
    // refusal. Latitude 91 and longitude -181 lie one degree outside the ranges of ±90 and ±180.
    add("POST", "/api/setup",
        {R"({})", R"({"library_name": null})", R"({"library_name": 5})",
         R"({"library_name": "   "})", R"({"library_name": "A", "latitude": "north"})",
         R"({"library_name": "A", "latitude": 91})", R"({"library_name": "A", "longitude": -181})",
         R"({"library_name": "A", "share_location": "yes"})",
         R"({"library_name": "A", "profile_type": 3})", R"({"library_name": "A", "theme": []})"});
    // The last body pairs a good name with a bad latitude: storing "B" before checking the
    // latitude would show up in the snapshot.
    add("POST", "/api/library/config",
        {R"({"name": 3})", R"({"name": ""})", R"({"description": false})", R"({"longitude": 200})",
         R"({"name": "B", "latitude": {}})"});
    add("PUT", "/api/profile",
        {R"({})", R"({"unknown": 1})", R"({"enabled_modules": "games"})",
         R"({"enabled_modules": [1]})", R"({"avatar_config": "robot"})", R"({"api_keys": ["k"]})",
         R"({"api_keys": {"google_books": 5}})", R"({"fallback_preferences": {"bnf": "yes"}})",
         // One good part and one bad: nothing of either is stored.
         R"({"enabled_modules": ["games"], "api_keys": {"google_books": 5}})",
         R"({"avatar_config": {"seed": "x"}, "fallback_preferences": []})"});
    // Kinds that a lenient conversion would let through: 12.5 could be cut to 12 and true read as
    // 1, so the kind must be checked before the value is taken.
    add("PUT", "/api/user/config",
        {R"({})", R"({"reading_goal_yearly": null})", R"({"reading_goal_yearly": "12"})",
         R"({"reading_goal_yearly": 12.5})", R"({"reading_goal_yearly": -1})",
         R"({"reading_goal_yearly": true})"});
    // Copy 1 exists when these are sent, so a sale accepted by mistake would be recorded. A
    // copy_id of 1.5 cut to 1 would hit that very copy. As signed 64-bit numbers,
    // 18446744073709551615 would become -1 and 9223372036854775808 the lowest negative value.
    add("POST", "/api/sales",
        {R"({})", R"({"copy_id": 1})", R"({"sale_price": 3})",
         R"({"copy_id": "1", "sale_price": 3})", R"({"copy_id": 1.5, "sale_price": 3})",
         R"({"copy_id": 1, "sale_price": "3"})", R"({"copy_id": 1, "sale_price": -2})",
         R"({"copy_id": 1, "sale_price": 3, "contact_id": "x"})",
         R"({"copy_id": 1, "sale_price": 3, "notes": 5})",
         // Beyond the signed range: must not wrap to a negative id.
         R"({"copy_id": 18446744073709551615, "sale_price": 3})",
         R"({"copy_id": 1, "sale_price": 3, "contact_id": 9223372036854775808})"});
    add("POST", "/api/auth/login",
        {R"({})", R"({"username": "a"})", R"({"password": "a"})",
         R"({"username": 1, "password": "x"})", R"({"username": "a", "password": 1})"});
    add("POST", "/api/auth/login-mfa",
        {R"({"username": "a", "password": "b"})",
         R"({"username": "a", "password": "b", "code": 1})"});
    add("POST", "/api/auth/2fa/verify",
        {R"({})", R"({"secret": "ABC"})", R"({"secret": 1, "code": "123456"})"});
    return cases;
}

class BadBodies : public vellumora::testing::LocalApiFixture
{
};

} // namespace

TEST_F(BadBodies, AreRefusedWith400AndChangeNothing)
{
    ASSERT_EQ(post("/api/setup", Json{{"library_name", "Lilas"}}).status, 200);
    const auto book = createBook("Dune");
    // The id is fixed at 1 because the sales bodies name copy 1.
    exec("INSERT INTO copies (id, book_id, library_id, status, created_at, updated_at) VALUES "
         "(1, " +
         std::to_string(*book.id) + ", 1, 'available', 't', 't')");
    ASSERT_EQ(put("/api/profile", Json{{"enabled_modules", {"quotes"}}}).status, 200);

    // Taken after all the preparation and never refreshed: once a request changes something, its
    // own case and those after it fail, so the first label reported is the one to look at.
    const auto before = snapshot();
    for (const auto& c : badBodies()) {
        const auto reply = send(c.method, c.path, c.body);
        const auto label = std::string(c.method) + " " + c.path + " " + c.body;
        EXPECT_EQ(reply.status, 400) << label << " → " << reply.raw;
        // The order of the checks matters: indexing by key throws on a body that is not an object,
        // and reading a text throws on a value of another kind.
        EXPECT_TRUE(reply.body.is_object() && reply.body["error"].is_string() &&
                    !reply.body["error"].get<std::string>().empty())
            << label << " → " << reply.raw;
        EXPECT_EQ(snapshot(), before) << label;
    }
}
