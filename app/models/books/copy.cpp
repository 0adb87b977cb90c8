/*
 * Converts a copy of a book from and to JSON. The two directions are not mirror images: "id" is
 * read but not written, while the two timestamps are written but not read, so a round trip loses
 * the id.
 */
#include "models/books/copy.h"

#include "utils/json/json_object_reader.h"
#include "utils/json/json_values.h"
#include "utils/locale/date_format.h"

namespace vellumora {

Copy Copy::fromJson(const Json& json)
{
    const JsonObjectReader r(json, "copy");
    // Designated initialisers must follow the declaration order in Fields. The fallbacks for
    // status and is_temporary repeat the defaults given there.
    return Copy(Fields{
        .id = r.optInt("id"),
        .bookId = r.requiredInt("book_id"),
        .libraryId = r.requiredInt("library_id"),
        .acquisitionDate = r.optText("acquisition_date"),
        .notes = r.optText("notes"),
        .status = r.textOr("status", QStringLiteral("available")),
        .isTemporary = r.boolOr("is_temporary", false),
        .price = r.optNumber("price"),
        .lenderDisplayName = r.optText("lender_display_name"),
        .lenderPeerId = r.optInt("lender_peer_id"),
        .borrowDueDate = r.optText("borrow_due_date"),
        .borrowSource = r.optText("borrow_source"),
    });
}

Json Copy::toJson() const
{
    using json_values::of;
    // Taken once, so that both timestamps are equal.
    const std::string now = DateFormat::nowText().toStdString();
    Json out = Json::object();
    out["book_id"] = f_.bookId;
    out["library_id"] = f_.libraryId;
    out["acquisition_date"] = of(f_.acquisitionDate);
    out["notes"] = of(f_.notes);
    out["status"] = of(f_.status);
    out["is_temporary"] = f_.isTemporary;
    out["price"] = of(f_.price);
    out["lender_display_name"] = of(f_.lenderDisplayName);
    out["lender_peer_id"] = of(f_.lenderPeerId);
    out["borrow_due_date"] = of(f_.borrowDueDate);
    out["borrow_source"] = of(f_.borrowSource);
    out["created_at"] = now;
    out["updated_at"] = now;
    return out;
}

} // namespace vellumora
