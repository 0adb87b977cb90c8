#pragma once

#include "core/store/collections/shelf_tree.h"

#include <SQLiteCpp/Database.h>

namespace vellumora::core::store {

// Books name their shelves in their subjects, by full path or by bare name (shelf_tree.h): when
// shelves are renamed, moved or deleted, the books on them follow, whoever wrote the change (the
// local API and the bridge, device sync and the choices of its review). Made before the write and
// followed after it, inside the writer's transaction:
//   ShelfPaths paths(db); ...the writes of the tags...; paths.follow();
// A subject that named a shelf by its former path names it by its path now; one that named it by
// a former name takes the new name unless another shelf still bears the old one; the subjects of
// a shelf that is gone go with it.
class ShelfPaths
{
public:
    explicit ShelfPaths(SQLite::Database& connection);

    // Rewrites the subjects of the books that named what changed since this was made.
    void follow();

private:
    SQLite::Database& db_;
    ShelfTree before_;
};

} // namespace vellumora::core::store
