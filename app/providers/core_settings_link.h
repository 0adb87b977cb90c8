#pragma once

#include "providers/settings_link.h"

#include <functional>

namespace vellumora {

// The settings store's link to this installation's core: through the bridge (and the core's own
// loopback server) when the core is loaded in the process, else through the local API at the
// configured address. Peers are approved on the local core only, never on the hub.
class CoreSettingsLink : public SettingsLink
{
public:
    using CoverCacheConfigurer = std::function<QCoro::Task<void>(int capMb)>;

    // `coverCache` resizes the peer cover cache; none leaves it to its owner.
    explicit CoreSettingsLink(CoverCacheConfigurer coverCache = {});

    QCoro::Task<void> sendEnabledModules(QStringList modules) override;
    QCoro::Task<QStringList> approveWaitingPeers() override;
    QCoro::Task<void> updateLibraryName(QString name) override;
    QCoro::Task<QString> libraryUuid() override;
    QCoro::Task<qint64> peerListenerPort() override;
    QCoro::Task<void> configurePeerCoverCache(int capMb) override;
    QCoro::Task<void> startDiscovery(QString libraryName, qint64 port, QString libraryId) override;
    QCoro::Task<void> stopDiscovery() override;
    QCoro::Task<void> releasePeerListener() override;

private:
    CoverCacheConfigurer coverCache_;
};

} // namespace vellumora
