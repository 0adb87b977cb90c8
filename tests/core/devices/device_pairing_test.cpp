// Pairing two installations: the offer made through the bridge, the joining installation's core
// running the pairing against the offering installation's device listener.

#include "devices/device_listener_fixture.h"

#include "base/pairing_check_code.h"
#include "core/core_context.h"
#include "core/crypto/signed_message.h"
#include "core/crypto/sodium_support.h"
#include "core/devices/pairing_attempts.h"
#include "core/devices/sync_signature.h"
#include "support/stranger_http.h"

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

#include <atomic>
#include <thread>

using namespace vellumora;
using namespace vellumora::testing;
using core::devices::PairingProtocol;
using ::testing::HasSubstr;

namespace {

using OrderedJson = nlohmann::ordered_json;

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

    std::vector<std::uint8_t> officeKey(const char* name)
    {
        const auto keys = nlohmann::json::parse(core.call<protocol::GetPublicKeysFfi>());
        return core::crypto::fromHex(keys[name].get<std::string>(), 32).value();
    }

    // What the laptop signs as `type`, with `payload`.
    std::string signedByLaptop(const char* type, const OrderedJson& payload,
                               const SecondInstallation& signer)
    {
        return core::crypto::SignedMessage::sign(
            PairingProtocol::kContext, type, signer.keys->ed25519(),
            [&](std::string_view text) { return signer.keys->sign(text); }, payload);
    }

    // A pairing request of the laptop for the office with `code`, before it is signed.
    OrderedJson acceptPayload(const std::string& code)
    {
        return {{"code", code},
                {"device_name", "Laptop"},
                {"ed25519_public_key", byteList(laptop.keys->ed25519())},
                {"x25519_public_key", byteList(laptop.keys->x25519())},
                {"offerer_ed25519_public_key", PairingProtocol::hex(officeKey("ed25519"))},
                {"nonce_commitment", std::string(64, 'a')}};
    }

    int postRaw(const char* path, const std::string& body)
    {
        httplib::Client listener("127.0.0.1", listenerPort);
        const auto answer = listener.Post(path, body, PairingProtocol::kSealedContentType);
        return answer ? answer->status : 0;
    }

    SecondInstallation laptop{"library-1"};
};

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

TEST_F(DevicePairing, TheRightCodeLinksBothSidesUnconfirmedWithTheSameCheckCode)
{
    const auto code = offerCode();
    const auto joined = join(code, laptop);
    ASSERT_EQ(joined.status, 200) << joined.error;

    // The laptop holds the office's keys, unconfirmed, under the name it was given.
    EXPECT_EQ(joined.office->ed25519, officeKey("ed25519"));
    EXPECT_EQ(joined.office->x25519, officeKey("x25519"));
    EXPECT_THAT(joined.office->checkCode, ::testing::MatchesRegex("[0-9]{3} [0-9]{3}"));
    const auto onLaptop =
        core::devices::LinkedDeviceRepository(*laptop.database).find(joined.office->id);
    ASSERT_TRUE(onLaptop);
    EXPECT_EQ(onLaptop->name, "Office PC");
    EXPECT_FALSE(onLaptop->confirmed);
    EXPECT_EQ(onLaptop->checkCode, joined.office->checkCode);

    // The office holds the laptop the same way, with the same code.
    auto devices = linked();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, "Laptop");
    const auto laptopKey = laptop.keys->ed25519();
    EXPECT_EQ(devices[0].ed25519PublicKey, protocol::Bytes(laptopKey.begin(), laptopKey.end()));
    EXPECT_FALSE(devices[0].confirmed);
    EXPECT_EQ(devices[0].checkCode, joined.office->checkCode);

    // The offer is used up; a pairing with another offer gets another code from fresh nonces.
    EXPECT_EQ(join(code, laptop).status, 403);
    const auto again = join(offerCode(), laptop);
    ASSERT_EQ(again.status, 200) << again.error;
    EXPECT_EQ(linked().size(), 1u) << "the same device, paired again";
    EXPECT_EQ(linked()[0].checkCode, again.office->checkCode);

    core.call<protocol::DeviceRemoveLinked>(devices[0].id);
    EXPECT_TRUE(linked().empty());
    EXPECT_THAT(errorOf<protocol::DeviceRemoveLinked>(devices[0].id), HasSubstr("not found"));
}

