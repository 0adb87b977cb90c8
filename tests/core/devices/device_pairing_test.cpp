// Pairing two installations: the offer made through the bridge, the joining installation's core
// running the pairing against the offering installation's device listener.

#include "devices/device_listener_fixture.h"

#include "base/pairing_check_code.h"
#include "core/core_context.h"
#include "core/crypto/signed_message.h"
#include "core/crypto/sodium_support.h"
#include "core/devices/pairing_attempts.h"
#include "core/devices/pairing_offers.h"
#include "core/devices/sync_signature.h"
#include "support/stranger_http.h"

#include <sodium.h>

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

using namespace vellumora;
using namespace vellumora::testing;
using core::devices::PairingProtocol;
using ::testing::HasSubstr;

namespace {

using OrderedJson = nlohmann::ordered_json;

// The office is the core under test and the laptop joins it over the real device listener. Tests
// that need an honest joiner use join(); those that need a malformed or broken-off pairing build
// the request by hand, from acceptPayload() through signedByLaptop() and sealing to postRaw().
// Both ways need an office identity, which making an offer creates.
class DevicePairing : public DeviceListenerFixture
{
protected:
    void runSql(const std::string& sql)
    {
        // This writes to the database the running core uses, so a test can move an expiry time
        // instead of waiting for it.
        core::CoreContext::instance().database()->write(
            [&](SQLite::Database& db) { db.exec(sql); });
    }

    std::vector<protocol::CoreLinkedDevice> linked()
    {
        return core.call<protocol::DeviceListLinked>();
    }

    std::vector<std::uint8_t> officeKey(const char* name)
    {
        // The keys come as JSON with hex text, and `name` picks one of them. Before the identity
        // exists the value is null and get() throws, so an offer has to be made first.
        const auto keys = nlohmann::json::parse(core.call<protocol::GetPublicKeysFfi>());
        return core::crypto::fromHex(keys[name].get<std::string>(), 32).value();
    }

    // What the laptop signs as `type`, with `payload`.
    std::string signedByLaptop(const char* type, const OrderedJson& payload,
                               const SecondInstallation& signer)
    {
        // The signing key is the signer's, while the payload may carry the laptop's. Passing
        // another installation as `signer` therefore gives a message whose signature and carried
        // key disagree.
        return core::crypto::SignedMessage::sign(
            PairingProtocol::kContext, type, signer.keys->ed25519(),
            [&](std::string_view text) { return signer.keys->sign(text); }, payload);
    }

    // A pairing request of the laptop for the office with `code`, before it is signed.
    OrderedJson acceptPayload(const std::string& code)
    {
        // The commitment is 64 hex digits, the length of a 32-byte value, but belongs to no nonce
        // the tests know. It will do for requests that stop at the first step; a test that goes on
        // to the reveal has to replace it.
        return {{"code", code},
                {"device_name", "Laptop"},
                {"ed25519_public_key", byteList(laptop.keys->ed25519())},
                {"x25519_public_key", byteList(laptop.keys->x25519())},
                {"offerer_ed25519_public_key", PairingProtocol::hex(officeKey("ed25519"))},
                {"nonce_commitment", std::string(64, 'a')}};
    }

