#include "models/contacts/contact.h"

#include "models/contacts/contact_json_fields.h"
#include "utils/json/json_object_reader.h"
#include "utils/json/json_values.h"

#include <QStringList>

namespace vellumora {

Contact Contact::fromJson(const Json& json)
{
    if (!json.is_object()) {
        JsonObjectReader::failKind(contact_json::kModel, {}, "an object", json.type_name());
    }
    Fields f;
    contact_json::Pending pending;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        JsonKeyValue value{it.value(), contact_json::kModel, key};
        contact_json::apply(f, contact_json::keyOf(key), value, pending);
    }
    contact_json::finish(f, pending);
    return Contact(std::move(f));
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
