#include "core/store/schema/schema_steps.h"

namespace vellumora::core::store::schema {

// The memory game and the sliding puzzle are dealt from the books that have a cover: their
// availability checks and deals read this index of those books alone instead of every row's
// cover columns (a whole large catalogue when few or no books have one). The condition is the
// one the game queries write (core/src/games/game_books.cpp), term for term, or SQLite does not
// use the index.
std::string gameCoverStep()
{
    return R"SQL(
CREATE INDEX books_with_cover ON books (id)
    WHERE coalesce(cover_url, '') <> '' OR coalesce(large_cover_url, '') <> '';
)SQL";
}

} // namespace vellumora::core::store::schema