    int postRaw(const char* path, const std::string& body)
    {
        // Status 0 stands for no HTTP answer at all, which keeps it apart from a refusal by the
        // listener.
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
    // The clock is read before the call, so the expiry cannot lie below before + 300; the upper
    // bound leaves two seconds for the call itself.
    const auto before = core::devices::SyncSignature::unixNow();
    const auto offer = core.call<protocol::DeviceGeneratePairingOffer>(
        std::string("Office PC"), std::string("library-1"), protocol::Unset{}, protocol::Unset{},
        protocol::Unset{});
    EXPECT_THAT(offer.code, ::testing::MatchesRegex("[0-9]{6}"));
    EXPECT_GE(offer.expiresAt, static_cast<std::uint64_t>(before + 300));
    EXPECT_LE(offer.expiresAt, static_cast<std::uint64_t>(before + 302));
    EXPECT_TRUE(
        nlohmann::json::parse(core.call<protocol::GetPublicKeysFfi>())["ed25519"].is_string());

    // Looks for the six digits as plain bytes inside the stored hash. The code is cast to a BLOB
    // because instr compares bytes only when both of its arguments are BLOBs.
    const auto clear = core::CoreContext::instance().database()->read([&](SQLite::Database& db) {
        SQLite::Statement stmt(db, "SELECT count(*) FROM pairing_offers WHERE "
                                   "instr(code_hash, CAST(?1 AS BLOB)) > 0");
        stmt.bind(1, offer.code);
        stmt.executeStep();
        return stmt.getColumn(0).getInt();
    });
    EXPECT_EQ(clear, 0);

    // An offer without a library id is refused, even though the identity exists by now.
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
    // The check code is six digits in two groups of three, unlike the pairing code, which has no
    // space.
    EXPECT_THAT(joined.office->checkCode, ::testing::MatchesRegex("[0-9]{3} [0-9]{3}"));
    const auto onLaptop =
        core::devices::LinkedDeviceRepository(*laptop.database).find(joined.office->id);
    // The laptop's copy is read back from its database, so this covers what was stored and not
    // just what join() returned.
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
    // Both sides arrive at the same code, though each stored its own; this equality is what the
    // two users compare.
    EXPECT_EQ(devices[0].checkCode, joined.office->checkCode);

    // The offer is used up; a pairing with another offer gets another code from fresh nonces.
    EXPECT_EQ(join(code, laptop).status, 403);
    // The second pairing replaces the check code in the existing row, so the count stays at one
    // and the office's code must match the newest join.
    const auto again = join(offerCode(), laptop);
    ASSERT_EQ(again.status, 200) << again.error;
    EXPECT_EQ(linked().size(), 1u) << "the same device, paired again";
    EXPECT_EQ(linked()[0].checkCode, again.office->checkCode);

    // devices[0] was read before the second pairing; its id still names the device because pairing
    // again keeps the row.
    core.call<protocol::DeviceRemoveLinked>(devices[0].id);
    EXPECT_TRUE(linked().empty());
    EXPECT_THAT(errorOf<protocol::DeviceRemoveLinked>(devices[0].id), HasSubstr("not found"));
}

TEST_F(DevicePairing, WrongCodesSlowTheirSenderAndLeaveTheOfferLive)
{
    using core::devices::PairingAttempts;
    // The code with its last digit moved on by 1 + `shift`.
    const auto wrongCodeFor = [](std::string code, int shift = 0) {
        // With shift 0 a last digit of 7 becomes 8 and 9 wraps round to 0. Shifts 0 to 8 give nine
        // different wrong codes; a shift of 9 would come back to the right one.
        code.back() = static_cast<char>('0' + (code.back() - '0' + 1 + shift) % 10);
        return code;
    };

    // A wrong code.
    auto code = offerCode();
    // This is the first of the free wrong codes, which is why the loop below starts at 1 and not
    // at 0.
    const auto refused = join(wrongCodeFor(code), laptop);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.error, "Invalid or expired pairing code");

    // The free wrong codes used up, the laptop waits before it may send another, the right one
    // included; once it waited, the right code pairs: the offer stayed live.
    for (int i = 1; i < PairingAttempts::kFreeAttempts; ++i)
        EXPECT_EQ(join(wrongCodeFor(code, i), laptop).status, 403);
    // The right code is sent here on purpose: the answer is 429 and not 200, so the wait is
    // checked before the code is.
    const auto waiting = join(code, laptop);
    EXPECT_EQ(waiting.status, 429);
    EXPECT_THAT(waiting.error, HasSubstr("try again in 1 s"));
    // The extra 100 ms keep the next attempt from landing just before the wait is over.
    std::this_thread::sleep_for(PairingAttempts::kFirstWait + std::chrono::milliseconds(100));
    EXPECT_EQ(join(code, laptop).status, 200);

