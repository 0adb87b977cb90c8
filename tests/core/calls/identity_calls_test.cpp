/*
 * Exercises the library's key pairs and the sealed messages that depend on them. An identity
 * belongs to a library UUID: its row in the database holds public keys and sealed secrets, and a
 * key file beside the database is needed to open them. Initialising creates or loads the identity
 * and has to come before a blob can be opened. The tests damage either half, restart the core, and
 * expect an error that lasts until regeneration is confirmed; the last one seals and opens text
 * with the loaded keys.
 */
#include "support/core_fixture.h"

#include "core/core_context.h"

#include <SQLiteCpp/Database.h>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <sodium.h>
#include <sys/stat.h>

#include <fstream>

using namespace vellumora;
using ::testing::HasSubstr;

namespace {

class IdentityCalls : public vellumora::testing::CoreFixture
{
public:
    // Public because the tampering lambdas call these members through an IdentityCalls reference,
    // and C++ refuses a derived test class protected access through its base type.
    std::filesystem::path keyFile() const { return dir.path() / "vellumora-identity.key"; }

    nlohmann::json publicKeys()
    {
        return nlohmann::json::parse(core.call<protocol::GetPublicKeysFfi>());
    }

    // Edits the database behind the core's back. The core context is reset before the file is
    // opened here, and the caller must restart the core before its next call.
    void alterDatabase(const std::string& sql)
    {
        core::CoreContext::instance().reset();
        SQLite::Database db(dbPath().string(), SQLite::OPEN_READWRITE);
        db.exec(sql);
    }
};

} // namespace

TEST_F(IdentityCalls, NoKeysBeforeInit)
{
    EXPECT_EQ(publicKeys(), nlohmann::json::parse(R"({"ed25519":null,"x25519":null})"));
    EXPECT_FALSE(core.call<protocol::GetLocalX25519PublicKey>().has_value());
    // The message names the call that has to come first.
    EXPECT_THAT(errorOf<protocol::OpenBlob>(std::string("AAAA")), HasSubstr("initIdentityFfi"));
    EXPECT_THAT(errorOf<protocol::InitIdentityFfi>(std::string()), HasSubstr("UUID"));
}

TEST_F(IdentityCalls, CreatedOnceThenLoadedAfterARestart)
{
    EXPECT_EQ(core.call<protocol::InitIdentityFfi>(std::string("uuid-a")), "Identity created");
    const auto keys = publicKeys();
    ASSERT_TRUE(keys["ed25519"].is_string() && keys["x25519"].is_string());
    // A 32-byte key written as 64 lowercase hex digits.
    EXPECT_THAT(keys["ed25519"].get<std::string>(), ::testing::MatchesRegex("[0-9a-f]{64}"));
    EXPECT_EQ(core.call<protocol::GetLocalX25519PublicKey>(), keys["x25519"].get<std::string>());

    // The struct keyword is required because the function stat hides the type of the same name;
    // the empty braces zero the record.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(keyFile().c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions: 0600 lets the owner read and
    // write and gives nobody else access.
    EXPECT_EQ(info.st_mode & 0777, 0600);

    restartCore();
    EXPECT_EQ(core.call<protocol::InitIdentityFfi>(std::string("uuid-a")), "Identity loaded");
    // Equal keys show that the restart loaded the stored identity and did not quietly make a new
    // one.
    EXPECT_EQ(publicKeys(), keys);

    // Another library UUID has keys of its own.
    core.call<protocol::InitIdentityFfi>(std::string("uuid-b"));
    EXPECT_NE(publicKeys()["ed25519"], keys["ed25519"]);
}

