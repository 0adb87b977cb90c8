#pragma once

// The core under test with a real hub on loopback that carries its relay mailbox, and the core's
// local server on an ephemeral port for the relay endpoints.

#include "hub/support/hub_core_fixture.h"

#include "core/relay/relay_poller.h"
#include "protocol/calls/relay_calls.h"

#include <optional>

namespace vellumora::testing {

// Every file the core wrote into `dir` (database, journal, key files) as one byte string, for
// checking that a credential never reached the disk in clear.
std::string bytesOnDisk(const std::filesystem::path& dir);

class RelayCoreTest : public HubCoreTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A request to the core's local server.
    HubReply local(const std::string& method, const std::string& path,
                   const std::string& body = {});
    // POST /api/peers/relay/setup with this test's hub; answers the mailbox id.
    std::string setUpRelay();
    // A deposit into a mailbox as another library makes it: raw bytes and a write token.
    int deposit(const std::string& mailboxId, const std::string& bytes, const std::string& token);
    protocol::CoreRelayConfig relayConfig();

    // The poller reads only when asked (or woken), so that tests decide when.
    static constexpr core::relay::PollTiming kManualPolling{
        std::chrono::hours(1), std::chrono::hours(1), std::chrono::hours(1),
        std::chrono::milliseconds(0)};

    std::uint16_t localPort = 0;
};

} // namespace vellumora::testing
