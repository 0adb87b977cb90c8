#pragma once

// The backup and rollback calls of the core. Arguments are in wire order; every call fails at
// once with NativeStateError before NativeLib::init(), and an error reply fails it with the
// core's text (CoreErrorReply). A restore failure carries "bad signature" (wrong secret or an
// altered archive), "schema_version" (archive newer than the core) or "db_sha256" (the archive's
// database does not match its digest).
//
// The secret is written into the call straight from the caller's bytes and never copied here;
// the caller keeps it in one byte array and zero-fills it when the call is over.

#include "protocol/calls/backup_calls.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace vellumora::native {

// The rollback points kept beside the live database, newest first (only those of the last 24
// hours).
QCoro::Task<std::vector<protocol::CoreRollbackInfo>>
listAvailableRollbacksFfi(const std::string& liveDbPath);
// What an archive says about itself, without its secret.
QCoro::Task<protocol::CoreBackupManifestPreview> readManifestFfi(const std::string& archivePath);
// Restores an archive ("replace" or "merge") after making a rollback point of the live database.
QCoro::Task<protocol::CoreRestoreSummary>
restoreBackupFfi(const std::string& archivePath, const protocol::Bytes& secret,
                 const std::string& mode, bool restoreIdentity,
                 const std::optional<std::string>& currentLibraryUuid,
                 const std::string& liveDbPath, const std::string& coversDir);
// Puts a rollback point back in place of the live database.
QCoro::Task<std::optional<std::string>> restoreFromRollbackFfi(const std::string& rollbackPath,
                                                               const std::string& liveDbPath);
// Writes an encrypted archive of the library; its manifest stays readable without the secret.
QCoro::Task<protocol::CoreBackupSummary>
writeBackupFfi(const std::string& outputPath, const protocol::Bytes& secret,
               const std::string& unlockMode, const std::string& libraryUuid, bool includeIdentity,
               const std::string& prefsJson, const std::string& coversDir);

} // namespace vellumora::native
