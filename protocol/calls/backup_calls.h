#pragma once

#include "protocol/call.h"
#include "protocol/records/backup_records.h"

namespace vellumora::protocol {

struct ListAvailableRollbacksFfi : Call<CallId::listAvailableRollbacksFfi,
                                        std::vector<CoreRollbackInfo>, std::string /*liveDbPath*/>
{
};
struct ReadManifestFfi
    : Call<CallId::readManifestFfi, CoreBackupManifestPreview, std::string /*archivePath*/>
{
};
struct RestoreBackupFfi
    : Call<CallId::restoreBackupFfi, CoreRestoreSummary, std::string /*archivePath*/,
           Bytes /*secret*/, std::string /*mode: "replace" or "merge"*/, bool /*restoreIdentity*/,
           std::optional<std::string> /*currentLibraryUuid*/, std::string /*liveDbPath*/,
           std::string /*coversDir*/>
{
};
// Answers the library UUID the application held when the point was made (none when unknown).
struct RestoreFromRollbackFfi
    : Call<CallId::restoreFromRollbackFfi, std::optional<std::string> /*libraryUuid*/,
           std::string /*rollbackPath*/, std::string /*liveDbPath*/>
{
};
struct WriteBackupFfi
    : Call<CallId::writeBackupFfi, CoreBackupSummary, std::string /*outputPath*/, Bytes /*secret*/,
           std::string /*unlockMode: "recovery_code" or "passphrase"*/, std::string /*libraryUuid*/,
           bool /*includeIdentity*/, std::string /*prefsJson*/, std::string /*coversDir*/>
{
};

} // namespace vellumora::protocol
