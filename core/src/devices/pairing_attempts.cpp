/*
 * Counts pairing codes per source in a map guarded by one mutex and answers how long a source must
 * wait. A caller turns an address into a map key with ofAddress, may look with waitFor, and
 * charges the code with take before checking it; succeeded then erases the charge. The map is
 * bounded: makeRoom runs before a new source is added.
 */
#include "core/devices/pairing_attempts.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace vellumora::core::devices {

PairingAttempts& PairingAttempts::instance()
{
    static PairingAttempts attempts;
    return attempts;
}

std::string PairingAttempts::ofAddress(std::string_view address)
{
    std::string text(address);
    // "::ffff:192.0.2.1" is the IPv4 address it carries.
    if (text.rfind("::ffff:", 0) == 0 && text.find('.') != std::string::npos)
        text.erase(0, 7);
    std::array<unsigned char, 16> bytes{};
    if (text.find(':') != std::string::npos &&
        ::inet_pton(AF_INET6, text.c_str(), bytes.data()) == 1) {
        // Zeroing the lower 8 bytes and printing the result gives one key per network:
        // 2001:db8:1:2:3:4:5:6 becomes "address 2001:db8:1:2::/64".
        std::fill(bytes.begin() + 8, bytes.end(), 0);
        std::array<char, INET6_ADDRSTRLEN> network{};
        ::inet_ntop(AF_INET6, bytes.data(), network.data(), network.size());
        return "address " + std::string(network.data()) + "/64";
    }
    return "address " + text;
}

// The caller must hold mutex_, which is not recursive; that is why take and waitFor share this
// instead of calling each other.
std::optional<std::chrono::seconds> PairingAttempts::waitOf(const std::string& sender,
                                                            Clock::time_point now) const
{
    const auto it = senders_.find(sender);
    if (it == senders_.end() || now - it->second.last >= kForgetAfter || now >= it->second.until)
        return std::nullopt;
    // Whole seconds, rounded up: a client that waits what it is told is not refused again.
    const auto left = std::chrono::ceil<std::chrono::seconds>(it->second.until - now);
    return std::max(left, std::chrono::seconds(1));
}

std::optional<std::chrono::seconds> PairingAttempts::waitFor(const std::string& sender,
                                                             Clock::time_point now) const
{
    std::lock_guard lock(mutex_);
    return waitOf(sender, now);
}

std::optional<std::chrono::seconds> PairingAttempts::take(const std::string& sender,
                                                          Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    // A refused code returns here uncounted, so retrying during a wait does not lengthen it.
    if (const auto wait = waitOf(sender, now))
        return wait;
    auto it = senders_.find(sender);
    if (it == senders_.end()) {
        makeRoom(now);
        it = senders_.emplace(sender, Record{}).first;
    }
    auto& record = it->second;
    if (now - record.last >= kForgetAfter)
        record = Record{};
    ++record.wrong;
    record.last = now;
    record.until = now;
    if (record.wrong >= kFreeAttempts) {
        // The third code is let through but starts a 1 s wait, the fourth 2 s, the fifth 4 s; the
        // ninth would give 64 s and is cut to 60. Limiting the doublings to 16 keeps the shift
        // within an int however high the count climbs.
        const auto doublings = std::min(record.wrong - kFreeAttempts, 16);
        record.until =
            now + std::min<std::chrono::seconds>(kFirstWait * (1 << doublings), kMaxWait);
    }
    return std::nullopt;
}

void PairingAttempts::succeeded(const std::string& sender)
{
    std::lock_guard lock(mutex_);
    senders_.erase(sender);
}

void PairingAttempts::clear()
{
    std::lock_guard lock(mutex_);
    senders_.clear();
}

void PairingAttempts::makeRoom(Clock::time_point now)
{
    if (senders_.size() < kMaxSenders)
        return;
    std::erase_if(senders_,
                  [&](const auto& entry) { return now - entry.second.last >= kForgetAfter; });
    if (senders_.size() < kMaxSenders)
        return;
    // A linear scan, reached only when the map is still full after the stale records went, so
    // there is an element to find.
    const auto oldest =
        std::min_element(senders_.begin(), senders_.end(), [](const auto& a, const auto& b) {
            return a.second.last < b.second.last;
        });
    senders_.erase(oldest);
}

} // namespace vellumora::core::devices
