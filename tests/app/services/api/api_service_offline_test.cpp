// The system, account, sales and transfer endpoints where no core server answers: bridge mode with
// the local server down (fallback answers, what is kept locally, what is rethrown), answers made
// without any request, and the client's own reading of the server's replies.

#include "app/services/api/api_service_fixture.h"

#include "services/translation_service.h"
#include "utils/files/picked_file.h"

#include <QTemporaryDir>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;
using Kind = ApiRequestError::Kind;

namespace {

class ApiOfflineTest : public ApiServiceTest
{
protected:
    void SetUp() override
    {
        ApiServiceTest::SetUp();
        // The local server is down and cannot be restarted.
        ApiService::setHttpPort(closedPort());
        ApiService::markServerUnhealthy();
    }

    ApiService bridge{AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true};
};

TEST_F(ApiOfflineTest, LibraryConfigFallsBackToStoredPreferencesAndBridgeKeys)
{
    awaitTask(TranslationService::loadTranslations());
    ffi->publicKeys = R"({"ed25519":"aa11","x25519":"bb22"})";
    prefs().setString("languageCode", "fr");
    prefs().setString("library_uuid", "uuid-1");

    ApiResponse reply = awaitTask(bridge.getLibraryConfig());
    EXPECT_TRUE(reply.hasStatus(200));
    EXPECT_EQ(reply.requestPath, "/api/config");
    EXPECT_EQ(reply.data, ordered_json::parse(R"({
        "library_uuid": "uuid-1", "library_name": "Ma bibliothèque", "name": "Ma bibliothèque",
        "description": "", "show_borrowed_books": true, "share_location": false,
        "profile_type": "individual", "latitude": null, "longitude": null,
        "ed25519_public_key": "aa11", "x25519_public_key": "bb22"})"));

    // The settings store's name comes before the translation, the set-up's name before both.
    prefs().setString("libraryName", "Maison");
    EXPECT_EQ(awaitTask(bridge.getLibraryConfig()).data["name"], "Maison");
    prefs().setString("ffi_library_name", "Les Livres");
    prefs().setString("ffi_library_description", "Chez nous");
    prefs().setBool("ffi_show_borrowed_books", false);
    prefs().setInt("ffi_latitude", 48); // a whole number written as such still reads as a real
    prefs().setDouble("ffi_longitude", 2.35);
    prefs().setString("ffi_share_location", "yes"); // of the wrong type: read as unset
    ffi->publicKeys.reset();
    reply = awaitTask(bridge.getLibraryConfig());
    EXPECT_EQ(reply.data["library_name"], "Les Livres");
    EXPECT_EQ(reply.data["description"], "Chez nous");
    EXPECT_EQ(reply.data["show_borrowed_books"], false);
    EXPECT_EQ(reply.data["share_location"], false);
    EXPECT_EQ(reply.data["latitude"], 48.0);
    EXPECT_EQ(reply.data["longitude"], 2.35);
    EXPECT_TRUE(reply.data["ed25519_public_key"].is_null());
}

TEST_F(ApiOfflineTest, LibraryConfigFromTheLocalServerTakesDefaultsForWhatItLacks)
{
    LoopbackServer server([](httplib::Server& s) {
        s.Get("/api/config", [](const httplib::Request& req, httplib::Response& res) {
            // The bridge-mode client addresses the server by the name "localhost".
            const bool byName = req.get_header_value("Host").rfind("localhost:", 0) == 0;
            res.set_content(byName ? R"({"name": null, "share_location": true,
                                         "relay_url": "https://relay.test", "library_uuid": "u-2",
                                         "ed25519_public_key": "server-key"})"
                                   : R"({"name": "wrong host"})",
                            "application/json");
        });
    });
    ApiService::setHttpPort(server.port());
    ffi->publicKeys = R"({"ed25519":"bridge","x25519":"bridge"})";
    prefs().setString("library_uuid", "u-1");
    prefs().setString("ffi_library_name", "not read when the server answers");
    prefs().setString("libraryName", "Maison");

    const ApiResponse reply = awaitTask(bridge.getLibraryConfig());
    EXPECT_EQ(reply.data, ordered_json::parse(R"({
        "library_uuid": "u-2", "library_name": "Maison", "name": "Maison", "description": "",
        "show_borrowed_books": true, "share_location": true, "profile_type": "individual",
        "latitude": null, "longitude": null, "relay_url": "https://relay.test",
        "mailbox_id": null, "relay_write_token": null, "ed25519_public_key": "server-key",
        "x25519_public_key": null})"));
}

