#pragma once

#include "core/devices/device_keys.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace vellumora::core::peers {

// What proves that a connection request left in a relay mailbox comes from the library whose key
// it names: that key's signature of
//   "vellumora-connection-request-v1", name, url, library_uuid, ed25519_public_key,
//   x25519_public_key, relay_url, mailbox_id, relay_write_token, sent_at
// (the texts as the message carries them, "" when absent, joined by "\n"), in "signature", with
// "sent_at" the Unix time it was signed. A request handed over on the peer listener proves the key
// instead by the identity challenge at the address it gives (PeerClient::verifyIdentity).
namespace connection_proof {

// Adds "sent_at" and "signature" to a connection request message.
void sign(nlohmann::ordered_json& message, const devices::MessageSigner& keys, std::int64_t now);
// Whether the message carries the signature of the key it names, signed within the last week.
bool holds(const nlohmann::ordered_json& message, std::int64_t now);

} // namespace connection_proof

} // namespace vellumora::core::peers
