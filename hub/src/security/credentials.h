#pragma once

#include "hub/security/secret.h"

#include <array>
#include <string_view>

namespace vellumora::hub {

// A node's credentials are kept only as these digests. Both secrets carry enough entropy (256 bits
// for the write token, 60 bits for the recovery code, salted with the node id) that a fast keyed
// hash suffices; comparison is in constant time.
using SecretDigest = std::array<unsigned char, 32>;

// 32 random bytes, base64url without padding (43 characters).
Secret newWriteToken();
// 12 characters from the 32 unambiguous upper-case letters and digits (no I, L, O, U).
Secret newRecoveryCode();

SecretDigest writeTokenDigest(std::string_view token);
// A relay mailbox's write or read token (`kind` "write" or "read"), salted with the mailbox id so
// that a token digest cannot stand for another mailbox's or the other kind's.
SecretDigest relayTokenDigest(std::string_view mailboxId, std::string_view kind,
                              std::string_view token);
// The code as the user may type it: blanks and dashes are ignored, letters in any case.
SecretDigest recoveryCodeDigest(std::string_view nodeId, std::string_view code);

bool sameDigest(const SecretDigest& candidate, const void* stored, std::size_t storedSize);

// Calls sodium_init once; every entry point that uses libsodium goes through it.
void ensureSodium();

} // namespace vellumora::hub
