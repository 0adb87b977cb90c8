// The check code between paired installations: a device that used our offer waits, unconfirmed,
// until the user confirmed the code, no sync runs with it before, and it goes away by itself.

#include "devices/device_listener_fixture.h"

#include "core/core_context.h"
#include "core/crypto/sodium_support.h"
#include "core/devices/linked_device_repository.h"
#include "core/devices/sync/device_sync_client.h"
#include "core/devices/sync_signature.h"

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using core::devices::LinkedDeviceRepository;
using ::testing::HasSubstr;

namespace {

// The core under test plays the office and `laptop` is a second installation with a database of
// its own, so both ends of a pairing can be looked at in one process. pair() stops halfway: the
// laptop has confirmed the office, the office has not confirmed the laptop. The tests start from
// that state and reach the office through bridge calls, through its local HTTP API, or through the
// repository with a time they choose.
class DeviceConfirmation : public DeviceListenerFixture
{
protected:
    // The laptop joins with the office's offer, and its user confirms the office there.
    void pair()
    {
        // A failed ASSERT leaves pair() alone and not the calling test, which then goes on with
        // the ids it had before.
        const auto joined = join(offerCode(), laptop);
        ASSERT_EQ(joined.status, 200) << joined.error;
        // Taking the first entry works because the office has one linked device at most here;
        // pairing the same laptop again reuses its row.
        laptopId = linked().at(0).id;
        officeId = joined.office->id;
        ASSERT_EQ(LinkedDeviceRepository(*laptop.database).confirm(officeId),
                  LinkedDeviceRepository::Confirmation::confirmed);
    }

    std::vector<protocol::CoreLinkedDevice> linked()
    {
        return core.call<protocol::DeviceListLinked>();
    }

    std::pair<int, nlohmann::json> officeSync()
    {
        // The office is the side that starts this sync, so a refusal comes from its own local API
        // as a status and a JSON error.
        return postJson(localPort, "/api/devices/sync/" + std::to_string(laptopId),
                        {{"direction", "both"}, {"peer_url", laptop.baseUrl()}});
    }

    // The laptop's sync with the office; the error text, empty when it worked.
    std::string laptopSync()
    {
        // Just the sync error is turned into text; another exception would pass through and fail
        // the test.
        try {
            core::devices::DeviceSyncClient(laptop.installation())
                .sync(officeId, "both", "http://127.0.0.1:" + std::to_string(listenerPort));
            return {};
        } catch (const core::devices::DeviceSyncError& e) {
            return e.what();
        }
    }

    nlohmann::json localDevices()
    {
        httplib::Client local("127.0.0.1", localPort);
        return nlohmann::json::parse(local.Get("/api/devices")->body)["devices"];
    }

    SecondInstallation laptop{"library-1"};
    // The two ids belong to different databases: laptopId is the laptop's number at the office,
    // officeId the office's number on the laptop. They cannot be exchanged for one another.
    std::int32_t laptopId = 0;
    std::int32_t officeId = 0;
};

} // namespace

TEST_F(DeviceConfirmation, NoSyncRunsWithADeviceBeforeItsCheckCodeIsConfirmed)
{
    pair();
    ASSERT_FALSE(linked().at(0).confirmed);

    const auto [status, answer] = officeSync();
    EXPECT_EQ(status, 409);
    EXPECT_THAT(answer.value("error", ""), HasSubstr("not confirmed"));
    // The laptop confirmed on its side, the office did not yet: its listener refuses.
    EXPECT_THAT(laptopSync(), HasSubstr("(403)"));

    // The office's confirmation is the one step between the refusals above and the two successes
    // below; neither a new pairing nor a restart comes between.
    core.call<protocol::DeviceConfirmLinked>(laptopId);
    EXPECT_TRUE(linked().at(0).confirmed);
    EXPECT_EQ(laptopSync(), "");
    EXPECT_EQ(officeSync().first, 200);
}

TEST_F(DeviceConfirmation, TheDeviceListShowsTheCodeOfThePairing)
{
    pair();
    const auto devices = localDevices();
    ASSERT_EQ(devices.size(), 1u);
    // The expected code is read from the laptop's database, so the two ends of the pairing are
    // compared and not the office with itself.
    EXPECT_EQ(devices[0]["check_code"],
              LinkedDeviceRepository(*laptop.database).find(officeId)->checkCode.value());
    EXPECT_EQ(devices[0]["confirmed"], false);
    EXPECT_EQ(devices[0]["ed25519_public_key"],
              core::crypto::toHex(laptop.keys->ed25519().data(), 32));
}

