#include "platform/discovery/avahi_qt_poll.h"

#include <avahi-common/timeval.h>

#include <QSocketNotifier>
#include <QTimer>

#include <memory>

// Avahi declares these opaque; the poll implementation defines them.
struct AvahiWatch
{
    int fd = -1;
    AvahiWatchEvent wanted = static_cast<AvahiWatchEvent>(0);
    AvahiWatchEvent happened = static_cast<AvahiWatchEvent>(0);
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
};

struct AvahiTimeout
{
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
    QTimer timer;
};

namespace vellumora {

namespace {

// A callback may free its own watch or timeout; nothing touches it once the callback returned.
void dispatchWatch(AvahiWatch* watch, AvahiWatchEvent event)
{
    watch->happened = event;
    watch->callback(watch, watch->fd, event, watch->userdata);
}

void applyWatchEvents(AvahiWatch* watch, AvahiWatchEvent events)
{
    watch->wanted = events;
    watch->read->setEnabled(events & (AVAHI_WATCH_IN | AVAHI_WATCH_HUP | AVAHI_WATCH_ERR));
    watch->write->setEnabled(events & AVAHI_WATCH_OUT);
}

AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent event, AvahiWatchCallback callback,
                     void* userdata)
{
    auto* watch = new AvahiWatch;
    watch->fd = fd;
    watch->callback = callback;
    watch->userdata = userdata;
    watch->read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    watch->write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    QObject::connect(watch->read.get(), &QSocketNotifier::activated, watch->read.get(),
                     [watch] { dispatchWatch(watch, AVAHI_WATCH_IN); });
    QObject::connect(watch->write.get(), &QSocketNotifier::activated, watch->write.get(),
                     [watch] { dispatchWatch(watch, AVAHI_WATCH_OUT); });
    applyWatchEvents(watch, event);
    return watch;
}

void watchUpdate(AvahiWatch* watch, AvahiWatchEvent event)
{
    applyWatchEvents(watch, event);
}

AvahiWatchEvent watchGetEvents(AvahiWatch* watch)
{
    return watch->happened;
}

void watchFree(AvahiWatch* watch)
{
    // It may be freed from inside its own notifier's signal: the notifiers go on the next turn of
    // the event loop, disabled and disconnected now.
    for (auto* notifier : {watch->read.release(), watch->write.release()}) {
        notifier->setEnabled(false);
        QObject::disconnect(notifier, nullptr, nullptr, nullptr);
        notifier->deleteLater();
    }
    delete watch;
}

void armTimeout(AvahiTimeout* timeout, const struct timeval* tv)
{
    timeout->timer.stop();
    if (!tv)
        return;
    // avahi_age is the time since tv in microseconds; a time in the future is negative.
    const auto waitUsec = -avahi_age(tv);
    timeout->timer.start(waitUsec <= 0 ? 0 : static_cast<int>((waitUsec + 999) / 1000));
}

AvahiTimeout* timeoutNew(const AvahiPoll*, const struct timeval* tv, AvahiTimeoutCallback callback,
                         void* userdata)
{
    auto* timeout = new AvahiTimeout;
    timeout->callback = callback;
    timeout->userdata = userdata;
    timeout->timer.setSingleShot(true);
    timeout->timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timeout->timer, &QTimer::timeout, &timeout->timer,
                     [timeout] { timeout->callback(timeout, timeout->userdata); });
    armTimeout(timeout, tv);
    return timeout;
}

void timeoutUpdate(AvahiTimeout* timeout, const struct timeval* tv)
{
    armTimeout(timeout, tv);
}

void timeoutFree(AvahiTimeout* timeout)
{
    // Freed from its own timeout signal too: the object goes on the next turn of the loop.
    timeout->timer.stop();
    QObject::disconnect(&timeout->timer, nullptr, nullptr, nullptr);
    QTimer::singleShot(0, [timeout] { delete timeout; });
}

} // namespace

AvahiQtPoll::AvahiQtPoll()
{
    api_.userdata = this;
    api_.watch_new = watchNew;
    api_.watch_update = watchUpdate;
    api_.watch_get_events = watchGetEvents;
    api_.watch_free = watchFree;
    api_.timeout_new = timeoutNew;
    api_.timeout_update = timeoutUpdate;
    api_.timeout_free = timeoutFree;
}

} // namespace vellumora
