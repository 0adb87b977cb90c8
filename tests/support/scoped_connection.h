#pragma once

// A handler that captures a test's locals by reference must not outlive them. Connected to an
// object that lives on (the fixture's controller, a page the router holds, an object that reports
// its own end from its destructor), it would write into a finished stack frame at the next
// signal. A scoped connection is cut when the scope ends; to only note or count a signal, a local
// QSignalSpy does the same.

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace vellumora::testing {

class [[nodiscard]] ScopedConnection
{
public:
    ScopedConnection() = default;
    explicit ScopedConnection(QMetaObject::Connection connection)
        : connection_(std::move(connection))
    {
    }
    ~ScopedConnection() { QObject::disconnect(connection_); }
    ScopedConnection(ScopedConnection&& other) noexcept
        : connection_(std::exchange(other.connection_, {}))
    {
    }
    ScopedConnection& operator=(ScopedConnection&& other) noexcept
    {
        if (this != &other) {
            QObject::disconnect(connection_);
            connection_ = std::exchange(other.connection_, {});
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

private:
    QMetaObject::Connection connection_;
};

// Connects `handler` to `signal` of `sender` until the answer goes out of scope. Declare it after
// the locals the handler captures, so that it is cut before they go.
template <class Sender, class Signal, class Handler>
ScopedConnection connectInScope(Sender* sender, Signal signal, Handler&& handler)
{
    return ScopedConnection(
        QObject::connect(sender, signal, sender, std::forward<Handler>(handler)));
}

} // namespace vellumora::testing
