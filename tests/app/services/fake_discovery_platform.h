#pragma once

#include "platform/connectivity/network_info.h"
#include "platform/discovery/dns_sd.h"
#include "platform/discovery/host_resolver.h"

#include <QMap>

#include <memory>
#include <stdexcept>

namespace vellumora::testing {

// Records what is announced and lets a test play the browse events a daemon would send.
class FakeDnsSd : public DnsSdBackend
{
public:
    struct Shared
    {
        QList<DnsSdService> announced;
        bool failAnnounce = false;
        int stoppedBrowsers = 0;
        int stoppedRegistrations = 0;
        EventHandler onEvent;
        ErrorHandler onError;
    };

    explicit FakeDnsSd(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    QCoro::Task<std::unique_ptr<DnsSdRegistration>> announce(DnsSdService service) override
    {
        if (shared_->failAnnounce)
            throw DnsSdError("Daemon not running");
        shared_->announced.append(service);
        co_return std::make_unique<Registration>(shared_, service.name);
    }

    QCoro::Task<std::unique_ptr<DnsSdBrowser>> browse(QString, EventHandler onEvent,
                                                      ErrorHandler onError) override
    {
        shared_->onEvent = std::move(onEvent);
        shared_->onError = std::move(onError);
        co_return std::make_unique<Browser>(shared_);
    }

private:
    struct Registration : DnsSdRegistration
    {
        Registration(std::shared_ptr<Shared> s, QString n)
            : shared(std::move(s)), name_(std::move(n))
        {
        }
        QString name() const override { return name_; }
        QCoro::Task<void> stop() override
        {
            ++shared->stoppedRegistrations;
            co_return;
        }
        std::shared_ptr<Shared> shared;
        QString name_;
    };
    struct Browser : DnsSdBrowser
    {
        explicit Browser(std::shared_ptr<Shared> s) : shared(std::move(s)) {}
        QCoro::Task<void> stop() override
        {
            ++shared->stoppedBrowsers;
            shared->onEvent = nullptr;
            co_return;
        }
        std::shared_ptr<Shared> shared;
    };

    std::shared_ptr<Shared> shared_;
};

class FakeNetworkInfo : public NetworkInfo
{
public:
    std::optional<QString> wifi;
    QList<NetworkInterfaceAddresses> list;
    QString host = QStringLiteral("reading-room");
    bool failListing = false;

    std::optional<QString> wifiIp() override { return wifi; }
    QList<NetworkInterfaceAddresses> interfaces() override
    {
        if (failListing)
            throw std::runtime_error("netlink closed");
        return list;
    }
    QString hostName() override { return host; }
};

// Answers look-ups from a table; names not in it fail as an unknown host.
class FakeHostResolver : public HostResolver
{
public:
    QMap<QString, QList<QHostAddress>> answers;
    QStringList asked;

    QCoro::Task<QList<QHostAddress>> lookup(QString name, std::chrono::milliseconds) override
    {
        asked.append(name);
        if (!answers.contains(name))
            throw std::runtime_error("Host not found");
        co_return answers.value(name);
    }
};

} // namespace vellumora::testing
