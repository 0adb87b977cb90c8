// The laptop's user types the code the office shows; between the two sits something the laptop
// takes for the office. Both screens must then show codes that differ, so the users never
// confirm the pairing.

#include "support/library_network.h"
#include "support/pairing_relay.h"

namespace vellumora::scenarios {
namespace {

class PairingThroughARelay : public Scenario
{
protected:
    std::string offerCode()
    {
        const auto offer =
            office.post("/api/devices/pairing/offer", {{"device_name", "Office PC"}});
        EXPECT_EQ(offer.status, 200) << offer.body.dump();
        return offer.body.value("code", "");
    }

    Reply join(const std::string& url, const std::string& code)
    {
        return laptop.post(
            "/api/devices/pair/join",
            {{"peer_url", url}, {"code", code}, {"device_name", "Laptop"}, {"name", "Office PC"}});
    }

    Json devicesOn(const Installation& on) { return on.get("/api/devices").body["devices"]; }

    Installation& office = add("Office", {.address = "127.0.0.2", .relay = false});
    Installation& laptop = add("Laptop", {.address = "127.0.0.3", .relay = false});
};

TEST_F(PairingThroughARelay, WithoutOneBothScreensShowTheSameCode)
{
    const auto joined = join(office.url(), offerCode());
    ASSERT_EQ(joined.status, 200) << joined.body.dump();
    const auto onOffice = devicesOn(office);
    ASSERT_EQ(onOffice.size(), 1u);
    EXPECT_EQ(onOffice[0]["check_code"], joined.body["check_code"]);
    EXPECT_EQ(onOffice[0]["ed25519_public_key"], laptop.config()["ed25519_public_key"]);
}

TEST_F(PairingThroughARelay, ARelayPairingWithEachSideUnderItsOwnKeysGetsCodesThatDiffer)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        PairingRelay relay("127.0.0.4", office.url(), PairingRelay::Mode::ownKeys);
        const auto code = offerCode();
        const auto joined = join(relay.url(), code);
        ASSERT_EQ(joined.status, 200) << joined.body.dump();
        ASSERT_EQ(relay.offererStatus(), 200);
        EXPECT_EQ(relay.codeSeen(), code) << "the laptop could not know it sealed for the relay";

        // Each side paired with the relay, and each shows a code; they are not the same.
        const auto onOffice = devicesOn(office);
        ASSERT_EQ(onOffice.size(), 1u);
        EXPECT_NE(onOffice[0]["ed25519_public_key"], laptop.config()["ed25519_public_key"]);
        ASSERT_TRUE(onOffice[0]["check_code"].is_string());
        EXPECT_NE(onOffice[0]["check_code"], joined.body["check_code"]);
        EXPECT_EQ(onOffice[0]["confirmed"], false);

        // The offer served that one attempt: the code cannot be tried again.
        EXPECT_EQ(join(office.url(), code).status, 403);

        // The users saw two codes and reject the pairing on both sides.
        const auto onOfficeId = std::to_string(onOffice[0]["id"].get<int>());
        EXPECT_EQ(office.del("/api/devices/" + onOfficeId).status / 100, 2);
        const auto onLaptopId = std::to_string(joined.body["id"].get<int>());
        EXPECT_EQ(laptop.del("/api/devices/" + onLaptopId).status / 100, 2);
    }
}

TEST_F(PairingThroughARelay, ARelayThatReadsTheRequestAndPassesItOnIsRefused)
{
    PairingRelay relay("127.0.0.4", office.url(), PairingRelay::Mode::passOn);
    const auto code = offerCode();
    const auto joined = join(relay.url(), code);
    EXPECT_EQ(joined.status, 502) << joined.body.dump();
    // The request names the key it was sealed for, and that is not the office's.
    EXPECT_EQ(relay.offererStatus(), 400);
    EXPECT_TRUE(devicesOn(office).empty());
    EXPECT_TRUE(devicesOn(laptop).empty());
    // Refused before its code was looked at: the offer is still good for the real office.
    EXPECT_EQ(join(office.url(), code).status, 200);
}

} // namespace
} // namespace vellumora::scenarios
