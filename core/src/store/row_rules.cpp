/*
 * Checks shelf writes and puts copies and loans under the local library row. checkShelfPlace
 * brings the single-shelf checks together, while shelfChain, the walk up the parents, serves the
 * cycle checks and the paths. enforce queries the whole tables instead and throws after the rows
 * are in, so its caller must roll back to undo them.
 */
#include "core/store/row_rules.h"

#include "core/store/library/library_repository.h"
#include "core/store/sql/sql_values.h"
#include "core/store/sql/text_fold.h"
#include "core/store/sql/text_limits.h"

#include <SQLiteCpp/Statement.h>

#include <vector>

namespace vellumora::core::store {

namespace {

// A damaged file could hold a loop already: no walk up the tree goes further than this.
constexpr int kMaxShelfDepth = 10000;

// The shelves from `id` up to the top, `id` first.
std::vector<std::int64_t> shelfChain(SQLite::Database& db, std::int64_t id)
{
    // Each step swaps a shelf for its parent_id and adds one to the depth, which then orders the
    // chain. UNION ALL would circle a loop for ever, so the depth bound ends it. An unknown id
    // gives an empty chain; a parent_id whose row is gone still appears as the last entry.
    SQLite::Statement up(db,
                         "WITH RECURSIVE up(id, depth) AS (SELECT id, 0 FROM tags WHERE id = ?1 "
                         "UNION ALL SELECT t.parent_id, up.depth + 1 FROM tags t JOIN up ON "
                         "t.id = up.id WHERE t.parent_id IS NOT NULL AND up.depth < ?2) "
                         "SELECT id FROM up ORDER BY depth");
    up.bind(1, id);
    up.bind(2, kMaxShelfDepth);
    std::vector<std::int64_t> chain;
    while (up.executeStep())
        chain.push_back(up.getColumn(0).getInt64());
    return chain;
}

bool tableHolds(SQLite::Database& db, const char* sql, std::int64_t library)
{
    SQLite::Statement query(db, sql);
    query.bind(1, library);
    return query.executeStep();
}

} // namespace

void RowRules::checkShelfName(const std::string& name)
{
    TextLimits::check("name", name);
    if (name.find_first_not_of(" \t\r\n") == std::string::npos)
        throw RowRuleBroken(row_rule::shelfName, "A shelf name must not be empty");
    // Only the separator with both its spaces is refused: "A>B" passes, "A > B" does not.
    if (name.find(" > ") != std::string::npos)
        throw RowRuleBroken(row_rule::shelfName, "A shelf name cannot contain \" > \", which "
                                                 "separates shelves in a path");
}

void RowRules::checkShelfPlace(SQLite::Database& db, const std::string& name,
                               std::optional<std::int64_t> parentId,
                               std::optional<std::int64_t> self)
{
    checkShelfName(name);
    if (parentId) {
        SQLite::Statement parent(db, "SELECT 1 FROM tags WHERE id = ?");
        parent.bind(1, *parentId);
        if (!parent.executeStep())
            throw RowRuleBroken(row_rule::shelfParent,
                                "Parent shelf " + std::to_string(*parentId) + " not found");
        // A new shelf has no sub-shelves yet, so without self there is no cycle to look for.
        if (self && wouldCycle(db, *self, *parentId))
            throw RowRuleBroken(row_rule::shelfCycle,
                                "A shelf cannot be moved under itself or one of its sub-shelves");
    }
    if (siblingNamed(db, name, parentId, self))
        throw RowRuleBroken(row_rule::shelfSibling,
                            "A shelf named \"" + name + "\" already exists there");
}

std::optional<std::int64_t> RowRules::siblingNamed(SQLite::Database& db, const std::string& name,
                                                   std::optional<std::int64_t> parentId,
                                                   std::optional<std::int64_t> self)
{
    // ifnull lets top shelves match each other, since NULL = NULL is not true in SQL. IS NOT does
    // the like for self: with none given it leaves out no shelf, where <> would leave out all of
    // them.
    SQLite::Statement sibling(db, "SELECT id FROM tags WHERE ifnull(parent_id, 0) = ifnull(?1, 0) "
                                  "AND name_key = ?2 AND id IS NOT ?3");
    bindOptional(sibling, 1, parentId);
    sibling.bind(2, foldCase(name));
    bindOptional(sibling, 3, self);
    if (!sibling.executeStep())
        return std::nullopt;
    return sibling.getColumn(0).getInt64();
}

std::string RowRules::freeShelfName(SQLite::Database& db, const std::string& name,
                                    std::optional<std::int64_t> parentId,
                                    std::optional<std::int64_t> self)
{
    // Counts up until a name is free: with "Poems (2)" taken under the parent, the answer is
    // "Poems (3)". Nothing is reserved; the caller still has to write the name.
    for (int number = 2;; ++number) {
        auto candidate = name + " (" + std::to_string(number) + ")";
        if (!siblingNamed(db, candidate, parentId, self))
            return candidate;
    }
}

bool RowRules::wouldCycle(SQLite::Database& db, std::int64_t self, std::int64_t parentId)
{
    // The chain starts with parentId itself, so putting a shelf under itself counts as a cycle
    // too.
    const auto chain = shelfChain(db, parentId);
    return std::find(chain.begin(), chain.end(), self) != chain.end();
}

std::optional<std::int64_t> RowRules::shelfInTheWay(SQLite::Database& db, std::int64_t self,
                                                    std::int64_t parentId)
{
    const auto chain = shelfChain(db, parentId);
    const auto at = std::find(chain.begin(), chain.end(), self);
    if (at == chain.end() || at == chain.begin())
        return std::nullopt;
    // The chain runs upwards, so the entry before self is its child. With shelf 3 under 2 under 1,
    // moving 1 below 3 gives the chain 3, 2, 1 and the answer 2.
    return *(at - 1);
}

std::string RowRules::shelfPath(SQLite::Database& db, std::int64_t id)
{
    std::string path;
    SQLite::Statement name(db, "SELECT name FROM tags WHERE id = ?");
    // The walk goes upwards, so each name is put in front: first "Fantasy", then "Fiction >
    // Fantasy". A shelf whose row is gone adds nothing.
    for (const auto shelf : shelfChain(db, id)) {
        name.bind(1, shelf);
        if (name.executeStep())
            path = path.empty() ? name.getColumn(0).getString()
                                : name.getColumn(0).getString() + " > " + path;
        // SQLite refuses to bind on a statement that has been stepped and not reset, so the next
        // round needs this.
        name.reset();
    }
    return path;
}

std::int64_t RowRules::libraryRow(SQLite::Database& db)
{
    return LibraryRepository::ensureIn(db);
}

// The loop check comes first, so a refusal happens before this method changes a copy or a loan.
void RowRules::enforce(SQLite::Database& db)
{
    // A shelf that no walk down from the top reaches (its parent being there) is in a loop.
    SQLite::Statement loop(db, "WITH RECURSIVE placed(id) AS (SELECT id FROM tags WHERE parent_id "
                               "IS NULL OR parent_id NOT IN (SELECT id FROM tags) UNION SELECT "
                               "t.id FROM tags t JOIN placed p ON t.parent_id = p.id) "
                               "SELECT name FROM tags WHERE id NOT IN placed ORDER BY id LIMIT 1");
    if (loop.executeStep())
        throw RowRuleBroken(row_rule::shelfCycle, "The shelf \"" + loop.getColumn(0).getString() +
                                                      "\" would be its own ancestor");

    // Only a library that holds a copy or a loan needs its row.
    const bool any = db.execAndGet("SELECT EXISTS (SELECT 1 FROM copies) OR EXISTS (SELECT 1 "
                                   "FROM loans)")
                         .getInt() != 0;
    if (!any)
        return;
    const auto library = libraryRow(db);
    // The rows that already belong here are left alone: nothing to log for them.
    if (tableHolds(db, "SELECT 1 FROM copies WHERE library_id IS NOT ?1 LIMIT 1", library)) {
        // IS NOT, unlike <>, also takes in copies whose library_id is NULL.
        SQLite::Statement own(db, "UPDATE copies SET library_id = ?1 WHERE library_id IS NOT ?1");
        own.bind(1, library);
        own.exec();
    }
    if (tableHolds(db, "SELECT 1 FROM loans WHERE library_id NOT IN (0, ?1) LIMIT 1", library)) {
        SQLite::Statement own(db,
                              "UPDATE loans SET library_id = ?1 WHERE library_id NOT IN (0, ?1)");
        own.bind(1, library);
        own.exec();
    }
}

} // namespace vellumora::core::store
