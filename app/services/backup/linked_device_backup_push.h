#pragma once

#include "services/peers/mdns_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace vellumora {

class BackupSchedulerService;

// A device linked with this library, as the core lists it.
struct LinkedDeviceEntry
{
    int id = 0;
    QString name;
    // Lower-case hexadecimal, two digits per byte.
    QString ed25519PublicKey;
};

// The push's reach outside itself; production() fills every member.
struct LinkedDeviceBackupPushParts
{
    std::function<QCoro::Task<QList<LinkedDeviceEntry>>()> linkedDevices;
    std::function<QCoro::Task<void>(std::chrono::milliseconds)> wait;
    // The installations found on the local network by now.
    std::function<QList<DiscoveredPeer>()> discovered;
    // The newest automatic archive, once a run under way at start finished; none without one.
    std::function<QCoro::Task<std::optional<QString>>()> latestArchive;
    // Hands the archive to the core, which sends it sealed for the device alone; true once the
    // device kept it.
    std::function<QCoro::Task<bool>(int deviceId, QString archive, QStringList peerUrls)> push;
};

// With "Automatic backups" on, after a start: this library's latest encrypted archive goes to
// each linked device found on the local network, the device known by the signing key it
// announces (that of its link). The core seals and signs what it sends, and the device takes it
// only from a linked device it confirmed, keeping it as an archive beside its own library.
class LinkedDeviceBackupPush
{
public:
    // Time for local discovery to find the devices after the start.
    static constexpr std::chrono::milliseconds kDiscoveryWait{5000};

    // One pass: the number of devices that kept the archive. Never fails: a failure is logged
    // once and ends the pass.
    static QCoro::Task<int> run(LinkedDeviceBackupPushParts parts);
};

// The application's parts: the linked devices its core lists and the core's sealed send,
// `discovered` for local discovery, the newest automatic archive in `backupsDir` once a
// run of `scheduler` (when given) under way has finished, and a real wait.
LinkedDeviceBackupPushParts
linkedDeviceBackupPushParts(std::function<QList<DiscoveredPeer>()> discovered,
                            std::function<QString()> backupsDir,
                            BackupSchedulerService* scheduler = nullptr);

} // namespace vellumora