TEST_F(DeviceConfirmation, AnUnconfirmedDeviceGoesAwayAfterTenMinutes)
{
    using Confirmation = LinkedDeviceRepository::Confirmation;
    pair();
    auto db = core::CoreContext::instance().database();
    LinkedDeviceRepository devices(*db);
    // The time is read after the pairing, so a deadline of pairing time + 600 s is at most now +
    // 600. At now + 590 the device is still there, with ten seconds to spare for a slow pairing;
    // at now + 601 it is surely past.
    const auto now = core::devices::SyncSignature::unixNow();
    EXPECT_EQ(devices.list(now + 590).size(), 1u);
    EXPECT_TRUE(devices.list(now + 601).empty());
    EXPECT_FALSE(devices.findByKey(laptop.keys->ed25519(), now + 601).has_value());
    EXPECT_EQ(devices.confirm(laptopId, now + 601), Confirmation::notFound) << "too late";
    // One row is dropped, which shows that the late calls above hid the expired device without
    // deleting it.
    EXPECT_EQ(devices.dropExpired(now + 601), 1u);
    EXPECT_TRUE(linked().empty());

    // Confirmed in time, it stays.
    pair();
    EXPECT_EQ(devices.confirm(laptopId, now + 60), Confirmation::confirmed);
    // This is more than a day past the ten minutes: once confirmed, the deadline no longer counts.
    EXPECT_EQ(devices.list(now + 100000).size(), 1u);

    // Paired again, the same device waits for a new confirmation and keeps its number.
    const auto before = laptopId;
    pair();
    EXPECT_EQ(laptopId, before);
    EXPECT_FALSE(linked().at(0).confirmed);

    // The list call drops what expired.
    db->write([](SQLite::Database& connection) {
        // The list call takes no time of its own choosing, so the deadline is moved to one second
        // ago instead.
        connection.exec("UPDATE linked_devices SET confirm_by = strftime('%s', 'now') - 1");
    });
    EXPECT_TRUE(linked().empty());
    // The rows are counted directly because an empty list could also come from filtering.
    EXPECT_EQ(db->read([](SQLite::Database& connection) {
        return connection.execAndGet("SELECT count(*) FROM linked_devices").getInt();
    }),
              0);
}

TEST_F(DeviceConfirmation, RegisterAndConfirmCalls)
{
    const auto ed = protocol::Bytes(laptop.keys->ed25519().begin(), laptop.keys->ed25519().end());
    const auto x = protocol::Bytes(laptop.keys->x25519().begin(), laptop.keys->x25519().end());
    // Registering hands over keys without a pairing, so there are no nonces and no check code to
    // compare.
    const auto id = core.call<protocol::DeviceRegisterLinked>(std::string("Desk"), ed, x);
    ASSERT_EQ(linked().size(), 1u);
    EXPECT_EQ(linked()[0].id, id);
    EXPECT_FALSE(linked()[0].confirmed) << "keys alone prove nothing";
    EXPECT_THAT(errorOf<protocol::DeviceConfirmLinked>(id), HasSubstr("no check code"));
    // The key identifies the device: the second call returns the same id and changes the name.
    EXPECT_EQ(core.call<protocol::DeviceRegisterLinked>(std::string("Desk 2"), ed, x), id);
    EXPECT_EQ(linked()[0].name, "Desk 2");

    // 31 bytes is one short of a key; the name and the other key are valid, so the length alone
    // causes the refusal.
    EXPECT_THAT(
        errorOf<protocol::DeviceRegisterLinked>(std::string("Desk"), protocol::Bytes(31), x),
        HasSubstr("32-byte"));
    EXPECT_THAT(errorOf<protocol::DeviceRegisterLinked>(std::string(), ed, x), HasSubstr("name"));
    EXPECT_THAT(errorOf<protocol::DeviceConfirmLinked>(999), HasSubstr("not found"));
}

TEST_F(DeviceConfirmation, ACoreWithoutTheApplicationOffersAndConfirmsThroughItsLocalApi)
{
    // The HTTP offer carries just a device name, while the bridge call is also given the library's
    // id, so the identity is set up with that id first.
    core.call<protocol::InitIdentityFfi>(std::string("library-1"));
    const auto [status, offer] =
        postJson(localPort, "/api/devices/pairing/offer", {{"device_name", "Desk"}});
    ASSERT_EQ(status, 200) << offer.dump();
    EXPECT_THAT(offer["code"].get<std::string>(), ::testing::MatchesRegex("[0-9]{6}"));
    EXPECT_EQ(join(offer["code"], laptop).status, 200);

    const auto id = localDevices().at(0)["id"].get<int>();
    const auto [confirmed, answer] =
        postJson(localPort, "/api/devices/" + std::to_string(id) + "/confirm", {});
    EXPECT_EQ(confirmed, 200) << answer.dump();
    EXPECT_EQ(localDevices().at(0)["confirmed"], true);

    EXPECT_EQ(postJson(localPort, "/api/devices/999/confirm", {}).first, 404);
    // The name is absent, empty and of the wrong type in turn; each is a bad request and makes no
    // offer.
    for (const auto& bad : {nlohmann::json::object(), nlohmann::json{{"device_name", ""}},
                            nlohmann::json{{"device_name", 5}}})
        EXPECT_EQ(postJson(localPort, "/api/devices/pairing/offer", bad).first, 400) << bad.dump();
}
