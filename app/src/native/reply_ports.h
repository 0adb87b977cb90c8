#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vellumora::native {

using Message = std::vector<std::uint8_t>;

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
    std::int64_t openStream(Handler handler);
    void close(std::int64_t port);
    bool isOpen(std::int64_t port) const;
    std::size_t openCount() const;

    // The delivery function handed to the core. Refuses (false) a closed or unknown port.
    static bool deliver(std::int64_t port, const std::uint8_t* message, std::int32_t length);

    // After this every delivery is refused (process shutdown).
    void shutDown();

private:
    ReplyPorts() = default;
    std::int64_t open(Handler handler, bool oneShot);
    void receive(std::int64_t port, Message message);

    struct PortState
    {
        bool oneShot = false;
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
