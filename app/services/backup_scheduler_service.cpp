/*
 * Provides a scheduler that schedules nothing: production() ignores both stores and returns the
 * plain base class, whose initialize() logs one line and finishes.
 */
#include "services/backup_scheduler_service.h"

#include <QDebug>

namespace vellumora {

std::unique_ptr<BackupSchedulerService> BackupSchedulerService::production(AuthService,
                                                                           PreferenceStore&)
{
    return std::make_unique<BackupSchedulerService>();
}

QCoro::Task<void> BackupSchedulerService::initialize()
{
    qDebug().noquote() << "Backup scheduler: not available in this build";
    co_return;
}

} // namespace vellumora
