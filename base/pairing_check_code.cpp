/*
 * Turns the keys and nonces of a pairing into a commitment and a six-digit code. Both functions
 * check all sizes first, then feed a context text and the fields into one running BLAKE2b state.
 * The fields have fixed sizes, so they are joined without lengths, and both installations must
 * hash them in the same order to agree.
 */
#include "base/pairing_check_code.h"

#include <sodium.h>

#include <cstdio>
#include <string_view>

namespace vellumora::base {

namespace {

// The differing contexts keep the two hashes apart; changing either text breaks agreement with
// installations that use the present one.
constexpr std::string_view kCommitmentContext = "vellumora-pairing-commitment-v1";
constexpr std::string_view kCodeContext = "vellumora-pairing-check-v2";

bool sized(Bytes key, std::size_t size)
{
    return key.size() == size;
}

void add(crypto_generichash_state& state, Bytes bytes)
{
    crypto_generichash_update(&state, bytes.data(), bytes.size());
}

void add(crypto_generichash_state& state, std::string_view text)
{
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(text.data()),
                              text.size());
}

} // namespace

std::optional<std::array<std::uint8_t, 32>> pairingCommitment(Bytes ed25519, Bytes x25519,
                                                              Bytes nonce)
{
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    if (!sized(ed25519, kPairingKeySize) || !sized(x25519, kPairingKeySize) ||
        !sized(nonce, kPairingNonceSize) || sodium_init() < 0)
        return std::nullopt;
    std::array<std::uint8_t, 32> commitment{};
    crypto_generichash_state state;
    // No key is used. BLAKE2b mixes the output length into its start state, so it must match the
    // one given to the final call.
    crypto_generichash_init(&state, nullptr, 0, commitment.size());
    add(state, kCommitmentContext);
    add(state, ed25519);
    add(state, x25519);
    add(state, nonce);
    crypto_generichash_final(&state, commitment.data(), commitment.size());
    return commitment;
}

std::string pairingCheckCode(const PairingJoiner& joiner, const PairingOfferer& offerer)
{
    for (const auto key : {joiner.ed25519, joiner.x25519, offerer.ed25519, offerer.x25519})
        if (!sized(key, kPairingKeySize))
            return {};
    if (!sized(joiner.nonce, kPairingNonceSize) || !sized(offerer.nonce, kPairingNonceSize) ||
        sodium_init() < 0)
        return {};

    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    add(state, kCodeContext);
    for (const auto part : {joiner.ed25519, joiner.x25519, offerer.ed25519, offerer.x25519,
                            joiner.nonce, offerer.nonce})
        add(state, part);
    std::array<std::uint8_t, crypto_generichash_BYTES> digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());

    // The first eight digest bytes are read big-endian, giving the same number on every machine.
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i)
        value = (value << 8) | digest[i];
    const auto number = static_cast<unsigned>(value % 1000000u);
    char text[8];
    // Leading zeros are kept: 42007 becomes "042 007". Seven characters and the terminator fill
    // `text` exactly.
    std::snprintf(text, sizeof text, "%03u %03u", number / 1000u, number % 1000u);
    return text;
}

bool sameKey(Bytes a, Bytes b)
{
    // Sizes are compared first because sodium_memcmp reads the same count from both; two empty
    // keys are equal.
    return a.size() == b.size() && (a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0);
}

} // namespace vellumora::base
