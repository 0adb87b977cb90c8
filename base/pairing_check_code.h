#pragma once

// The check code that two installations show once one used the other's pairing offer, so that
// their users can tell the two linked with each other and not with something in between.

#include <cstdint>
#include <span>
#include <string>

namespace vellumora::base {

// Six digits written "123 456", from BLAKE2b over both installations' public keys: each one's
// Ed25519 then X25519 key, the installation with the lower Ed25519 key (in byte order) first, so
// both sides compute the same code whichever is "own". The agreement keys are covered too: they
// are what the sync is sealed with. Empty when a key is not 32 bytes.
std::string pairingCheckCode(std::span<const std::uint8_t> ed25519A,
                             std::span<const std::uint8_t> x25519A,
                             std::span<const std::uint8_t> ed25519B,
                             std::span<const std::uint8_t> x25519B);

// True when the two keys are the same bytes, compared in constant time (false for sizes that
// differ).
bool sameKey(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

} // namespace vellumora::base
