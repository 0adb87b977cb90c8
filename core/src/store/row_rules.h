#pragma once

#include "core/base/core_error.h"

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vellumora::core::store {

// A write that breaks one of the rules of the rows; `rule()` names which (row_rule::).
class RowRuleBroken : public CoreError
{
public:
    RowRuleBroken(std::string rule, const std::string& message)
        : CoreError(message), rule_(std::move(rule))
    {
    }
    const std::string& rule() const { return rule_; }

private:
    std::string rule_;
};

namespace row_rule {
constexpr const char* shelfName = "shelf_name";       // blank, or holds the path separator
constexpr const char* shelfParent = "shelf_parent";   // the parent shelf is not there
constexpr const char* shelfCycle = "shelf_cycle";     // a shelf would be its own ancestor
constexpr const char* shelfSibling = "shelf_sibling"; // a sibling already bears the name
} // namespace row_rule

// The rules that every row of the library keeps, whoever writes it: the local API and the bridge,
// device sync, the restores and merges, the clone and the imports all meet them here.
//  - A shelf's name is not blank and holds no " > " (which separates the names of a path).
//  - A shelf is never its own ancestor.
//  - Two shelves under one parent (or both at the top) never bear the same name, ignoring case
//    (the unique index tags_unique_sibling_name refuses it from any writer too).
//  - Every copy and every loan belongs to this installation's library row (a loan's 0 says the
//    same: none was given). Another installation's number of its own library row means nothing
//    here.
// The single-row checks serve the writers of one row; `enforce` serves those that write many rows
// at once (a merge, an import, a clone), once after their rows went in.
class RowRules
{
public:
    static void checkShelfName(const std::string& name);
    // Checks that `self` (none: a new shelf) may bear `name` under `parentId` (none: the top).
    static void checkShelfPlace(SQLite::Database& connection, const std::string& name,
                                std::optional<std::int64_t> parentId,
                                std::optional<std::int64_t> self);
    // The shelf other than `self` under `parentId` that bears `name`, ignoring case.
    static std::optional<std::int64_t> siblingNamed(SQLite::Database& connection,
                                                    const std::string& name,
                                                    std::optional<std::int64_t> parentId,
                                                    std::optional<std::int64_t> self = {});
    // "Poems (2)", or the first number after it that no shelf other than `self` under `parentId`
    // bears: a name for a shelf kept beside a sibling of the same name.
    static std::string freeShelfName(SQLite::Database& connection, const std::string& name,
                                     std::optional<std::int64_t> parentId,
                                     std::optional<std::int64_t> self);
    // Whether `self` lies at or above `parentId`: putting it there would make a cycle.
    static bool wouldCycle(SQLite::Database& connection, std::int64_t self, std::int64_t parentId);
    // Of the shelves from `parentId` up to `self`, the one right below `self`: the shelf in the
    // way of moving `self` under `parentId`. None when there is no cycle to break (or `parentId`
    // is `self`).
    static std::optional<std::int64_t> shelfInTheWay(SQLite::Database& connection,
                                                     std::int64_t self, std::int64_t parentId);
    // "Fiction > Fantasy": the names from the top down; empty for a shelf that is not there.
    static std::string shelfPath(SQLite::Database& connection, std::int64_t id);

    // This installation's library row, made as the first-run set-up makes it when there is none.
    static std::int64_t libraryRow(SQLite::Database& connection);

    // For a writer of many rows, once they are in (inside its transaction): refuses the shelves
    // if one is its own ancestor (RowRuleBroken), and puts every copy and loan that names another
    // library under this installation's library row.
    static void enforce(SQLite::Database& connection);
};

} // namespace vellumora::core::store
