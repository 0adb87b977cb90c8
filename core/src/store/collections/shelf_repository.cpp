/*
 * Stores the shelves as rows of the tags table and counts the books whose subjects name them. The
 * tree is loaded from the table inside each read or write that needs it, because a shelf's path
 * and keys depend on its ancestors' rows too. An update or deletion first captures the old tree,
 * then writes the row, then has the books' subjects rewritten from the difference. Records are
 * built last, so their counts reflect the finished change.
 */
#include "core/store/collections/shelf_repository.h"

#include "core/base/core_error.h"
#include "core/store/collections/shelf_paths.h"
#include "core/store/collections/shelf_tree.h"
#include "core/store/row_rules.h"
#include "core/store/sql/sql_values.h"
#include "core/store/sql/text_fold.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::store {

using protocol::CoreTag;

namespace {

std::int64_t booksOnShelf(SQLite::Database& db, const ShelfTree& tree, std::int32_t id)
{
    // A book holds a subject at most once, so each key's books are counted off the index of
    // keys; a book holding an earlier key as well is left to that key. One query of all keys
    // with DISTINCT sorted every book id, about 35 ms per shelf holding 100k books.
    const std::vector<std::string> keys = tree.membershipKeys(id);
    std::int64_t books = 0;
    // Key i is bound to ?1 and the keys before it from ?2 on. With three books under the full path
    // and two under the bare name, one of them holding both, the rounds add 3 and 1, giving 4.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::string sql = "SELECT COUNT(*) FROM book_subjects s WHERE s.subject_key = ?1";
        for (std::size_t earlier = 0; earlier < i; ++earlier)
            sql += " AND NOT EXISTS (SELECT 1 FROM book_subjects o WHERE o.book_id = s.book_id "
                   "AND o.subject_key = ?" +
                   std::to_string(earlier + 2) + ")";
        SQLite::Statement query(db, sql);
        query.bind(1, keys[i]);
        for (std::size_t earlier = 0; earlier < i; ++earlier)
            query.bind(static_cast<int>(earlier + 2), keys[earlier]);
        query.executeStep();
        books += query.getColumn(0).getInt64();
    }
    return books;
}

// The id must be in `tree`, as find() answers null for any other. After a write this means a tree
// loaded since that write.
CoreTag toRecord(SQLite::Database& db, const ShelfTree& tree, std::int32_t id)
{
    const auto* shelf = tree.find(id);
    return CoreTag{shelf->id, shelf->name, shelf->parentId, booksOnShelf(db, tree, id)};
}

// Binds ?1 name, ?2 its folded form, ?3 parent, ?4 the time of the change.
void bindShelf(SQLite::Statement& stmt, const std::string& name,
               std::optional<std::int32_t> parentId)
{
    stmt.bind(1, name);
    stmt.bind(2, foldCase(name));
    bindOptional(stmt, 3, parentId);
    stmt.bind(4, utcNowText());
}

} // namespace

std::vector<CoreTag> ShelfRepository::list() const
{
    return db_.read([](SQLite::Database& db) {
        const auto tree = ShelfTree::load(db);
        std::vector<CoreTag> tags;
        tags.reserve(tree.shelves().size());
        for (const auto& shelf : tree.shelves())
            tags.push_back(toRecord(db, tree, shelf.id));
        return tags;
    });
}

CoreTag ShelfRepository::create(const std::string& name, std::optional<std::int32_t> parentId)
{
    return db_.write([&](SQLite::Database& db) { return createIn(db, name, parentId); });
}

// A new row changes no existing path, so no subjects are rewritten. The count may still be above
// zero at once, when books already hold a subject equal to the new shelf's path or name.
CoreTag ShelfRepository::createIn(SQLite::Database& db, const std::string& name,
                                  std::optional<std::int32_t> parentId)
{
    RowRules::checkShelfPlace(db, name, parentId, std::nullopt);
    SQLite::Statement insert(db, "INSERT INTO tags (name, name_key, parent_id, created_at, "
                                 "updated_at) VALUES (?1, ?2, ?3, ?4, ?4)");
    bindShelf(insert, name, parentId);
    insert.exec();
    const auto id = static_cast<std::int32_t>(db.getLastInsertRowid());
    return toRecord(db, ShelfTree::load(db), id);
}

std::optional<CoreTag> ShelfRepository::update(std::int32_t id, const std::string& name,
                                               std::optional<std::int32_t> parentId)
{
    // A bad name throws before the write begins, even if the id turns out to be unknown.
    RowRules::checkShelfName(name);
    return db_.write([&](SQLite::Database& db) -> std::optional<CoreTag> {
        const auto before = ShelfTree::load(db);
        const auto* shelf = before.find(id);
        if (!shelf)
            return std::nullopt;
        RowRules::checkShelfPlace(db, name, parentId, id);
        // Captures names and paths as they stand before the UPDATE. Made after it, follow() would
        // compare the new tree with itself and rewrite nothing.
        ShelfPaths paths(db);
        SQLite::Statement change(db, "UPDATE tags SET name = ?1, name_key = ?2, parent_id = ?3, "
                                     "updated_at = ?4 WHERE id = ?5");
        bindShelf(change, name, parentId);
        change.bind(5, id);
        change.exec();
        paths.follow();
        // `before` still holds the old name and parent, and the count needs the keys that match
        // the rewritten subjects.
        return toRecord(db, ShelfTree::load(db), id);
    });
}

bool ShelfRepository::remove(std::int32_t id)
{
    return db_.write([id](SQLite::Database& db) {
        const auto tree = ShelfTree::load(db);
        if (!tree.find(id))
            return false;
        ShelfPaths paths(db);
        SQLite::Statement del(db, "DELETE FROM tags WHERE id = ?");
        del.bind(1, id);
        del.exec();
        // Compares whole trees, so shelves that disappeared together with this row have their
        // subjects dropped too.
        paths.follow();
        return true;
    });
}

} // namespace vellumora::core::store
