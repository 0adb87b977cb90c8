#include "core/devices/peer_listener_demand.h"

#include "core/base/core_error.h"
#include "core/devices/sync_signature.h"
#include "core/store/library/settings_repository.h"

#include <SQLiteCpp/Statement.h>

#include <chrono>
#include <iostream>

namespace vellumora::core::devices {

namespace {

constexpr const char* kLastPortSetting = "device_listener_last_port";

struct StoredNeeds
{
    bool linkedDevices = false;
    bool pairing = false;
    // When the earliest pairing need ends by time (Unix seconds).
    std::optional<std::int64_t> endsAt;
};

StoredNeeds storedNeeds(store::Database& db, std::int64_t now)
{
    return db.read([now](SQLite::Database& connection) {
        StoredNeeds needs;
        needs.linkedDevices = connection
                                  .execAndGet("SELECT count(*) FROM linked_devices WHERE "
                                              "confirmed = 1 AND purpose = 'link'")
                                  .getInt() > 0;
        // An offer waiting for its code, a device that used one waiting to reveal its nonce, and
        // a device that used a copy offer until it took the copy.
        SQLite::Statement pairing(
            connection,
            "SELECT min(ends_at) FROM ("
            "SELECT expires_at AS ends_at FROM pairing_offers WHERE used_at IS NULL AND "
            "expires_at > ?1 "
            "UNION ALL SELECT confirm_by FROM linked_devices WHERE confirmed = 0 AND "
            "confirm_by > ?1 AND pairing_commitment IS NOT NULL "
            "UNION ALL SELECT confirm_by FROM linked_devices WHERE purpose = 'clone' AND "
            "confirm_by > ?1 AND id IN (SELECT used_by_device FROM pairing_offers))");
        pairing.bind(1, now);
        if (pairing.executeStep() && !pairing.getColumn(0).isNull()) {
            needs.pairing = true;
            needs.endsAt = pairing.getColumn(0).getInt64();
        }
        return needs;
    });
}

} // namespace

PeerListenerDemand& PeerListenerDemand::instance()
{
    static PeerListenerDemand demand(DevicePeerServer::instance(), &LocalInstallation::current);
    return demand;
}

PeerListenerDemand::PeerListenerDemand(DevicePeerServer& listener, InstallationProvider provider)
    : listener_(listener), provider_(std::move(provider)), watcher_([this] { watch(); })
{
}

PeerListenerDemand::~PeerListenerDemand()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
}

PeerListenerDemand::State
PeerListenerDemand::setDiscovery(bool on, const std::optional<std::string>& address,
                                 std::optional<std::uint16_t> port)
{
    std::unique_lock lock(mutex_);
    discovery_ = on;
    if (address)
        address_ = *address;
    if (port)
        port_ = *port;
    return reconcileLocked(lock);
}

PeerListenerDemand::State PeerListenerDemand::reconcile()
{
    std::unique_lock lock(mutex_);
    return reconcileLocked(lock);
}

void PeerListenerDemand::reconcileSoon()
{
    // Without the lock: a reconcile that holds it may be waiting for the listener's requests to
    // end, and this one may be one of them.
    soon_ = true;
    wake_.notify_all();
}

std::shared_ptr<void> PeerListenerDemand::keepWhileSending()
{
    ++sending_;
    return std::shared_ptr<void>(nullptr, [this](void*) {
        --sending_;
        reconcileSoon();
    });
}

PeerListenerDemand::State PeerListenerDemand::reconcileLocked(std::unique_lock<std::mutex>&)
{
    StoredNeeds stored;
    try {
        const auto installation = provider_();
        stored = storedNeeds(*installation.database, SyncSignature::unixNow());
    } catch (const CoreError&) {
        // No database yet (or any more): nothing of it needs the listener.
    }
    neededBy_.clear();
    if (discovery_)
        neededBy_.emplace_back("discovery");
    if (stored.linkedDevices)
        neededBy_.emplace_back("linked_devices");
    if (stored.pairing)
        neededBy_.emplace_back("pairing");
    checkAt_ = stored.endsAt;
    wake_.notify_all();

    if (neededBy_.empty()) {
        if (sending_ == 0)
            listener_.stop();
    } else {
        const auto running = listener_.address();
        // Started again only when it is elsewhere than asked: a start on the same address with
        // port 0 keeps the running port.
        if (!running || *running != address_ || (port_ != 0 && listener_.port() != port_))
            port_ = startKeepingPort();
    }
    return stateLocked();
}

std::uint16_t PeerListenerDemand::startKeepingPort()
{
    std::shared_ptr<store::Database> db;
    try {
        db = provider_().database;
    } catch (const CoreError&) {
        // No library open: nothing remembers a port.
    }
    auto port = port_;
    // Any port: the one this library listened on last time, so that the address other libraries
    // saved (and its announcement) stays right across runs; any free one when it is taken.
    if (port == 0 && db)
        if (const auto last = store::SettingsRepository(*db).get(kLastPortSetting)) {
            try {
                port = listener_.start(address_, static_cast<std::uint16_t>(std::stoi(*last)));
            } catch (const std::exception& e) {
                std::clog << "The device listener could not have its port " << *last
                          << " again: " << e.what() << std::endl;
                port = 0;
            }
        }
    if (port == 0 || listener_.port() != port)
        port = listener_.start(address_, port);
    if (db)
        store::SettingsRepository(*db).set(kLastPortSetting, std::to_string(port));
    return port;
}

PeerListenerDemand::State PeerListenerDemand::state() const
{
    std::lock_guard lock(mutex_);
    return stateLocked();
}

PeerListenerDemand::State PeerListenerDemand::stateLocked() const
{
    State state;
    const auto port = listener_.port();
    state.running = port.has_value();
    state.port = port.value_or(0);
    state.address = listener_.address().value_or("");
    state.neededBy = neededBy_;
    return state;
}

void PeerListenerDemand::reset()
{
    std::lock_guard lock(mutex_);
    discovery_ = false;
    address_ = "0.0.0.0";
    port_ = 0;
    neededBy_.clear();
    checkAt_.reset();
    listener_.stop();
}

void PeerListenerDemand::watch()
{
    // A wake-up given without the lock can come between the check and the wait: the watcher
    // looks again every few seconds all the same.
    constexpr auto kLongestSleep = std::chrono::seconds(5);
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const auto now = std::chrono::system_clock::now();
        const auto due =
            checkAt_ ? std::chrono::system_clock::time_point(std::chrono::seconds(*checkAt_))
                     : now + kLongestSleep;
        if (soon_.exchange(false) || (checkAt_ && now >= due)) {
            try {
                reconcileLocked(lock);
            } catch (const std::exception& e) {
                std::clog << "Device listener: " << e.what() << std::endl;
                checkAt_.reset();
            }
            continue;
        }
        wake_.wait_until(lock, std::min(due, now + kLongestSleep),
                         [this] { return stopping_ || soon_.load(); });
    }
}

} // namespace vellumora::core::devices
