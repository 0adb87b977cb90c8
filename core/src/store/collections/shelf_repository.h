#pragma once

#include "core/store/database.h"
#include "protocol/records/note_records.h"

#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::store {

// The shelves (hierarchical tags). Shelf membership lives in the books' subjects (see ShelfTree),
// so renaming, moving or deleting a shelf rewrites the subjects that placed books on it, in the
// same transaction:
//  - a rename or move replaces full-path subjects of the shelf and of every shelf below it with
//    the new paths; a rename also replaces bare-name subjects, unless another shelf still bears
//    the old name (the subject then stays with that shelf);
//  - a deletion removes the shelf with every shelf below it, and drops their full-path subjects and
//    those bare-name subjects that no remaining shelf bears. The books stay.
// Sibling shelves have distinct names (ignoring case), names are not blank and hold no " > ", and a
// shelf never moves below itself, so every shelf has one unambiguous path.
class ShelfRepository
{
public:
    explicit ShelfRepository(Database& db) : db_(db) {}

    // Every shelf in creation order; `count` is the number of books on the shelf itself.
    std::vector<protocol::CoreTag> list() const;

    // Throws CoreError for a name or parent that breaks the rules above.
    protocol::CoreTag create(const std::string& name, std::optional<std::int32_t> parentId);
    // The same inside a caller's write.
    static protocol::CoreTag createIn(SQLite::Database& connection, const std::string& name,
                                      std::optional<std::int32_t> parentId);
    // nullopt when there is no such shelf; throws CoreError like create().
    std::optional<protocol::CoreTag> update(std::int32_t id, const std::string& name,
                                            std::optional<std::int32_t> parentId);
    // False when there was no such shelf.
    bool remove(std::int32_t id);

private:
    Database& db_;
};

} // namespace vellumora::core::store
