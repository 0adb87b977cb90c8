#include "core/relay/relay_poller.h"

#include "core/base/bounded_answer.h"
#include "core/base/stream_sinks.h"
#include "core/core_context.h"
#include "core/peers/peer_exchange.h"
#include "core/peers/peer_loans.h"
#include "core/relay/relay_client.h"
#include "core/relay/relay_inbox.h"
#include "core/relay/relay_mailbox_store.h"
#include "core/relay/relay_service.h"
#include "core/store/sql/sql_values.h"
#include "protocol/calls/relay_calls.h"

#include <algorithm>

#include <sodium.h>

namespace vellumora::core::relay {

namespace {

constexpr int kPageSize = 50;
// A mailbox that keeps filling is read over several rounds rather than in one endless one.
constexpr int kMaxPagesPerRead = 20;
// The answer of a wait holds one message at most (a relay message is far smaller).
constexpr std::size_t kMaxWaitAnswerBytes = 4u * 1024u * 1024u;
constexpr int kMaxDoublings = 16;

std::chrono::milliseconds doubled(std::chrono::milliseconds base, int times,
                                  std::chrono::milliseconds cap)
{
    auto delay = base;
    for (int i = 0; i < std::min(times, kMaxDoublings) && delay < cap; ++i)
        delay *= 2;
    return std::min(delay, cap);
}

// Reads the mailbox page by page into the inbox, acknowledging each page on the relay. The
// inbox records what was read, so a lost acknowledgement never brings a message twice.
std::size_t readMailbox(const RelayMailbox& mailbox, RelayInbox& inbox,
                        RelayMailboxStore& mailboxes, int waitSeconds)
{
    const RelayClient client(mailbox.relayUrl);
    std::size_t received = 0;
    std::int64_t after = mailbox.lastMessageId;
    for (int page = 0; page < kMaxPagesPerRead; ++page) {
        const auto got = client.read(mailbox.mailboxId, mailbox.readToken, after, kPageSize,
                                     page == 0 ? waitSeconds : 0);
        if (got.messages.empty())
            break;
        received += inbox.keep(mailbox.mailboxId, got.messages);
        for (const auto& m : got.messages)
            after = std::max(after, m.id);
        try {
            client.acknowledge(mailbox.mailboxId, mailbox.readToken, after);
        } catch (const std::exception&) {
            // Left on the relay, the messages expire there; they are not read again.
        }
        if (!got.hasMore)
            break;
    }
    mailboxes.markPolled(mailbox.mailboxId, after);
    return received;
}

} // namespace

std::chrono::milliseconds PollBackoff::after(const PollOutcome& outcome)
{
    if (outcome.error) {
        idleRounds_ = 0;
        ++failures_;
        return doubled(timing_.base, failures_ - 1, timing_.failureMax);
    }
    failures_ = 0;
    if (!outcome.configured) {
        // Nothing to read until a set-up, which wakes the poller.
        idleRounds_ = 0;
        return timing_.idleMax;
    }
    if (outcome.received > 0) {
        idleRounds_ = 0;
        return timing_.base;
    }
    return doubled(timing_.base, ++idleRounds_, timing_.idleMax);
}

void PollBackoff::reset()
{
    idleRounds_ = 0;
    failures_ = 0;
}

RelayPoller& RelayPoller::instance()
{
    // Never destroyed: its thread may still run while the process exits.
    static auto* poller = new RelayPoller();
    return *poller;
}

void RelayPoller::ensureRunning()
{
    std::lock_guard lock(stateMutex_);
    if (running_)
        return;
    running_ = true;
    stopping_ = false;
    nextPoll_ = std::chrono::steady_clock::now();
    thread_ = std::thread([this] { run(); });
}

void RelayPoller::wake()
{
    interruptWait();
    {
        std::lock_guard lock(stateMutex_);
        wakeRequested_ = true;
        backoff_.reset();
    }
    changed_.notify_all();
}

void RelayPoller::stop()
{
    std::thread thread;
    {
        std::lock_guard lock(stateMutex_);
        if (!running_)
            return;
        stopping_ = true;
        thread = std::move(thread_);
    }
    interruptWait();
    changed_.notify_all();
    if (thread.joinable())
        thread.join();
    std::lock_guard lock(stateMutex_);
    running_ = false;
    stopping_ = false;
}

void RelayPoller::setTiming(const PollTiming& timing)
{
    {
        std::lock_guard lock(stateMutex_);
        backoff_ = PollBackoff(timing);
        nextPoll_ = std::chrono::steady_clock::now();
    }
    changed_.notify_all();
}

PollerStatus RelayPoller::status() const
{
    std::lock_guard lock(stateMutex_);
    PollerStatus status;
    status.running = running_;
    status.lastPollAt = lastPollAt_;
    status.lastError = lastError_;
    status.consecutiveFailures = backoff_.failures();
    if (running_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            nextPoll_ - std::chrono::steady_clock::now());
        status.nextPollInMs = std::max<std::int64_t>(0, left.count());
    }
    return status;
}

PollOutcome RelayPoller::pollNow(std::chrono::seconds wait)
{
    // A waiting read of the background reader would hold the reads back for its whole wait.
    interruptWait();
    auto outcome = pollOnce(wait);
    {
        std::lock_guard lock(stateMutex_);
        record(outcome);
        backoff_.reset();
        nextPoll_ = std::chrono::steady_clock::now() + backoff_.timing().base;
    }
    changed_.notify_all();
    return outcome;
}

