/*
 * Limits requests with one token bucket per address, filled lazily: no timer runs, and take()
 * works out what a bucket gained since it was last brought up to date. The mutex is held for the
 * whole of take(), and refill() relies on that.
 */
#include "core/peers/connection_request_gate.h"

#include <algorithm>
#include <cmath>

namespace vellumora::core::peers {

void ConnectionRequestGate::refill(Bucket& bucket, Clock::time_point now)
{
    if (now <= bucket.at)
        return;
    const double gained = std::chrono::duration<double>(now - bucket.at).count() /
                          std::chrono::duration<double>(kRefill).count();
    // With one token per 60 seconds, 90 seconds add 1.5 tokens, up to the cap of 5. Fractions are
    // kept, so frequent calls lose none of the gain.
    bucket.tokens = std::min(kBurst, bucket.tokens + gained);
    bucket.at = now;
}

std::optional<std::chrono::seconds> ConnectionRequestGate::take(const std::string& address,
                                                                Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    if (buckets_.size() >= kMaxAddresses) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            refill(it->second, now);
            it = it->second.tokens >= kBurst ? buckets_.erase(it) : std::next(it);
        }
        // Requests from very many addresses at once: the pending limit still holds.
        if (buckets_.size() >= kMaxAddresses)
            buckets_.clear();
    }
    const auto [it, fresh] = buckets_.try_emplace(address, Bucket{kBurst, now});
    auto& bucket = it->second;
    if (!fresh)
        refill(bucket, now);
    if (bucket.tokens < 1) {
        // With 0.25 tokens left the wait is 0.75 * 60 = 45 seconds. A refused call takes no token.
        const double seconds =
            (1.0 - bucket.tokens) * std::chrono::duration<double>(kRefill).count();
        return std::chrono::seconds(
            std::max<long long>(1, static_cast<long long>(std::ceil(seconds))));
    }
    bucket.tokens -= 1;
    return std::nullopt;
}

} // namespace vellumora::core::peers
