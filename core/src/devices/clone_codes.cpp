#include "core/devices/clone_codes.h"

#include "core/crypto/sodium_support.h"

#include <sodium.h>

#include <algorithm>

namespace vellumora::core::devices {

namespace {

constexpr std::size_t kCloneCodeDigits = 6;
constexpr std::size_t kCloneSecretBytes = 16;

std::string cloneHash(std::string_view text)
{
    std::uint8_t digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size(), nullptr, 0);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

bool sameCloneHash(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

CloneCodes& CloneCodes::instance()
{
    static CloneCodes codes;
    return codes;
}

std::string CloneCodes::issue(const std::string& libraryUuid, std::int64_t now)
{
    crypto::ensureSodium();
    std::string code(kCloneCodeDigits, '0');
    for (auto& digit : code)
        digit = static_cast<char>('0' + randombytes_uniform(10));
    std::uint8_t secret[kCloneSecretBytes];
    randombytes_buf(secret, sizeof secret);

    std::lock_guard lock(mutex_);
    pruneLocked(now);
    codes_.push_back({cloneHash(code), crypto::toHex(secret, sizeof secret), libraryUuid,
                      now + kLifetimeSeconds, 0});
    sodium_memzero(secret, sizeof secret);
    return code;
}

std::optional<CloneGrant> CloneCodes::verify(std::string_view code, std::int64_t now)
{
    crypto::ensureSodium();
    const auto hash = cloneHash(code);
    std::lock_guard lock(mutex_);
    pruneLocked(now);
    const auto match = std::find_if(codes_.begin(), codes_.end(), [&](const LiveCode& live) {
        return sameCloneHash(live.codeHash, hash);
    });
    if (match == codes_.end()) {
        for (auto& live : codes_)
            ++live.failedAttempts;
        pruneLocked(now);
        return std::nullopt;
    }
    CloneGrant grant{match->libraryUuid, match->secret};
    tokens_.push_back({cloneHash(grant.exportToken), now + kLifetimeSeconds});
    codes_.erase(match);
    return grant;
}

bool CloneCodes::redeemExportToken(std::string_view token, std::int64_t now)
{
    if (token.empty())
        return false;
    crypto::ensureSodium();
    const auto hash = cloneHash(token);
    std::lock_guard lock(mutex_);
    pruneLocked(now);
    const auto match = std::find_if(tokens_.begin(), tokens_.end(), [&](const LiveToken& live) {
        return sameCloneHash(live.tokenHash, hash);
    });
    if (match == tokens_.end())
        return false;
    tokens_.erase(match);
    return true;
}

void CloneCodes::clear()
{
    std::lock_guard lock(mutex_);
    codes_.clear();
    tokens_.clear();
}

void CloneCodes::pruneLocked(std::int64_t now)
{
    std::erase_if(codes_, [now](const LiveCode& live) {
        return live.expiresAt <= now || live.failedAttempts >= kMaxFailedAttempts;
    });
    std::erase_if(tokens_, [now](const LiveToken& live) { return live.expiresAt <= now; });
}

} // namespace vellumora::core::devices
