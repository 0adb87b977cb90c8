// First-run set-up, the library configuration and the profile on the local API.

#include "http/local_api_fixture.h"

#include "core/account/profile_settings.h"
#include "core/catalogues/search_sources.h"
#include "core/core_context.h"
#include "core/gamification/gamification_settings.h"
#include "core/store/library/search_settings.h"
#include "core/store/library/settings_repository.h"

#include <nlohmann/json.hpp>

using namespace vellumora;
using namespace vellumora::core;
using vellumora::testing::ApiReply;
using Json = nlohmann::ordered_json;

namespace {

class LibrarySetup : public vellumora::testing::LocalApiFixture
{
protected:
    // Only the name and the profile type carry a value; the other keys are present but null.
    static Json setupBody(const std::string& name)
    {
        return Json{{"library_name", name},         {"library_description", nullptr},
                    {"profile_type", "individual"}, {"theme", nullptr},
                    {"latitude", nullptr},          {"longitude", nullptr},
                    {"share_location", nullptr}};
    }
    // Both flags go out as false whatever is stored, and the tags as an empty list, so a rename
    // test can tell whether such values overwrite the configuration.
    static Json renameBody(const std::string& name)
    {
        return Json{{"name", name},
                    {"description", nullptr},
                    {"profile_type", nullptr},
                    {"tags", Json::array()},
                    {"latitude", nullptr},
                    {"longitude", nullptr},
                    {"share_location", false},
                    {"show_borrowed_books", false}};
    }
    // Reads the settings from the core's own database, past the HTTP API, so a test sees what a
    // PUT really stored. Each call builds a new object on the database of the running core.
    account::ProfileSettings profile()
    {
        return account::ProfileSettings(*core::CoreContext::instance().database());
    }
};

} // namespace

TEST_F(LibrarySetup, SetUpCreatesOneLibraryRowAndRepeatsKeepIt)
{
    // Before the set-up the configuration still answers, with the defaults.
    auto config = get("/api/config");
    ASSERT_EQ(config.status, 200);
    // A null id is how a caller tells that no library row exists yet, although the status is 200.
    EXPECT_TRUE(config.body["id"].is_null());
    EXPECT_EQ(config.body["show_borrowed_books"], true);
    EXPECT_EQ(config.body["share_location"], false);
    EXPECT_EQ(config.body["profile_type"], "individual");

    // The first set-up gives the ids; the second one, with another name, must return the same
    // library_id while the name changes from "Bibliothèque des Lilas" to "Les Lilas".
    const auto first = post("/api/setup", setupBody("Bibliothèque des Lilas"));
    ASSERT_EQ(first.status, 200) << first.raw;
    EXPECT_EQ(first.body["success"], true);
    EXPECT_TRUE(first.body["user_id"].is_number_integer());
    ASSERT_TRUE(first.body["library_id"].is_number_integer());

    // The application runs the set-up again when a copy finds no library row: same row.
    const auto again = post("/api/setup", setupBody("Les Lilas"));
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.body["library_id"], first.body["library_id"]);

    config = get("/api/config");
    // The configuration's id is the library_id that the set-up answered, no longer null.
    EXPECT_EQ(config.body["id"], first.body["library_id"]);
    EXPECT_EQ(config.body["name"], "Les Lilas");
    EXPECT_EQ(config.body["library_name"], "Les Lilas");
    // The bridge reads the same name.
    EXPECT_EQ(core::CoreContext::instance().libraryName(), "Les Lilas");
    // Only the presence of the keys is checked here: a key whose value is null passes as well,
    // since contains looks at the name alone.
    for (const char* key :
         {"description", "latitude", "longitude", "relay_url", "mailbox_id", "relay_write_token",
          "ed25519_public_key", "x25519_public_key", "library_uuid"})
        EXPECT_TRUE(config.body.contains(key)) << key;
}