TEST_F(DevicePairing, WrongCodesSlowTheirSenderAndLeaveTheOfferLive)
{
    using core::devices::PairingAttempts;
    // The code with its last digit moved on by 1 + `shift`.
    const auto wrongCodeFor = [](std::string code, int shift = 0) {
        code.back() = static_cast<char>('0' + (code.back() - '0' + 1 + shift) % 10);
        return code;
    };

    // A wrong code.
    auto code = offerCode();
    const auto refused = join(wrongCodeFor(code), laptop);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.error, "Invalid or expired pairing code");

    // The free wrong codes used up, the laptop waits before it may send another, the right one
    // included; once it waited, the right code pairs: the offer stayed live.
    for (int i = 1; i < PairingAttempts::kFreeAttempts; ++i)
        EXPECT_EQ(join(wrongCodeFor(code, i), laptop).status, 403);
    const auto waiting = join(code, laptop);
    EXPECT_EQ(waiting.status, 429);
    EXPECT_THAT(waiting.error, HasSubstr("try again in 1 s"));
    std::this_thread::sleep_for(PairingAttempts::kFirstWait + std::chrono::milliseconds(100));
    EXPECT_EQ(join(code, laptop).status, 200);

    // An expired offer.
    runSql("DELETE FROM linked_devices");
    PairingAttempts::instance().clear();
    code = offerCode();
    runSql("UPDATE pairing_offers SET expires_at = strftime('%s', 'now') - 1");
    EXPECT_EQ(join(code, laptop).status, 403);
    EXPECT_TRUE(linked().empty());
}

// A stranger sends wrong codes as fast as it can, from one address under fresh keys and under
// one key from many addresses, while the genuine joiner pairs: the stranger is held to a few
// codes, and every offer stays live for the joiner.
TEST_F(DevicePairing, AWrongCodeFloodLeavesTheGenuineJoinerPairing)
{
    using core::devices::PairingAttempts;
    namespace stranger = vellumora::testing::stranger;
    const auto first = offerCode();
    const auto second = offerCode();
    const auto wrong = first == "000000" || second == "000000" ? "999999" : "000000";
    // Sealed requests of strangers, made before the flood so that it goes at full speed.
    std::vector<std::unique_ptr<SecondInstallation>> keys;
    for (int i = 0; i < 4; ++i)
        keys.push_back(std::make_unique<SecondInstallation>("library-" + std::to_string(10 + i)));
    const auto request = [&](const SecondInstallation& signer) {
        auto payload = acceptPayload(wrong);
        payload["ed25519_public_key"] = byteList(signer.keys->ed25519());
        payload["x25519_public_key"] = byteList(signer.keys->x25519());
        const auto sealed = core::devices::DeviceKeys::sealAnonymously(
            officeKey("x25519"), signedByLaptop(PairingProtocol::kAcceptType, payload, signer));
        return "POST " + std::string(PairingProtocol::kAcceptPath) +
               " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
               std::to_string(sealed.size()) + "\r\n\r\n" + sealed;
    };
    std::vector<std::string> requests;
    for (const auto& signer : keys)
        requests.push_back(request(*signer));

    std::atomic<bool> flooding{true};
    std::atomic<int> wrongCodesLookedAt{0};
    std::atomic<int> toldToWait{0};
    const auto flood = [&](int thread) {
        for (int n = 0; flooding; ++n) {
            // Threads 0 and 1 change keys at one address each; 2 and 3 change addresses with one
            // key each.
            const bool oneAddress = thread < 2;
            const auto& sent = requests[oneAddress ? n % requests.size() : thread];
            const auto source = oneAddress ? "127.0.6." + std::to_string(thread + 1)
                                           : "127.0.7." + std::to_string(n % 200 + 1);
            const auto answer = stranger::exchange("127.0.0.1", listenerPort, sent, source);
            wrongCodesLookedAt += answer.status == 403;
            toldToWait += answer.status == 429;
        }
    };
    std::vector<std::thread> strangers;
    for (int t = 0; t < 4; ++t)
        strangers.emplace_back(flood, t);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto joined = join(first, laptop);
    const auto again = join(second, laptop);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    flooding = false;
    for (auto& t : strangers)
        t.join();

    EXPECT_EQ(joined.status, 200) << joined.error;
    EXPECT_EQ(again.status, 200) << again.error << ": the other offer is live too";
    EXPECT_GT(toldToWait.load(), 20);
    // Each of the two addresses and each of the four keys sends its free codes, and one more each
    // time a wait is over (the waits double: a few in the seconds the flood lasts).
    EXPECT_LE(wrongCodesLookedAt.load(), 6 * (PairingAttempts::kFreeAttempts + 4));
}

