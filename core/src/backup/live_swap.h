#pragma once

// Replacing the live database file whole instead of copying a library into it: a restore moves
// the new file into place with one rename while the core has the database closed, and the old
// file can stay under another name (the rollback point) without being copied.

#include <filesystem>
#include <functional>
#include <optional>

namespace vellumora::core::backup {

// Runs `swap` while nothing has the live database `liveDb` open, and opens it again afterwards;
// when it cannot be opened, `undo` runs first. The core passes its context's gate
// (CoreContext::withDatabaseClosed); without a gate `swap` runs at once, and the caller promises
// that nobody has the file open.
using LiveDatabaseGate =
    std::function<void(const std::filesystem::path& liveDb, const std::function<void()>& swap,
                       const std::function<void()>& undo)>;

inline void runGated(const LiveDatabaseGate& gate, const std::filesystem::path& liveDb,
                     const std::function<void()>& swap, const std::function<void()>& undo)
{
    if (gate)
        gate(liveDb, swap, undo);
    else
        swap();
}

// Puts `replacement` (a finished database file on the disk, in the same folder) in place of the
// closed live database with one rename, so the live name never goes missing. The old file is
// first made a single file (its write-ahead log folded in); with `keepAs` it stays under that
// name, as a second name of the same file where the file system allows it, else as a copy.
void replaceClosedDatabase(const std::filesystem::path& liveDb,
                           const std::filesystem::path& replacement,
                           const std::optional<std::filesystem::path>& keepAs);

// Undoes replaceClosedDatabase: the file kept under `keptAs` goes back under the live name.
void putBackClosedDatabase(const std::filesystem::path& liveDb,
                           const std::filesystem::path& keptAs);

} // namespace vellumora::core::backup
