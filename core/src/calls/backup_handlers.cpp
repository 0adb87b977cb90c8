// The backup family: encrypted archives of the library, their manifest, restoring one, and the
// rollback points kept beside the live database.

#include "core/abi/call_registry.h"
#include "core/backup/backup_restorer.h"
#include "core/backup/backup_writer.h"
#include "core/backup/library_files.h"
#include "core/backup/rollback_points.h"
#include "core/base/core_error.h"
#include "core/core_context.h"
#include "protocol/calls/backup_calls.h"

#include <sodium.h>

#include <mutex>

using namespace vellumora;
using core::CoreContext;
namespace backup = core::backup;

namespace {

// One backup, restore or rollback at a time: two runs on the same files would race (the
// scheduler may start a run while another still writes the same archive name).
std::mutex& backupMutex()
{
    static std::mutex mutex;
    return mutex;
}

// A restore swaps the live file while the core has it closed; calls that still hold the
// database get this long to finish before the restore gives up, leaving everything as it was.
constexpr std::chrono::seconds kDrainTimeout{30};

backup::LiveDatabaseGate coreGate()
{
    return [](const std::filesystem::path& liveDb, const std::function<void()>& swap,
              const std::function<void()>& undo) {
        CoreContext::instance().withDatabaseClosed(liveDb, swap, undo, kDrainTimeout);
    };
}

// A merge commits its rows to the live library's write-ahead log without copying them into the
// file (a 100k-book merge writes about 200 MB there): the open database copies them on its own
// thread once the restore has answered.
void checkpointAfterMerge(const std::filesystem::path& liveDb)
{
    try {
        const auto db = CoreContext::instance().database();
        if (std::filesystem::equivalent(db->file(), liveDb))
            db->checkpointSoon();
    } catch (const std::exception&) {
        // No library open here (or another one): the log is copied with the next write.
    }
}

// The secret arrives as the call's argument; it is wiped however the call ends.
class WipedSecret
{
public:
    explicit WipedSecret(protocol::Bytes& bytes) : bytes_(bytes) {}
    ~WipedSecret()
    {
        if (!bytes_.empty())
            sodium_memzero(bytes_.data(), bytes_.size());
    }
    WipedSecret(const WipedSecret&) = delete;
    WipedSecret& operator=(const WipedSecret&) = delete;

private:
    protocol::Bytes& bytes_;
};

} // namespace

VL_CORE_CALLS(backup)
{
    registry.on<protocol::WriteBackupFfi>(
        [](const std::string& outputPath, protocol::Bytes secret, const std::string& unlockMode,
           const std::string& libraryUuid, bool includeIdentity, const std::string& prefsJson,
           const std::string& coversDir) {
            WipedSecret wipe(secret);
            backup::BackupRequest request;
            request.outputPath = backup::normalisedPath(outputPath, "backup archive");
            request.secret = secret.data();
            request.secretSize = secret.size();
            request.unlockMode = unlockMode;
            request.libraryUuid = libraryUuid;
            request.includeIdentity = includeIdentity;
            request.prefsJson = prefsJson;
            if (!coversDir.empty())
                request.coversDir = backup::normalisedPath(coversDir, "covers folder");
            request.databaseFile = CoreContext::instance().database()->file();
            std::lock_guard lock(backupMutex());
            return backup::writeBackup(request);
        });

    registry.on<protocol::ReadManifestFfi>([](const std::string& archivePath) {
        return backup::readManifest(backup::normalisedPath(archivePath, "backup archive"));
    });

    registry.on<protocol::RestoreBackupFfi>(
        [](const std::string& archivePath, protocol::Bytes secret, const std::string& mode,
           bool restoreIdentity, const std::optional<std::string>& currentLibraryUuid,
           const std::string& liveDbPath, const std::string& coversDir) {
            WipedSecret wipe(secret);
            backup::RestoreRequest request;
            request.archivePath = backup::normalisedPath(archivePath, "backup archive");
            request.secret = secret.data();
            request.secretSize = secret.size();
            request.mode = mode;
            request.restoreIdentity = restoreIdentity;
            request.currentLibraryUuid = currentLibraryUuid;
            request.liveDbPath = backup::normalisedPath(liveDbPath, "live database");
            request.coversDir = backup::normalisedPath(coversDir, "covers folder");
            request.liveGate = coreGate();
            std::lock_guard lock(backupMutex());
            auto summary = backup::restoreBackup(request);
            if (request.mode == "merge")
                checkpointAfterMerge(request.liveDbPath);
            return summary;
        });

    registry.on<protocol::ListAvailableRollbacksFfi>([](const std::string& liveDbPath) {
        const auto liveDb = backup::normalisedPath(liveDbPath, "live database");
        std::lock_guard lock(backupMutex());
        return backup::listRollbackPoints(liveDb);
    });

    registry.on<protocol::RestoreFromRollbackFfi>(
        [](const std::string& rollbackPath, const std::string& liveDbPath) {
            const auto rollback = backup::normalisedPath(rollbackPath, "rollback point");
            const auto liveDb = backup::normalisedPath(liveDbPath, "live database");
            std::lock_guard lock(backupMutex());
            return backup::restoreFromRollbackPoint(rollback, liveDb, coreGate());
        });
}