TEST_F(ApiOfflineTest, ProfileApiKeysAreSavedOnlyInTheCore)
{
    // Copies an older version kept on this side.
    prefs().setString("ffi_api_keys", R"({"google_books":"old"})");
    store->put("ffi_api_keys", R"({"google_books":"older"})");
    LogCapture log;

    // Without the core's server a key cannot be saved: the caller hears so and nothing is kept
    // here; the search-source switches are kept.
    ApiResponse reply = awaitTask(
        bridge.updateProfile({{"api_keys", {{"google_books", "secret-key"}, {"isbndb", nullptr}}},
                              {"fallback_preferences", {{"google_books", true}}}}));
    EXPECT_TRUE(reply.hasStatus(503));
    EXPECT_TRUE(reply.data["error"].get<std::string>().starts_with("Profile not saved: "));
    EXPECT_EQ(log.count("❌ updateProfile: embedded HTTP server not available"), 1);
    EXPECT_EQ(store->peek("ffi_api_keys"), R"({"google_books":"older"})");
    EXPECT_EQ(prefs().getString("ffi_fallback_preferences"), R"({"google_books":true})");

    // The switches are kept here too, but the core asks the catalogues: without it the caller
    // hears that they were not saved.
    reply = awaitTask(bridge.updateProfile({{"fallback_preferences", {{"bnf", false}}}}));
    EXPECT_TRUE(reply.hasStatus(503));
    EXPECT_EQ(prefs().getString("ffi_fallback_preferences"), R"({"bnf":false})");
    // The module list lives only in the core too.
    const int writes = store->writes;
    reply = awaitTask(bridge.updateProfile({{"enabled_modules", {"loans"}}}));
    EXPECT_TRUE(reply.hasStatus(503));
    EXPECT_EQ(store->writes, writes);
    EXPECT_EQ(log.count("secret-key"), 0);
}

TEST_F(ApiOfflineTest, ProfileSentToTheLocalServerWhenItAnswers)
{
    std::string received;
    int status = 200;
    LoopbackServer server([&](httplib::Server& s) {
        s.Get("/api/health", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json");
        });
        s.Put("/api/profile", [&](const httplib::Request& req, httplib::Response& res) {
            received = req.body;
            res.status = status;
            res.set_content(R"({"updated":true})", "application/json");
        });
    });
    ApiService::setHttpPort(server.port());
    const ordered_json profile = {{"enabled_modules", {"loans", "games"}}};

    ApiResponse reply = awaitTask(bridge.updateProfile(profile));
    EXPECT_EQ(reply.data, ordered_json::parse(R"({"updated":true})"));
    EXPECT_EQ(ordered_json::parse(received), profile);

    status = 400; // the server refused the module list: the caller must hear of it
    reply = awaitTask(bridge.updateProfile(profile));
    EXPECT_TRUE(reply.hasStatus(503));
    EXPECT_TRUE(reply.data["error"].get<std::string>().starts_with("Profile not saved: "));
    EXPECT_TRUE(ApiService::serverHealthy()); // an answer is no connection failure

    // A key reaches the core and nothing else: the copies an older version kept here go.
    prefs().setString("ffi_api_keys", R"({"google_books":"old"})");
    store->put("ffi_api_keys", R"({"google_books":"older"})");
    status = 200;
    const ordered_json keys = {{"api_keys", {{"google_books", "secret-key"}}}};
    reply = awaitTask(bridge.updateProfile(keys));
    EXPECT_EQ(reply.data, ordered_json::parse(R"({"updated":true})"));
    EXPECT_EQ(ordered_json::parse(received), keys);
    EXPECT_FALSE(prefs().contains("ffi_api_keys"));
    EXPECT_FALSE(store->peek("ffi_api_keys").has_value());
    status = 400;

    // Search sources the server refuses are reported as not saved.
    reply = awaitTask(bridge.updateProfile({{"fallback_preferences", {{"google_books", false}}}}));
    EXPECT_TRUE(reply.hasStatus(503));
    EXPECT_EQ(prefs().getString("ffi_fallback_preferences"), R"({"google_books":false})");
}

