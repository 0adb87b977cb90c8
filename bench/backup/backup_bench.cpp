// links: native_lib_app_obj
// Backup and restore of a 100k-book library against a plain copy of its database file in the
// same run (the physical limit of moving those bytes). The archive's key comes from Argon2id
// with the interactive limits (64 MiB, 2 passes): a fixed cost per archive, measured on its own,
// that dominates small libraries. The covers folder is empty: only the database is measured.

#include "core/backup/archive_format.h"
#include "core/backup/backup_restorer.h"
#include "core/backup/backup_writer.h"
#include "core/backup/file_ops.h"
#include "core/backup/library_merge.h"
#include "core/backup/rollback_points.h"
#include "core/backup/sqlite_copy.h"
#include "core/core_context.h"
#include "core/store/database.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstring>
#include <filesystem>
#include <map>

using namespace vellumora;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSecret = "correct horse battery staple";

const fs::path& folder()
{
    static const auto dir = [] {
        auto path = fs::temp_directory_path() / "vellumora-backup-bench";
        fs::remove_all(path);
        fs::create_directories(path / "covers");
        return path;
    }();
    return dir;
}

// A library of `count` books (with their shelf subjects and a note on every tenth book), written
// by SQLite itself in one statement per table, then checkpointed so the file holds everything.
// The `other` library has the same shape with other titles and ISBNs: none of its books is in the
// first one.
fs::path library(int count, bool other = false)
{
    static std::map<std::pair<int, bool>, fs::path> built;
    if (built.count({count, other}))
        return built[{count, other}];
    const auto file = folder() / ((other ? "other-" : "library-") + std::to_string(count) + ".db");
    {
        auto db = core::store::Database::open(file);
        db->write([count, other](SQLite::Database& conn) {
            SQLite::Statement books(
                conn,
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO books (title, author, isbn, summary, publisher, publication_year, "
                "cover_url, reading_status, shelf_position, subjects, created_at, updated_at, "
                "owned, price, private, page_count, added_at) "
                "SELECT ?2 || i, 'Author Number ' || (i % 5000), "
                "printf(?3, i), replace(hex(zeroblob(110)), '0', 's'), "
                "'Publisher ' || (i % 300), 1900 + i % 124, "
                "'https://covers.example.org/b/id/' || i || '-M.jpg', "
                "CASE WHEN i % 3 THEN 'to_read' ELSE 'read' END, i, "
                "'[\"Fiction\",\"Fiction > Adventure\"]', '2024-01-01T10:00:00.000Z', "
                "'2024-01-01T10:00:00.000Z', 1, 9.99, 0, 200 + i % 400, "
                "'2024-01-01T10:00:00.000Z' FROM n");
            books.bind(1, count);
            books.bind(2,
                       other ? "The second series, volume " : "The collected adventures, volume ");
            books.bind(3, other ? "979%010d" : "978%010d");
            books.exec();
            conn.exec("INSERT INTO book_subjects (book_id, subject_key) "
                      "SELECT id, 'fiction' FROM books UNION ALL "
                      "SELECT id, 'fiction > adventure' FROM books");
            conn.exec("INSERT INTO book_notes (book_id, content, page, created_at, updated_at) "
                      "SELECT id, 'Notes on volume ' || id, id % 300, "
                      "'2024-02-01T10:00:00.000Z', '2024-02-01T10:00:00.000Z' "
                      "FROM books WHERE id % 10 = 0");
            conn.exec("INSERT INTO tags (name, name_key, parent_id, created_at, updated_at) "
                      "VALUES ('Fiction', 'fiction', NULL, '', '')");
        });
    }
    {
        SQLite::Database conn(file.string(), SQLite::OPEN_READWRITE);
        conn.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    built[{count, other}] = file;
    return file;
}

// The core's own gate, as the restore call passes it: the open library is closed for the swap.
core::backup::LiveDatabaseGate coreGate()
{
    return [](const fs::path& liveDb, const std::function<void()>& swap,
              const std::function<void()>& undo) {
        core::CoreContext::instance().withDatabaseClosed(liveDb, swap, undo,
                                                         std::chrono::seconds(30));
    };
}

core::backup::BackupRequest backupRequest(const fs::path& database, const fs::path& out)
{
    core::backup::BackupRequest request;
    request.outputPath = out;
    request.secret = reinterpret_cast<const std::uint8_t*>(kSecret);
    request.secretSize = std::strlen(kSecret);
    request.unlockMode = "passphrase";
    request.libraryUuid = "6f1c1a56-2b1c-4f3e-9a55-0c4a8d5e7b21";
    request.prefsJson = R"({"languageCode":"fr"})";
    request.coversDir = folder() / "covers";
    request.databaseFile = database;
    return request;
}

void setBytes(benchmark::State& state, const fs::path& database)
{
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(database)));
    state.counters["db_MB"] = static_cast<double>(fs::file_size(database)) / 1e6;
}

