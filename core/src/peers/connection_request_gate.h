#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace vellumora::core::peers {

// How often one network address may ask this library to connect (POST /api/peers/incoming on the
// peer listener): a bucket of kBurst requests per address that refills one request every
// kRefill. Beyond it the listener answers 429 with the wait as Retry-After, before anything is
// stored or announced.
class ConnectionRequestGate
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr double kBurst = 5;
    static constexpr std::chrono::seconds kRefill{60};
    // Past this many remembered addresses, those whose buckets refilled are forgotten.
    static constexpr std::size_t kMaxAddresses = 4096;

    // Takes one request from `address` at `now`: none when it may go ahead, else the wait until it
    // would (at least one second).
    std::optional<std::chrono::seconds> take(const std::string& address, Clock::time_point now);

private:
    struct Bucket
    {
        double tokens = kBurst;
        Clock::time_point at;
    };

    static void refill(Bucket& bucket, Clock::time_point now);

    std::mutex mutex_;
    std::map<std::string, Bucket> buckets_;
};

} // namespace vellumora::core::peers
