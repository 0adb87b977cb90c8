#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace vellumora::native {

// One message from the core: the block the core handed over, given back to the core when the
// message goes. Moves, never copies.
class Message
{
public:
    using Release = void (*)(std::uint8_t*);

    Message() = default;
    Message(std::uint8_t* block, std::size_t size, Release release) noexcept
        : block_(block), size_(size), release_(release)
    {
    }
    Message(Message&& other) noexcept
        : block_(std::exchange(other.block_, nullptr)), size_(std::exchange(other.size_, 0)),
          release_(other.release_)
    {
    }
    Message& operator=(Message&& other) noexcept
    {
        if (this != &other) {
            free();
            block_ = std::exchange(other.block_, nullptr);
            size_ = std::exchange(other.size_, 0);
            release_ = other.release_;
        }
        return *this;
    }
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;
    ~Message() { free(); }

    const std::uint8_t* data() const { return block_; }
    std::size_t size() const { return size_; }
    std::uint8_t operator[](std::size_t i) const { return block_[i]; }

private:
    void free()
    {
        if (block_ && release_)
            release_(block_);
        block_ = nullptr;
    }

    std::uint8_t* block_ = nullptr;
    std::size_t size_ = 0;
    Release release_ = nullptr;
};

// Reply ports: numbered endpoints on the application's event loop. The core posts to them through
// `deliver` from its own threads; delivery only queues, and the port's handler runs later on the
// event loop. A one-shot port takes exactly one message and closes itself; a stream port stays open
// until closed.
class ReplyPorts : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(Message)>;

    // The process-wide instance; lives on the thread that first asked for it (the event loop).
    static ReplyPorts& instance();

    std::int64_t openOneShot(Handler handler);
    // A one-shot port whose handler runs at once on the core's thread that delivers, not on the
    // event loop: for a reply that is read off the event loop anyway (a whole catalogue), so that
    // reading it never waits for a busy interface thread. The handler must only hand the message
    // on; it may run before openOneShotOnCoreThread's caller has dispatched anything else.
    std::int64_t openOneShotOnCoreThread(Handler handler);
    std::int64_t openStream(Handler handler);
    void close(std::int64_t port);
    bool isOpen(std::int64_t port) const;
    std::size_t openCount() const;

    // The delivery function handed to the core: takes the block, or refuses it (false) for a
    // closed or unknown port. Taken blocks go back to the core through `release`.
    static bool deliver(std::int64_t port, std::uint8_t* message, std::int32_t length);
    static void setRelease(Message::Release release);

    // After this every delivery is refused (process shutdown).
    void shutDown();

private:
    ReplyPorts() = default;
    std::int64_t open(Handler handler, bool oneShot);
    void receive(std::int64_t port, Message message);

    struct PortState
    {
        bool oneShot = false;
        Handler onCoreThread; // set for a port answered on the core's thread
    };

    mutable std::mutex mutex_;
    std::unordered_map<std::int64_t, PortState> open_; // guarded by mutex_, read by deliver
    struct Receiver
    {
        Handler handler;
        bool oneShot = false;
    };
    std::unordered_map<std::int64_t, Receiver> handlers_; // event loop only
    std::int64_t next_ = 1;
    bool shutDown_ = false;
};

} // namespace vellumora::native
