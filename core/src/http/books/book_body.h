#pragma once

#include "protocol/records/book_records.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vellumora::core::http {

// A book body of POST or PUT /api/books (the application's book map) read into the book record,
// with the rules the application's bridge mode applies to the same map, so that both ways store
// the same book:
//  - "title" is a non-blank text; "summary" comes from "description" when that key is present;
//  - "publication_year" and "page_count" may also come as text ("2005"), which is parsed; a value
//    that does not parse stores none, a whole number beyond the 32-bit range is refused; "price"
//    is any number, anything else stores none;
//  - "owned" and "private" are true or false ("owned" defaults to true, "private" to false);
//  - "subjects" and "digital_formats" are lists of texts (the subjects are stored as their JSON
//    text, the shelf paths they hold place the book on shelves);
//  - the other keys are texts or, for "user_rating", a whole number; null clears them.
//  - texts and lists stay within the core's text limits (store/text_limits.h).
// "id", "available_copies", "created_at" and "updated_at" are the store's and ignored. A value of
// the wrong kind or beyond its limit throws BadRequest naming the key.
struct BookBody
{
    protocol::CoreBook book;
    // "language": absent (keep the stored one), or the new value (none clears it).
    std::optional<std::optional<std::string>> language;

    // A new book.
    static BookBody forCreate(const nlohmann::ordered_json& body);
    // `stored` with the keys the body holds put over it; the keys it leaves out keep their values.
    static BookBody forUpdate(const nlohmann::ordered_json& body, const protocol::CoreBook& stored);
};

} // namespace vellumora::core::http
