#pragma once

#include "core/backup/live_swap.h"
#include "protocol/records/backup_records.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vellumora::core::backup {

struct RestoreRequest
{
    std::filesystem::path archivePath;
    const std::uint8_t* secret = nullptr; // owned and wiped by the caller
    std::size_t secretSize = 0;
    std::string mode; // "replace" or "merge"
    bool restoreIdentity = false;
    std::optional<std::string> currentLibraryUuid;
    std::filesystem::path liveDbPath;
    std::filesystem::path coversDir;
    // Closes the live database while a replace swaps its file (see live_swap.h).
    LiveDatabaseGate liveGate;
};

// Removes the staging folders that restores into `liveDb` which were killed left beside it. Only
// while no restore of this process runs (the core's start).
void removeRestoreLeftovers(const std::filesystem::path& liveDb);

// Reads the manifest of an archive without its secret.
protocol::CoreBackupManifestPreview readManifest(const std::filesystem::path& archive);

// Restores an archive into the live library. Everything is decrypted, checked and staged first;
// only then are the covers, the identity key and the database changed, and a failure on the way
// puts the covers and the key back. Errors carry "bad signature" (wrong secret or an altered
// archive), "schema_version" (archive newer than this core) or "db_sha256" (database digest
// mismatch).
//
// "replace": the library becomes the archive's catalogue. The installation's own settings and
// identity stay (settings only the archive has are added), unless the identity is restored.
// The staged file takes the live file's place behind the live gate, and the live file itself
// becomes the rollback point: nothing is copied after the archive was decrypted. The operation
// log comes with the archive's catalogue, so it describes the rows the library then holds (and a
// rollback brings back the log of the point's moment).
// "merge": changes the live file in one transaction, after a copy of it was made the rollback
// point.
// "merge": what the archive has and the library lacks is added (see mergeLibrary); the identity
// is added only when the library has none.
// Covers: "replace" writes every cover of the archive over one of the same name; "merge" writes
// only covers the folder lacks. Covers the archive does not have stay in both modes.
protocol::CoreRestoreSummary restoreBackup(const RestoreRequest& request);

} // namespace vellumora::core::backup
