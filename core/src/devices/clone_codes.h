#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::core::devices {

// What a verified copy code hands the installation that will copy this library.
struct CloneGrant
{
    std::string libraryUuid;
    std::string exportToken;
};

// The codes with which another installation copies this library: a six-digit code shown to the
// user, and behind it a 128-bit secret made here that becomes the one-time token of the export.
//
// A code is void after its first verification, after kLifetimeSeconds, and after
// kMaxFailedAttempts wrong codes (each wrong code counts against every live code, since it could
// have matched any of them). An export token serves one export within kLifetimeSeconds of the
// verification. Codes and tokens live only in memory, kept as hashes, compared in constant time.
class CloneCodes
{
public:
    static constexpr std::int64_t kLifetimeSeconds = 300;
    static constexpr int kMaxFailedAttempts = 5;

    // The codes of the core's process.
    static CloneCodes& instance();

    // A new code for `libraryUuid`; `now` is Unix seconds.
    std::string issue(const std::string& libraryUuid, std::int64_t now);
    // The grant of a live code, which is used up; none for any other code (one answer for all).
    std::optional<CloneGrant> verify(std::string_view code, std::int64_t now);
    // True, once, for the token of a verification made within the lifetime.
    bool redeemExportToken(std::string_view token, std::int64_t now);
    void clear();

private:
    struct LiveCode
    {
        std::string codeHash;
        std::string secret; // hex of 16 random bytes, handed out at verification
        std::string libraryUuid;
        std::int64_t expiresAt = 0;
        int failedAttempts = 0;
    };
    struct LiveToken
    {
        std::string tokenHash;
        std::int64_t expiresAt = 0;
    };

    void pruneLocked(std::int64_t now);

    std::mutex mutex_;
    std::vector<LiveCode> codes_;
    std::vector<LiveToken> tokens_;
};

} // namespace vellumora::core::devices
