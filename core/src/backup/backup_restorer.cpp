#include "core/backup/backup_restorer.h"

#include "core/backup/archive_format.h"
#include "core/backup/backup_manifest.h"
#include "core/backup/cover_files.h"
#include "core/backup/cover_pipeline.h"
#include "core/backup/file_ops.h"
#include "core/backup/library_counts.h"
#include "core/backup/library_files.h"
#include "core/backup/library_merge.h"
#include "core/backup/rollback_points.h"
#include "core/backup/sqlite_copy.h"
#include "core/base/core_error.h"
#include "core/devices/sync/link_level.h"
#include "core/store/schema_migrations.h"
#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

#include <future>

namespace fs = std::filesystem;

namespace vellumora::core::backup {

namespace {

// The folders a restore stages the archive in, beside the library.
constexpr const char* kStagingPrefix = ".vellumora-restore-";
constexpr std::uint64_t kMaxPrefsBytes = 1 << 20;
constexpr std::uint64_t kMaxKeyBytes = 4096;
// Covers up to this size are handed to the writing thread whole; a larger one is streamed here.
constexpr std::uint64_t kMaxQueuedCoverBytes = 4 << 20;

// What was decrypted from an archive, waiting beside the live library.
struct Staged
{
    BackupManifest manifest;
    fs::path database;
    std::string prefsJson;
    std::optional<crypto::SecretBytes> identityKey;
};

// The entry's bytes into `out` (and `digest`): a piece is written and hashed, each on a thread of
// its own, while the next one is decrypted (one after the other, the three took half a second
// for a library of 100k books).
void copyEntry(ArchiveReader& reader, std::uint64_t size, OutputFile& out, Sha256* digest)
{
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(size, 1 << 20));
    std::vector<std::uint8_t> next(piece);
    std::vector<std::uint8_t> current(piece);
    // Declared after the buffers: on a throw, each waits for its task before the buffers go.
    std::future<void> writing;
    std::future<void> hashing;
    const auto finishPiece = [&] {
        if (writing.valid())
            writing.get();
        if (hashing.valid())
            hashing.get();
    };
    while (const auto got = reader.read(next.data(), next.size())) {
        finishPiece();
        std::swap(next, current);
        writing = std::async(std::launch::async,
                             [&out, &current, got] { out.write(current.data(), got); });
        if (digest)
            hashing = std::async(std::launch::async,
                                 [digest, &current, got] { digest->update(current.data(), got); });
    }
    finishPiece();
}

void checkSchema(std::int64_t schemaVersion)
{
    if (schemaVersion > store::latestSchemaVersion())
        throw CoreError("The archive was written by a newer version of the application "
                        "(schema_version " +
                        std::to_string(schemaVersion) + ", this version knows up to " +
                        std::to_string(store::latestSchemaVersion()) + ")");
}

// Opens and checks the archive, then streams its content into the staging places.
Staged unpack(const RestoreRequest& request, const fs::path& stagingDir, CoverInstaller& covers)
{
    std::optional<ArchiveReader> reader;
    try {
        reader.emplace(request.archivePath);
        reader->unlock(request.secret, request.secretSize);
    } catch (const ArchiveDamaged& e) {
        const std::string text = e.what();
        throw CoreError(text.rfind("bad signature", 0) == 0 ? text : "bad signature: " + text);
    }
    Staged staged;
    staged.database = stagingDir / "library.db";

    std::optional<std::string> digest;
    // Covers are written on another thread while the archive is decrypted.
    CoverWriteBehind coverWrites;
    for (auto entry = reader->next(); entry.kind != EntryKind::End; entry = reader->next()) {
        switch (entry.kind) {
        case EntryKind::Database: {
            if (digest)
                throw CoreError("The archive holds two databases");
            OutputFile out(staged.database);
            Sha256 sha;
            copyEntry(*reader, entry.size, out, &sha);
            out.close();
            digest = sha.finishHex();
            break;
        }
        case EntryKind::Cover: {
            auto target = covers.stage(entry.name);
            if (entry.size > kMaxQueuedCoverBytes) {
                OutputFile out(target);
                copyEntry(*reader, entry.size, out, nullptr);
                out.close();
                break;
            }
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entry.size));
            reader->read(bytes.data(), bytes.size());
            coverWrites.write(std::move(target), std::move(bytes));
            break;
        }
        case EntryKind::Prefs:
            if (entry.size > kMaxPrefsBytes)
                throw CoreError("The archive's preferences are too large");
            staged.prefsJson.resize(static_cast<std::size_t>(entry.size));
            reader->read(staged.prefsJson.data(), staged.prefsJson.size());
            break;
        case EntryKind::IdentityKey:
            if (entry.size == 0 || entry.size > kMaxKeyBytes)
                throw CoreError("The archive's identity key is damaged");
            staged.identityKey.emplace(static_cast<std::size_t>(entry.size));
            reader->read(staged.identityKey->data(), staged.identityKey->size());
            break;
        case EntryKind::End:
            break;
        }
    }
    coverWrites.finish();
    // The clear manifest is checked with the archive's last message: it is read only now.
    staged.manifest = BackupManifest::fromJson(reader->manifestJson());
    checkSchema(staged.manifest.schemaVersion);
    if (!digest)
        throw CoreError("The archive holds no database");
    if (*digest != staged.manifest.dbSha256)
        throw CoreError("The archive's database does not match its digest (db_sha256 " +
                        staged.manifest.dbSha256 + ", found " + *digest + ")");
    return staged;
}

