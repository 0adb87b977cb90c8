#pragma once

#include "models/network/network_member.h"
#include "services/peers/mdns_service.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vellumora {

class ApiService;

// Keeps the saved libraries at the address where the local network finds them, for the whole
// run and whatever page is shown: a library whose listener moved (a restart on another port, a
// new machine address) is saved at its new address as soon as its announcement, carrying its
// library identity and the key it was saved with, is seen there. The core takes the address only
// once the library there proved that key, and then sends what waited for it.
class PeerAddressFollower : public QObject
{
    Q_OBJECT

public:
    using Discovered = std::function<QList<DiscoveredPeer>()>;
    using Clock = std::function<QDateTime()>;

    // How often the local network's table is looked at (no call when nothing changed in it).
    static constexpr int kLookIntervalMs = 3000;
    // The saved libraries are read again at most this often while discovery sees the same.
    static constexpr int kPeersRereadSeconds = 60;
    // A move the core did not take is asked again after this long.
    static constexpr int kRetrySeconds = 60;

    PeerAddressFollower(ApiService& api, Discovered discovered, Clock clock = {},
                        QObject* parent = nullptr);

    // Looks every kLookIntervalMs from now on.
    void start();
    // One look: reads the saved libraries when discovery changed (or a while passed) and moves
    // each one seen elsewhere. Never fails.
    QCoro::Task<void> look();

signals:
    // A saved library is reached at `url` from now on.
    void moved(std::int64_t peerId, const QString& url);

private:
    QCoro::Task<void> move(std::int64_t peerId, QString url, QString libraryId, QString name);

    ApiService& api_;
    Discovered discovered_;
    Clock clock_;
    QTimer timer_;
    bool looking_ = false;
    QString lastSeen_;
    QDateTime peersReadAt_;
    std::vector<NetworkMember> members_;
    QSet<std::int64_t> moving_;
    // The address each library was last asked to move to, and when.
    QHash<std::int64_t, std::pair<QString, QDateTime>> asked_;
};

} // namespace vellumora
