#include "core/store/schema/schema_steps.h"

namespace vellumora::core::store::schema {

// The collection screens read every collection's members at once, in the order they joined, and
// count each collection's owned books: the first index holds a collection's members in that
// order with their book, so each collection is one short range read without sorting; the second
// holds the owned flag beside the book id, so the owned books are read from it rather than from
// the rows of the whole catalogue.
std::string collectionOrderStep()
{
    return R"SQL(
CREATE INDEX collection_books_in_order ON collection_books (collection_id, added_at, id, book_id);
CREATE INDEX books_owned_by_id ON books (id, owned);
)SQL";
}

} // namespace vellumora::core::store::schema
