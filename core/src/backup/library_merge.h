#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vellumora::core::backup {

// The library's books by the keys a merge matches them on (see mergeLibrary), with the change
// watermark they were read at: read ahead of a merge (a restore reads them while it decrypts the
// archive), they are used only when the library did not change since.
struct LibraryBookKeys
{
    std::int64_t watermark = 0;
    std::unordered_map<std::string, std::int64_t> idByKey;
    std::unordered_map<std::int64_t, std::string> createdAtById;
};

LibraryBookKeys readLibraryBookKeys(const std::filesystem::path& liveDb);

struct MergeOptions
{
    // The archive claims this very library: a book id with the same creation time means the same
    // book on both sides.
    bool sameLibrary = false;
    // Add the archive's identity rows (only when the live library has none).
    bool addIdentity = false;
    // Runs inside the merge's transaction once every row went in, right before it commits: other
    // connections still read the library as it was before the merge, and nothing else can write
    // it meanwhile. When it throws, the merge is rolled back.
    std::function<void()> beforeCommit = {};
    // The library's book keys read ahead (readLibraryBookKeys); read again when they are missing
    // or the library changed since.
    std::shared_ptr<const LibraryBookKeys> bookKeys = {};
};

// How the rows of one user table are merged: a row of the archive is already in the library when
// a live row has the same values in the `key` columns, compared after the `references` were
// turned into the library's own ids; otherwise it is added (with a new id when its id is an
// integer primary key). `references` name the columns that hold the id of a row of a table merged
// earlier in the list: (column, that table). A row whose referenced row did not come across is
// left out. Values are compared as they are (no case folding).
//
// One line per table, parents before children, e.g.
//   {"copies", {"book_id", "created_at"}, {{"book_id", "books"}}},
struct MergeRule
{
    std::string table;
    std::vector<std::string> key;
    std::vector<std::pair<std::string, std::string>> references = {};
};

struct MergeResult
{
    // Rows added per table.
    std::map<std::string, std::int64_t> added;
    // Rows left out because a row they reference did not come across, per table.
    std::map<std::string, std::int64_t> orphans;
    // Tables of the rules that could not be merged: a key or reference column is missing on one
    // side. Tables missing on one side are not listed: there is nothing to merge.
    std::vector<std::string> skippedTables;
};

// The user tables merged with a rule, in order (books and shelves have their own steps before
// them; see mergeLibrary).
const std::vector<MergeRule>& mergeRules();

// Adds to the live library what the archive's database (same schema) has and the live one lacks,
// in one transaction; nothing already there is changed. The operation log triggers log every
// added row. In order:
//   books     a book is already there when (same library only) a live book has its id and
//             creation time, which survive any edit, or a live book has its ISBN (ignoring case,
//             spaces and hyphens), or, for books without ISBN, its case-folded title and author.
//             Missing books are appended after the live shelf order, keeping their own id when it
//             is free in a same-library merge, with their shelf subjects.
//   shelves   matched by their path of case-folded names; missing ones are created under their
//             matched parent.
//   identity  the archive's rows, only with addIdentity and when the live library has none.
//   then every table of `rules` (mergeRules(): notes, settings, game results...).
// Cover look-up times, caches, the operation log and every table without a rule stay as they are
// in the live library.
MergeResult mergeLibrary(const std::filesystem::path& liveDb,
                         const std::filesystem::path& archiveDb, const MergeOptions& options,
                         const std::vector<MergeRule>& rules = mergeRules());

// The user tables (those that mark the change watermark) of `db` that neither a rule that
// applies nor a step of their own merges, and that are not left alone on purpose: what a merge
// restore would silently leave behind.
std::vector<std::string> userTablesWithoutMergeRule(const std::filesystem::path& db);

} // namespace vellumora::core::backup