// cp: the kernel copies the bytes; nothing is forced to the disk.
void PlainCopy(benchmark::State& state)
{
    const auto database = library(static_cast<int>(state.range(0)));
    const auto copy = folder() / "plain-copy.db";
    for (auto _ : state)
        fs::copy_file(database, copy, fs::copy_options::overwrite_existing);
    setBytes(state, database);
}
BENCHMARK(PlainCopy)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same copy put on the disk, as the archive writer does before its rename.
void PlainCopyDurable(benchmark::State& state)
{
    const auto database = library(static_cast<int>(state.range(0)));
    const auto copy = folder() / "plain-copy.db";
    for (auto _ : state) {
        fs::copy_file(database, copy, fs::copy_options::overwrite_existing);
        core::backup::syncFile(copy);
    }
    setBytes(state, database);
}
BENCHMARK(PlainCopyDurable)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fixed cost of every archive, written or restored.
void DeriveKeyArgon2idInteractive(benchmark::State& state)
{
    if (sodium_init() < 0) {
        state.SkipWithError("libsodium cannot be initialised");
        return;
    }
    std::uint8_t key[32];
    std::uint8_t salt[crypto_pwhash_SALTBYTES] = {};
    for (auto _ : state)
        benchmark::DoNotOptimize(crypto_pwhash(key, sizeof key, kSecret, std::strlen(kSecret), salt,
                                               crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                               crypto_pwhash_MEMLIMIT_INTERACTIVE,
                                               crypto_pwhash_ALG_ARGON2ID13));
}
BENCHMARK(DeriveKeyArgon2idInteractive)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves of a backup's data path, without the key derivation that runs beside the first.
void SnapshotDatabase(benchmark::State& state)
{
    const auto database = library(static_cast<int>(state.range(0)));
    const auto copy = folder() / "snapshot.db";
    for (auto _ : state) {
        fs::remove(copy);
        core::backup::snapshotDatabase(database, copy);
    }
    setBytes(state, database);
}
BENCHMARK(SnapshotDatabase)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void HashEncryptAndSync(benchmark::State& state)
{
    const auto database = library(static_cast<int>(state.range(0)));
    const auto key = core::backup::deriveArchiveKey(reinterpret_cast<const std::uint8_t*>(kSecret),
                                                    std::strlen(kSecret));
    for (auto _ : state) {
        core::backup::Sha256 digest;
        core::backup::ArchiveWriter archive(folder() / "data-path.vlbackup", "{}", key);
        archive.addFile(core::backup::EntryKind::Database, "vellumora.db", database, &digest);
        archive.commit();
        benchmark::DoNotOptimize(digest.finishHex());
    }
    setBytes(state, database);
}
BENCHMARK(HashEncryptAndSync)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void WriteBackup(benchmark::State& state)
{
    const auto database = library(static_cast<int>(state.range(0)));
    const auto request = backupRequest(database, folder() / "library.vlbackup");
    for (auto _ : state)
        benchmark::DoNotOptimize(core::backup::writeBackup(request));
    setBytes(state, database);
    state.counters["archive_MB"] =
        static_cast<double>(fs::file_size(folder() / "library.vlbackup")) / 1e6;
}
BENCHMARK(WriteBackup)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decrypt, check, and the archive's database put in place of the open live one (replace: the
// live file swapped behind the core's gate and kept as the rollback point; merge: a rollback copy,
// then one transaction).
void Restore(benchmark::State& state)
{
    const auto database = library(static_cast<int>(state.range(0)));
    const auto archive = folder() / "restore.vlbackup";
    core::backup::writeBackup(backupRequest(database, archive));
    const auto live = folder() / "live" / "vellumora.db";
    fs::create_directories(live.parent_path());
    core::CoreContext::instance().reset();
    fs::copy_file(database, live, fs::copy_options::overwrite_existing);
    core::CoreContext::instance().initBackend(live.string()); // the core keeps it open meanwhile

    core::backup::RestoreRequest request;
    request.archivePath = archive;
    request.secret = reinterpret_cast<const std::uint8_t*>(kSecret);
    request.secretSize = std::strlen(kSecret);
    request.mode = state.range(1) ? "merge" : "replace";
    request.liveDbPath = live;
    request.coversDir = folder() / "covers";
    request.liveGate = coreGate();
    for (auto _ : state)
        benchmark::DoNotOptimize(core::backup::restoreBackup(request));
    setBytes(state, database);
    core::CoreContext::instance().reset();
}
BENCHMARK(Restore)
    ->ArgNames({"books", "merge"})
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The merge step alone (the transaction that adds another library's books and what hangs on
// them, with their operation log rows), into a fresh copy of the library that the core holds open,
// as during a merge restore.
void MergeAnotherLibrary(benchmark::State& state)
{
    const auto database = library(static_cast<int>(state.range(0)));
    const auto other = library(static_cast<int>(state.range(0)), true);
    const auto live = folder() / "merge" / "vellumora.db";
    fs::create_directories(live.parent_path());
    std::int64_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        core::CoreContext::instance().reset();
        for (const char* suffix : {"-wal", "-shm"})
            fs::remove(live.string() + suffix);
        fs::copy_file(database, live, fs::copy_options::overwrite_existing);
        core::CoreContext::instance().initBackend(live.string());
        state.ResumeTiming();
        added = core::backup::mergeLibrary(live, other, {}).added["books"];
    }
    core::CoreContext::instance().reset();
    state.counters["books_added"] = static_cast<double>(added);
}
BENCHMARK(MergeAnotherLibrary)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void RestoreFromRollbackPoint(benchmark::State& state)
{
    const auto database = library(static_cast<int>(state.range(0)));
    const auto live = folder() / "rollback" / "vellumora.db";
    fs::create_directories(live.parent_path());
    core::CoreContext::instance().reset();
    fs::copy_file(database, live, fs::copy_options::overwrite_existing);
    core::CoreContext::instance().initBackend(live.string());
    const auto point = core::backup::makeRollbackPoint(live);
    for (auto _ : state)
        core::backup::restoreFromRollbackPoint(point, live, coreGate());
    setBytes(state, database);
    core::CoreContext::instance().reset();
}
BENCHMARK(RestoreFromRollbackPoint)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
