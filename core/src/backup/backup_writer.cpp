#include "core/backup/backup_writer.h"

#include "core/backup/backup_manifest.h"
#include "core/backup/cover_files.h"
#include "core/backup/cover_pipeline.h"
#include "core/backup/file_ops.h"
#include "core/backup/library_files.h"
#include "core/backup/sqlite_copy.h"
#include "core/crypto/secret_bytes.h"
#include "core/store/sql/sql_values.h"

#include <future>

namespace fs = std::filesystem;

namespace vellumora::core::backup {

namespace {

const std::string kSnapshotPrefix = ".vellumora-backup-";

struct SnapshotFacts
{
    std::int64_t schemaVersion = 0;
    LibraryCounts counts;
    std::optional<crypto::SecretBytes> identityKey;
};

// Reads what the manifest says of the snapshot, and takes the identity out of it unless it goes
// into the archive with its key (without its key file a sealed identity row is of no use).
void inspectSnapshot(SQLite::Database& db, const BackupRequest& request, SnapshotFacts& facts)
{
    const bool hasIdentity = db.execAndGet("SELECT COUNT(*) FROM identities").getInt64() > 0;
    if (request.includeIdentity && hasIdentity)
        if (auto key = readSecretFile(identityKeyFileFor(request.databaseFile)))
            facts.identityKey.emplace(std::move(*key));
    if (hasIdentity && !facts.identityKey) {
        db.exec("PRAGMA secure_delete = ON");
        db.exec("DELETE FROM identities");
    }
    facts.schemaVersion = schemaVersionOf(db);
    facts.counts = countLibrary(db);
}

protocol::CoreBackupSummary summaryOf(const BackupManifest& manifest, const fs::path& archive,
                                      std::uint64_t size, std::string manifestJson)
{
    protocol::CoreBackupSummary summary;
    summary.archivePath = archive.string();
    summary.archiveSizeBytes = static_cast<std::int64_t>(size);
    summary.identityIncluded = manifest.identityIncluded;
    summary.exportedAt = manifest.exportedAt;
    summary.libraryUuid = manifest.libraryUuid;
    summary.schemaVersion = manifest.schemaVersion;
    summary.formatVersion = manifest.formatVersion;
    copyCounts(manifest, summary);
    summary.manifestJson = std::move(manifestJson);
    return summary;
}

} // namespace

protocol::CoreBackupSummary writeBackup(const BackupRequest& request)
{
    if (request.unlockMode != "recovery_code" && request.unlockMode != "passphrase")
        throw CoreError("Unknown unlock mode \"" + request.unlockMode +
                        "\": expected \"recovery_code\" or \"passphrase\"");
    // An empty secret would leave the archive open to anyone.
    if (request.secretSize == 0)
        throw CoreError("A secret is required to write a backup");
    if (request.outputPath.empty() || request.outputPath.filename().empty())
        throw CoreError("A file name is required for the backup");
    if (request.outputPath.has_parent_path())
        fs::create_directories(request.outputPath.parent_path());

    // The key is derived while the database is copied and hashed: both take about as long.
    auto key = std::async(std::launch::async, [&request] {
        return deriveArchiveKey(request.secret, request.secretSize);
    });

    // The plain snapshot stays beside the live database, where the same data already lies.
    removeLeftovers(request.databaseFile.parent_path(), kSnapshotPrefix);
    const fs::path snapshot =
        request.databaseFile.parent_path() / (kSnapshotPrefix + randomHex(8) + ".db");
    RemoveOnExit removeSnapshot(snapshot);
    SnapshotFacts facts;
    snapshotDatabase(request.databaseFile, snapshot,
                     [&](SQLite::Database& db) { inspectSnapshot(db, request, facts); });
    BackupManifest manifest;
    manifest.schemaVersion = facts.schemaVersion;
    manifest.counts = facts.counts;
    const auto& identityKey = facts.identityKey;

    const auto covers = listCovers(request.coversDir);
    // Built, then moved in: assigning the literal trips a false overflow warning of GCC 12 at -O3.
    manifest.formatVersion = std::string(kArchiveFormatVersion);
    manifest.exportedAt = store::utcNowText();
    manifest.libraryUuid = request.libraryUuid;
    manifest.identityIncluded = identityKey.has_value();
    manifest.unlockKind = request.unlockMode;
    manifest.appVersion = appVersion();
    manifest.coversCount = static_cast<std::int64_t>(covers.size());
    manifest.dbSizeBytes = static_cast<std::int64_t>(fs::file_size(snapshot));
    // The digest is taken while the database is encrypted (one read of it) and written into the
    // manifest's room at the end; the placeholder has the same length.
    manifest.dbSha256 = std::string(64, '0');

    ArchiveWriter archive(request.outputPath, manifest.toJson(), key.get(), request.archiveOptions);
    archive.addBytes(EntryKind::Prefs, "prefs.json",
                     reinterpret_cast<const std::uint8_t*>(request.prefsJson.data()),
                     request.prefsJson.size());
    if (identityKey)
        archive.addBytes(EntryKind::IdentityKey, "identity.key", identityKey->data(),
                         identityKey->size());
    Sha256 digest;
    archive.addFile(EntryKind::Database, "vellumora.db", snapshot, &digest);
    manifest.dbSha256 = digest.finishHex();
    // The covers are read on another thread while the ones before are encrypted and written.
    CoverReadAhead readAhead(covers);
    while (auto cover = readAhead.next())
        archive.addBytes(EntryKind::Cover, cover->cover->name, cover->bytes.data(),
                         cover->bytes.size());
    auto manifestJson = manifest.toJson();
    const auto size = archive.commit(manifestJson);
    return summaryOf(manifest, request.outputPath, size, std::move(manifestJson));
}

} // namespace vellumora::core::backup
