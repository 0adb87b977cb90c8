#include "core/store/schema/schema_steps.h"

namespace vellumora::core::store::schema {

// The books that still need a cover from the outside catalogues: without a cover address and with
// an ISBN. The cover search runs at every start; with this index it reads only those books instead
// of every row of the catalogue (the conditions are those of the search, word for word, so that
// SQLite can use it).
std::string coverSearchStep()
{
    return R"SQL(
CREATE INDEX books_missing_cover ON books (id, isbn, cover_url)
    WHERE (cover_url IS NULL OR trim(cover_url) = '') AND trim(ifnull(isbn, '')) <> '';
)SQL";
}

} // namespace vellumora::core::store::schema
