#pragma once

// What two pairing installations compare so that their users can tell they linked with each
// other and not with something in between.
//
// The joining installation commits to a fresh random nonce before it sees the offering one's
// (it sends pairingCommitment with its keys), the offering installation answers its own fresh
// nonce, then the joining one reveals its nonce, which the offering one checks against the
// commitment. The check code covers both installations' keys and both nonces: something in
// between that answers each side with keys of its own must fix its nonce towards the offering
// side before it learns the joining side's, and its nonce towards the joining side before it
// learns that side's nonce, so the two codes agree by chance only (one in 10^6).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vellumora::base {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kPairingKeySize = 32;
constexpr std::size_t kPairingNonceSize = 32;

// The joining installation's public keys and nonce, as the offering one receives them.
struct PairingJoiner
{
    Bytes ed25519;
    Bytes x25519;
    Bytes nonce;
};

// The offering installation's public keys and nonce.
struct PairingOfferer
{
    Bytes ed25519;
    Bytes x25519;
    Bytes nonce;
};

// BLAKE2b-256 of a context, the joining installation's Ed25519 and X25519 keys and its nonce;
// none when a key or the nonce has the wrong size.
std::optional<std::array<std::uint8_t, 32>> pairingCommitment(Bytes ed25519, Bytes x25519,
                                                              Bytes nonce);

// Six digits written "123 456", from BLAKE2b over a context, the joining installation's keys
// (Ed25519 then X25519), the offering one's, the joining nonce and the offering nonce. Both sides
// compute it with the same roles. Empty when a key or a nonce has the wrong size.
std::string pairingCheckCode(const PairingJoiner& joiner, const PairingOfferer& offerer);

// True when the two keys are the same bytes, compared in constant time (false for sizes that
// differ).
bool sameKey(Bytes a, Bytes b);

} // namespace vellumora::base
