#pragma once

#include <cstdint>
#include <filesystem>

namespace vellumora::core::backup {

struct MergeOptions
{
    // The archive claims this very library: a book id with the same creation time means the same
    // book on both sides.
    bool sameLibrary = false;
    // Add the archive's identity rows (only when the live library has none).
    bool addIdentity = false;
};

struct MergeResult
{
    std::int64_t booksAdded = 0;
    std::int64_t notesAdded = 0;
    std::int64_t shelvesAdded = 0;
};

// Adds to the live library what the archive's database (same schema) has and the live one lacks,
// in one transaction; nothing already there is changed. Per table:
//   books     a book is already there when (same library only) a live book has its id and
//             creation time, which survive any edit, or a live book has its ISBN (ignoring case,
//             spaces and hyphens), or, for books without ISBN, its case-folded title and author.
//             Missing books are appended after the live shelf order, keeping their own id when it
//             is free in a same-library merge, with their shelf subjects.
//   notes     every note of an added book; for a book already there, the notes whose text and
//             creation time it does not have.
//   shelves   matched by their path of case-folded names; missing ones are created under their
//             matched parent.
//   settings  keys the live library does not have.
//   identity  the archive's rows, only with addIdentity and when the live library has none.
// Cover look-up times are not user data and are not merged. Tables this merge does not know
// stay as they are in the live library.
MergeResult mergeLibrary(const std::filesystem::path& liveDb,
                         const std::filesystem::path& archiveDb, const MergeOptions& options);

} // namespace vellumora::core::backup
