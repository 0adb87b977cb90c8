#include "models/collections/collection.h"

#include "utils/json/json_object_reader.h"
#include "utils/json/json_values.h"

namespace vellumora {

Collection Collection::fromJson(const Json& json)
{
    const JsonObjectReader r(json, "collection");
    return Collection(Fields{
        .id = r.requiredText("id"),
        .name = r.requiredText("name"),
        .description = r.optText("description"),
        .source = r.requiredText("source"),
        .createdAt = r.requiredText("created_at"),
        .updatedAt = r.requiredText("updated_at"),
        .totalBooks = r.intOr("total_books", 0),
        .ownedBooks = r.intOr("owned_books", 0),
    });
}

Json Collection::toJson() const
{
    using json_values::of;
    Json out = Json::object();
    out["id"] = of(f_.id);
    out["name"] = of(f_.name);
    out["description"] = of(f_.description);
    out["source"] = of(f_.source);
    out["created_at"] = of(f_.createdAt);
    out["updated_at"] = of(f_.updatedAt);
    out["total_books"] = f_.totalBooks;
    out["owned_books"] = f_.ownedBooks;
    return out;
}

} // namespace vellumora
