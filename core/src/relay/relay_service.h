#pragma once

#include "core/relay/relay_mailbox_store.h"
#include "protocol/records/relay_records.h"

#include <optional>
#include <string>

namespace vellumora::core::relay {

// Where this library's mailbox is, without its credentials.
struct RelayLocation
{
    std::string relayUrl;
    std::string mailboxId;
};

// This library's relay mailbox as a whole: setting it up on a relay, reading where it is, and
// giving it up. Each call works on the current database (CoreError before there is one).
class RelayService
{
public:
    // The mailbox on `relayUrl` (an http or https address): the stored one when it is on that
    // relay, else a new one created there (a mailbox on another relay is given up). Throws
    // CoreError with the reason when the address is not usable or the relay refuses or cannot be
    // reached.
    static RelayLocation setup(const std::string& relayUrl);
    // Replaces the mailbox `lostMailboxId`, which its relay no longer knows, with a new one on
    // the same relay. Does nothing when that mailbox was given up or replaced meanwhile.
    static std::optional<RelayLocation> replaceLost(const std::string& lostMailboxId);
    // Forgets the mailbox and deletes it on its relay when the relay can be reached.
    static void disconnect();
    static std::optional<RelayLocation> location();
    // The mailbox with its write token, for the application's directory registration.
    static std::optional<protocol::CoreRelayConfig> config();

    // The address with its trailing slashes removed; throws CoreError unless it is an http or
    // https address with a host.
    static std::string normalisedUrl(const std::string& relayUrl);
};

} // namespace vellumora::core::relay