std::int64_t identityRows(SQLite::Database& db, const std::string& schema)
{
    return db.execAndGet("SELECT COUNT(*) FROM " + schema + ".identities").getInt64();
}

// Turns the staged catalogue into the database that replaces the live one: the installation's
// settings, (unless the archive's identity is restored) its identity and the links of that
// identity come along, and the change watermark moves past the live one so the automatic backup
// sees the change.
void prepareReplacement(const fs::path& staged, const fs::path& liveDb, bool archiveIdentity)
{
    auto db = openWithAttached(staged, Access::Scratch, liveDb, "live");
    // A scratch file without a journal: a failure throws the whole file away.
    db.exec("INSERT OR REPLACE INTO main.settings (key, value) "
            "SELECT key, value FROM live.settings");
    if (!archiveIdentity) {
        db.exec("DELETE FROM main.identities");
        db.exec("INSERT INTO main.identities SELECT * FROM live.identities");
    }
    // The links with the other devices are the installation's too, and what they record of the
    // other side must not go back to the archive's moment.
    devices::LinkLevel::carryInto(db, "live", devices::LinkLevel::kRestore);
    SQLite::Statement bump(
        db, "UPDATE main.user_data_watermark SET seq = max(seq, (SELECT ifnull(max(seq), 0) "
            "FROM live.user_data_watermark)) + 1, changed_at = ? WHERE id = 1");
    bump.bind(1, store::utcNowText());
    bump.exec();
    db.exec("DETACH DATABASE live");
}

// The rollback point of a merge, made while the archive is opened and unpacked and the merge
// runs. It is discarded unless the restore takes it over.
class PendingRollback
{
public:
    PendingRollback(const fs::path& liveDb, const std::optional<std::string>& libraryUuid)
        : liveDb_(liveDb), libraryUuid_(libraryUuid),
          point_(std::async(std::launch::async, [liveDb, libraryUuid] {
              return makeRollbackPoint(liveDb, libraryUuid);
          }))
    {
    }
    ~PendingRollback()
    {
        if (point_.valid()) {
            try {
                discardRollbackPoint(point_.get());
            } catch (const std::exception&) {
                // It was never made.
            }
        }
    }
    PendingRollback(const PendingRollback&) = delete;
    PendingRollback& operator=(const PendingRollback&) = delete;

    // The point, once made and checked. Taken inside the merge's transaction, before it commits:
    // the library read from here is still the one before the merge, and no other write can come
    // in any more. When a write came in after the copy began, the point's database is copied
    // again, so that it holds the library right before the merge (its identity files stay those
    // made at the start, before the restore could change the key file).
    fs::path take()
    {
        auto point = point_.get();
        try {
            if (changedSince(point, liveDb_))
                refreshRollbackPoint(point, liveDb_);
        } catch (...) {
            discardRollbackPoint(point);
            throw;
        }
        return point;
    }

private:
    fs::path liveDb_;
    std::optional<std::string> libraryUuid_;
    std::future<fs::path> point_;
};

// Counts for the summary; a failure to count must not turn a finished restore into a failure.
LibraryCounts countsOf(const fs::path& database) noexcept
{
    try {
        auto db = openConnection(database, Access::ReadOnly);
        return countLibrary(db);
    } catch (const std::exception&) {
        return {};
    }
}

// The live database exists, is in WAL mode and is at this core's schema.
void ensureLiveDatabase(const fs::path& liveDb)
{
    fs::create_directories(liveDb.parent_path());
    auto db = openConnection(liveDb, Access::ReadWrite);
    db.exec("PRAGMA journal_mode = WAL");
    store::migrateSchema(db);
}

} // namespace

protocol::CoreBackupManifestPreview readManifest(const fs::path& archive)
{
    ArchiveReader reader(archive);
    const auto manifest = BackupManifest::fromJson(reader.manifestJson());
    protocol::CoreBackupManifestPreview preview;
    preview.formatVersion = manifest.formatVersion;
    preview.schemaVersion = manifest.schemaVersion;
    preview.currentSchemaVersion = store::latestSchemaVersion();
    preview.exportedAt = manifest.exportedAt;
    preview.libraryUuid = manifest.libraryUuid;
    preview.identityIncluded = manifest.identityIncluded;
    preview.unlockKind = manifest.unlockKind;
    preview.appVersion = manifest.appVersion;
    copyCounts(manifest, preview);
    preview.dbSha256 = manifest.dbSha256;
    return preview;
}

void removeRestoreLeftovers(const fs::path& liveDb)
{
    removeLeftovers(liveDb.parent_path(), kStagingPrefix);
}

