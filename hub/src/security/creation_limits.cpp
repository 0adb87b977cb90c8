#include "hub/security/creation_limits.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vellumora::hub {

namespace {

// Past this many remembered clients, those whose buckets refilled are forgotten.
constexpr std::size_t kMaxRememberedClients = 10000;

} // namespace

const CreationRule& CreationRules::of(Creation kind) const
{
    switch (kind) {
    case Creation::Node:
        return node;
    case Creation::Recovery:
        return recovery;
    case Creation::Mailbox:
        return mailbox;
    case Creation::Follow:
        return follow;
    case Creation::BorrowRequest:
        return borrowRequest;
    case Creation::Feedback:
        return feedback;
    case Creation::Invite:
        return invite;
    }
    return node;
}

CreationRules CreationRules::unlimited()
{
    const CreationRule none{{1e9, 1e9}, {1e9, 1e9}, {1e9, 1e9}};
    return {none, none, none, none, none, none, none};
}

void CreationLimiter::setRules(CreationRules rules)
{
    std::lock_guard lock(mutex_);
    rules_ = std::move(rules);
    clients_.clear();
    networks_.clear();
    overall_.clear();
}

void CreationLimiter::giveBack(Creation kind, const std::string& clientAddress,
                               Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    giveBackLocked(kind, clientKey(clientAddress), networkKey(clientAddress), now);
}

void CreationLimiter::giveBackRegistered(Creation kind, const std::string& nodeId,
                                         Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    giveBackLocked(kind, "node " + nodeId, {}, now);
}

void CreationLimiter::giveBackLocked(Creation kind, const std::string& clientKey,
                                     const std::string& networkKey, Clock::time_point now)
{
    const auto& rule = rules_.of(kind);
    // A bucket forgotten meanwhile was full again: nothing to give back to it.
    const auto restore = [&](Bucket& bucket, const CreationRate& rate) {
        refill(bucket, rate, now, false);
        bucket.tokens = std::min(rate.burst, bucket.tokens + 1);
    };
    if (const auto it = clients_.find({kind, clientKey}); it != clients_.end())
        restore(it->second, rule.perClient);
    if (const auto it = networks_.find({kind, networkKey});
        !networkKey.empty() && it != networks_.end())
        restore(it->second, rule.perNetwork);
    if (const auto it = overall_.find(kind); it != overall_.end())
        restore(it->second, rule.overall);
}

std::string CreationLimiter::clientKey(const std::string& address)
{
    in6_addr v6{};
    if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), &v6) != 1)
        return address;
    // An IPv4 address written as IPv6 ("::ffff:1.2.3.4") stays one client.
    if (IN6_IS_ADDR_V4MAPPED(&v6))
        return address.substr(address.rfind(':') + 1);
    std::memset(v6.s6_addr + 8, 0, 8);
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &v6, text, sizeof text);
    return std::string(text) + "/64";
}

std::string CreationLimiter::networkKey(const std::string& address)
{
    in6_addr v6{};
    in_addr v4{};
    if (address.find(':') == std::string::npos) {
        if (inet_pton(AF_INET, address.c_str(), &v4) != 1)
            return address;
        return address.substr(0, address.rfind('.')) + ".0/24";
    }
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1)
        return address;
    if (IN6_IS_ADDR_V4MAPPED(&v6))
        return networkKey(address.substr(address.rfind(':') + 1));
    std::memset(v6.s6_addr + 6, 0, 10);
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &v6, text, sizeof text);
    return std::string(text) + "/48";
}

void CreationLimiter::refill(Bucket& bucket, const CreationRate& rate, Clock::time_point now,
                             bool fresh)
{
    if (fresh) {
        bucket = {rate.burst, now};
        return;
    }
    if (now > bucket.at) {
        const double hours = std::chrono::duration<double>(now - bucket.at).count() / 3600.0;
        bucket.tokens = std::min(rate.burst, bucket.tokens + hours * rate.perHour);
        bucket.at = now;
    }
}

std::chrono::seconds CreationLimiter::waitFor(const Bucket& bucket, const CreationRate& rate)
{
    if (rate.perHour <= 0)
        return std::chrono::hours(1);
    const double seconds = (1.0 - bucket.tokens) * 3600.0 / rate.perHour;
    return std::chrono::seconds(std::max<long long>(1, static_cast<long long>(std::ceil(seconds))));
}

void CreationLimiter::forgetFullBuckets(Buckets& buckets, CreationRate CreationRule::*rate,
                                        Clock::time_point now)
{
    for (auto it = buckets.begin(); it != buckets.end();) {
        auto& bucket = it->second;
        const auto& r = rules_.of(it->first.first).*rate;
        refill(bucket, r, now, false);
        it = bucket.tokens >= r.burst ? buckets.erase(it) : std::next(it);
    }
}

std::optional<std::chrono::seconds>
CreationLimiter::take(Creation kind, const std::string& clientAddress, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    return takeLocked(kind, clientKey(clientAddress), networkKey(clientAddress), now);
}

std::optional<std::chrono::seconds>
CreationLimiter::takeRegistered(Creation kind, const std::string& nodeId, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    return takeLocked(kind, "node " + nodeId, {}, now);
}

std::optional<std::chrono::seconds> CreationLimiter::takeLocked(Creation kind,
                                                                const std::string& clientKey,
                                                                const std::string& networkKey,
                                                                Clock::time_point now)
{
    const auto& rule = rules_.of(kind);
    for (auto [buckets, rate] : {std::pair{&clients_, &CreationRule::perClient},
                                 std::pair{&networks_, &CreationRule::perNetwork}}) {
        if (buckets->size() < kMaxRememberedClients)
            continue;
        forgetFullBuckets(*buckets, rate, now);
        // Clients from many addresses at once: the buckets for everybody still hold.
        if (buckets->size() >= kMaxRememberedClients / 2)
            buckets->clear();
    }

    // A bucket seen for the first time starts full.
    const auto bucketOf = [&](Buckets& buckets, const std::string& key, const CreationRate& rate) {
        const auto [it, fresh] = buckets.try_emplace(std::make_pair(kind, key));
        refill(it->second, rate, now, fresh);
        return &it->second;
    };
    auto* client = bucketOf(clients_, clientKey, rule.perClient);
    auto* network = networkKey.empty() ? nullptr : bucketOf(networks_, networkKey, rule.perNetwork);
    const bool newOverall = overall_.find(kind) == overall_.end();
    auto& overall = overall_[kind];
    refill(overall, rule.overall, now, newOverall);

    if (client->tokens < 1)
        return waitFor(*client, rule.perClient);
    if (network && network->tokens < 1)
        return waitFor(*network, rule.perNetwork);
    if (overall.tokens < 1)
        return waitFor(overall, rule.overall);
    client->tokens -= 1;
    if (network)
        network->tokens -= 1;
    overall.tokens -= 1;
    return std::nullopt;
}

} // namespace vellumora::hub
