#include "core/store/collections/shelf_paths.h"

#include "core/store/books/book_repository.h"
#include "core/store/sql/text_fold.h"

#include <map>

namespace vellumora::core::store {

ShelfPaths::ShelfPaths(SQLite::Database& connection)
    : db_(connection), before_(ShelfTree::load(connection))
{
}

void ShelfPaths::follow()
{
    const auto after = ShelfTree::load(db_);
    // Old folded subject -> the text that replaces it; none drops it.
    std::map<std::string, std::optional<std::string>> changes;
    for (const auto& shelf : before_.shelves()) {
        const auto* now = after.find(shelf.id);
        const auto oldName = foldCase(shelf.name);
        // A root shelf's path is its bare name: only the name rule applies to it.
        if (shelf.parentId) {
            const auto oldPath = before_.fullPath(shelf.id);
            if (!now)
                changes.emplace(foldCase(oldPath), std::nullopt);
            else if (const auto path = after.fullPath(shelf.id); path != oldPath)
                changes[foldCase(oldPath)] = path;
        }
        if (now && now->name == shelf.name)
            continue;
        if (after.countNamed(oldName, {shelf.id}) != 0)
            continue; // another shelf still bears the name: the books keep it
        if (now)
            changes[oldName] = now->name;
        else
            changes.emplace(oldName, std::nullopt);
    }
    before_ = after;
    if (changes.empty())
        return;
    std::vector<std::string> keys;
    for (const auto& [key, change] : changes)
        keys.push_back(key);
    BookRepository::rewriteSubjects(
        db_, keys, [&](const std::string&, const std::string& key) { return changes.at(key); });
}

} // namespace vellumora::core::store
