#include "src/native/reply_ports.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <memory>

namespace vellumora::native {

ReplyPorts& ReplyPorts::instance()
{
    // Never destroyed: core threads may still deliver while the process ends.
    static auto* ports = new ReplyPorts();
    return *ports;
}

std::int64_t ReplyPorts::open(Handler handler, bool oneShot)
{
    std::int64_t port;
    {
        std::lock_guard lock(mutex_);
        port = next_++;
        open_.emplace(port, PortState{oneShot});
    }
    handlers_.emplace(port, Receiver{std::move(handler), oneShot});
    return port;
}

std::int64_t ReplyPorts::openOneShot(Handler handler)
{
    return open(std::move(handler), true);
}

std::int64_t ReplyPorts::openOneShotOnCoreThread(Handler handler)
{
    std::lock_guard lock(mutex_);
    const std::int64_t port = next_++;
    open_.emplace(port, PortState{true, std::move(handler)});
    return port;
}

std::int64_t ReplyPorts::openStream(Handler handler)
{
    return open(std::move(handler), false);
}

void ReplyPorts::close(std::int64_t port)
{
    {
        std::lock_guard lock(mutex_);
        open_.erase(port);
    }
    handlers_.erase(port);
}

bool ReplyPorts::isOpen(std::int64_t port) const
{
    std::lock_guard lock(mutex_);
    return open_.contains(port);
}

std::size_t ReplyPorts::openCount() const
{
    std::lock_guard lock(mutex_);
    return open_.size();
}

void ReplyPorts::shutDown()
{
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    open_.clear();
}

namespace {
std::atomic<Message::Release> g_release{nullptr};
} // namespace

void ReplyPorts::setRelease(Message::Release release)
{
    g_release.store(release);
}

bool ReplyPorts::deliver(std::int64_t port, std::uint8_t* message, std::int32_t length)
{
    auto& self = instance();
    Handler onCoreThread;
    {
        std::lock_guard lock(self.mutex_);
        if (self.shutDown_)
            return false;
        auto it = self.open_.find(port);
        if (it == self.open_.end())
            return false;
        onCoreThread = std::move(it->second.onCoreThread);
        if (it->second.oneShot)
            self.open_.erase(it); // a one-shot port takes exactly one message
    }
    if (onCoreThread) {
        onCoreThread(
            Message(message, static_cast<std::size_t>(std::max(length, 0)), g_release.load()));
        return true;
    }
    // Shared only to make the queued call copyable; the block itself is never copied.
    auto taken = std::make_shared<Message>(message, static_cast<std::size_t>(std::max(length, 0)),
                                           g_release.load());
    QMetaObject::invokeMethod(
        &self, [port, taken] { instance().receive(port, std::move(*taken)); },
        Qt::QueuedConnection);
    return true;
}

void ReplyPorts::receive(std::int64_t port, Message message)
{
    auto it = handlers_.find(port);
    if (it == handlers_.end())
        return; // closed while the message was queued
    if (it->second.oneShot) {
        Handler handler = std::move(it->second.handler);
        handlers_.erase(it);
        handler(std::move(message));
    } else {
        // Copy: the handler may close its own port.
        Handler handler = it->second.handler;
        handler(std::move(message));
    }
}

} // namespace vellumora::native
