#pragma once

#include "protocol/record.h"

namespace vellumora::protocol {

// What writing a backup archive produced; `manifestJson` is the archive's manifest as written.
VL_RECORD(CoreBackupSummary, (std::string, archivePath), (std::int64_t, archiveSizeBytes),
          (bool, identityIncluded), (std::string, exportedAt), (std::string, libraryUuid),
          (std::int64_t, schemaVersion), (std::string, formatVersion), (std::int64_t, booksCount),
          (std::int64_t, copiesCount), (std::int64_t, loansCount), (std::int64_t, contactsCount),
          (std::int64_t, authorsCount), (std::int64_t, tagsCount), (std::int64_t, collectionsCount),
          (std::int64_t, peersCount), (std::int64_t, salesCount), (std::int64_t, coversCount),
          (std::string, manifestJson))

// What an archive says about itself, read without its secret. `currentSchemaVersion` is the newest
// schema this core knows: an archive above it cannot be restored here.
VL_RECORD(CoreBackupManifestPreview, (std::string, formatVersion), (std::int64_t, schemaVersion),
          (std::int64_t, currentSchemaVersion), (std::string, exportedAt),
          (std::string, libraryUuid), (bool, identityIncluded), (std::string, unlockKind),
          (std::string, appVersion), (std::int64_t, booksCount), (std::int64_t, copiesCount),
          (std::int64_t, loansCount), (std::int64_t, contactsCount), (std::int64_t, authorsCount),
          (std::int64_t, tagsCount), (std::int64_t, collectionsCount), (std::int64_t, peersCount),
          (std::int64_t, salesCount), (std::int64_t, coversCount), (std::string, dbSha256))

// The outcome of a restore. `libraryUuidAction` tells the application what to do with its stored
// library UUID: "set" (adopt `restoredLibraryUuid`), "clear", anything else leaves it.
VL_RECORD(CoreRestoreSummary, (std::string, mode), (bool, identityRestored), (bool, sameDevice),
          (std::optional<std::string>, restoredLibraryUuid), (std::string, libraryUuidAction),
          (std::string, prefsJson), (std::optional<std::string>, rollbackPath),
          (std::int64_t, booksAfter), (std::int64_t, copiesAfter), (std::int64_t, contactsAfter),
          (std::int64_t, coversRestored))

// A copy of the database kept beside it, which restoreFromRollbackFfi can put back.
VL_RECORD(CoreRollbackInfo, (std::string, path), (std::string, createdAt),
          (std::int64_t, ageSeconds), (std::int64_t, sizeBytes))

} // namespace vellumora::protocol