    // An expired offer.
    runSql("DELETE FROM linked_devices");
    // The wrong codes above were counted against this laptop; without clearing them a 429 could
    // hide the 403 expected below.
    PairingAttempts::instance().clear();
    code = offerCode();
    // The offer is one second past its end, and the right code now gets the same status as a wrong
    // one.
    runSql("UPDATE pairing_offers SET expires_at = strftime('%s', 'now') - 1");
    EXPECT_EQ(join(code, laptop).status, 403);
    EXPECT_TRUE(linked().empty());
}

// Strangers send wrong codes from sources of their own (127.0.x.y), each under a fresh key.
class PairingGuesses : public DevicePairing
{
protected:
    // A sealed pairing request for `code` under a fresh key, as a whole HTTP request.
    std::string freshKeyRequest(const std::string& code)
    {
        // A new signing key pair for each request means that no two of them can be tied together
        // by their key.
        std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> ed25519{};
        std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
        crypto_sign_keypair(ed25519.data(), secret.data());
        std::array<std::uint8_t, 32> x25519{};
        // Random bytes are enough for this key: the request has to carry 32 of them, and nothing
        // here decrypts with it.
        randombytes_buf(x25519.data(), x25519.size());
        auto payload = acceptPayload(code);
        payload["ed25519_public_key"] = byteList(ed25519);
        payload["x25519_public_key"] = byteList(x25519);
        // The request is signed with the secret half of the key it carries, so it is well formed
        // and gets as far as the check of its code.
        const auto signedText = core::crypto::SignedMessage::sign(
            PairingProtocol::kContext, PairingProtocol::kAcceptType, ed25519,
            [&](std::string_view text) {
                std::array<std::uint8_t, 64> signature{};
                crypto_sign_detached(signature.data(), nullptr,
                                     reinterpret_cast<const unsigned char*>(text.data()),
                                     text.size(), secret.data());
                return signature;
            },
            payload);
        // The office's key is fetched once and kept, since thousands of requests are built and
        // each fetch is a call into the core plus a JSON parse.
        if (officeX25519.empty())
            officeX25519 = officeKey("x25519");
        const auto sealed = core::devices::DeviceKeys::sealAnonymously(officeX25519, signedText);
        // The request is put together beforehand so that sending it costs no cryptography. The
        // sealed body is binary and may hold zero bytes; the string keeps them and Content-Length
        // counts them.
        return "POST " + std::string(PairingProtocol::kAcceptPath) +
               " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
               std::to_string(sealed.size()) + "\r\n\r\n" + sealed;
    }

    // A code that is none of the offers'.
    static std::string wrongCode(const std::vector<std::string>& codes)
    {
        // Counts up from 100000 until a code is not in the list: with 100000 taken it returns
        // 100001. For the few codes passed here it ends after a few steps and stays at six digits.
        for (int n = 0;; ++n) {
            auto code = std::to_string(100000 + n);
            if (std::find(codes.begin(), codes.end(), code) == codes.end())
                return code;
        }
    }

    // The i-th of the strangers' sources.
    static std::string source(int i)
    {
        return "127.0." + std::to_string(10 + i / 250) + "." + std::to_string(i % 250 + 1);
    }

    // Sends `requests` from sources of their own, `threads` at a time; the answers' statuses.
    std::map<int, int> sendFromManySources(const std::vector<std::string>& requests,
                                           int firstSource, int threads = 8)
    {
        std::mutex mutex;
        std::map<int, int> statuses;
        // The threads share this counter, and each increment hands out an index once, so a request
        // is sent by exactly one thread and from its own source.
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> strangers;
        for (int t = 0; t < threads; ++t)
            strangers.emplace_back([&] {
                for (auto i = next++; i < requests.size(); i = next++) {
                    const auto answer =
                        stranger::exchange("127.0.0.1", listenerPort, requests[i],
                                           source(firstSource + static_cast<int>(i)));
                    // The lock covers the counting alone; the exchanges before it run side by
                    // side.
                    std::lock_guard lock(mutex);
                    ++statuses[answer.status];
                }
            });
        // The threads use the counter, the map and the mutex of this call by reference, so they
        // must end before it returns.
        for (auto& t : strangers)
            t.join();
        return statuses;
    }

    std::int64_t wrongCodesCounted()
    {
        // Takes the highest count among the stored offers. The tests that ask have made a single
        // offer by then, so it is that offer's count.
        return core::CoreContext::instance().database()->read([](SQLite::Database& db) {
            return db.execAndGet("SELECT max(failed_attempts) FROM pairing_offers").getInt64();
        });
    }

    std::string offerState(const std::string& code)
    {
        return core.call<protocol::DevicePairingOfferState>(code);
    }

