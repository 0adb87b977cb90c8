#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vellumora::core::store {

// The shelves of the library as one in-memory tree, loaded in a single query. Shelves are few
// (tens to a few hundred), so path and membership questions are answered here rather than in SQL.
//
// A book sits on a shelf when one of its subjects equals, ignoring case, the shelf's full path
// (ancestor names and its own joined by " > ") or its bare name. Shelves that reach the
// application over the bridge carry no path, so bare names are what the forms usually write.
class ShelfTree
{
public:
    struct Shelf
    {
        std::int32_t id = 0;
        std::string name;
        std::optional<std::int32_t> parentId;
    };

    static ShelfTree load(SQLite::Database& connection);

    // In creation order (by id).
    const std::vector<Shelf>& shelves() const { return shelves_; }
    const Shelf* find(std::int32_t id) const;

    // "Fiction > Fantasy"; the name alone for a root shelf.
    std::string fullPath(std::int32_t id) const;

    // The shelf itself and every shelf below it, parents before children.
    std::vector<std::int32_t> subtree(std::int32_t id) const;

    // Whether `ancestor` is `id` or lies above it.
    bool isSelfOrAncestor(std::int32_t ancestor, std::int32_t id) const;

    // The case-folded subject texts that place a book on this shelf: its full path and its name.
    std::vector<std::string> membershipKeys(std::int32_t id) const;

    // The case-folded subject texts that a book-list filter by `tagText` matches: the text itself,
    // and the membership keys of every shelf whose name or full path equals it (ignoring case).
    std::vector<std::string> filterKeys(std::string_view tagText) const;

    // How many shelves, other than those in `except`, have this case-folded name.
    std::size_t countNamed(const std::string& nameKey,
                           const std::vector<std::int32_t>& except) const;

private:
    std::vector<Shelf> shelves_;
    std::unordered_map<std::int32_t, std::size_t> index_;
};

} // namespace vellumora::core::store
