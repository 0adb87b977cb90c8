#pragma once

#include "platform/discovery/avahi_qt_poll.h"
#include "platform/discovery/dns_sd.h"

#include <set>

struct AvahiClient;

namespace vellumora {

class AvahiRegistration;
class AvahiBrowser;

// Service discovery through the Avahi daemon (reached over the D-Bus system bus), driven from the
// Qt event loop. One client connection serves every announcement and browse; it is opened on first
// use and again after the daemon went away.
class AvahiDnsSd : public DnsSdBackend
{
public:
    AvahiDnsSd();
    ~AvahiDnsSd() override;

    QCoro::Task<std::unique_ptr<DnsSdRegistration>> announce(DnsSdService service) override;
    QCoro::Task<std::unique_ptr<DnsSdBrowser>> browse(QString type, EventHandler onEvent,
                                                      ErrorHandler onError) override;

private:
    AvahiClient* client();
    void clientFailed(const QString& reason);

    AvahiQtPoll poll_;
    AvahiClient* client_ = nullptr;
    bool hostRenaming_ = false;
    std::set<AvahiRegistration*> registrations_;
    std::set<AvahiBrowser*> browsers_;
    friend class AvahiRegistration;
    friend class AvahiBrowser;
};

} // namespace vellumora
