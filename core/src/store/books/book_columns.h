#pragma once

#include <optional>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace vellumora::core::store {

// Column order of every book SELECT: the fields of CoreBook in wire order.
inline constexpr const char* kBookColumns =
    "id, title, author, isbn, summary, publisher, publication_year, cover_url, large_cover_url, "
    "reading_status, shelf_position, user_rating, subjects, created_at, updated_at, "
    "finished_reading_at, started_reading_at, owned, price, digital_formats, private, page_count, "
    "added_at, hub_cover_upload_failed_at";

// The digital formats column (a JSON list of texts) of the current row: none when NULL, only its
// texts when it is a list, none when it is not.
void assignBookFormats(std::optional<std::vector<std::string>>& field, sqlite3_stmt* s, int i);

} // namespace vellumora::core::store
