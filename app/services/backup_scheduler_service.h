#pragma once

#include "services/auth_service.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>

namespace vellumora {

class PreferenceStore;

// The scheduler of the automatic encrypted backups. Listeners hear changed() when its state
// changes. The build without a scheduler answers with one that only says so.
class BackupSchedulerService : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~BackupSchedulerService() override = default;

    // The scheduler of this build, over the credential and preference stores.
    static std::unique_ptr<BackupSchedulerService> production(AuthService auth,
                                                              PreferenceStore& prefs);

    // Starts the schedule; never fails (its own failures are logged).
    virtual QCoro::Task<void> initialize();
    virtual bool isAvailable() const { return false; }

signals:
    void changed();
};

} // namespace vellumora
