#pragma once

#include "core/devices/device_peer_server.h"
#include "core/devices/local_installation.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vellumora::core::devices {

// When the device listener (all interfaces by default) runs: only while something needs other
// installations to reach this one, and never else.
//
//  - "discovery": the library is announced on the local network (the application holds it while
//    its discovery setting is on);
//  - "linked_devices": a confirmed linked device syncs with us;
//  - "pairing": an offer waits for its code, a device that used one waits to reveal its nonce, or
//    takes the copy it was paired for.
//
// Each change that may end or start a need reconciles: the discovery switch, an offer made, a
// device linked, confirmed or removed. What ends by time (an offer, a pairing nobody finished) is
// checked again by a watcher when it ends. The listener keeps its port from one start to the
// next, in this run and the next ones (the library remembers it), so what other installations
// found stays right.
class PeerListenerDemand
{
public:
    struct State
    {
        bool running = false;
        std::string address;
        std::uint16_t port = 0;
        std::vector<std::string> neededBy;
    };

    // The demand on the process-wide listener of the core's installation.
    static PeerListenerDemand& instance();

    PeerListenerDemand(DevicePeerServer& listener, InstallationProvider provider);
    ~PeerListenerDemand();
    PeerListenerDemand(const PeerListenerDemand&) = delete;
    PeerListenerDemand& operator=(const PeerListenerDemand&) = delete;

    // Discovery on or off. `address` and `port` (0: the one it runs on, else any free one; none:
    // the last one) are where the listener runs from now on; what starts it later (an offer)
    // starts it on the port it had. Throws CoreError when it is needed and cannot listen there.
    State setDiscovery(bool on, const std::optional<std::string>& address = {},
                       std::optional<std::uint16_t> port = {});
    // Runs or stops the listener for what is needed now. Throws CoreError when it is needed and
    // cannot listen.
    State reconcile();
    // Reconciles soon, on the watcher: for a caller that runs on the listener itself, which must
    // not stop it from under its own request.
    void reconcileSoon();
    // Keeps the listener running while the answer that holds what this answers is still sent a
    // piece at a time (a library's copy): a stop would cut it. Reconciles soon once it is let go.
    std::shared_ptr<void> keepWhileSending();
    State state() const;
    // Forgets discovery, the address and the port, and stops the listener (the core is closed
    // or reset).
    void reset();

private:
    State reconcileLocked(std::unique_lock<std::mutex>& lock);
    // Starts the listener on the asked port, or for "any", on the library's last one when free;
    // the library remembers the port it got.
    std::uint16_t startKeepingPort();
    State stateLocked() const;
    void watch();

    DevicePeerServer& listener_;
    InstallationProvider provider_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool discovery_ = false;
    std::string address_ = "0.0.0.0";
    std::uint16_t port_ = 0;
    std::vector<std::string> neededBy_;
    // Unix seconds of the next check the watcher makes; none: nothing ends by time.
    std::optional<std::int64_t> checkAt_;
    bool stopping_ = false;
    std::atomic<bool> soon_ = false;
    std::atomic<int> sending_ = 0;
    std::thread watcher_;
};

} // namespace vellumora::core::devices
