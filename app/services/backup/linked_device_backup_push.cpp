/*
 * Sends the newest automatic backup archive to the linked devices that local discovery finds, one
 * pass per call. run() works only through the functions it is handed;
 * linkedDeviceBackupPushParts() builds them from the core's API, the backup scheduler and a real
 * timer. No linked device, no peer found or no archive each end the pass early with 0. A peer is
 * matched to a linked device by its signing key and gets the archive before the next peer is
 * looked at.
 */
#include "services/backup/linked_device_backup_push.h"

#include "services/api/api_service.h"
#include "services/backup/backup_rotation_policy.h"
#include "services/backup/backup_scheduler_service.h"
#include "utils/debug_log.h"
#include "utils/log_redaction.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace vellumora {

using logging::log;

// The parts come by value and so live in this coroutine's frame: latestArchive is a coroutine that
// reads its captures after it resumes, and they would dangle if its closure were gone by then.
QCoro::Task<int> LinkedDeviceBackupPush::run(LinkedDeviceBackupPushParts parts)
{
    // Outside the try, so that a failure at the third device still returns the two that kept the
    // archive.
    int kept = 0;
    QString failure;
    try {
        const QList<LinkedDeviceEntry> devices = co_await parts.linkedDevices();
        if (devices.isEmpty())
            co_return 0;
        // Comes after the check for linked devices, so an installation with none does not wait the
        // five seconds.
        co_await parts.wait(kDiscoveryWait);
        const QList<DiscoveredPeer> found = parts.discovered();
        if (found.isEmpty())
            co_return 0;
        const std::optional<QString> archive = co_await parts.latestArchive();
        if (!archive) {
            log(QStringLiteral("Auto-backup: no archive to send yet"));
            co_return 0;
        }
        for (const DiscoveredPeer& peer : found) {
            if (!peer.ed25519PublicKey)
                continue;
            // Keys are compared as the core writes them: lower-case hexadecimal.
            const auto device = std::find_if(devices.begin(), devices.end(), [&](const auto& d) {
                // A device listed without a key has an empty text here, which must not match a
                // peer announcing an empty one.
                return !d.ed25519PublicKey.isEmpty() &&
                       d.ed25519PublicKey == *peer.ed25519PublicKey;
            });
            if (device == devices.end())
                continue;
            if (peer.addresses.isEmpty())
                throw std::runtime_error("the device \"" + peer.name.toStdString() +
                                         "\" lists no address");
            const QString address =
                QStringLiteral("http://%1:%2").arg(peer.addresses.constFirst()).arg(peer.port);
            log(QStringLiteral("Auto-backup: pushing to ") + peer.name + QStringLiteral(" (") +
                redactForLog(address) + QStringLiteral(")"));
            // Built outside the call: GCC 12 mishandles a braced list in a coroutine.
            QStringList urls;
            urls.append(address);
            // A false answer leaves the count as it is and the loop goes on; an exception ends the
            // pass for the remaining peers too.
            const bool keptIt = co_await parts.push(device->id, *archive, urls);
            if (keptIt)
                ++kept;
        }
        co_return kept;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    log(QStringLiteral("Auto-backup: error: ") + failure);
    co_return kept;
}

LinkedDeviceBackupPushParts
linkedDeviceBackupPushParts(std::function<QList<DiscoveredPeer>()> discovered,
                            std::function<QString()> backupsDir, BackupSchedulerService* scheduler)
{
    // Turns null when the scheduler is destroyed, so one check below covers both no scheduler
    // given and one gone since.
    QPointer<BackupSchedulerService> runs(scheduler);
    return LinkedDeviceBackupPushParts{
        .linkedDevices = []() -> QCoro::Task<QList<LinkedDeviceEntry>> {
            QList<LinkedDeviceEntry> devices;
            const nlohmann::ordered_json listed = co_await ApiService::linkedDevices();
            for (const auto& device : listed) {
                if (!device.is_object() || device.value("confirmed", false) != true)
                    continue;
                devices.append(
                    {device.value("id", 0),
                     QString::fromStdString(device.value("name", std::string())),
                     QString::fromStdString(device.value("ed25519_public_key", std::string()))});
            }
            co_return devices;
        },
        .wait = [](std::chrono::milliseconds pause) -> QCoro::Task<void> {
            co_await QCoro::sleepFor(pause);
        },
        .discovered = std::move(discovered),
        .latestArchive = [runs, backupsDir]() -> QCoro::Task<std::optional<QString>> {
            // The run a start began (an overdue backup) writes the archive to send.
            if (runs && runs->running())
                co_await qCoro(runs.data(), &BackupSchedulerService::runFinished);
            // Looked up after the wait, so that an archive the run has just written can be the one
            // found.
            co_return newestAutoBackup(backupsDir());
        },
        .push = &ApiService::pushArchiveToDevice,
    };
}

} // namespace vellumora
