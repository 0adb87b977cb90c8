#pragma once

#include "providers/network/invite_payload.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

namespace vellumora {

class ApiService;
class AppRouter;
class ThemeProvider;

// The invite the router opened: the inviting library with connect and decline. Connecting runs
// the handshake; a library reachable through its relay then has its catalogue fetched in the
// background, and the network page opens.
class InviteAcceptanceController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(QString libraryName READ libraryName CONSTANT)
    Q_PROPERTY(bool encrypted READ encrypted CONSTANT)
    Q_PROPERTY(bool remoteReady READ remoteReady CONSTANT)
    Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // A saved library has the invite's UUID with another key: connecting needs it removed first.
    Q_PROPERTY(bool keyChanged READ keyChanged NOTIFY changed)

public:
    static constexpr const char* kInvalidInvite =
        "Invalid invite: missing URL and relay credentials";

    // Started, not awaited, for a new peer reached through its relay.
    using StartPrefetch = std::function<void(std::int64_t peerId)>;

    InviteAcceptanceController(QVariantMap payload, ApiService& api, const ThemeProvider& settings,
                               AppRouter& router, StartPrefetch startPrefetch,
                               QObject* parent = nullptr);

    QString libraryName() const;
    bool encrypted() const { return invite_.ed25519PublicKey.has_value(); }
    bool remoteReady() const { return invite_.relayUrl.has_value(); }
    bool connecting() const { return connecting_; }
    const QString& errorText() const { return errorText_; }
    bool keyChanged() const { return keyChangedPeerId_.has_value(); }
    // The address connected to: absent when the invite has none, "http://" added when it names
    // no scheme.
    std::optional<QString> url() const;

    QCoro::Task<void> acceptInvite();
    // Removes the saved library that holds the invite's UUID with another key, then connects.
    QCoro::Task<void> replaceSavedPeer();

    Q_INVOKABLE void accept();
    Q_INVOKABLE void removeSavedPeer();
    Q_INVOKABLE void decline();

signals:
    void changed();

private:
    QString text(const QString& key) const;
    void fail(const QString& error);

    invite_payload::InviteFields invite_;
    ApiService& api_;
    const ThemeProvider& settings_;
    QPointer<AppRouter> router_;
    StartPrefetch startPrefetch_;
    bool connecting_ = false;
    QString errorText_;
    std::optional<std::int64_t> keyChangedPeerId_;
};

} // namespace vellumora