TEST_F(LibrarySetup, ConfigurationChangesKeepWhatTheBodyLeavesOut)
{
    // The library row must be there first; the two changes below then work on it, the first with
    // real values and the second with nulls.
    ASSERT_EQ(post("/api/setup", setupBody("Lilas")).status, 200);
    auto changed = post("/api/library/config", Json{{"name", "Lilas"},
                                                    {"description", "Romans et poésie"},
                                                    {"profile_type", "bookseller"},
                                                    {"latitude", 48.85},
                                                    {"longitude", 2.35}});
    ASSERT_EQ(changed.status, 200) << changed.raw;

    // A rename as the application sends it: nulls and the two placeholder flags change nothing.
    changed = post("/api/library/config", renameBody("Les Lilas"));
    ASSERT_EQ(changed.status, 200);
    const auto config = get("/api/config").body;
    EXPECT_EQ(config["name"], "Les Lilas");
    // The rename sent null here, so the text of the first change must survive. The profile type
    // and the coordinates follow the same rule.
    EXPECT_EQ(config["description"], "Romans et poésie");
    EXPECT_EQ(config["profile_type"], "bookseller");
    EXPECT_DOUBLE_EQ(config["latitude"].get<double>(), 48.85);
    EXPECT_DOUBLE_EQ(config["longitude"].get<double>(), 2.35);
    // This is the telling flag: the rename sent false, yet the default true remains.
    // share_location is false both by default and in the rename, so its check cannot tell the two
    // apart.
    EXPECT_EQ(config["show_borrowed_books"], true);
    EXPECT_EQ(config["share_location"], false);
}

TEST_F(LibrarySetup, ConfigurationShowsTheLibraryIdentityAndNoMailbox)
{
    bool created = false;
    // The identity is created under this uuid before the configuration is read, so the reply below
    // has keys to show.
    const auto identity = core::CoreContext::instance().initIdentity("lib-uuid-1", created);
    const auto config = get("/api/config").body;
    EXPECT_EQ(config["library_uuid"], "lib-uuid-1");
    ASSERT_TRUE(config["ed25519_public_key"].is_string());
    // An Ed25519 public key has 32 bytes; written in hexadecimal, with two digits a byte, that
    // makes 64 characters.
    EXPECT_EQ(config["ed25519_public_key"].get<std::string>().size(), 64u);
    // No relay mailbox yet (the relay set-up tests cover the configured one).
    EXPECT_TRUE(config["mailbox_id"].is_null());
    EXPECT_TRUE(config["relay_write_token"].is_null());

    // A process that has not opened the identity this run still shows the stored keys.
    restartCore();
    // The right-hand side is the reply read before the restart, so equality means that the key
    // came back from storage and was not made anew.
    EXPECT_EQ(get("/api/config").body["ed25519_public_key"], config["ed25519_public_key"]);
}

TEST_F(LibrarySetup, ProfileStoresModulesAvatarSearchSourcesAndSealedApiKeys)
{
    const Json avatar = {{"style", "adventurer"}, {"seed", "Ada"}};
    // Two plain strings in braces become a JSON array, while braces around key and value pairs, as
    // in the avatar, become an object.
    auto reply = put("/api/profile", Json{{"enabled_modules", {"gamification", "commerce"}}});
    ASSERT_EQ(reply.status, 200) << reply.raw;
    // Each PUT carries a single section. The checks after the four calls find all of them, so a
    // section left out of a body must keep its stored value.
    ASSERT_EQ(put("/api/profile", Json{{"avatar_config", avatar}}).status, 200);
    ASSERT_EQ(put("/api/profile", Json{{"fallback_preferences", {{"google_books", true}}}}).status,
              200);
    ASSERT_EQ(put("/api/profile", Json{{"api_keys", {{"google_books", "AIza-secret-key"}}}}).status,
              200);

    EXPECT_EQ(profile().enabledModules(), (std::vector<std::string>{"gamification", "commerce"}));
    EXPECT_EQ(profile().avatarConfig(), avatar);
    EXPECT_EQ(profile().apiKeys().at("google_books"), "AIza-secret-key");
    // The switches are the ones the book search reads; the others keep their defaults.
    const auto sources = store::readSearchSettings(*core::CoreContext::instance().database());
    // Only google_books was sent. openlibrary on the next line was never mentioned, so its true
    // comes from the defaults.
    EXPECT_EQ(*sources.enabledSources.find("google_books"), true);
    EXPECT_EQ(*sources.enabledSources.find("openlibrary"), true);
    // The key is nowhere in the database in clear.
    EXPECT_EQ(snapshot().find("AIza-secret-key"), std::string::npos);
    // The look-ups use it; the user status reports the switches and that a key is stored, as the
    // bridge does, never the key.
    EXPECT_EQ(catalogues::SearchSources::current().googleBooksApiKey, "AIza-secret-key");
    EXPECT_TRUE(catalogues::SearchSources::current().googleBooks);
    auto status = get("/api/user/status");
    ASSERT_EQ(status.status, 200) << status.raw;
    // The search covers the raw reply, so the key may not appear under any field, not only under
    // api_keys.
    EXPECT_EQ(status.raw.find("AIza-secret-key"), std::string::npos);
    // The whole object is compared: a stored key shows as true under its provider, and no other
    // provider is listed.
    EXPECT_EQ(status.body["config"]["api_keys"], (Json{{"google_books", true}}));
    EXPECT_EQ(status.body["config"]["fallback_preferences"]["google_books"], true);
    EXPECT_EQ(status.body["config"]["fallback_preferences"]["openlibrary"], true);
    EXPECT_EQ(status.body["config"]["enabled_modules"], (Json{"gamification", "commerce"}));
    // The gamification part of the configuration stays.
    EXPECT_TRUE(status.body["config"].contains("reading_goal_yearly"));

    // An empty key removes it; other keys stay.
    ASSERT_EQ(put("/api/profile", Json{{"api_keys", {{"other", "k2"}}}}).status, 200);
    // This body names google_books only, so "other", stored one line earlier, must survive: keys
    // are merged one by one, and the map is not replaced as a whole.
    ASSERT_EQ(put("/api/profile", Json{{"api_keys", {{"google_books", ""}}}}).status, 200);
    EXPECT_EQ(profile().apiKeys(), (std::map<std::string, std::string>{{"other", "k2"}}));
    // A null removes a key just as the empty string does, which leaves the map empty.
    ASSERT_EQ(put("/api/profile", Json{{"api_keys", {{"other", nullptr}}}}).status, 200);
    EXPECT_TRUE(profile().apiKeys().empty());
    // With no key left the status still has the field, as an empty object rather than null.
    EXPECT_EQ(get("/api/user/status").body["config"]["api_keys"], Json::object());
    EXPECT_EQ(catalogues::SearchSources::current().googleBooksApiKey, "");
}

