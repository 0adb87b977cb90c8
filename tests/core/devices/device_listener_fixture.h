#pragma once

// The core with its local API and its device listener on loopback ports, and a second
// installation beside it. "Office PC" is the core's installation, "Laptop" the second one.

#include "core/devices/device_peer_server.h"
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
        localPort = core.call<protocol::StartServer>(std::uint16_t{0});
        const auto [status, state] =
            postJson(localPort, "/api/devices/listener", {{"address", "127.0.0.1"}, {"port", 0}});
        ASSERT_EQ(status, 200) << state.dump();
        ASSERT_EQ(state["running"], true);
        listenerPort = state["port"].get<std::uint16_t>();
    }

    void TearDown() override
    {
        core::devices::DevicePeerServer::instance().stop();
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

    // The pairing request the joining installation sends to the offering one.
    std::pair<int, nlohmann::json> accept(const std::string& code,
                                          const SecondInstallation& joining)
    {
        return postJson(listenerPort, "/api/devices/pair/accept",
                        {{"code", code},
                         {"device_name", "Laptop"},
                         {"ed25519_public_key", byteList(joining.keys->ed25519())},
                         {"x25519_public_key", byteList(joining.keys->x25519())}});
    }

    std::uint16_t localPort = 0;
    std::uint16_t listenerPort = 0;
};

} // namespace vellumora::testing
