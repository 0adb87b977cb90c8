#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vellumora::core::catalogues {

// Runs jobs side by side and waits for them until a deadline; a job still running then is left
// to finish on its own and its result is dropped. The requests bound themselves by the same
// deadline, but name resolution has no time-out of its own, and a look-up must never hang on it.
class BoundedTasks
{
public:
    template <class T>
    static std::vector<std::optional<T>> run(std::vector<std::function<std::optional<T>()>> jobs,
                                             std::chrono::steady_clock::time_point deadline)
    {
        struct State
        {
            std::mutex mutex;
            std::condition_variable finished;
            std::vector<std::optional<T>> results;
            std::size_t done = 0;
        };
        auto state = std::make_shared<State>();
        state->results.resize(jobs.size());
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            launch([state, i, job = std::move(jobs[i])] {
                std::optional<T> result;
                try {
                    result = job();
                } catch (...) {
                }
                {
                    std::lock_guard lock(state->mutex);
                    state->results[i] = std::move(result);
                    ++state->done;
                }
                state->finished.notify_all();
            });
        }
        std::unique_lock lock(state->mutex);
        state->finished.wait_until(lock, deadline, [&] { return state->done == jobs.size(); });
        return state->results;
    }

private:
    // Starts a detached thread that the process end waits for (briefly), so that no job is cut
    // off inside the TLS library while it is being torn down.
    static void launch(std::function<void()> job);
};

} // namespace vellumora::core::catalogues
