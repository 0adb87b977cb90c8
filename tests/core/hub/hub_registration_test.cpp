// This library's registration in the hub directory: kept across runs, credentials sealed at rest
// and readable for the application's backup, refused credentials, purge, recovery and adoption.

#include "hub/support/hub_core_fixture.h"
#include "hub/support/self_signed_certificate.h"

#include "core/core_context.h"
#include "protocol/record.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <fstream>
#include <future>
#include <iterator>

using namespace vellumora;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using vellumora::testing::Json;

namespace {

// Follows this library's registration through its life: created, updated, kept over restarts,
// taken over, recovered, purged and adopted from a saved token. Most steps run through the core,
// and the results are then checked over HTTP with the token in question, which shows whether the
// hub still accepts it. Tests that replace the database or read the stored files first shut down
// the core context and then restart the core with the hub. Tokens and codes needed later must be
// read before such a step or before a call that replaces them.
class HubRegistration : public vellumora::testing::HubCoreTest
{
protected:
    // Needs a registration: value() throws on an empty optional, which fails the test at this
    // point.
    std::string token() { return core.call<protocol::HubDirectoryExportWriteToken>().value(); }
    std::string recoveryCode()
    {
        return core.call<protocol::HubDirectoryGetRecoveryCode>().value();
    }
    std::string nodePath(const std::string& nodeId) { return "/api/directory/nodes/" + nodeId; }
    std::filesystem::path keyFile() const { return dir.path() / "vellumora-hub.key"; }

    // A new installation: the database is gone.
    void forgetLibrary()
    {
        // The context is closed before the files go, so that no open database is deleted
        // underneath it. The key file is left in place.
        core::CoreContext::instance().reset();
        // SQLite keeps recent writes in side files ending in -wal and -shm, so they must go along
        // with the database. Removing a file that does not exist is no error.
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(dbPath().string() + suffix);
        restartWithHub();
    }

    // Everything the core wrote to disk, database and journal together.
    std::string storedBytes()
    {
        // Closing the context first means the files are read when the core no longer writes to
        // them.
        core::CoreContext::instance().reset();
        std::string bytes;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            bytes.append(std::istreambuf_iterator<char>(in), {});
        }
        // The core is started again so that the calling test can go on using it.
        restartWithHub();
        return bytes;
    }
};

TEST_F(HubRegistration, RegistersWithAHubServingHttps)
{
    const auto files = vellumora::hub::test::writeSelfSignedCertificate(hubDir());
    vellumora::hub::HubServerOptions options;
    options.databasePath = (hubDir() / "tls-hub.db").string();
    options.tlsCertPath = files.certificate.string();
    options.tlsKeyPath = files.key.string();
    // The new server takes the place of the one the fixture started and has a database of its own,
    // so the registration below has to arrive over HTTPS.
    hub = std::make_unique<vellumora::hub::HubServer>(std::move(options));
    // Port 0 lets the system choose a free port, which hub->port() reports afterwards for the
    // address.
    ASSERT_GT(hub->bind("127.0.0.1", 0), 0);
    ASSERT_TRUE(hub->start());
    // The system's trusted certificates, as the core's client reads them, are the test's own.
    ::setenv("SSL_CERT_FILE", files.certificate.c_str(), 1);
    core.call<protocol::SetHubUrlFfi>("https://127.0.0.1:" + std::to_string(hub->port()));
    const auto config = registerLibrary();
    ::unsetenv("SSL_CERT_FILE");
    EXPECT_EQ(config, (protocol::CoreDirectoryConfig{kLibraryUuid, true, true, "everyone", true}));
    // The server is still running, so its tables are read directly only under its database lock,
    // which this variable holds until the test body ends.
    const auto lock = hub->context().database.lock();
    EXPECT_TRUE(hub->context().nodes.find(kLibraryUuid).has_value());
}

