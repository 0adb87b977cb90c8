/*
 * Shares the process's file descriptors among its servers, one place per successful take(). A
 * server must enrol() before it can take places, returns them through give(), and drops what it
 * still holds with leave(). When all places are used, the server holding the most is asked to make
 * room. `mutex_` guards the counts, while `taking_` lets one take(), enrol() or leave() run at a
 * time.
 */
#include "base/http_front/descriptor_reserve.h"

#include "base/http_front/guarded_server.h"

#include <sys/resource.h>

#include <algorithm>

namespace vellumora::http_front {

std::size_t DescriptorReserve::processLimit()
{
    // The process may hold many connections: its soft limit is raised to the hard one once (a
    // desktop session often starts programs with 1,024).
    static const std::size_t limit = [] {
        rlimit limits{};
        if (::getrlimit(RLIMIT_NOFILE, &limits) != 0)
            return std::size_t{1024};
        const rlim_t wanted = limits.rlim_max == RLIM_INFINITY
                                  ? rlim_t{65536}
                                  : std::min<rlim_t>(limits.rlim_max, 65536);
        // Only ever raised: a soft limit of 1024 under a hard one of 4096 becomes 4096. It is read
        // again afterwards because setting it may fail.
        if (limits.rlim_cur != RLIM_INFINITY && limits.rlim_cur < wanted) {
            limits.rlim_cur = wanted;
            ::setrlimit(RLIMIT_NOFILE, &limits);
            ::getrlimit(RLIMIT_NOFILE, &limits);
        }
        return limits.rlim_cur == RLIM_INFINITY ? std::size_t{65536}
                                                : static_cast<std::size_t>(limits.rlim_cur);
    }();
    return limit;
}

DescriptorReserve& DescriptorReserve::instance()
{
    static DescriptorReserve reserve;
    return reserve;
}

// Small limits are halved, so the subtraction cannot wrap.
DescriptorReserve::DescriptorReserve()
    : capacity_(processLimit() > 2 * kKeptFree ? processLimit() - kKeptFree : processLimit() / 2)
{
}

std::size_t DescriptorReserve::used() const
{
    std::lock_guard lock(mutex_);
    return used_;
}

void DescriptorReserve::enrol(GuardedServer& server)
{
    std::lock_guard taking(taking_);
    std::lock_guard lock(mutex_);
    held_.emplace(&server, 0);
}

void DescriptorReserve::leave(GuardedServer& server)
{
    // Waits for a running take(), which may be calling makeRoom() on this very server.
    std::lock_guard taking(taking_);
    std::lock_guard lock(mutex_);
    if (const auto it = held_.find(&server); it != held_.end()) {
        used_ -= std::min(used_, it->second);
        held_.erase(it);
    }
}

bool DescriptorReserve::take(GuardedServer& server, const std::string& source)
{
    std::lock_guard taking(taking_);
    for (int attempt = 0; attempt < 4; ++attempt) {
        GuardedServer* holder = nullptr;
        {
            std::lock_guard lock(mutex_);
            const auto asking = held_.find(&server);
            if (asking == held_.end())
                return false;
            if (used_ < capacity_) {
                ++used_;
                ++asking->second;
                return true;
            }
            const auto most =
                std::max_element(held_.begin(), held_.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
            // A server that holds no more than the asking one keeps its connections.
            if (most->first != &server && most->second <= asking->second)
                return false;
            holder = most->first;
        }
        // Making room gives a place back through give().
        if (!holder->makeRoom(holder == &server ? source : std::string()))
            return false;
    }
    return false;
}

void DescriptorReserve::give(GuardedServer& server)
{
    std::lock_guard lock(mutex_);
    // A server that has left or holds nothing changes no count, so `used_` stays the sum of the
    // servers' counts.
    if (const auto it = held_.find(&server); it != held_.end() && it->second > 0) {
        --it->second;
        --used_;
    }
}

} // namespace vellumora::http_front
