// Pairing two installations: the offer made through the bridge, the code sent to the offering
// installation's device listener.

#include "devices/device_listener_fixture.h"

#include "core/core_context.h"
#include "core/crypto/sodium_support.h"
#include "core/devices/sync_signature.h"

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using ::testing::HasSubstr;

namespace {

class DevicePairing : public DeviceListenerFixture
{
protected:
    void runSql(const std::string& sql)
    {
        core::CoreContext::instance().database()->write(
            [&](SQLite::Database& db) { db.exec(sql); });
    }

    std::vector<protocol::CoreLinkedDevice> linked()
    {
        return core.call<protocol::DeviceListLinked>();
    }

    SecondInstallation laptop{"library-1"};
};

std::string hex(const protocol::Bytes& bytes)
{
    return core::crypto::toHex(bytes.data(), bytes.size());
}

} // namespace

TEST_F(DevicePairing, OfferIsASixDigitCodeForFiveMinutesStoredOnlyAsAHash)
{
    // No identity yet: the offer makes it, since the joining device receives our keys.
    EXPECT_TRUE(
        nlohmann::json::parse(core.call<protocol::GetPublicKeysFfi>())["ed25519"].is_null());
    const auto before = core::devices::SyncSignature::unixNow();
    const auto offer = core.call<protocol::DeviceGeneratePairingOffer>(
        std::string("Office PC"), std::string("library-1"), protocol::Unset{}, protocol::Unset{},
        protocol::Unset{});
    EXPECT_THAT(offer.code, ::testing::MatchesRegex("[0-9]{6}"));
    EXPECT_GE(offer.expiresAt, static_cast<std::uint64_t>(before + 300));
    EXPECT_LE(offer.expiresAt, static_cast<std::uint64_t>(before + 302));
    EXPECT_TRUE(
        nlohmann::json::parse(core.call<protocol::GetPublicKeysFfi>())["ed25519"].is_string());

    const auto clear = core::CoreContext::instance().database()->read([&](SQLite::Database& db) {
        SQLite::Statement stmt(db, "SELECT count(*) FROM pairing_offers WHERE "
                                   "instr(code_hash, CAST(?1 AS BLOB)) > 0");
        stmt.bind(1, offer.code);
        stmt.executeStep();
        return stmt.getColumn(0).getInt();
    });
    EXPECT_EQ(clear, 0);

    EXPECT_THAT(errorOf<protocol::DeviceGeneratePairingOffer>(std::string("Office PC"),
                                                              std::string(), protocol::Unset{},
                                                              protocol::Unset{}, protocol::Unset{}),
                HasSubstr("library UUID"));
}

TEST_F(DevicePairing, TheRightCodeLinksTheDeviceOnceAndAnswersOurKeys)
{
    const auto code = offerCode();
    const auto [status, answer] = accept(code, laptop);
    ASSERT_EQ(status, 200) << answer.dump();

    const auto ourKeys = nlohmann::json::parse(core.call<protocol::GetPublicKeysFfi>());
    const auto answered = [&](const char* name) {
        return hex(answer.at(name).get<protocol::Bytes>());
    };
    EXPECT_EQ(answered("offerer_ed25519"), ourKeys["ed25519"]);
    EXPECT_EQ(answered("offerer_x25519"), ourKeys["x25519"]);

    auto devices = linked();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, "Laptop");
    const auto laptopKey = laptop.keys->ed25519();
    EXPECT_EQ(devices[0].ed25519PublicKey, protocol::Bytes(laptopKey.begin(), laptopKey.end()));
    EXPECT_EQ(devices[0].x25519PublicKey.size(), 32u);
    EXPECT_TRUE(devices[0].pairedAt.has_value());
    EXPECT_FALSE(devices[0].lastSyncedAt.has_value());

    // The offer is used up.
    EXPECT_EQ(accept(code, laptop).first, 403);

    core.call<protocol::DeviceRemoveLinked>(devices[0].id);
    EXPECT_TRUE(linked().empty());
    EXPECT_THAT(errorOf<protocol::DeviceRemoveLinked>(devices[0].id), HasSubstr("not found"));
}

TEST_F(DevicePairing, WrongExpiredAndVoidCodesAreRefusedAlike)
{
    // The code with its last digit moved on by 1 + `shift`.
    const auto wrongCodeFor = [](std::string code, int shift = 0) {
        code.back() = static_cast<char>('0' + (code.back() - '0' + 1 + shift) % 10);
        return code;
    };

    // A wrong code.
    auto code = offerCode();
    const auto [status, answer] = accept(wrongCodeFor(code), laptop);
    EXPECT_EQ(status, 403);
    EXPECT_EQ(answer["error"], "Invalid or expired pairing code");

    // Four wrong codes leave the offer usable; the fifth makes it void, even for the right code.
    code = offerCode();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(accept(wrongCodeFor(code, i), laptop).first, 403);
    EXPECT_EQ(accept(code, laptop).first, 200);
    runSql("DELETE FROM linked_devices");
    code = offerCode();
    for (int i = 0; i < 5; ++i)
        accept(wrongCodeFor(code), laptop);
    EXPECT_EQ(accept(code, laptop).first, 403);

    // A wrong code counts against every live offer.
    const auto first = offerCode();
    const auto second = offerCode();
    for (int i = 0; i < 5; ++i)
        accept("abcdef", laptop);
    EXPECT_EQ(accept(first, laptop).first, 403);
    EXPECT_EQ(accept(second, laptop).first, 403);

    // An expired offer.
    code = offerCode();
    runSql("UPDATE pairing_offers SET expires_at = strftime('%s', 'now') - 1");
    EXPECT_EQ(accept(code, laptop).first, 403);
    EXPECT_TRUE(linked().empty());
}

