#pragma once

#include "src/native/reply_ports.h"

#include <coroutine>
#include <memory>
#include <optional>

namespace vellumora::native {

// The awaitable side of a one-shot reply port: resumes the awaiting coroutine on the event loop
// with the raw reply message.
class PendingReply
{
public:
    struct Slot
    {
        std::optional<Message> message;
        std::coroutine_handle<> waiter;
    };

    explicit PendingReply(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
    PendingReply(PendingReply&& other) noexcept : slot_(std::move(other.slot_)) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply()
    {
        // A coroutine destroyed while waiting must never be resumed.
        if (slot_)
            slot_->waiter = nullptr;
    }

    // A handler for the port that fills the slot and resumes the waiter.
    static ReplyPorts::Handler handlerFor(const std::shared_ptr<Slot>& slot)
    {
        return [slot](Message m) {
            slot->message = std::move(m);
            if (auto waiter = std::exchange(slot->waiter, nullptr))
                waiter.resume();
        };
    }

    bool await_ready() const noexcept { return slot_->message.has_value(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { slot_->waiter = h; }
    Message await_resume() { return std::move(*slot_->message); }

private:
    std::shared_ptr<Slot> slot_;
};

} // namespace vellumora::native
