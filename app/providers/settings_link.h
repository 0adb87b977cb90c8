#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

namespace vellumora {

// What the settings store asks of the rest of the system when a setting changes: the core's
// profile and peers, the library name, local discovery and the peer cover cache. Every operation
// throws when it did not happen; the store decides which failures it only logs.
class SettingsLink
{
public:
    virtual ~SettingsLink() = default;

    // The core keeps the list of enabled modules in its profile and obeys it.
    virtual QCoro::Task<void> sendEnabledModules(QStringList modules) = 0;
    // Approves every peer waiting for review on this installation's core; answers the names of
    // those that could not be reached to be told so.
    virtual QCoro::Task<QStringList> approveWaitingPeers() = 0;
    virtual QCoro::Task<void> updateLibraryName(QString name) = 0;
    // The library's UUID, created on first use.
    virtual QCoro::Task<QString> libraryUuid() = 0;
    // The port of the core's peer listener, started when it does not run: other installations
    // reach this library there (the local HTTP server answers this machine only).
    virtual QCoro::Task<qint64> peerListenerPort() = 0;
    virtual QCoro::Task<void> configurePeerCoverCache(int capMb) = 0;
    // Announces the library on the local network, then starts looking for peers.
    virtual QCoro::Task<void> startDiscovery(QString libraryName, qint64 port,
                                             QString libraryId) = 0;
    // Stops announcing and looking; forgets the peers found.
    virtual QCoro::Task<void> stopDiscovery() = 0;
    // Discovery no longer needs the peer listener: the core stops it unless a linked device or a
    // pairing still needs it.
    virtual QCoro::Task<void> releasePeerListener() = 0;
};

} // namespace vellumora
