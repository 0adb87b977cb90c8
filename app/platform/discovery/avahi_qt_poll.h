#pragma once

#include <avahi-common/watch.h>

namespace vellumora {

// Drives the Avahi client from the Qt event loop: file watches become socket notifiers and
// timeouts become single-shot timers. Use it on one thread; the client must be freed before it.
class AvahiQtPoll
{
public:
    AvahiQtPoll();
    AvahiQtPoll(const AvahiQtPoll&) = delete;
    AvahiQtPoll& operator=(const AvahiQtPoll&) = delete;

    const AvahiPoll* api() const { return &api_; }

private:
    AvahiPoll api_;
};

} // namespace vellumora