// The code travels sealed for the office alone, signed by the key the request carries and meant
// for the office's key: anything else is refused before the code is looked at.
TEST_F(DevicePairing, RequestsThatAreNotSealedSignedAndMeantForUsUseNoAttempt)
{
    const auto code = offerCode();
    const SecondInstallation stranger{"library-2"};
    const auto sealed = [&](const std::string& plain) {
        return core::devices::DeviceKeys::sealAnonymously(officeKey("x25519"), plain);
    };
    auto withoutCommitment = acceptPayload(code);
    withoutCommitment.erase("nonce_commitment");
    auto forAnother = acceptPayload(code);
    forAnother["offerer_ed25519_public_key"] = PairingProtocol::hex(stranger.keys->ed25519());
    auto shortKey = acceptPayload(code);
    shortKey["x25519_public_key"].erase(0);
    const std::string clear = OrderedJson{{"code", code},
                                          {"device_name", "x"},
                                          {"ed25519_public_key", byteList(laptop.keys->ed25519())},
                                          {"x25519_public_key", byteList(laptop.keys->x25519())}}
                                  .dump();

    const std::vector<std::pair<const char*, std::string>> bodies = {
        {"the old request in clear", clear},
        {"sealed but not signed", sealed(acceptPayload(code).dump())},
        {"signed by another key than it carries",
         sealed(signedByLaptop(PairingProtocol::kAcceptType, acceptPayload(code), stranger))},
        {"signed for another step",
         sealed(signedByLaptop(PairingProtocol::kRevealType, acceptPayload(code), laptop))},
        {"meant for another installation",
         sealed(signedByLaptop(PairingProtocol::kAcceptType, forAnother, laptop))},
        {"without its commitment",
         sealed(signedByLaptop(PairingProtocol::kAcceptType, withoutCommitment, laptop))},
        {"with a short key",
         sealed(signedByLaptop(PairingProtocol::kAcceptType, shortKey, laptop))},
    };
    for (const auto& [what, body] : bodies)
        EXPECT_EQ(postRaw(PairingProtocol::kAcceptPath, body), 400) << what;
    EXPECT_TRUE(linked().empty());
    EXPECT_EQ(join(code, laptop).status, 200) << "no attempt was used";
}

TEST_F(DevicePairing, ANonceThatIsNotTheCommittedOneVoidsThePairing)
{
    // The laptop's request, sealed and signed, with the commitment to a nonce it then does not
    // reveal.
    std::array<std::uint8_t, 32> committed{};
    committed.fill(7);
    auto payload = acceptPayload(offerCode());
    payload["nonce_commitment"] = PairingProtocol::hex(
        *base::pairingCommitment(laptop.keys->ed25519(), laptop.keys->x25519(), committed));
    httplib::Client listener("127.0.0.1", listenerPort);
    const auto accepted = listener.Post(
        PairingProtocol::kAcceptPath,
        core::devices::DeviceKeys::sealAnonymously(
            officeKey("x25519"), signedByLaptop(PairingProtocol::kAcceptType, payload, laptop)),
        PairingProtocol::kSealedContentType);
    ASSERT_EQ(accepted->status, 200) << accepted->body;
    const auto answer = core::crypto::SignedMessage::open(
        PairingProtocol::kContext, PairingProtocol::kNonceType,
        OrderedJson::parse(accepted->body)["answer"].get<std::string>());
    ASSERT_TRUE(answer);

    // Before the nonce is revealed there is no code, so nothing can be confirmed.
    const auto waiting = linked();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_FALSE(waiting[0].checkCode);
    EXPECT_THAT(errorOf<protocol::DeviceConfirmLinked>(waiting[0].id), HasSubstr("check code"));

    std::array<std::uint8_t, 32> other{};
    other.fill(8);
    const auto reveal = [&](std::span<const std::uint8_t> nonce) {
        return postRaw(PairingProtocol::kRevealPath,
                       signedByLaptop(PairingProtocol::kRevealType,
                                      {{"offerer_ed25519_public_key",
                                        PairingProtocol::hex(officeKey("ed25519"))},
                                       {"nonce_commitment", payload["nonce_commitment"]},
                                       {"offerer_nonce", answer->payload["nonce"]},
                                       {"nonce", PairingProtocol::hex(nonce)}},
                                      laptop));
    };
    EXPECT_EQ(reveal(other), 403);
    EXPECT_TRUE(linked().empty()) << "the device goes with its pairing";
    EXPECT_EQ(reveal(committed), 409) << "the pairing is over, also for the right nonce";
}

