#pragma once

#include "core/store/database.h"

#include <cstdint>
#include <string_view>

namespace vellumora::core::devices {

// Signed requests between installations (devices/sync_signature.h) are taken once. What makes a
// request unique is its signer's key and its nonce: both are kept in the library's database, for
// as long as a timestamp the request could carry is still acceptable, so that a request captured
// on the way is refused again after the receiver restarted too. Each exchange keeps its own
// nonces under its context.
class ReplayGuard
{
public:
    // Nonces longer than this are no nonce of ours (ours are 32 hexadecimal digits).
    static constexpr std::size_t kMaxNonceBytes = 128;

    explicit ReplayGuard(store::Database& db) : db_(db) {}

    // Whether this is the first request of `signer` under `context` with `nonce` since that nonce
    // could last be accepted; remembers it. An empty or overlong nonce is never a first use.
    bool firstUse(std::string_view context, std::string_view signer, std::string_view nonce,
                  std::int64_t now);

private:
    store::Database& db_;
};

} // namespace vellumora::core::devices
