#pragma once

// Archives for the pictures of the backup screens, once the root is up: an automatic archive
// locked with the stored hub recovery code (written by the scheduler, so the card turns green),
// and a full backup carrying the identity, locked with a passphrase that is not stored. Route
// parts "+restore:auto" and "+restore:passphrase" open the restore wizard on them;
// "--hold-restore" makes every restore wait for ever (the progress step). Test tooling only.

#include "services/auth_service.h"
#include "services/backup/backup_scheduler_service.h"
#include "services/backup/restore_service.h"
#include "src/native/api/core_backup.h"
#include "src/native/api/core_system.h"
#include "ui/frame/state/app_state.h"
#include "utils/covers/cover_source.h"
#include "utils/secret_wipe.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QStandardPaths>

#include <chrono>
#include <cstdio>

namespace vellumora::screens {

inline QString sampleFullBackupPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/vellumora-backup-sample.vlbackup");
}

// The newest automatic archive, or the full backup for "passphrase".
inline QString sampleArchive(const QString& name, AppState& state)
{
    if (name == QLatin1String("passphrase"))
        return sampleFullBackupPath();
    const QDir dir(state.backupScheduler().backupsDir());
    const QStringList autos = dir.entryList({QStringLiteral("vellumora-auto-*.vlbackup")},
                                            QDir::Files, QDir::Name | QDir::Reversed);
    return autos.isEmpty() ? QString() : dir.filePath(autos.first());
}

inline QCoro::Task<void> addSampleBackups(AppState& state)
{
    try {
        AuthService auth;
        co_await auth.saveHubRecoveryCode(QStringLiteral("k7qm2hxp9tva"));
        state.backupScheduler().setEnabled(true);
        const BackupRunOutcome outcome = co_await state.backupScheduler().forceRun();
        if (outcome != BackupRunOutcome::ok)
            std::fprintf(stderr, "sample backups: the automatic run ended %s\n",
                         qPrintable(backupRunOutcomeName(outcome)));
        const QString uuid = co_await auth.getOrCreateLibraryUuid();
        co_await native::initIdentityFfi(uuid.toStdString());
        protocol::Bytes secret = secretBytes(QStringLiteral("correct horse battery"));
        const std::string path = sampleFullBackupPath().toStdString();
        const std::string covers = CoverSource::coversFolder().toStdString();
        co_await native::writeBackupFfi(path, secret, "passphrase", uuid.toStdString(), true,
                                        "{\"themeStyle\":\"default\"}", covers);
        wipeBytes(secret);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sample backups: %s\n", e.what());
    }
}

inline QCoro::Task<protocol::CoreRestoreSummary> neverEndingRestore(const RestoreCall&)
{
    co_await QCoro::sleepFor(std::chrono::hours(1));
    throw std::runtime_error("held");
}

// Every restore waits (the pictures of the progress step); nothing else changes.
inline void holdRestores(AppState& state)
{
    RestoreServiceParts parts = state.restoreParts();
    parts.restore = neverEndingRestore;
    state.replaceRestoreService(
        std::make_unique<RestoreService>(AuthService(), state.prefs(), std::move(parts)));
}

} // namespace vellumora::screens
