#pragma once

// The core with its local API and its device listener on loopback ports, and a second
// installation beside it. "Office PC" is the core's installation, "Laptop" the second one.

#include "core/core_context.h"
#include "core/devices/device_peer_server.h"
#include "core/devices/linked_device_repository.h"
#include "core/devices/pairing_attempts.h"
#include "core/devices/pairing_join.h"
#include "core/devices/pairing_protocol.h"
#include "core/devices/peer_listener_demand.h"
#include "core/http/local_server.h"
#include "devices/second_installation.h"
#include "protocol/calls/device_calls.h"
#include "protocol/calls/system_calls.h"

namespace vellumora::testing {

class DeviceListenerFixture : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        // Wrong pairing codes of an earlier test do not slow this one down.
        core::devices::PairingAttempts::instance().clear();
        localPort = core.call<protocol::StartServer>(std::uint16_t{0});
        const auto [status, state] =
            postJson(localPort, "/api/devices/listener", {{"address", "127.0.0.1"}, {"port", 0}});
        ASSERT_EQ(status, 200) << state.dump();
        ASSERT_EQ(state["running"], true);
        listenerPort = state["port"].get<std::uint16_t>();
    }

    void TearDown() override
    {
        core::devices::PeerListenerDemand::instance().reset();
        core::http::LocalServer::instance().stop();
        CoreFixture::TearDown();
    }

    std::string offerCode()
    {
        return core
            .call<protocol::DeviceGeneratePairingOffer>(std::string("Office PC"),
                                                        std::string("library-1"), protocol::Unset{},
                                                        protocol::Unset{}, protocol::Unset{})
            .code;
    }

    std::string listenerUrl() const { return "http://127.0.0.1:" + std::to_string(listenerPort); }

    // The joining installation pairs with `code` as its core does for its application: the
    // office is linked there, unconfirmed, with the check code. Status 200 or the refusal's.
    struct Joined
    {
        int status = 0;
        std::string error;
        std::optional<core::devices::JoinedDevice> office;
    };
    Joined join(const std::string& code, const SecondInstallation& joining)
    {
        try {
            return {200,
                    {},
                    core::devices::PairingJoin(joining.installation())
                        .join(listenerUrl(), code, "Laptop", std::string("Office PC"))};
        } catch (const core::devices::PairingError& e) {
            return {e.status(), e.what(), std::nullopt};
        }
    }

    // Pairs `joining` with a fresh offer and confirms the pairing on both sides, as both users
    // do once their screens show the same check code. The ids of the joining device here and of
    // the office there.
    std::pair<std::int32_t, std::int32_t> pairConfirmed(const SecondInstallation& joining)
    {
        const auto joined = join(offerCode(), joining);
        EXPECT_EQ(joined.status, 200) << joined.error;
        if (!joined.office)
            return {0, 0};
        core::devices::LinkedDeviceRepository(*joining.database).confirm(joined.office->id);
        const auto here =
            core::devices::LinkedDeviceRepository(*core::CoreContext::instance().database())
                .findByKey(joining.keys->ed25519());
        EXPECT_TRUE(here.has_value());
        if (here)
            core.call<protocol::DeviceConfirmLinked>(here->id);
        return {here ? here->id : 0, joined.office->id};
    }

    std::uint16_t localPort = 0;
    std::uint16_t listenerPort = 0;
};

} // namespace vellumora::testing
