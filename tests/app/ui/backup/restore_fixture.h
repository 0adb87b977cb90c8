#pragma once

// The restore service over the real core of this build (bridge mode), on the test's own
// database: archives are written by the core, restores replace that database. The process exit
// and the restart notice are recorded; every secret buffer the service fills is kept, so a test
// can check that each was zero-filled.

#include "app/support/wait_until.h"
#include "app/ui/backup/backup_actions_fixture.h"

#include "services/backup/backup_prefs_whitelist.h"
#include "services/backup/restore_service.h"
#include "src/native/api/core_backup.h"
#include "src/native/api/core_system.h"
#include "ui/backup/wizard/backup_restore_wizard_controller.h"
#include "utils/secret_wipe.h"

#include <algorithm>

namespace vellumora::testing {

class RestoreTest : public BackupActionsTest
{
protected:
    void SetUp() override
    {
        BackupActionsTest::SetUp();
        makeService();
    }
    void TearDown() override
    {
        wizard.reset();
        service.reset();
        BackupActionsTest::TearDown();
    }

    // `change` edits the production parts first (a scripted core call).
    void makeService(const std::function<void(RestoreServiceParts&)>& change = {})
    {
        wizard.reset();
        RestoreServiceParts parts = RestoreServiceParts::production(
            path(QStringLiteral("vellumora.db")), path(QStringLiteral("covers")),
            [this](int code) { exits << code; });
        parts.askRestart = [this]() -> QCoro::Task<void> {
            ++restartNotices;
            co_return;
        };
        parts.secretTaken = [this](const std::shared_ptr<protocol::Bytes>& secret) {
            secrets.push_back(secret);
        };
        if (change)
            change(parts);
        service = std::make_unique<RestoreService>(AuthService(), prefs(), std::move(parts));
    }

    // An archive of the library as it is, written by the core.
    QString writeArchive(const QString& name, const QString& secret, const char* unlockMode,
                         bool identity = false)
    {
        const QString archive = path(name);
        const QString uuid = awaitTask(AuthService().getOrCreateLibraryUuid());
        if (identity)
            awaitTask(native::initIdentityFfi(uuid.toStdString()));
        protocol::Bytes bytes = secretBytes(secret);
        awaitTask(native::writeBackupFfi(archive.toStdString(), bytes, unlockMode,
                                         uuid.toStdString(), identity,
                                         exportWhitelistedPrefs(prefs()).toStdString(),
                                         path(QStringLiteral("covers")).toStdString()));
        wipeBytes(bytes);
        return archive;
    }

    // The wizard on an archive (none: the pick step); it has read what it reads at once.
    BackupRestoreWizardController& openWizard(const QString& archive = {})
    {
        wizard = std::make_unique<BackupRestoreWizardController>(
            RestoreWizardDeps{*service, prompts, snackBars, *settings, [this] { ++closes; }},
            archive);
        if (!archive.isEmpty())
            waitUntil([this] {
                return wizard->step() != QLatin1String("pickFile") && !wizard->reading();
            });
        return *wizard;
    }

    void runRestore()
    {
        wizard->restore();
        waitUntil(
            [this] {
                return wizard->step() == QLatin1String("result") ||
                       wizard->step() == QLatin1String("secret");
            },
            20000);
    }

    bool secretsWiped() const
    {
        return std::all_of(secrets.begin(), secrets.end(), [](const auto& secret) {
            return std::all_of(secret->begin(), secret->end(), [](auto b) { return b == 0; });
        });
    }

    std::unique_ptr<RestoreService> service;
    std::unique_ptr<BackupRestoreWizardController> wizard;
    std::vector<std::shared_ptr<protocol::Bytes>> secrets;
    QList<int> exits;
    int restartNotices = 0;
    int closes = 0;
};

} // namespace vellumora::testing