    // Filled by the first freshKeyRequest(), on the test's own thread. The sending threads get
    // finished requests and do not touch it, so it needs no lock.
    std::vector<std::uint8_t> officeX25519;
};

// 5,000 sources, a fresh key each, one wrong code each: the offer takes its bound of wrong codes
// and then no more, the right one included, and its offering side learns that it was guessed at.
TEST_F(PairingGuesses, ManySourcesWithFreshKeysMeetOneBoundPerOffer)
{
    using core::devices::PairingOffers;
    const auto code = offerCode();
    EXPECT_EQ(offerState(code), "open");
    // One wrong code serves for the whole flood: the bound counts attempts, not different codes.
    const auto wrong = wrongCode({code});
    std::vector<std::string> requests;
    for (int i = 0; i < 5000; ++i)
        requests.push_back(freshKeyRequest(wrong));

    // Each source and key sends a single code, so the wait for repeated wrong codes does not come
    // into play and the offer's own bound is what stops them.
    const auto statuses = sendFromManySources(requests, 0);
    // The number must be exact although eight threads send at once: two requests may not both take
    // the last place below the bound.
    EXPECT_EQ(statuses.at(403), PairingOffers::kMaxWrongCodes) << "wrong codes looked at";
    EXPECT_EQ(statuses.at(410), 5000 - PairingOffers::kMaxWrongCodes);
    // Two statuses in total means that no request was lost (0) and none was told to wait (429).
    EXPECT_EQ(statuses.size(), 2u);
    EXPECT_EQ(wrongCodesCounted(), PairingOffers::kMaxWrongCodes);
    EXPECT_EQ(offerState(code), "guessed");

    // The right code comes after the bound was reached and gets 410, not the 403 of a wrong code,
    // so the joining user is told to get a new one.
    const auto late = join(code, laptop);
    EXPECT_EQ(late.status, 410);
    EXPECT_THAT(late.error, HasSubstr("ask for a new code"));
    EXPECT_TRUE(linked().empty());
    // The new offer the user makes takes codes.
    const auto fresh = offerCode();
    EXPECT_EQ(offerState(fresh), "open");
    // The same laptop pairs at once: being turned away from the closed offer does not hold it back
    // here.
    EXPECT_EQ(join(fresh, laptop).status, 200);
    EXPECT_EQ(offerState(fresh), "used");
    // A code that belongs to neither offer has a state of its own, different from a used or a
    // guessed one.
    EXPECT_EQ(offerState(wrongCode({code, fresh})), "unknown");
}

// 16 codes sent at once by one source whose wait has just ended: one is looked at.
TEST_F(PairingGuesses, CodesSentAtOnceAreCountedOneByOne)
{
    using core::devices::PairingAttempts;
    const auto code = offerCode();
    const auto wrong = wrongCode({code});
    // The requests come from one source under different keys. That the source has to wait
    // afterwards shows that changing the key does not start the count again.
    for (int i = 0; i < PairingAttempts::kFreeAttempts; ++i)
        ASSERT_EQ(
            stranger::exchange("127.0.0.1", listenerPort, freshKeyRequest(wrong), source(0)).status,
            403);
    // The requests are built before the sleep, so that nothing but the sending is left when the
    // wait ends and the 16 arrive close together.
    std::vector<std::string> requests;
    for (int i = 0; i < 16; ++i)
        requests.push_back(freshKeyRequest(wrong));
    std::this_thread::sleep_for(PairingAttempts::kFirstWait + std::chrono::milliseconds(100));

    std::mutex mutex;
    std::map<int, int> statuses;
    std::vector<std::thread> atOnce;
    // Each thread gets its own copy of the request and shares just the map and its mutex.
    for (const auto& request : requests)
        atOnce.emplace_back([&, request] {
            const auto answer = stranger::exchange("127.0.0.1", listenerPort, request, source(0));
            std::lock_guard lock(mutex);
            ++statuses[answer.status];
        });
    for (auto& t : atOnce)
        t.join();
    // The request that is looked at must start the next wait before another one is checked; if
    // checking and counting were separate steps, several could pass.
    EXPECT_EQ(statuses[403], 1) << "looked at";
    EXPECT_EQ(statuses[429], 15) << "told to wait";
    // The free attempts plus the one looked at: the 15 that were told to wait do not count against
    // the offer.
    EXPECT_EQ(wrongCodesCounted(), PairingAttempts::kFreeAttempts + 1);
}

// Strangers from many sources send wrong codes while the genuine joiner, from its own address,
// types the right one: below the bound the offer stays open for it.
TEST_F(PairingGuesses, AGenuineJoinerPairsDuringAFloodBelowTheBound)
{
    using core::devices::PairingOffers;
    const auto code = offerCode();
    const auto wrong = wrongCode({code});
    std::vector<std::string> requests;
    // Two fewer than the bound, so the offer is still open even if the whole flood is counted
    // before the laptop's code arrives.
    for (int i = 0; i < PairingOffers::kMaxWrongCodes - 2; ++i)
        requests.push_back(freshKeyRequest(wrong));

    std::map<int, int> statuses;
    std::thread flood([&] { statuses = sendFromManySources(requests, 100, 4); });
    const auto joined = join(code, laptop);
    // The flood has to end before `statuses` is read, since its thread writes that map.
    flood.join();
    EXPECT_EQ(joined.status, 200) << joined.error;
    // The whole flood gets 403, whether a request came before or after the laptop used up the
    // offer.
    EXPECT_EQ(statuses[403], PairingOffers::kMaxWrongCodes - 2);
    EXPECT_EQ(offerState(code), "used");
}

// The code travels sealed for the office alone, signed by the key the request carries and meant
// for the office's key: anything else is refused before the code is looked at.
TEST_F(DevicePairing, RequestsThatAreNotSealedSignedAndMeantForUsUseNoAttempt)
{
    // The offer comes first because it also creates the office keys that the requests below are
    // sealed for.
    const auto code = offerCode();
    const SecondInstallation stranger{"library-2"};
    const auto sealed = [&](const std::string& plain) {
        return core::devices::DeviceKeys::sealAnonymously(officeKey("x25519"), plain);
    };
    // Each payload has one thing wrong and is otherwise complete, with the live code in it, so a
    // refusal can be put down to that one thing.
    auto withoutCommitment = acceptPayload(code);
    withoutCommitment.erase("nonce_commitment");
    auto forAnother = acceptPayload(code);
    forAnother["offerer_ed25519_public_key"] = PairingProtocol::hex(stranger.keys->ed25519());
    // Removing the first element leaves 31 of the 32 key bytes.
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
    // 400 tells these apart from a wrong code, which gets 403 and is counted.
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
    // Fixed bytes are enough for a nonce here: the test needs two values that differ, 7s for the
    // committed one and 8s for the other.
    committed.fill(7);
    auto payload = acceptPayload(offerCode());
    // The commitment covers the laptop's two keys together with the nonce, so it has to be made
    // from the same keys the payload carries.
    payload["nonce_commitment"] = PairingProtocol::hex(
        *base::pairingCommitment(laptop.keys->ed25519(), laptop.keys->x25519(), committed));
    // The two steps are sent by hand because join() would go on to reveal the right nonce by
    // itself.
    httplib::Client listener("127.0.0.1", listenerPort);
    const auto accepted = listener.Post(
        PairingProtocol::kAcceptPath,
        core::devices::DeviceKeys::sealAnonymously(
            officeKey("x25519"), signedByLaptop(PairingProtocol::kAcceptType, payload, laptop)),
        PairingProtocol::kSealedContentType);
    ASSERT_EQ(accepted->status, 200) << accepted->body;
    // The office's answer is a signed message too. It is opened for its nonce, which the reveal
    // has to repeat.
    const auto answer = core::crypto::SignedMessage::open(
        PairingProtocol::kContext, PairingProtocol::kNonceType,
        OrderedJson::parse(accepted->body)["answer"].get<std::string>());
    ASSERT_TRUE(answer);

    // Before the nonce is revealed there is no code, so nothing can be confirmed.
    const auto waiting = linked();
    // The first step already stores the device, but without a check code, as that depends on a
    // nonce the office has not seen yet.
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_FALSE(waiting[0].checkCode);
    EXPECT_THAT(errorOf<protocol::DeviceConfirmLinked>(waiting[0].id), HasSubstr("check code"));

    std::array<std::uint8_t, 32> other{};
    other.fill(8);
    // The reveal is signed but not sealed. It repeats the office's key, the commitment and the
    // office's nonce, so the two calls below differ in the laptop's nonce alone.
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
    // The revealed 8s do not match the commitment made from 7s, and the refusal also ends the
    // pairing.
    EXPECT_EQ(reveal(other), 403);
    EXPECT_TRUE(linked().empty()) << "the device goes with its pairing";
    EXPECT_EQ(reveal(committed), 409) << "the pairing is over, also for the right nonce";
}

TEST_F(DevicePairing, TheListenerServesNoRouteOfTheLocalApi)
{
    httplib::Client listener("127.0.0.1", listenerPort);
    EXPECT_EQ(listener.Get("/api/health")->status, 404);
    EXPECT_EQ(listener.Get("/api/loans")->status, 404);
    // These would be requests for the local API; 404 rather than a complaint about the body shows
    // that the route does not exist on this port.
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
    // One byte list serves as both keys: registering takes them as given, and the test is about
    // having no check code.
    const auto [status, answer] =
        postJson(localPort, "/api/devices/register",
                 {{"name", "Desk"}, {"ed25519_public_key", key}, {"x25519_public_key", key}});
    EXPECT_EQ(status, 201) << answer.dump();
    EXPECT_EQ(answer["confirmed"], false);
    ASSERT_EQ(linked().size(), 1u);
    EXPECT_EQ(linked()[0].name, "Desk");
    EXPECT_EQ(answer["id"], linked()[0].id);
    EXPECT_FALSE(linked()[0].checkCode);
    // Without a check code there is nothing the users could have compared, so confirming is a
    // conflict and not a success.
    const auto confirmed =
        postJson(localPort, "/api/devices/" + std::to_string(linked()[0].id) + "/confirm", {});
    EXPECT_EQ(confirmed.first, 409);
    EXPECT_FALSE(linked()[0].confirmed);

    // Registering the same key again renames the device instead of adding another.
    postJson(localPort, "/api/devices/register",
             {{"name", "Desk 2"}, {"ed25519_public_key", key}, {"x25519_public_key", key}});
    ASSERT_EQ(linked().size(), 1u);
    EXPECT_EQ(linked()[0].name, "Desk 2");

    // An empty list is no key; the name and the other key are valid, so the refusal comes from it.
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
    // Asks the local API anew each time, so the checks below see the listener as it is at that
    // moment.
    const auto listener = [&] {
        return nlohmann::json::parse(local.Get("/api/devices/listener")->body);
    };
    auto state = listener();
    EXPECT_EQ(state["running"], true);
    EXPECT_EQ(state["address"], "127.0.0.1");
    EXPECT_EQ(state["port"], listenerPort);
    // The fixture switched the listener on by request, which counts as discovery; there is no
    // offer and no device yet.
    EXPECT_EQ(state["needed_by"], nlohmann::json({"discovery"}));
    // In turn: a port above 65535, a port given as text, an empty address, a discovery flag that
    // is a number, and a body that is not an object.
    for (const auto& bad : {nlohmann::json{{"port", 70000}}, nlohmann::json{{"port", "80"}},
                            nlohmann::json{{"address", ""}}, nlohmann::json{{"discovery", 1}},
                            nlohmann::json::array()})
        EXPECT_EQ(postJson(localPort, "/api/devices/listener", bad).first, 400) << bad.dump();

    // Discovery off, nothing else: it stops.
    state = nlohmann::json::parse(local.Delete("/api/devices/listener")->body);
    EXPECT_EQ(state["running"], false);
    // Status 0 means that nothing answered on the port, so the socket is closed and not merely
    // reported as stopped.
    EXPECT_EQ(postJson(listenerPort, PairingProtocol::kAcceptPath, {}).first, 0);

    // An offer starts it on the port it had, until the offer ends.
    offerCode();
    state = listener();
    EXPECT_EQ(state["needed_by"], nlohmann::json({"pairing"}));
    // The fixture asked for port 0, any free one, yet the restart has to reuse the port first
    // given out, or installations that know it would lose the office.
    EXPECT_EQ(state["port"], listenerPort);
    // Ending the offer removes the last reason to run, and the very next state request already
    // reports the listener as stopped.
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
    // The end lies one second ahead, so the listener is still running at the next check and then
    // has to stop by itself.
    runSql("UPDATE pairing_offers SET expires_at = strftime('%s', 'now') + 1");
    EXPECT_EQ(listener()["running"], true);
    // Eight seconds are a limit and not a wait: the loop ends as soon as the listener has stopped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (core::devices::PeerListenerDemand::instance().state().running &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The loop also ends when its time is up, so the state is checked once more here.
    EXPECT_FALSE(core::devices::PeerListenerDemand::instance().state().running);
}
