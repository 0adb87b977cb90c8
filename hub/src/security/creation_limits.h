#pragma once

#include "hub/util/time_text.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace vellumora::hub {

// What a client may create on the hub. Each kind has a bucket per client, one per network and one
// for everybody: a bucket holds `burst` creations and refills at `perHour`; a creation that finds
// any of its buckets empty is refused with the time until it would pass, and takes from none.
// Only creations that succeed are charged: a refused request (bad input, a taken name) gives its
// creation back, except a recovery, whose attempts guess a secret.
//
// A client is an address (IPv4) or a /64 (IPv6); its network the /24 or the /48 around it, so that
// a few machines with many addresses each cannot spend what everybody shares. Creations made by a
// registered library (its write token on a route of its own node: follows, borrow requests) are
// counted per library instead, and never by network: the libraries themselves are limited where
// they register.
enum class Creation { Node, Recovery, Mailbox, Follow, BorrowRequest, Feedback, Invite };

struct CreationRate
{
    double burst = 0;
    double perHour = 0;
};

struct CreationRule
{
    CreationRate perClient;
    CreationRate perNetwork;
    CreationRate overall;
};

// No network (nor client, nor registered library) may take more than about 1/64 of what everybody
// shares, in its burst or its refill, so that even 50 networks flooding at once leave room for
// newcomers.
struct CreationRules
{
    // A library registers once and keeps one mailbox; a recovery is rare and guards a secret.
    CreationRule node{{5, 10}, {7, 30}, {500, 2000}};
    CreationRule recovery{{7, 10}, {7, 15}, {500, 1000}};
    CreationRule mailbox{{5, 10}, {7, 30}, {500, 2000}};
    // Follows and borrow requests come from registered libraries, in bursts of user actions.
    CreationRule follow{{75, 300}, {75, 300}, {5000, 20000}};
    CreationRule borrowRequest{{75, 300}, {75, 300}, {5000, 20000}};
    // Anyone may send a report, without registering: a few an hour per client.
    CreationRule feedback{{5, 10}, {7, 30}, {500, 2000}};
    // Every opening of the invite sheet asks for a new short link.
    CreationRule invite{{60, 240}, {75, 300}, {5000, 20000}};

    const CreationRule& of(Creation kind) const;
    // Rules no test or run ever meets.
    static CreationRules unlimited();
};

class CreationLimiter
{
public:
    CreationLimiter() = default;
    explicit CreationLimiter(CreationRules rules) : rules_(std::move(rules)) {}

    void setRules(CreationRules rules);

    // Takes one creation of `kind` by `clientAddress` at `now`. Answers none when it may go ahead,
    // or how long until it would (at least one second).
    std::optional<std::chrono::seconds> take(Creation kind, const std::string& clientAddress,
                                             Clock::time_point now);
    // The same for a creation by the registered library `nodeId` (its token checked).
    std::optional<std::chrono::seconds> takeRegistered(Creation kind, const std::string& nodeId,
                                                       Clock::time_point now);

    // Gives back a creation taken by take() or takeRegistered() that did not happen (the request
    // was refused), to every bucket it was taken from.
    void giveBack(Creation kind, const std::string& clientAddress, Clock::time_point now);
    void giveBackRegistered(Creation kind, const std::string& nodeId, Clock::time_point now);

    // The part of an address that one client controls: an IPv4 address, or the /64 network of an
    // IPv6 address (a single host is usually given a whole /64).
    static std::string clientKey(const std::string& address);
    // The network around it: the /24 of an IPv4 address, the /48 of an IPv6 address (a site).
    static std::string networkKey(const std::string& address);

private:
    struct Bucket
    {
        double tokens = 0;
        Clock::time_point at;
    };

    // Refills `bucket` to `now`; a new bucket starts full.
    static void refill(Bucket& bucket, const CreationRate& rate, Clock::time_point now, bool fresh);
    static std::chrono::seconds waitFor(const Bucket& bucket, const CreationRate& rate);
    using Buckets = std::map<std::pair<Creation, std::string>, Bucket>;
    void forgetFullBuckets(Buckets& buckets, CreationRate CreationRule::*rate,
                           Clock::time_point now);
    // Takes from the client's bucket, the network's (when `networkKey` is not empty) and the
    // overall one, or from none.
    std::optional<std::chrono::seconds> takeLocked(Creation kind, const std::string& clientKey,
                                                   const std::string& networkKey,
                                                   Clock::time_point now);

    void giveBackLocked(Creation kind, const std::string& clientKey, const std::string& networkKey,
                        Clock::time_point now);

    std::mutex mutex_;
    CreationRules rules_;
    Buckets clients_;
    Buckets networks_;
    std::map<Creation, Bucket> overall_;
};

} // namespace vellumora::hub