protocol::CoreRestoreSummary restoreBackup(const RestoreRequest& request)
{
    const bool replace = request.mode == "replace";
    if (!replace && request.mode != "merge")
        throw CoreError("Unknown restore mode \"" + request.mode +
                        "\": expected \"replace\" or \"merge\"");
    const auto& liveDb = request.liveDbPath;
    fs::create_directories(liveDb.parent_path());
    removeLeftovers(liveDb.parent_path(), kStagingPrefix);
    const auto stagingDir = liveDb.parent_path() / (kStagingPrefix + randomHex(8));
    fs::create_directories(stagingDir);
    RemoveOnExit removeStaging(stagingDir);
    // A restore that stopped half-way before this one leaves none of its covers (before the
    // installer below clears the folders it kept aside).
    recoverCoverInstall(coverJournalFor(liveDb));
    CoverInstaller covers(request.coversDir, coverJournalFor(liveDb));
    ensureLiveDatabase(liveDb);
    // A merge changes the live file in place: its way back is a copy, made while the archive is
    // decrypted and the merge's rows go in, and complete before they are committed. A replace
    // keeps the live file itself (below).
    std::optional<PendingRollback> pendingRollback;
    // And the library's books by their keys, read meanwhile too (the merge reads them again if
    // the library changes in between).
    std::future<LibraryBookKeys> bookKeys;
    if (!replace) {
        pendingRollback.emplace(liveDb, request.currentLibraryUuid);
        bookKeys = std::async(std::launch::async, [liveDb] { return readLibraryBookKeys(liveDb); });
    }

    // 1. Everything decrypted and checked before the library is touched.
    Staged staged = unpack(request, stagingDir, covers);
    {
        // Its bytes are what the writer's snapshot held (authenticated, and the digest matched).
        auto db = openConnection(staged.database, Access::Scratch);
        checkSchema(schemaVersionOf(db));
        store::migrateSchema(db);
    }

    bool identityFromArchive = false;
    {
        auto live = openConnection(liveDb, Access::ReadOnly);
        auto archive = openConnection(staged.database, Access::ReadOnly);
        identityFromArchive = request.restoreIdentity && staged.identityKey &&
                              identityRows(archive, "main") > 0 &&
                              (replace || identityRows(live, "main") == 0);
    }
    std::optional<RollbackReservation> reservation;
    if (replace) {
        prepareReplacement(staged.database, liveDb, identityFromArchive);
        // It becomes the live file by a rename: its bytes must be on the disk first.
        syncFile(staged.database);
        // The key file of the point is taken now, before the archive's key may replace it.
        reservation.emplace(liveDb, request.currentLibraryUuid);
    }

    const bool sameLibrary = request.currentLibraryUuid.has_value() &&
                             *request.currentLibraryUuid == staged.manifest.libraryUuid;

    std::optional<fs::path> rollback;

    // 2. The changes: covers and key first (both can be put back), the database last (one
    // rename, or one transaction that commits only once its way back is on the disk).
    KeyFileSwap keySwap(identityKeyFileFor(liveDb));
    std::int64_t coversRestored = 0;
    LibraryCounts countsAfter;
    try {
        if (identityFromArchive)
            keySwap.replace(*staged.identityKey);
        coversRestored = covers.install(replace);
        if (replace) {
            // What goes in is the archive's own catalogue, which the authenticated manifest
            // counted when it was written: no need to read it again.
            countsAfter = staged.manifest.counts;
            const auto point = reservation->path();
            runGated(
                request.liveGate, liveDb,
                [&] { replaceClosedDatabase(liveDb, staged.database, point); },
                [&] { putBackClosedDatabase(liveDb, point); });
            rollback = reservation->keep();
        } else {
            std::shared_ptr<const LibraryBookKeys> keys;
            try {
                keys = std::make_shared<const LibraryBookKeys>(bookKeys.get());
            } catch (const std::exception&) {
                // The merge reads them itself.
            }
            mergeLibrary(liveDb, staged.database,
                         {sameLibrary, identityFromArchive,
                          [&] { rollback = pendingRollback->take(); }, std::move(keys)});
            countsAfter = countsOf(liveDb);
        }
    } catch (...) {
        covers.undo();
        keySwap.undo();
        throw;
    }
    covers.commit();

    try {
        pruneRollbackPoints(liveDb);
    } catch (const std::exception&) {
        // Old points are deleted at the next listing.
    }

    protocol::CoreRestoreSummary summary;
    summary.mode = request.mode;
    summary.identityRestored = identityFromArchive;
    summary.sameDevice = sameLibrary;
    if (identityFromArchive)
        summary.restoredLibraryUuid = staged.manifest.libraryUuid;
    // The library takes the archive's UUID only together with the identity that belongs to it.
    summary.libraryUuidAction = identityFromArchive ? "set" : "keep";
    summary.prefsJson = staged.prefsJson;
    summary.rollbackPath = rollback->string();
    summary.booksAfter = countsAfter.books;
    summary.copiesAfter = countsAfter.copies;
    summary.contactsAfter = countsAfter.contacts;
    summary.coversRestored = coversRestored;
    return summary;
}

} // namespace vellumora::core::backup
