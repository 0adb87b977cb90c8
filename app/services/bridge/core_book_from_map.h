#pragma once

#include "models/books/book.h"
#include "protocol/records/book_records.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace vellumora {

// Builds the core's book record from a book map (the snake_case keys of the book JSON form), as
// bridge mode creates and updates books. Only the keys each operation uses are read:
//   - texts ("author", "isbn", "description", "summary", "publisher", "cover_url",
//     "reading_status") must be texts or null;
//   - "publication_year" and "page_count" take an integer as it is and parse anything else as a
//     decimal integer from its text form (what does not parse is left out);
//   - "user_rating" must be an integer or null; "price" is any number, anything else left out;
//   - "owned" and "private" must be Booleans;
//   - "subjects" is stored as its compact JSON text; "digital_formats" must list texts;
//   - dates are texts, taken as they are; anything else is left out.
// A value of the wrong kind throws JsonTypeError; a number beyond the core's 32-bit fields
// throws std::out_of_range.
class CoreBookFromMap
{
public:
    // A new book: "Untitled" without a title, not owned, not private unless "private" is true.
    // The id, stamps, rating, reading dates and "added_at" are left out.
    static protocol::CoreBook forCreate(const nlohmann::ordered_json& map);

    // `stored` with the keys `changes` holds put over it (a null value included: it clears the
    // field, except for the title, which a null keeps). Stored dates go back as ISO 8601 texts,
    // the stored subjects as a JSON array text, the stored cover as stored (never the cover
    // derived from the ISBN). The large cover, shelf position and stamps are left out.
    static protocol::CoreBook overlay(std::int64_t bookId, const nlohmann::ordered_json& changes,
                                      const Book& stored);
};

} // namespace vellumora