TEST_F(HubRegistration, NoneUntilRegisteredThenKeptAcrossRuns)
{
    // Before a registration these reads give empty optionals, not errors.
    EXPECT_FALSE(core.call<protocol::HubDirectoryGetConfig>().has_value());
    EXPECT_FALSE(core.call<protocol::HubDirectoryExportWriteToken>().has_value());
    EXPECT_FALSE(core.call<protocol::HubDirectoryGetRecoveryCode>().has_value());

    const auto config = registerLibrary();
    EXPECT_EQ(config, (protocol::CoreDirectoryConfig{kLibraryUuid, true, true, "everyone", true}));
    // Twelve characters from the digits and the capital letters without I, L, O and U, which are
    // easily misread.
    EXPECT_THAT(recoveryCode(), MatchesRegex("[0-9A-HJKMNP-TV-Z]{12}"));
    const auto writeToken = token();
    // Shows that the exported token is the one the hub accepts, not merely some stored text.
    EXPECT_EQ(get(nodePath(kLibraryUuid) + "/config", writeToken).status, 200);

    // The hub holds the complete record.
    const auto profile = core.call<protocol::HubDirectoryGetProfile>(std::string(kLibraryUuid));
    EXPECT_EQ(profile.displayName, "Ma Bibliothèque");
    EXPECT_EQ(profile.bookCount, 42);
    EXPECT_EQ(profile.locationCityId, 2988507);
    EXPECT_EQ(profile.appVersion, "1.0.0");

    restartWithHub();
    // The configuration and token read after the restart match the earlier ones, so they came from
    // storage and not from memory.
    EXPECT_EQ(core.call<protocol::HubDirectoryGetConfig>(), config);
    EXPECT_EQ(token(), writeToken);

    // An update sends the complete record again and keeps node and credentials.
    auto changed = registration("Bibliothèque du Port");
    changed.isListed = false;
    changed.acceptFrom = "anyone";
    const auto updated = core.call<protocol::HubDirectoryRegister>(changed);
    // Registering again acts as an update: the first flag follows isListed and the text follows
    // acceptFrom, while the node id stays the same.
    EXPECT_EQ(updated, (protocol::CoreDirectoryConfig{kLibraryUuid, false, true, "anyone", true}));
    EXPECT_EQ(core.call<protocol::HubDirectoryGetConfig>(), updated);
    EXPECT_EQ(token(), writeToken);
    EXPECT_EQ(core.call<protocol::HubDirectoryGetProfile>(std::string(kLibraryUuid)).displayName,
              "Bibliothèque du Port");
    // The unlisted library is missing from the list, although its profile could still be fetched
    // by id just above.
    EXPECT_EQ(get("/api/directory/nodes?limit=20").body["nodes"].size(), 0u);
}

TEST_F(HubRegistration, CredentialsAreSealedAtRestAndHiddenFromTextForms)
{
    registerLibrary();
    // Both values are read before the files are searched, since they are what the search looks
    // for.
    const auto writeToken = token();
    const auto code = recoveryCode();

    const auto bytes = storedBytes();
    EXPECT_EQ(bytes.find(writeToken), std::string::npos);
    EXPECT_EQ(bytes.find(code), std::string::npos);
    EXPECT_EQ(bytes.find("relay-secret"), std::string::npos);
    // The keyword `struct` is required here, because stat is also the name of the function called
    // below. The empty braces set the fields to zero.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(keyFile().c_str(), &info), 0);
    // The mask drops the file type bits: a regular file of mode 0100600 gives 0600, which means
    // that only the owner may read and write the key.
    EXPECT_EQ(info.st_mode & 0777, 0600);

    const auto text = protocol::recordToString(registration());
    EXPECT_THAT(text, HasSubstr("relayWriteToken: <hidden>"));
    EXPECT_EQ(text.find("relay-secret"), std::string::npos);

    // Without the key file the credentials cannot be opened: no usable registration is left,
    // and the application adopts its backed-up write token again.
    core::CoreContext::instance().reset();
    std::filesystem::remove(keyFile());
    restartWithHub();
    EXPECT_FALSE(core.call<protocol::HubDirectoryGetConfig>().has_value());
    core.call<protocol::HubDirectoryImportWriteToken>(std::string(kLibraryUuid), writeToken);
    EXPECT_EQ(core.call<protocol::HubDirectoryGetConfig>()->nodeId, kLibraryUuid);
}

