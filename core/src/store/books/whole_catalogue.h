#pragma once

#include "core/store/database.h"
#include "protocol/wire.h"

#include <cstddef>
#include <functional>

namespace vellumora::core::store {

// Below this many books a whole-catalogue read is one pass on one thread.
inline constexpr std::size_t kCatalogueBooksPerSlice = 16'384;

// Writes the whole catalogue as the wire form of a list of CoreBook in list order. A large one is
// read in ranges of ids on up to four threads at once, every range from the same snapshot, and
// the ranges joined in id order (the order of one pass over the table). `before(connection)` runs
// first, in that snapshot, and may write to `reply` ahead of the list (the change watermark).
void writeWholeCatalogue(Database& db, wire::Writer& reply,
                         const std::function<void(SQLite::Database&)>& before = {},
                         std::size_t booksPerSlice = kCatalogueBooksPerSlice);

} // namespace vellumora::core::store
