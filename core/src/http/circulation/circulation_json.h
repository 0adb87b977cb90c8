#pragma once

// The JSON object forms of the local API for contacts, loans and collections: every key present
// in its fixed order, null for an absent value.

#include "protocol/records/collection_records.h"
#include "protocol/records/contact_records.h"
#include "protocol/records/loan_records.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vellumora::core::http {

// "id", "type", "name", …, "is_active", then "has_book" only when it is known.
nlohmann::ordered_json contactJson(const protocol::CoreContact& contact,
                                   std::optional<bool> hasBook = std::nullopt);
// The same object appended to `out` as JSON text, for lists of thousands.
void appendContactJson(std::string& out, const protocol::CoreContact& contact,
                       std::optional<bool> hasBook = std::nullopt);
// `base` with the keys the object holds laid over it ("type" or else "contact_type"; null clears
// a field, "is_active" null means true). A value of the wrong kind throws BadRequest.
protocol::CoreContact contactFromJson(const nlohmann::ordered_json& object,
                                      protocol::CoreContact base);
// A contact as a new one starts: a borrower, active, nothing else.
protocol::CoreContact newContact();

// "id", "copy_id", "contact_id", "library_id", "loan_date", "due_date", "return_date", "status",
// "notes", "contact_name", "book_title", "book_id", "cover_url", "isbn".
nlohmann::ordered_json loanJson(const protocol::CoreLoan& loan);

// "id", "name", "description", "source", "created_at", "updated_at", "total_books",
// "owned_books".
nlohmann::ordered_json collectionJson(const protocol::CoreCollection& collection);

} // namespace vellumora::core::http