TEST_F(HubRegistration, CredentialsAreSentOnlyToTheHubThatIssuedThem)
{
    registerLibrary();
    core.call<protocol::SetHubUrlFfi>(std::string("http://127.0.0.1:9/"));
    // The registration is hidden while another hub address is set, not deleted, since it appears
    // again once the first address returns.
    EXPECT_FALSE(core.call<protocol::HubDirectoryGetConfig>().has_value());
    EXPECT_FALSE(core.call<protocol::HubDirectoryExportWriteToken>().has_value());
    // The same hub written with a trailing slash is the same hub.
    core.call<protocol::SetHubUrlFfi>(hubUrl() + "/");
    EXPECT_TRUE(core.call<protocol::HubDirectoryGetConfig>().has_value());
}

TEST_F(HubRegistration, RefusedTokenThenRecoveryWithTheCode)
{
    registerLibrary();
    const auto code = recoveryCode();
    const auto oldToken = token();
    // Another installation takes the registration over: our token dies.
    const auto taken = post(nodePath(kLibraryUuid) + "/recover", Json{{"recovery_code", code}});
    // The takeover must have worked, or our token would still be valid and the 401 below could not
    // occur.
    ASSERT_EQ(taken.status, 200);

    EXPECT_THAT(errorOf<protocol::HubDirectoryRegister>(registration()),
                HasSubstr("Hub error 401:"));
    // This code has the right length and alphabet, so it is refused for its value and not for its
    // form.
    EXPECT_THAT(errorOf<protocol::HubDirectoryRecover>(std::string(kLibraryUuid),
                                                       std::string("ZZZZZZZZZZZZ")),
                HasSubstr("Hub error 401:"));

    const auto config = core.call<protocol::HubDirectoryRecover>(std::string(kLibraryUuid), code);
    EXPECT_EQ(config.nodeId, kLibraryUuid);
    EXPECT_NE(token(), oldToken);
    // Recovery replaces the token but keeps the recovery code, which has now been used twice.
    EXPECT_EQ(recoveryCode(), code);
    EXPECT_EQ(registerLibrary("Après reprise").nodeId, kLibraryUuid);
    // Our recovery has in turn ended the token issued to the other installation.
    EXPECT_EQ(get(nodePath(kLibraryUuid) + "/config", taken.body["write_token"].get<std::string>())
                  .status,
              401);
}

TEST_F(HubRegistration, PurgeDeletesTheNodeAndARegistrationAfterItIsFresh)
{
    registerLibrary();
    const auto oldToken = token();
    core.call<protocol::HubDirectoryPurgeConfig>();
    EXPECT_FALSE(core.call<protocol::HubDirectoryGetConfig>().has_value());
    // The node is gone from the hub as well, not just from the core's storage.
    EXPECT_EQ(get(nodePath(kLibraryUuid)).status, 404);
    // Purging nothing is no failure.
    core.call<protocol::HubDirectoryPurgeConfig>();

    // After a purge the library's own id is free again, so no successor id is needed.
    EXPECT_EQ(registerLibrary().nodeId, kLibraryUuid);
    EXPECT_NE(token(), oldToken);
    // The id is the same as before, but a token issued for the deleted node does not open the new
    // one.
    EXPECT_EQ(get(nodePath(kLibraryUuid) + "/config", oldToken).status, 401);
}