TEST_F(DevicePairing, MalformedRequestsAreRefusedWithoutUsingAnAttempt)
{
    const auto code = offerCode();
    auto key = byteList(laptop.keys->ed25519());
    auto shortKey = key;
    shortKey.erase(shortKey.begin());
    auto badByte = key;
    badByte[0] = 256;
    const std::vector<nlohmann::json> bodies = {
        nlohmann::json::array(),
        {{"code", 123456},
         {"device_name", "x"},
         {"ed25519_public_key", key},
         {"x25519_public_key", key}},
        {{"code", code}, {"ed25519_public_key", key}, {"x25519_public_key", key}},
        {{"code", code},
         {"device_name", "x"},
         {"ed25519_public_key", nlohmann::json::array()},
         {"x25519_public_key", nlohmann::json::array()}},
        {{"code", code},
         {"device_name", "x"},
         {"ed25519_public_key", shortKey},
         {"x25519_public_key", key}},
        {{"code", code},
         {"device_name", "x"},
         {"ed25519_public_key", key},
         {"x25519_public_key", badByte}},
        {{"code", code},
         {"device_name", "x"},
         {"ed25519_public_key", "00ff"},
         {"x25519_public_key", key}},
    };
    for (const auto& body : bodies)
        EXPECT_EQ(postJson(listenerPort, "/api/devices/pair/accept", body).first, 400)
            << body.dump();
    EXPECT_TRUE(linked().empty());
    EXPECT_EQ(accept(code, laptop).first, 200);
}

TEST_F(DevicePairing, TheListenerServesNoRouteOfTheLocalApi)
{
    httplib::Client listener("127.0.0.1", listenerPort);
    EXPECT_EQ(listener.Get("/api/health")->status, 404);
    EXPECT_EQ(listener.Get("/api/loans")->status, 404);
    EXPECT_EQ(postJson(listenerPort, "/api/devices/register", {{"name", "x"}}).first, 404);
    EXPECT_EQ(postJson(listenerPort, "/api/devices/sync/1", {{"direction", "both"}}).first, 404);
    EXPECT_EQ(postJson(listenerPort, "/api/devices/listener", {}).first, 404);
    // And the local API does not take pairing codes.
    EXPECT_EQ(postJson(localPort, "/api/devices/pair/accept", {{"code", offerCode()}}).first, 404);
}

TEST_F(DevicePairing, TheJoiningSideRegistersTheOffererThroughItsLocalApi)
{
    const auto key = byteList(laptop.keys->ed25519());
    const auto [status, answer] =
        postJson(localPort, "/api/devices/register",
                 {{"name", "Desk"}, {"ed25519_public_key", key}, {"x25519_public_key", key}});
    EXPECT_EQ(status, 201) << answer.dump();
    ASSERT_EQ(linked().size(), 1u);
    EXPECT_EQ(linked()[0].name, "Desk");
    EXPECT_EQ(answer["id"], linked()[0].id);

    // Registering the same key again renames the device instead of adding another.
    postJson(localPort, "/api/devices/register",
             {{"name", "Desk 2"}, {"ed25519_public_key", key}, {"x25519_public_key", key}});
    ASSERT_EQ(linked().size(), 1u);
    EXPECT_EQ(linked()[0].name, "Desk 2");

    EXPECT_EQ(postJson(localPort, "/api/devices/register",
                       {{"name", "x"},
                        {"ed25519_public_key", nlohmann::json::array()},
                        {"x25519_public_key", key}})
                  .first,
              400);
}

TEST_F(DevicePairing, TheListenerIsStartedAndStoppedThroughTheLocalApi)
{
    httplib::Client local("127.0.0.1", localPort);
    auto state = nlohmann::json::parse(local.Get("/api/devices/listener")->body);
    EXPECT_EQ(state, (nlohmann::json{
                         {"running", true}, {"address", "127.0.0.1"}, {"port", listenerPort}}));

    for (const auto& bad : {nlohmann::json{{"port", 70000}}, nlohmann::json{{"port", "80"}},
                            nlohmann::json{{"address", ""}}, nlohmann::json::array()})
        EXPECT_EQ(postJson(localPort, "/api/devices/listener", bad).first, 400) << bad.dump();

    state = nlohmann::json::parse(local.Delete("/api/devices/listener")->body);
    EXPECT_EQ(state["running"], false);
    EXPECT_EQ(postJson(listenerPort, "/api/devices/pair/accept", {}).first, 0);
}