TEST_F(ApiOfflineTest, BrokenBackupFilesAnswer500WithoutAnyRequest)
{
    LoopbackServer server([](httplib::Server&) {});
    ApiService http(AuthService(), server.base());
    ApiService::setHttpPort(server.port());
    struct Case
    {
        QByteArray bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {QByteArray("{\"books\": [\"\xff\xfe\"]}"), "not valid UTF-8"},
        {QByteArray("{\"books\": ["), "not valid JSON"},
        {QByteArray(), "not valid JSON"},
    };
    // With the file's path too: the broken file is never handed to the core to read.
    QTemporaryDir files;
    const QString chosen = files.filePath(QStringLiteral("broken.json"));
    for (ApiService* api : {&bridge, &http}) {
        for (const Case& c : cases) {
            QFile file(chosen);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
            file.close();
            // As given, and as the settings read the file: with room for the parser after it,
            // where it is checked without a copy and no further than its end.
            const QByteArray read = PickedFile::read(chosen, PickedFile::kMaxCatalogueJsonBytes,
                                                     PickedFile::kParserReadAhead);
            ASSERT_EQ(read, c.bytes);
            for (const QByteArray& bytes : {c.bytes, read}) {
                const ApiResponse reply = awaitTask(api->importBackup(bytes, chosen));
                EXPECT_TRUE(reply.hasStatus(500));
                EXPECT_EQ(reply.requestPath, "/api/import");
                const QString error =
                    QString::fromStdString(reply.data["error"].get<std::string>());
                EXPECT_TRUE(
                    error.startsWith("Failed to parse backup file: Exception: The file is "))
                    << error.toStdString();
                EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
            }
        }
    }
    EXPECT_EQ(server.totalHits(), 0);
}

TEST_F(ApiOfflineTest, AccountInBridgeModeNeverReachesAServer)
{
    store->put(AuthService::kAuthToken, "local-auto-login-1");
    EXPECT_EQ(awaitTask(bridge.getMe()).data,
              ordered_json::parse(R"({"username":"offline_user","role":"admin"})"));

    // No server checks the credentials, so no login is granted and no token is handed out.
    const ApiResponse login = awaitTask(bridge.login("admin", "anything"));
    EXPECT_FALSE(login.isSuccess());
    EXPECT_EQ(login.requestPath, "/api/auth/login");
    EXPECT_TRUE(login.data.contains("error"));
    EXPECT_FALSE(login.data.contains("token"));
    EXPECT_EQ(store->peek(AuthService::kAuthToken), "local-auto-login-1");

    for (auto* call : {+[](ApiService& a) { return a.setup2Fa(); },
                       +[](ApiService& a) { return a.verify2Fa("JBSWY3DP", "123456"); }}) {
        const ApiRequestError error = requestFailure(call(bridge));
        EXPECT_EQ(error.kind(), Kind::Unknown);
        EXPECT_TRUE(error.detail().startsWith("Two-factor authentication requires a server"));
        EXPECT_FALSE(QString::fromUtf8(error.what()).contains("JBSWY3DP"));
    }
}

