#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vellumora::http_front {

class GuardedServer;

// The descriptors that the connections of all the process's servers may hold: one reserve for
// the whole process, so that two servers never promise more connections than it has descriptors.
// When it is spent, the server that holds the most gives one up for a newcomer of another.
class DescriptorReserve
{
public:
    static DescriptorReserve& instance();

    // The process's limit of descriptors (its soft limit raised to the hard one, once), less those
    // kept for everything else (databases, files, outgoing calls).
    static std::size_t processLimit();
    std::size_t capacity() const { return capacity_; }
    std::size_t used() const;

    void enrol(GuardedServer& server);
    void leave(GuardedServer& server);
    // A place for one more connection of `server`, from `source`; false when none can be made.
    bool take(GuardedServer& server, const std::string& source);
    void give(GuardedServer& server);

    // Descriptors kept out of the reserve.
    static constexpr std::size_t kKeptFree = 256;

private:
    DescriptorReserve();

    const std::size_t capacity_;
    // Held while a place is taken (a server asked to make room stays enrolled meanwhile), and by
    // the servers that enrol or leave.
    std::mutex taking_;
    // Guards the counts.
    mutable std::mutex mutex_;
    std::size_t used_ = 0;
    std::unordered_map<GuardedServer*, std::size_t> held_;
};

} // namespace vellumora::http_front