// The application's flow after a refused registration without a usable recovery code: purge,
// then register again with the same record. The hub still holds the node id for credentials the
// core no longer has, so the fresh registration takes the successor id; adopting the backed-up
// token and recovering with the library UUID find it there.
TEST_F(HubRegistration, FreshRegistrationBesideANodeIdStillTaken)
{
    registerLibrary();
    ASSERT_EQ(
        post(nodePath(kLibraryUuid) + "/recover", Json{{"recovery_code", recoveryCode()}}).status,
        200);
    // The takeover above has made our token invalid, so the purge clears the core's registration
    // while the node stays on the hub. That is why the next registration cannot have the plain id.
    core.call<protocol::HubDirectoryPurgeConfig>();
    EXPECT_FALSE(core.call<protocol::HubDirectoryGetConfig>().has_value());

    const auto fresh = registerLibrary();
    const std::string successor = std::string(kLibraryUuid) + "-r1";
    EXPECT_EQ(fresh.nodeId, successor);
    EXPECT_EQ(registerLibrary("Encore").nodeId, successor); // an update, not another node
    const auto writeToken = token();
    const auto code = recoveryCode();

    // Import has to come first: a recovery issues a new token, after which the saved one would be
    // refused.
    for (const bool byRecovery : {false, true}) {
        SCOPED_TRACE(byRecovery ? "recover" : "import");
        forgetLibrary();
        if (byRecovery)
            core.call<protocol::HubDirectoryRecover>(std::string(kLibraryUuid), code);
        else
            core.call<protocol::HubDirectoryImportWriteToken>(std::string(kLibraryUuid),
                                                              writeToken);
        // Both ways were given the plain library UUID, yet the node they found is the successor.
        EXPECT_EQ(core.call<protocol::HubDirectoryGetConfig>()->nodeId, successor);
    }
}

TEST_F(HubRegistration, ImportingAWriteTokenAdoptsThatRegistration)
{
    // The node is created over HTTP under our own id, so the hub knows it while the core has no
    // registration.
    const auto other = registerOther(kLibraryUuid, "Registered elsewhere");
    EXPECT_THAT(errorOf<protocol::HubDirectoryImportWriteToken>(std::string(kLibraryUuid),
                                                                std::string("wrong-token")),
                HasSubstr("Hub error 401:"));
    // The refused token has left nothing behind in the core.
    EXPECT_FALSE(core.call<protocol::HubDirectoryGetConfig>().has_value());
    // The token is valid but belongs to another node id, and the unknown id is what gets reported.
    EXPECT_THAT(
        errorOf<protocol::HubDirectoryImportWriteToken>(std::string("no-such-node"), other.token),
        HasSubstr("Hub error 404"));

    core.call<protocol::HubDirectoryImportWriteToken>(std::string(kLibraryUuid), other.token);
    // The values are those held by the hub: the second flag is false here, whereas a registration
    // made by registerLibrary() gives true.
    EXPECT_EQ(core.call<protocol::HubDirectoryGetConfig>(),
              (protocol::CoreDirectoryConfig{kLibraryUuid, true, false, "everyone", true}));
    EXPECT_EQ(token(), other.token);
    // Importing brings in a token only, so there is no recovery code to show.
    EXPECT_FALSE(core.call<protocol::HubDirectoryGetRecoveryCode>().has_value());
    // The adopted node is updated under its own id, and no successor is made.
    EXPECT_EQ(registerLibrary().nodeId, kLibraryUuid);
}

TEST_F(HubRegistration, OverlappingRegistrationsMakeOneNode)
{
    std::vector<std::future<std::string>> calls;
    for (int i = 0; i < 6; ++i) {
        // Each call runs on its own thread. The index is captured by value because the loop
        // variable changes while the threads run.
        calls.push_back(std::async(std::launch::async, [this, i] {
            return core
                .call<protocol::HubDirectoryRegister>(registration("Library " + std::to_string(i)))
                .nodeId;
        }));
    }
    // get() waits for the thread and passes on any exception. The plain id in every answer shows
    // that no call was given a successor such as -r1.
    for (auto& call : calls)
        EXPECT_EQ(call.get(), kLibraryUuid);
    EXPECT_EQ(get("/api/directory/nodes?limit=100").body["nodes"].size(), 1u);
}

TEST_F(HubRegistration, HubRefusalsReachTheCallerAsHubErrors)
{
    auto blank = registration();
    // Two spaces are not an empty string, but the hub refuses them as a name all the same.
    blank.displayName = "  ";
    EXPECT_THAT(errorOf<protocol::HubDirectoryRegister>(blank), HasSubstr("Hub error 400:"));
    // A refused registration is not stored, so the core still reports none.
    EXPECT_FALSE(core.call<protocol::HubDirectoryGetConfig>().has_value());
    EXPECT_THAT(
        errorOf<protocol::HubDirectoryRecover>(std::string("nobody"), std::string("ABCDEFGHJKMN")),
        HasSubstr("Hub error 404"));
}

} // namespace