TEST_F(DevicePairing, TheListenerServesNoRouteOfTheLocalApi)
{
    httplib::Client listener("127.0.0.1", listenerPort);
    EXPECT_EQ(listener.Get("/api/health")->status, 404);
    EXPECT_EQ(listener.Get("/api/loans")->status, 404);
    EXPECT_EQ(postJson(listenerPort, "/api/devices/register", {{"name", "x"}}).first, 404);
    EXPECT_EQ(postJson(listenerPort, "/api/devices/pair/join", {{"code", "1"}}).first, 404);
    EXPECT_EQ(postJson(listenerPort, "/api/devices/sync/1", {{"direction", "both"}}).first, 404);
    EXPECT_EQ(postJson(listenerPort, "/api/devices/listener", {}).first, 404);
    // And the local API does not take pairing codes.
    EXPECT_EQ(postJson(localPort, PairingProtocol::kAcceptPath, {{"code", offerCode()}}).first,
              404);
}

TEST_F(DevicePairing, ADeviceNamedByItsKeysAloneIsNeverConfirmed)
{
    const auto key = byteList(laptop.keys->ed25519());
    const auto [status, answer] =
        postJson(localPort, "/api/devices/register",
                 {{"name", "Desk"}, {"ed25519_public_key", key}, {"x25519_public_key", key}});
    EXPECT_EQ(status, 201) << answer.dump();
    EXPECT_EQ(answer["confirmed"], false);
    ASSERT_EQ(linked().size(), 1u);
    EXPECT_EQ(linked()[0].name, "Desk");
    EXPECT_EQ(answer["id"], linked()[0].id);
    EXPECT_FALSE(linked()[0].checkCode);
    const auto confirmed =
        postJson(localPort, "/api/devices/" + std::to_string(linked()[0].id) + "/confirm", {});
    EXPECT_EQ(confirmed.first, 409);
    EXPECT_FALSE(linked()[0].confirmed);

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

TEST_F(DevicePairing, TheListenerRunsOnlyWhileDiscoveryADeviceOrAPairingNeedsIt)
{
    httplib::Client local("127.0.0.1", localPort);
    const auto listener = [&] {
        return nlohmann::json::parse(local.Get("/api/devices/listener")->body);
    };
    auto state = listener();
    EXPECT_EQ(state["running"], true);
    EXPECT_EQ(state["address"], "127.0.0.1");
    EXPECT_EQ(state["port"], listenerPort);
    EXPECT_EQ(state["needed_by"], nlohmann::json({"discovery"}));
    for (const auto& bad : {nlohmann::json{{"port", 70000}}, nlohmann::json{{"port", "80"}},
                            nlohmann::json{{"address", ""}}, nlohmann::json{{"discovery", 1}},
                            nlohmann::json::array()})
        EXPECT_EQ(postJson(localPort, "/api/devices/listener", bad).first, 400) << bad.dump();

    // Discovery off, nothing else: it stops.
    state = nlohmann::json::parse(local.Delete("/api/devices/listener")->body);
    EXPECT_EQ(state["running"], false);
    EXPECT_EQ(postJson(listenerPort, PairingProtocol::kAcceptPath, {}).first, 0);

    // An offer starts it on the port it had, until the offer ends.
    offerCode();
    state = listener();
    EXPECT_EQ(state["needed_by"], nlohmann::json({"pairing"}));
    EXPECT_EQ(state["port"], listenerPort);
    runSql("UPDATE pairing_offers SET expires_at = strftime('%s', 'now') - 1");
    EXPECT_EQ(listener()["running"], false);

    // A confirmed device keeps it running; removed, it stops.
    const auto [laptopId, officeId] = pairConfirmed(laptop);
    state = listener();
    EXPECT_EQ(state["needed_by"], nlohmann::json({"linked_devices"}));
    core.call<protocol::DeviceRemoveLinked>(laptopId);
    EXPECT_EQ(listener()["running"], false);

    // What ends by time stops it without anybody asking.
    offerCode();
    runSql("UPDATE pairing_offers SET expires_at = strftime('%s', 'now') + 1");
    EXPECT_EQ(listener()["running"], true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (core::devices::PeerListenerDemand::instance().state().running &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(core::devices::PeerListenerDemand::instance().state().running);
}
