#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vellumora::core::devices {

// Wrong pairing codes slow down whoever sends them, never the offers: each joining key and each
// source address may send kFreeAttempts wrong codes, then waits before its next code, a wait that
// doubles with every further wrong code up to kMaxWait. A stranger sending codes at full speed
// thus tries a handful within an offer's lifetime, while the joiner with the right code, from its
// own address and key, pairs as ever. IPv6 addresses count by their /64 network, which one
// machine can fill with addresses of its own.
class PairingAttempts
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kFreeAttempts = 3;
    static constexpr std::chrono::seconds kFirstWait{1};
    static constexpr std::chrono::seconds kMaxWait{60};
    // A sender that sent no wrong code for this long starts afresh.
    static constexpr std::chrono::minutes kForgetAfter{15};
    // Past this many senders remembered, those forgotten by time go first, then the oldest.
    static constexpr std::size_t kMaxSenders = 8192;

    // The one of the device listener.
    static PairingAttempts& instance();

    // Who sends: a source address (a numeric IPv4 or IPv6 address) or a joining key in hex.
    static std::string ofAddress(std::string_view address);
    static std::string ofJoiner(std::string_view keyHex);

    // The wait before `sender` may send a code again; none when it may now.
    std::optional<std::chrono::seconds> waitFor(const std::string& sender,
                                                Clock::time_point now) const;
    // `sender` sent a wrong code at `now`.
    void failed(const std::string& sender, Clock::time_point now);
    // `sender` sent the right code: it starts afresh.
    void succeeded(const std::string& sender);
    // Forgets every sender.
    void clear();

private:
    struct Record
    {
        int wrong = 0;
        Clock::time_point last;
        Clock::time_point until;
    };

    void makeRoom(Clock::time_point now);

    mutable std::mutex mutex_;
    std::map<std::string, Record> senders_;
};

} // namespace vellumora::core::devices