TEST_F(IdentityCalls, UndecryptableIdentityIsReportedThenRegenerated)
{
    struct Tamper
    {
        const char* what;
        std::function<void(IdentityCalls&)> apply;
    };
    const std::vector<Tamper> tamperings{
        {"sealed keys altered",
         [](IdentityCalls& t) {
             // Zeros of the same length, so the size stays right and just the content is wrong.
             t.alterDatabase("UPDATE identities SET sealed_secrets = "
                             "zeroblob(length(sealed_secrets))");
         }},
        {"public key swapped",
         [](IdentityCalls& t) {
             // The sealed secrets stay intact here, so this case fails to load only if the stored
             // public key is checked as well.
             t.alterDatabase("UPDATE identities SET x25519_public = zeroblob(32)");
         }},
        {"key file missing", [](IdentityCalls& t) { std::filesystem::remove(t.keyFile()); }},
        {"key file replaced",
         [](IdentityCalls& t) {
             std::filesystem::remove(t.keyFile());
             std::ofstream(t.keyFile(), std::ios::binary) << std::string(32, 'k');
         }},
        {"key file truncated",
         [](IdentityCalls& t) { std::filesystem::resize_file(t.keyFile(), 16); }},
    };
    for (const auto& tamper : tamperings) {
        SCOPED_TRACE(tamper.what);
        // The first round creates the identity; each later round starts from the healthy one that
        // the round before regenerated.
        core.call<protocol::InitIdentityFfi>(std::string("lib"));
        const auto before = publicKeys();
        tamper.apply(*this);
        // Without a restart, keys still in memory from the call above could hide the damage.
        restartCore();

        EXPECT_THAT(errorOf<protocol::InitIdentityFfi>(std::string("lib")),
                    HasSubstr("E_IDENTITY_DECRYPT_FAILED"));
        // The failed identity is left as it was: asking again fails the same way.
        EXPECT_THAT(errorOf<protocol::InitIdentityFfi>(std::string("lib")),
                    HasSubstr("E_IDENTITY_DECRYPT_FAILED"));

        EXPECT_EQ(core.call<protocol::ConfirmRegenerateIdentityFfi>(std::string("lib")),
                  "Identity regenerated");
        const auto after = publicKeys();
        EXPECT_NE(after["ed25519"], before["ed25519"]);
        // The second restart proves that the new keys and their key file were both stored and fit
        // together.
        restartCore();
        EXPECT_EQ(core.call<protocol::InitIdentityFfi>(std::string("lib")), "Identity loaded");
        EXPECT_EQ(publicKeys(), after);
    }
}

// Confirming a regeneration replaces nothing while the identity can still be read, so a mistaken
// call does not cost the library its keys.
TEST_F(IdentityCalls, RegenerateKeepsAHealthyIdentity)
{
    core.call<protocol::InitIdentityFfi>(std::string("lib"));
    const auto keys = publicKeys();
    EXPECT_THAT(core.call<protocol::ConfirmRegenerateIdentityFfi>(std::string("lib")),
                HasSubstr("kept"));
    EXPECT_EQ(publicKeys(), keys);
}

TEST_F(IdentityCalls, SealAndOpenRoundTrip)
{
    core.call<protocol::InitIdentityFfi>(std::string("lib"));
    const auto ownKey = *core.call<protocol::GetLocalX25519PublicKey>();
    const std::string plain = R"({"email":"zoë@example.org","phone":"+33 1 23"})";

    const auto sealed = core.call<protocol::SealBlob>(ownKey, plain);
    EXPECT_EQ(sealed.find(plain), std::string::npos);
    // Equal input must not give equal output, or an observer could tell that the same text was
    // sent twice.
    EXPECT_NE(core.call<protocol::SealBlob>(ownKey, plain),
              sealed); // fresh ephemeral key each time
    EXPECT_EQ(core.call<protocol::OpenBlob>(sealed), plain);
    // Empty text is valid input and comes back empty, not as an error.
    EXPECT_EQ(core.call<protocol::OpenBlob>(core.call<protocol::SealBlob>(ownKey, std::string())),
              "");

    // Sealed for someone else, altered, or not a sealed blob at all.
    unsigned char otherPublic[crypto_box_PUBLICKEYBYTES];
    unsigned char otherSecret[crypto_box_SECRETKEYBYTES];
    crypto_box_keypair(otherPublic, otherSecret);
    // Two hex digits per byte and a closing zero: 2 * 32 + 1 = 65 characters.
    char otherHex[2 * crypto_box_PUBLICKEYBYTES + 1];
    sodium_bin2hex(otherHex, sizeof otherHex, otherPublic, sizeof otherPublic);
    const auto forOther = core.call<protocol::SealBlob>(std::string(otherHex), plain);
    EXPECT_THAT(errorOf<protocol::OpenBlob>(forOther), HasSubstr("not sealed for this library"));
    std::string altered = sealed;
    // Swaps one letter for another from the base64 alphabet, so the text still decodes and the
    // failure has to come from opening it.
    altered[10] = altered[10] == 'A' ? 'B' : 'A';
    EXPECT_THAT(errorOf<protocol::OpenBlob>(altered), HasSubstr("not sealed for this library"));
    EXPECT_THAT(errorOf<protocol::OpenBlob>(std::string("not base64!")),
                HasSubstr("not a sealed blob"));

    // In turn: empty, 2 bytes instead of 32, the right length but not hex, and a real key with one
    // byte too many.
    for (const std::string& badKey :
         {std::string(), std::string("abcd"), std::string(64, 'z'), std::string(otherHex) + "00"})
        EXPECT_THAT(errorOf<protocol::SealBlob>(badKey, plain), HasSubstr("x25519 public key"));
}