void RelayPoller::run()
{
    std::unique_lock lock(stateMutex_);
    while (!stopping_) {
        changed_.wait_until(lock, nextPoll_, [this] {
            return stopping_ || wakeRequested_ || std::chrono::steady_clock::now() >= nextPoll_;
        });
        if (stopping_)
            break;
        wakeRequested_ = false;
        const auto waitingRead = backoff_.timing().waitingRead;
        const bool waiting = waitingRead.count() > 0 && backoff_.failures() == 0;
        lock.unlock();
        // A waiting read that could not be made is followed by a plain one, which reports why.
        const auto waitStart = std::chrono::steady_clock::now();
        const bool waited = waiting && waitForMail(waitingRead);
        // A relay that answers at once without holding the read (or an interruption) must not
        // turn this into a busy loop: the next wait follows at once only after a real one or a
        // message.
        const bool held = std::chrono::steady_clock::now() - waitStart >= waitingRead / 2;
        const auto outcome = pollOnce();
        lock.lock();
        record(outcome);
        const auto pause = backoff_.after(outcome);
        // A read cut short by a wake, or a relay that once answers early, is followed by the
        // next waiting read at once; one that keeps answering at once gets the back-off.
        bool cut = false;
        {
            std::lock_guard waitLock(waitMutex_);
            cut = waiting && lastWaitCut_;
        }
        if (!cut)
            quickRounds_ = held || outcome.received > 0 ? 0 : quickRounds_ + 1;
        const bool again = waited && !outcome.error && quickRounds_ <= 2;
        nextPoll_ =
            std::chrono::steady_clock::now() + (again ? std::chrono::milliseconds(0) : pause);
    }
}

void RelayPoller::record(const PollOutcome& outcome)
{
    if (outcome.configured) {
        lastPollAt_ = store::utcNowText();
        lastError_ = outcome.error;
    }
}

void RelayPoller::interruptWait()
{
    std::lock_guard lock(waitMutex_);
    interrupted_ = true;
    if (waiting_)
        waiting_->stop();
}

bool RelayPoller::waitForMail(std::chrono::milliseconds wait)
{
    std::optional<RelayMailbox> mailbox;
    try {
        mailbox = RelayMailboxStore(*CoreContext::instance().database()).load();
    } catch (const std::exception&) {
        return false;
    }
    if (!mailbox)
        return false;
    const auto& url = mailbox->relayUrl;
    const auto authority = url.find("://");
    const auto pathStart =
        authority == std::string::npos ? std::string::npos : url.find('/', authority + 3);
    httplib::Client client(url.substr(0, pathStart));
    if (!client.is_valid())
        return false;
    const auto seconds =
        std::max<std::int64_t>(1, std::chrono::duration_cast<std::chrono::seconds>(wait).count());
    client.set_connection_timeout(std::chrono::seconds(5));
    client.set_read_timeout(std::chrono::seconds(seconds + 10));
    client.set_keep_alive(false);
    client.enable_server_certificate_verification(true);
    {
        std::lock_guard lock(waitMutex_);
        if (interrupted_) {
            interrupted_ = false;
            lastWaitCut_ = true;
            return true;
        }
        lastWaitCut_ = false;
        waiting_ = &client;
    }
    const auto prefix = pathStart == std::string::npos ? std::string() : url.substr(pathStart);
    // Only a sign that something is there: one message at most, read again by the plain read.
    httplib::Headers headers{{"Authorization", "Bearer " + mailbox->readToken.reveal()}};
    const auto answer = boundedGet(
        client,
        prefix + RelayClient::mailboxPath(mailbox->mailboxId) + "/messages?limit=1&after=" +
            std::to_string(mailbox->lastMessageId) + "&wait=" + std::to_string(seconds),
        headers, kMaxWaitAnswerBytes, answerDeadline(std::chrono::seconds(seconds + 15)));
    const auto& result = answer.result;
    for (auto& [name, value] : headers)
        sodium_memzero(value.data(), value.size());
    std::lock_guard lock(waitMutex_);
    waiting_ = nullptr;
    lastWaitCut_ = interrupted_;
    interrupted_ = false;
    return lastWaitCut_ || (static_cast<bool>(result) && result->status == 200);
}

PollOutcome RelayPoller::pollOnce(std::chrono::seconds wait)
{
    std::lock_guard work(workMutex_);
    PollOutcome outcome;
    std::shared_ptr<store::Database> db;
    try {
        db = CoreContext::instance().database();
    } catch (const std::exception&) {
        return outcome; // no database yet: nothing is set up
    }
    // Deposits into peers' mailboxes that a relay did not take are tried again on each round.
    try {
        const auto installation = devices::LocalInstallation::current();
        peers::PeerExchange(installation).retryOutbox();
        peers::PeerLoans(installation).deliverWaiting();
    } catch (const std::exception&) {
    }
    RelayMailboxStore mailboxes(*db);
    RelayInbox inbox(*db);
    try {
        const auto mailbox = mailboxes.load();
        if (!mailbox)
            return outcome;
        outcome.configured = true;
        outcome.mailboxId = mailbox->mailboxId;
        try {
            outcome.received =
                readMailbox(*mailbox, inbox, mailboxes, static_cast<int>(wait.count()));
        } catch (const hub::HubRequestError& e) {
            if (e.status() != 404 && e.status() != 401)
                throw;
            // The relay no longer knows the mailbox (or this read token): set up a new one on the
            // same relay, unless the mailbox was given up meanwhile. Libraries holding the old
            // write token get 404 and learn of it.
            if (const auto replaced = RelayService::replaceLost(mailbox->mailboxId))
                outcome.mailboxId = replaced->mailboxId;
        }
        inbox.dispatch();
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    if (outcome.received > 0) {
        StreamSinks::instance().publish(protocol::SubscribeRelayNudges::functionId,
                                        protocol::CoreNudgeEvent{outcome.mailboxId, "relay"});
    }
    return outcome;
}

} // namespace vellumora::core::relay
