#include "core/store/schema/schema_steps.h"

namespace vellumora::core::store::schema {

// The add form asks at every complete ISBN whether the catalogue holds it, and reads every author
// name for its completion. The ISBN key is the stored text without hyphens and blanks; the few
// ISBNs holding anything else besides digits and X sit in a small partial index of their own, so
// that a look-up reads the rows of both and compares them exactly (the expressions are those of
// the queries, word for word, so that SQLite can use them).
std::string bookLookupStep()
{
    return R"SQL(
CREATE INDEX books_by_isbn_key ON books (replace(replace(isbn, '-', ''), ' ', ''));
CREATE INDEX books_with_unusual_isbn ON books (shelf_position, id)
    WHERE isbn GLOB '*[^0-9X -]*';
CREATE INDEX books_by_author ON books (author);
)SQL";
}

} // namespace vellumora::core::store::schema
