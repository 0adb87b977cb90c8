#pragma once

#include "core/backup/archive_format.h"
#include "protocol/records/backup_records.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vellumora::core::backup {

struct BackupRequest
{
    std::filesystem::path outputPath;
    const std::uint8_t* secret = nullptr; // owned and wiped by the caller
    std::size_t secretSize = 0;
    std::string unlockMode; // "recovery_code" or "passphrase"
    std::string libraryUuid;
    bool includeIdentity = false;
    std::string prefsJson;
    std::filesystem::path coversDir;
    std::filesystem::path databaseFile; // the live library
    ArchiveWriterOptions archiveOptions;
};

// Writes an encrypted archive of the library: a snapshot of the database, the covers, the
// preferences and, when asked and present, the identity (its key file; its sealed row stays in
// the database snapshot only then). The plain snapshot lives beside the live database, never
// beside the archive, and is removed when the archive is written.
protocol::CoreBackupSummary writeBackup(const BackupRequest& request);

} // namespace vellumora::core::backup