// One value is followed through three places: the number 24 in the request, the text "24" in the
// settings table and the number 24 that the gamification code reads back.
TEST_F(LibrarySetup, ReadingGoalIsTheSettingGamificationReads)
{
    const auto reply = put("/api/user/config", Json{{"reading_goal_yearly", 24}});
    ASSERT_EQ(reply.status, 200) << reply.raw;
    EXPECT_EQ(reply.body["message"], "Config updated successfully");
    EXPECT_EQ(store::SettingsRepository(*core::CoreContext::instance().database())
                  .get("reading_goal_yearly"),
              "24");
    // The goal is read by the function gamification itself uses, so a change of the key name or of
    // the stored format on one side alone fails here.
    EXPECT_EQ(core::CoreContext::instance().database()->read([](SQLite::Database& db) {
        return core::gamification::settings::readingGoal(db);
    }),
              24);
}

TEST_F(LibrarySetup, McpConfigurationNamesThisServerWhileTheModuleIsOn)
{
    // Returns the status so that callers can compare it, and checks the address on the way when
    // there is one.
    const auto served = [&] {
        const auto reply = get("/api/integrations/mcp-config");
        // A refusal has no configuration to look into, so the lambda returns before it parses.
        if (reply.status != 200)
            return reply.status;
        // config_json is a string that itself holds JSON, so it is parsed a second time.
        const auto config = Json::parse(reply.body["config_json"].get<std::string>());
        // The port is the one this fixture's server got at its start, so the expected address is
        // built at run time.
        EXPECT_EQ(config["mcpServers"]["vellumora"]["url"],
                  "http://127.0.0.1:" + std::to_string(port) + "/api");
        return reply.status;
    };
    // No list at all and an empty list are different states: the first serves the configuration,
    // while the second, sent in the loop below, answers 403.
    EXPECT_EQ(served(), 200) << "a core never sent a module list";
    // What the settings page sends as the switch changes.
    for (const auto& [modules, status] :
         std::vector<std::pair<Json, int>>{{Json::array({"network", "mcp"}), 200},
                                           {Json::array({"network", "games"}), 403},
                                           {Json::array(), 403},
                                           {Json::array({"mcp"}), 200}}) {
        // The rows run in order on one core. The last one puts "mcp" back after two refusals,
        // which shows that the switch works both ways.
        ASSERT_EQ(put("/api/profile", Json{{"enabled_modules", modules}}).status, 200);
        EXPECT_EQ(served(), status) << modules;
    }
}