TEST_F(ApiOfflineTest, BridgeModeWithTheServerDownAnswersItsFallbacks)
{
    LogCapture log;

    const ApiResponse stats = awaitTask(bridge.getSalesStatistics());
    EXPECT_TRUE(stats.hasStatus(200));
    EXPECT_EQ(stats.data,
              ordered_json::parse(R"({"sales_count":0,"total_revenue":0.0,"average_price":0.0})"));
    EXPECT_EQ(log.count("❌ getSalesStatistics error: "), 1);

    EXPECT_EQ(requestFailure(bridge.recordSale(1, 9.5)).kind(), Kind::ConnectionError);
    EXPECT_EQ(log.count("❌ recordSale error: "), 1);

    const ApiResponse config = awaitTask(bridge.updateLibraryConfig("Les Livres"));
    EXPECT_TRUE(config.hasStatus(200));
    EXPECT_EQ(config.data, ordered_json::parse(R"({"name":"Les Livres","description":null,
        "tags":[],"latitude":null,"longitude":null,"share_location":false,
        "show_borrowed_books":false,"message":"Configuration saved locally"})"));
    EXPECT_EQ(prefs().getString("ffi_library_name"), "Les Livres");
    EXPECT_EQ(log.count("FFI config sync to DB failed: "), 1);

    const ApiResponse exported = awaitTask(bridge.exportData());
    EXPECT_TRUE(exported.hasStatus(500));
    EXPECT_TRUE(exported.data.is_null());
    EXPECT_TRUE(exported.statusMessage->startsWith("Export failed: ApiRequestError"));
    EXPECT_EQ(log.count("FFI export error: "), 1);

    EXPECT_THROW(awaitTask(bridge.setup("Les Livres")), ApiRequestError);
    EXPECT_EQ(log.count("❌ setup error: "), 1);
    EXPECT_EQ(prefs().getString("ffi_profile_type"), "individual");
    EXPECT_THROW(awaitTask(bridge.getMcpConfig()), ApiRequestError);
}

TEST_F(ApiOfflineTest, ResetWithoutABridgeAnswers500AndCoversNeedNoRequestInHttpMode)
{
    const ApiResponse reset = awaitTask(bridge.resetApp());
    EXPECT_TRUE(reset.hasStatus(500));
    EXPECT_EQ(reset.data["success"], false);
    EXPECT_FALSE(reset.data["message"].get<std::string>().empty());

    LoopbackServer server([](httplib::Server&) {});
    ApiService http(AuthService(), server.base());
    EXPECT_EQ(awaitTask(http.enrichMissingCovers()), 0);
    EXPECT_EQ(server.totalHits(), 0);
}

TEST_F(ApiOfflineTest, SetupStoresTheIdsOfASuccessfulSetupOnly)
{
    std::string answer = R"({"success":true,"user_id":7,"library_id":3})";
    std::string received;
    LoopbackServer server([&](httplib::Server& s) {
        s.Post("/api/setup", [&](const httplib::Request& req, httplib::Response& res) {
            received = req.body;
            res.set_content(answer, "application/json");
        });
    });
    ApiService http(AuthService(), server.base());
    awaitTask(http.setup("Les Livres"));
    EXPECT_EQ(received, R"({"library_name":"Les Livres","library_description":null,)"
                        R"("profile_type":"individual","theme":null,"latitude":null,)"
                        R"("longitude":null,"share_location":null})");
    EXPECT_EQ(store->peek(AuthService::kUserId), "7");
    EXPECT_EQ(store->peek(AuthService::kLibraryId), "3");

    answer = R"({"success":false,"user_id":8,"library_id":4})";
    ApiService::setHttpPort(server.port());
    awaitTask(bridge.setup("Autre"));
    EXPECT_EQ(store->peek(AuthService::kLibraryId), "3");
    EXPECT_EQ(prefs().getString("ffi_library_name"), "Autre");
}

} // namespace
