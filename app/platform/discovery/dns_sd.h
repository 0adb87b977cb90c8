#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vellumora {

// A DNS-SD service as announced or as found. Attributes keep the order they were given or read in.
struct DnsSdService
{
    QString name;
    QString type;
    std::optional<QString> host;
    qint64 port = 0;
    QList<QPair<QString, QByteArray>> attributes;

    // The first attribute under `key`, or none.
    std::optional<QByteArray> attribute(const QString& key) const
    {
        for (const auto& [k, v] : attributes)
            if (k == key)
                return v;
        return std::nullopt;
    }
};

enum class DnsSdEventKind { Found, Resolved, Lost };

struct DnsSdEvent
{
    DnsSdEventKind kind;
    DnsSdService service;
};

// A DNS-SD step failed; the text says why.
class DnsSdError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    explicit DnsSdError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A running announcement. Destroying it withdraws the service too.
class DnsSdRegistration
{
public:
    virtual ~DnsSdRegistration() = default;
    // The name the service is registered under (a conflict may have changed it).
    virtual QString name() const = 0;
    virtual QCoro::Task<void> stop() = 0;
};

// A running browse. Destroying it stops it too.
class DnsSdBrowser
{
public:
    virtual ~DnsSdBrowser() = default;
    virtual QCoro::Task<void> stop() = 0;
};

// The platform's service discovery (announcing and browsing). Everything runs on the event loop of
// the thread that made the backend.
class DnsSdBackend
{
public:
    using EventHandler = std::function<void(const DnsSdEvent&)>;
    using ErrorHandler = std::function<void(const QString&)>;

    virtual ~DnsSdBackend() = default;

    // Completes once the service is announced; throws DnsSdError when it cannot be. An empty name
    // is announced as "My service"; a name taken by another service gets " (2)", " (3)"… appended.
    virtual QCoro::Task<std::unique_ptr<DnsSdRegistration>> announce(DnsSdService service) = 0;
    // Starts browsing for `type`: every service found is reported, then again once resolved (with
    // host, port and attributes), and when it goes away. After `onError` no more events come.
    // Throws DnsSdError when browsing cannot start.
    virtual QCoro::Task<std::unique_ptr<DnsSdBrowser>> browse(QString type, EventHandler onEvent,
                                                              ErrorHandler onError) = 0;
};

} // namespace vellumora
