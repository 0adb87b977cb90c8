#include "models/contact.h"

#include "utils/json_object_reader.h"
#include "utils/json_values.h"

#include <QStringList>

namespace vellumora {

Contact Contact::fromJson(const Json& json)
{
    const JsonObjectReader r(json, "contact");
    QString type = QStringLiteral("borrower");
    if (r.find("type")) {
        type = r.requiredText("type");
    } else if (r.find("contact_type")) {
        type = r.requiredText("contact_type");
    }
    return Contact(Fields{
        .id = r.optInt("id"),
        .type = std::move(type),
        .name = r.requiredText("name"),
        .firstName = r.optText("first_name"),
        .email = r.optText("email"),
        .phone = r.optText("phone"),
        .address = r.optText("address"),
        .streetAddress = r.optText("street_address"),
        .postalCode = r.optText("postal_code"),
        .city = r.optText("city"),
        .country = r.optText("country"),
        .latitude = r.optNumber("latitude"),
        .longitude = r.optNumber("longitude"),
        .notes = r.optText("notes"),
        .userId = r.optInt("user_id"),
        .libraryOwnerId = r.optInt("library_owner_id"),
        .isActive = r.boolOr("is_active", true),
        .hasBook = r.optBool("has_book"),
    });
}

Json Contact::toJson() const
{
    using json_values::of;
    Json out = Json::object();
    if (f_.id) {
        out["id"] = *f_.id;
    }
    out["type"] = of(f_.type);
    out["name"] = of(f_.name);
    out["first_name"] = of(f_.firstName);
    out["email"] = of(f_.email);
    out["phone"] = of(f_.phone);
    out["address"] = of(f_.address);
    out["street_address"] = of(f_.streetAddress);
    out["postal_code"] = of(f_.postalCode);
    out["city"] = of(f_.city);
    out["country"] = of(f_.country);
    out["latitude"] = of(f_.latitude);
    out["longitude"] = of(f_.longitude);
    out["notes"] = of(f_.notes);
    out["user_id"] = of(f_.userId);
    out["library_owner_id"] = of(f_.libraryOwnerId);
    out["is_active"] = f_.isActive;
    if (f_.hasBook) {
        out["has_book"] = *f_.hasBook;
    }
    return out;
}

QString Contact::fullName() const
{
    if (f_.firstName && !f_.firstName->isEmpty() && !f_.name.isEmpty()) {
        return *f_.firstName + QLatin1Char(' ') + f_.name;
    }
    return f_.name;
}

QString Contact::displayName() const
{
    return (f_.firstName && !f_.firstName->isEmpty()) ? *f_.firstName : f_.name;
}

QString Contact::formattedAddress() const
{
    QStringList parts;
    for (const auto* part : {&f_.streetAddress, &f_.postalCode, &f_.city, &f_.country}) {
        if (*part && !(*part)->isEmpty()) {
            parts.append(**part);
        }
    }
    if (!parts.isEmpty()) {
        return parts.join(QStringLiteral(", "));
    }
    return f_.address.value_or(QString());
}

} // namespace vellumora
