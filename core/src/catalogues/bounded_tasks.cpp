#include "core/catalogues/bounded_tasks.h"

#include <thread>

namespace vellumora::core::catalogues {

namespace {

class InFlight
{
public:
    ~InFlight()
    {
        std::unique_lock lock(mutex_);
        idle_.wait_for(lock, std::chrono::seconds(2), [this] { return count_ == 0; });
    }
    void enter()
    {
        std::lock_guard lock(mutex_);
        ++count_;
    }
    void leave()
    {
        // Notified under the lock: once it is released the waiting destructor may finish.
        std::lock_guard lock(mutex_);
        --count_;
        idle_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    int count_ = 0;
};

InFlight& inFlight()
{
    static InFlight jobs;
    return jobs;
}

} // namespace

void BoundedTasks::launch(std::function<void()> job)
{
    auto& jobs = inFlight();
    jobs.enter();
    std::thread([&jobs, job = std::move(job)] {
        job();
        jobs.leave();
    }).detach();
}

} // namespace vellumora::core::catalogues
