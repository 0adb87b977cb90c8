#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vellumora::core::devices {

// Wrong pairing codes slow down the source that sends them: each source address may send
// kFreeAttempts codes that turn out wrong, then waits before its next code, a wait that doubles
// with every further wrong code up to kMaxWait. IPv6 addresses count by their /64 network, which
// one machine can fill with addresses of its own. A joining key is no source: a stranger makes a
// fresh one for every code.
//
// This guards the listener's time, not the code: many sources together are bounded by each
// offer's own count of wrong codes (devices/pairing_offers.h).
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

    // The source of a numeric IPv4 or IPv6 address.
    static std::string ofAddress(std::string_view address);

    // The wait before `sender` may send a code again; none when it may now. Changes nothing:
    // a cheap look before a request is opened.
    std::optional<std::chrono::seconds> waitFor(const std::string& sender,
                                                Clock::time_point now) const;
    // The same, and when `sender` may send now, its code is counted as a wrong one in the same
    // step, before it is looked at: of codes sent at once, each is counted after the one before,
    // so those past the free ones wait. A right code gives its count back (succeeded).
    std::optional<std::chrono::seconds> take(const std::string& sender, Clock::time_point now);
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

    std::optional<std::chrono::seconds> waitOf(const std::string& sender,
                                               Clock::time_point now) const;
    void makeRoom(Clock::time_point now);

    mutable std::mutex mutex_;
    std::map<std::string, Record> senders_;
};

} // namespace vellumora::core::devices
