#include "core/peers/search/catalogue_write_behind.h"

#include <condition_variable>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

namespace vellumora::core::peers {

namespace {

struct Queued
{
    std::shared_ptr<store::Database> db;
    std::int64_t peerId = 0;
    CatalogueWriteBehind::Job job;
};

struct Queue
{
    // Held by drain() until its thread has ended, so that no post starts another meanwhile.
    std::mutex lifecycle;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Queued> jobs;
    // Jobs queued or running, by database and peer.
    std::map<std::pair<const store::Database*, std::int64_t>, int> pending;
    // The database of the job running now.
    const store::Database* running = nullptr;
    std::thread worker;
    bool started = false;
    bool stopping = false;
};

Queue& queue()
{
    static auto* q = new Queue; // never destroyed: drain() ends its thread
    return *q;
}

// A job left (run or dropped): waiting pulls and reads of its copy may go on.
void settled(Queue& q, const Queued& job)
{
    const std::pair key{job.db.get(), job.peerId};
    if (--q.pending[key] == 0)
        q.pending.erase(key);
}

std::thread::id& workerId()
{
    static std::thread::id id;
    return id;
}

void runJobs()
{
    auto& q = queue();
    std::unique_lock lock(q.mutex);
    for (;;) {
        q.changed.wait(lock, [&] { return q.stopping || !q.jobs.empty(); });
        if (q.jobs.empty())
            return; // stopping, and nothing left
        Queued next = std::move(q.jobs.front());
        q.jobs.pop_front();
        q.running = next.db.get();
        lock.unlock();
        try {
            next.job(devices::LocalInstallation{next.db, std::nullopt});
        } catch (const std::exception& e) {
            std::clog << "Catalogue work for peer " << next.peerId << " failed: " << e.what()
                      << std::endl;
        }
        next.job = nullptr; // what it held goes here, off the searching thread
        lock.lock();
        settled(q, next);
        next.db.reset();
        q.running = nullptr;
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
        q.worker = std::thread(runJobs);
        workerId() = q.worker.get_id();
    }
    q.changed.notify_all();
}

void CatalogueWriteBehind::waitFor(const store::Database& db, std::int64_t peerId)
{
    auto& q = queue();
    std::unique_lock lock(q.mutex);
    if (std::this_thread::get_id() == workerId())
        return;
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
                settled(q, *it);
                dropped.push_back(std::move(*it));
                it = q.jobs.erase(it);
            } else {
                ++it;
            }
        }
        q.changed.wait(lock, [&] { return q.running != &db; });
        q.changed.notify_all();
    }
    // `dropped` lets go of the database here, outside the lock.
}

void CatalogueWriteBehind::drain()
{
    auto& q = queue();
    std::lock_guard life(q.lifecycle);
    std::thread worker;
    {
        std::lock_guard lock(q.mutex);
        if (!q.started)
            return;
        q.stopping = true;
        q.started = false;
        worker = std::move(q.worker);
    }
    q.changed.notify_all();
    if (worker.joinable())
        worker.join();
}

} // namespace vellumora::core::peers
