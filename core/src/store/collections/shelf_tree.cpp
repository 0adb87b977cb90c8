/*
 * Loads the shelves into a flat list with an index by id, and answers questions of path, descent
 * and membership by following parent ids. Paths are not stored but built on each request. Path and
 * name are then case-folded into the keys that are compared with the books' subjects. A loaded
 * tree does not see later writes to the table.
 */
#include "core/store/collections/shelf_tree.h"

#include "core/store/sql/text_fold.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>

namespace vellumora::core::store {

namespace {
void addUnique(std::vector<std::string>& keys, std::string key)
{
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(std::move(key));
}
} // namespace

ShelfTree ShelfTree::load(SQLite::Database& connection)
{
    ShelfTree tree;
    SQLite::Statement query(connection, "SELECT id, name, parent_id FROM tags ORDER BY id");
    while (query.executeStep()) {
        Shelf shelf;
        shelf.id = query.getColumn(0).getInt();
        shelf.name = query.getColumn(1).getString();
        if (!query.getColumn(2).isNull())
            shelf.parentId = query.getColumn(2).getInt();
        // The index holds positions rather than pointers, so it stays valid when the list grows or
        // the tree is copied.
        tree.index_.emplace(shelf.id, tree.shelves_.size());
        tree.shelves_.push_back(std::move(shelf));
    }
    return tree;
}

const ShelfTree::Shelf* ShelfTree::find(std::int32_t id) const
{
    const auto it = index_.find(id);
    return it == index_.end() ? nullptr : &shelves_[it->second];
}

// Climbs from the shelf to its root, then joins the names in reverse. An unknown id gives an empty
// text.
std::string ShelfTree::fullPath(std::int32_t id) const
{
    std::vector<const Shelf*> chain;
    // The store refuses cycles; the bound only keeps a damaged file from looping forever.
    for (const Shelf* s = find(id); s && chain.size() <= shelves_.size();
         s = s->parentId ? find(*s->parentId) : nullptr)
        chain.push_back(s);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty())
            path += " > ";
        path += (*it)->name;
    }
    return path;
}

std::vector<std::int32_t> ShelfTree::subtree(std::int32_t id) const
{
    // The result doubles as the work queue: children are appended while it is walked, which puts
    // parents first. An unknown id comes back alone. The size bound ends the walk if parents form
    // a cycle.
    std::vector<std::int32_t> result{id};
    for (std::size_t i = 0; i < result.size() && result.size() <= shelves_.size(); ++i)
        for (const auto& s : shelves_)
            if (s.parentId == result[i])
                result.push_back(s.id);
    return result;
}

bool ShelfTree::isSelfOrAncestor(std::int32_t ancestor, std::int32_t id) const
{
    std::size_t steps = 0;
    for (const Shelf* s = find(id); s && steps <= shelves_.size();
         s = s->parentId ? find(*s->parentId) : nullptr, ++steps)
        if (s->id == ancestor)
            return true;
    return false;
}

// A root shelf's path is its name, so it has one key and other shelves normally two; an unknown id
// has none.
std::vector<std::string> ShelfTree::membershipKeys(std::int32_t id) const
{
    std::vector<std::string> keys;
    if (const Shelf* s = find(id)) {
        addUnique(keys, foldCase(fullPath(id)));
        addUnique(keys, foldCase(s->name));
    }
    return keys;
}

std::vector<std::string> ShelfTree::filterKeys(std::string_view tagText) const
{
    const std::string wanted = foldCase(tagText);
    // The text itself stays a key even when no shelf matches. For "Fantasy" below both "Fiction"
    // and "Comics", the filter "Fantasy" gives three keys: the name and the two paths.
    std::vector<std::string> keys{wanted};
    for (const auto& s : shelves_) {
        if (foldCase(s.name) == wanted || foldCase(fullPath(s.id)) == wanted)
            for (auto& key : membershipKeys(s.id))
                addUnique(keys, std::move(key));
    }
    return keys;
}

// `nameKey` must already be folded. `except` lets a caller leave out the shelf being renamed,
// which would otherwise match its own old name when only the case changed.
std::size_t ShelfTree::countNamed(const std::string& nameKey,
                                  const std::vector<std::int32_t>& except) const
{
    return static_cast<std::size_t>(
        std::count_if(shelves_.begin(), shelves_.end(), [&](const Shelf& s) {
            return std::find(except.begin(), except.end(), s.id) == except.end() &&
                   foldCase(s.name) == nameKey;
        }));
}

} // namespace vellumora::core::store
