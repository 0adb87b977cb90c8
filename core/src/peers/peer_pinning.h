#pragma once

#include "core/peers/peer_client.h"
#include "core/peers/peer_store.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace vellumora::core::peers {

// A library's keys are pinned to its library UUID, as a shell pins the host keys it has seen: a
// connection that names a saved library but presents another key is refused, and a saved peer's
// address or UUID changes only once the library at that address proves it holds the stored key.
// The UUID and the public keys are public (invites, discovery records, the hub directory), so
// neither alone proves anything.

// "peer_key_changed": the saved peer `peerId` was saved with another key. The stored peer stays as
// it is; the user removes it first to connect to the library that now holds the UUID.
class PeerKeyChanged : public std::runtime_error
{
public:
    static constexpr const char* kError = "peer_key_changed";

    explicit PeerKeyChanged(std::int64_t peerId) : std::runtime_error(kError), peerId(peerId) {}

    std::int64_t peerId;
};

// The identity challenge: what the library at `url` signed with `ed25519Hex` (its library UUID
// and details). Throws PeerCallError when it does not hold that key.
using IdentityChallenge =
    std::function<ProvenIdentity(const std::string& url, const std::string& ed25519Hex)>;

// The challenge over the network (PeerClient).
IdentityChallenge networkChallenge();

// Throws PeerKeyChanged when a saved peer with this library UUID holds another key than the one
// presented. Without a presented key there is nothing to contradict.
void requirePinnedKey(const PeerStore& peers, const std::optional<std::string>& ed25519PublicKey,
                      const std::optional<std::string>& libraryUuid);

// What a new connection to the saved peer `known` may change of it. A peer saved with a key
// (pinned) changes nothing unless the library proves it holds that key by signing a fresh
// challenge of ours, at the offered address or, without one, at its stored address; an offer
// that knows no more than the public UUID and keys changes nothing. With the proof:
//  - keys: the pinned key stays (another one is PeerKeyChanged); a missing X25519 key is taken;
//  - address: a new network address; no address ("" or a relay address) keeps the stored one;
//  - library UUID: the one the challenge signs, which must be the offered one when given;
//  - name: the one the library signs (the stored one when it signs none);
//  - relay values and the write token: the offered ones, when they are the ones the library
//    signs (the token by its digest): an invite cannot hand the library's peers another mailbox;
//  - status: active and connected, except that a blocked peer stays blocked (only its user
//    unblocks it).
// A peer saved without a key (before keys were exchanged) has nothing to check against and takes
// what it is given. `storedToken` is the write token stored for `known`, so that an offer
// repeating it is no change. Throws http::HttpFailure 409 when a change needs a proof that fails
// or cannot be had (a peer reached through the relay only has no address to prove it at).
NewPeer reconnection(const PeerRow& known, const NewPeer& offered,
                     const std::optional<SecretText>& storedToken,
                     const IdentityChallenge& challenge);

// The stored values of `known` after the user gives it the address `url` (normalised, "" or a
// relay address) and, optionally, a library UUID, under the same rules.
NewPeer movedTo(const PeerRow& known, const std::string& url,
                const std::optional<std::string>& libraryUuid, const IdentityChallenge& challenge);

} // namespace vellumora::core::peers
