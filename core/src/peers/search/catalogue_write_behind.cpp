#include "core/peers/search/catalogue_write_behind.h"

#include <condition_variable>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace vellumora::core::peers {

namespace {

// Each library's jobs run in their order, one at a time; different libraries' jobs run side by
// side, so that a read of one library never waits for another's.
constexpr std::size_t kWorkers = 4;

using Key = std::pair<const store::Database*, std::int64_t>;

struct Queued
{
    std::shared_ptr<store::Database> db;
    std::int64_t peerId = 0;
    CatalogueWriteBehind::Job job;
    Key key() const { return {db.get(), peerId}; }
};

struct Queue
{
    // Held by drain() until its threads have ended, so that no post starts others meanwhile.
    std::mutex lifecycle;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Queued> jobs;
    // Jobs queued or running, by database and peer.
    std::map<Key, int> pending;
    // The libraries whose job runs now.
    std::set<Key> running;
    std::vector<std::thread> workers;
    bool started = false;
    bool stopping = false;
};

Queue& queue()
{
    static auto* q = new Queue; // never destroyed: drain() ends its threads
    return *q;
}

thread_local bool onWorker = false;

// A job left (run or dropped): waiting pulls and reads of its copy may go on.
void settled(Queue& q, const Key& key)
{
    if (--q.pending[key] == 0)
        q.pending.erase(key);
}

// The first queued job whose library has none running.
std::deque<Queued>::iterator nextRunnable(Queue& q)
{
    for (auto it = q.jobs.begin(); it != q.jobs.end(); ++it)
        if (!q.running.contains(it->key()))
            return it;
    return q.jobs.end();
}

bool runningOn(const Queue& q, const store::Database& db)
{
    for (const auto& key : q.running)
        if (key.first == &db)
            return true;
    return false;
}

void runJobs()
{
    onWorker = true;
    auto& q = queue();
    std::unique_lock lock(q.mutex);
    for (;;) {
        auto it = q.jobs.end();
        q.changed.wait(lock, [&] {
            it = nextRunnable(q);
            return it != q.jobs.end() || (q.stopping && q.jobs.empty());
        });
        if (it == q.jobs.end())
            return; // stopping, and nothing left
        Queued next = std::move(*it);
        q.jobs.erase(it);
        const auto key = next.key();
        q.running.insert(key);
        lock.unlock();
        try {
            next.job(devices::LocalInstallation{next.db, std::nullopt});
        } catch (const std::exception& e) {
            std::clog << "Catalogue work for peer " << next.peerId << " failed: " << e.what()
                      << std::endl;
        }
        next.job = nullptr; // what it held goes here, off the searching thread
        next.db.reset();
        lock.lock();
        q.running.erase(key);
        settled(q, key);
        q.changed.notify_all();
    }
}

} // namespace

void CatalogueWriteBehind::post(const std::shared_ptr<store::Database>& db, std::int64_t peerId,
                                Job job)
{
    auto& q = queue();
    std::lock_guard life(q.lifecycle);
    std::lock_guard lock(q.mutex);
    ++q.pending[{db.get(), peerId}];
    q.jobs.push_back(Queued{db, peerId, std::move(job)});
    if (!q.started) {
        q.stopping = false;
        q.started = true;
        for (std::size_t i = 0; i < kWorkers; ++i)
            q.workers.emplace_back(runJobs);
    }
    q.changed.notify_all();
}

void CatalogueWriteBehind::waitFor(const store::Database& db, std::int64_t peerId)
{
    // A job that reads a copy runs after the jobs of its library before it.
    if (onWorker)
        return;
    auto& q = queue();
    std::unique_lock lock(q.mutex);
    q.changed.wait(lock, [&] { return !q.pending.contains({&db, peerId}); });
}

void CatalogueWriteBehind::forget(const store::Database& db)
{
    auto& q = queue();
    std::deque<Queued> dropped;
    {
        std::unique_lock lock(q.mutex);
        for (auto it = q.jobs.begin(); it != q.jobs.end();) {
            if (it->db.get() == &db) {
                settled(q, it->key());
                dropped.push_back(std::move(*it));
                it = q.jobs.erase(it);
            } else {
                ++it;
            }
        }
        q.changed.wait(lock, [&] { return !runningOn(q, db); });
        q.changed.notify_all();
    }
    // `dropped` lets go of the database here, outside the lock.
}

void CatalogueWriteBehind::drain()
{
    auto& q = queue();
    std::lock_guard life(q.lifecycle);
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(q.mutex);
        if (!q.started)
            return;
        q.stopping = true;
        q.started = false;
        workers = std::move(q.workers);
        q.workers.clear();
    }
    q.changed.notify_all();
    for (auto& worker : workers)
        if (worker.joinable())
            worker.join();
}

} // namespace vellumora::core::peers
