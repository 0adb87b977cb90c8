#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vellumora::core {

// A fixed set of threads taking jobs in arrival order. Stopping lets running jobs finish, drops
// the ones still queued and joins the threads.
class WorkerPool
{
public:
    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Returns false (and drops the job) once the pool is stopped.
    bool submit(std::function<void()> job);
    void stop();
    unsigned size() const { return static_cast<unsigned>(threads_.size()); }

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

} // namespace vellumora::core
