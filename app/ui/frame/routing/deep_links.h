#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace vellumora {

// The single running instance of the application and the links handed to it. A second launch
// hands its link (or nothing, to bring the window forward) to the running instance through a
// local socket that only this user can open, and ends.
class DeepLinkReceiver : public QObject
{
    Q_OBJECT

public:
    explicit DeepLinkReceiver(QString serverName = defaultServerName(), QObject* parent = nullptr);

    // One name per profile (application data folder).
    static QString defaultServerName();
    // True when a running instance took the link; false when none listens.
    static bool forwardToRunningInstance(const QString& serverName, const QString& link,
                                         int timeoutMs = 1000);

    // Starts listening (replacing a socket left behind by an instance that crashed). False
    // when another instance is listening.
    bool listen();
    const QString& serverName() const { return serverName_; }

signals:
    void linkReceived(const QUrl& link);
    // A second launch without a link.
    void activationRequested();

private:
    void readFrom(class QLocalSocket* socket);

    QString serverName_;
    QLocalServer server_;
};

// Turns invite links into navigations: a link equal to the last one is skipped, a link that is
// not an invite or does not decode leads nowhere, and an invite opens "/invite" with its payload
// 300 ms later when the receiver still exists then.
class DeepLinkHandler : public QObject
{
    Q_OBJECT

public:
    static constexpr int kNavigationDelayMs = 300;
    using Navigate = std::function<void(const QVariantMap& payload)>;

    explicit DeepLinkHandler(Navigate navigate, QObject* parent = nullptr);

    void handle(const QUrl& link);

private:
    Navigate navigate_;
    std::optional<QString> lastHandledLink_;
};

} // namespace vellumora
