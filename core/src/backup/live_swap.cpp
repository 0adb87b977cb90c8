#include "core/backup/live_swap.h"

#include "core/backup/file_ops.h"
#include "core/backup/sqlite_copy.h"

namespace fs = std::filesystem;

namespace vellumora::core::backup {

namespace {

fs::path withSuffix(const fs::path& file, const char* suffix)
{
    auto path = file;
    path += suffix;
    return path;
}

// The write-ahead log and its index belong to the file they were made for; left under the live
// name they would be replayed into the replacement.
void removeLogFiles(const fs::path& database)
{
    std::error_code ignored;
    fs::remove(withSuffix(database, "-wal"), ignored);
    fs::remove(withSuffix(database, "-shm"), ignored);
}

void keepUnder(const fs::path& file, const fs::path& keepAs)
{
    std::error_code linkError;
    fs::create_hard_link(file, keepAs, linkError);
    if (!linkError)
        return;
    // A file system without hard links: a copy, on the disk before it is named.
    const auto part = partPathFor(keepAs);
    RemoveOnExit removePart(part);
    fs::copy_file(file, part);
    syncFile(part);
    fs::rename(part, keepAs);
    removePart.release();
}

} // namespace

void replaceClosedDatabase(const fs::path& liveDb, const fs::path& replacement,
                           const std::optional<fs::path>& keepAs)
{
    if (fs::exists(liveDb)) {
        {
            // Folds whatever the log still holds into the file (nobody else has it open now).
            auto db = openConnection(liveDb, Access::ReadWrite);
            db.exec("PRAGMA journal_mode = DELETE");
        }
        removeLogFiles(liveDb);
        if (keepAs)
            keepUnder(liveDb, *keepAs);
    }
    fs::rename(replacement, liveDb);
    syncFolder(liveDb.parent_path());
}

void putBackClosedDatabase(const fs::path& liveDb, const fs::path& keptAs)
{
    removeLogFiles(liveDb);
    fs::rename(keptAs, liveDb);
    syncFolder(liveDb.parent_path());
}

} // namespace vellumora::core::backup
