#include "core/peers/search/peer_profile_read.h"

#include "core/peers/peer_client.h"
#include "core/peers/peer_exchange.h"
#include "core/peers/search/catalogue_write_behind.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vellumora::core::peers {

namespace {

// A profile is a name and an avatar: a library that has not sent it by then is not waited for.
constexpr auto kProfileTimeout = std::chrono::seconds(5);

using Key = std::pair<const store::Database*, std::int64_t>;

struct Reads
{
    std::mutex mutex;
    // Reads under way, and whether what they read may still be stored.
    std::map<Key, bool> running;
    std::vector<std::thread> threads;
    std::vector<std::thread::id> finished;
};

Reads& reads()
{
    static auto* r = new Reads; // never destroyed: drain() ends its threads
    return *r;
}

// Joins the threads that ended; the caller holds the mutex.
void joinFinished(Reads& r)
{
    for (auto it = r.threads.begin(); it != r.threads.end();) {
        if (std::find(r.finished.begin(), r.finished.end(), it->get_id()) != r.finished.end()) {
            r.finished.erase(std::find(r.finished.begin(), r.finished.end(), it->get_id()));
            it->join();
            it = r.threads.erase(it);
        } else {
            ++it;
        }
    }
}

void readProfile(std::weak_ptr<store::Database> weak, Key key, std::string url)
{
    std::optional<Json> profile;
    try {
        profile = PeerClient(url, kProfileTimeout).publicProfile();
    } catch (const std::exception& e) {
        std::clog << "Profile of peer " << key.second << " not taken: " << e.what() << std::endl;
    }
    auto& r = reads();
    std::lock_guard lock(r.mutex);
    const bool keep = r.running[key];
    r.running.erase(key);
    r.finished.push_back(std::this_thread::get_id());
    const auto db = weak.lock();
    if (!keep || !db || !profile)
        return;
    CatalogueWriteBehind::post(
        db, key.second,
        [peerId = key.second, profile = std::move(*profile)](const devices::LocalInstallation& at) {
            PeerExchange(at).storePublicProfile(peerId, profile);
        });
}

} // namespace

void PeerProfileRead::start(const std::shared_ptr<store::Database>& db, std::int64_t peerId,
                            const std::string& url)
{
    auto& r = reads();
    std::lock_guard lock(r.mutex);
    joinFinished(r);
    const Key key{db.get(), peerId};
    if (r.running.contains(key))
        return;
    r.running[key] = true;
    r.threads.emplace_back(readProfile, std::weak_ptr<store::Database>(db), key, url);
}

void PeerProfileRead::forget(const store::Database& db)
{
    auto& r = reads();
    std::lock_guard lock(r.mutex);
    for (auto& [key, keep] : r.running)
        if (key.first == &db)
            keep = false;
}

void PeerProfileRead::drain()
{
    auto& r = reads();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(r.mutex);
        threads = std::move(r.threads);
        r.threads.clear();
    }
    std::vector<std::thread::id> joined;
    for (auto& thread : threads) {
        joined.push_back(thread.get_id());
        if (thread.joinable())
            thread.join();
    }
    // Ids are used again by later threads: those of the joined ones are forgotten.
    std::lock_guard lock(r.mutex);
    std::erase_if(r.finished, [&](const std::thread::id& id) {
        return std::find(joined.begin(), joined.end(), id) != joined.end();
    });
}

} // namespace vellumora::core::peers
