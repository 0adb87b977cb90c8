#pragma once

#include "core/base/httplib_config.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vellumora::core::relay {

// How often the own mailbox is read. After a read that brought something the next one follows
// after `base`; every empty read doubles the wait up to `idleMax`, every failed one up to
// `failureMax`. A wake (set-up, poll-now) starts over at `base`.
//
// With `waitingRead` above 0 the background reader instead waits at the relay for the next
// message (a waiting read of that length, cut short by a wake, a poll-now or a stop) and reads as
// soon as one arrives, so that a peer's message is handled within moments; failures still back
// off as above.
struct PollTiming
{
    std::chrono::milliseconds base{5000};
    std::chrono::milliseconds idleMax{60000};
    std::chrono::milliseconds failureMax{300000};
    std::chrono::milliseconds waitingRead{20000};
};

struct PollOutcome
{
    bool configured = false;
    std::string mailboxId;
    // Messages that were new to this library.
    std::size_t received = 0;
    std::optional<std::string> error;
};

// The wait before the next read, from the outcomes of the reads so far.
class PollBackoff
{
public:
    explicit PollBackoff(PollTiming timing = {}) : timing_(timing) {}

    std::chrono::milliseconds after(const PollOutcome& outcome);
    // After a wake: the next empty or failed read waits `base` again.
    void reset();
    int failures() const { return failures_; }
    const PollTiming& timing() const { return timing_; }

private:
    PollTiming timing_;
    int idleRounds_ = 0;
    int failures_ = 0;
};

struct PollerStatus
{
    bool running = false;
    std::optional<std::string> lastPollAt;
    std::optional<std::string> lastError;
    int consecutiveFailures = 0;
    std::int64_t nextPollInMs = 0;
};

// Reads this library's relay mailbox in the background: keeps what arrived in the relay inbox,
// acknowledges it on the relay, hands it to the inbox handlers and sends a CoreNudgeEvent to every
// live relay nudge subscriber. One thread, started on first need and stopped with the core.
class RelayPoller
{
public:
    static RelayPoller& instance();

    void ensureRunning();
    // The next read happens now and the back-off starts over.
    void wake();
    // One read on the calling thread (reads never overlap); the back-off starts over. With
    // `wait` the relay may hold an empty answer that long for a message to arrive.
    PollOutcome pollNow(std::chrono::seconds wait = std::chrono::seconds(0));
    void stop();

    PollerStatus status() const;
    void setTiming(const PollTiming& timing);

private:
    RelayPoller() = default;
    void run();
    PollOutcome pollOnce(std::chrono::seconds wait = std::chrono::seconds(0));
    // Waits at the relay until a message is there for the own mailbox, up to `wait`; false when
    // the relay could not be asked (no mailbox, an error).
    bool waitForMail(std::chrono::milliseconds wait);
    void interruptWait();
    void record(const PollOutcome& outcome);

    mutable std::mutex stateMutex_;
    std::condition_variable changed_;
    std::thread thread_;
    bool running_ = false;
    bool stopping_ = false;
    bool wakeRequested_ = false;
    PollBackoff backoff_;
    // Waiting reads in a row that came back early without a message.
    int quickRounds_ = 0;
    std::chrono::steady_clock::time_point nextPoll_{};
    std::optional<std::string> lastPollAt_;
    std::optional<std::string> lastError_;

    // Serialises reads of the mailbox (background and poll-now).
    std::mutex workMutex_;
    // The client of a waiting read in progress, so that it can be cut short.
    std::mutex waitMutex_;
    httplib::Client* waiting_ = nullptr;
    bool interrupted_ = false;
    // The last waiting read was cut short by a wake, a poll-now or a stop.
    bool lastWaitCut_ = false;
};

} // namespace vellumora::core::relay
