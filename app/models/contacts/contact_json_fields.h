#pragma once

// The contact JSON form, key by key, shared by the single-object reader (nlohmann) and the bulk
// list reader (simdjson) so that both give the same contacts.

#include "models/contacts/contact.h"
#include "utils/json/json_errors.h"
#include "utils/json/json_object_reader.h"

#include <exception>
#include <optional>
#include <string_view>

namespace vellumora::contact_json {

inline constexpr const char* kModel = "contact";

enum class Key {
    Unknown,
    Id,
    Type,
    ContactType,
    Name,
    FirstName,
    Email,
    Phone,
    Address,
    StreetAddress,
    PostalCode,
    City,
    Country,
    Latitude,
    Longitude,
    Notes,
    UserId,
    LibraryOwnerId,
    IsActive,
    HasBook,
};

inline Key keyOf(std::string_view k)
{
    // Dispatch on the length first: one or two comparisons per key of a large list.
    switch (k.size()) {
    case 2:
        return k == "id" ? Key::Id : Key::Unknown;
    case 4:
        if (k == "type") {
            return Key::Type;
        }
        if (k == "name") {
            return Key::Name;
        }
        return k == "city" ? Key::City : Key::Unknown;
    case 5:
        if (k == "email") {
            return Key::Email;
        }
        if (k == "phone") {
            return Key::Phone;
        }
        return k == "notes" ? Key::Notes : Key::Unknown;
    case 7:
        if (k == "address") {
            return Key::Address;
        }
        if (k == "country") {
            return Key::Country;
        }
        return k == "user_id" ? Key::UserId : Key::Unknown;
    case 8:
        if (k == "latitude") {
            return Key::Latitude;
        }
        return k == "has_book" ? Key::HasBook : Key::Unknown;
    case 9:
        if (k == "longitude") {
            return Key::Longitude;
        }
        return k == "is_active" ? Key::IsActive : Key::Unknown;
    case 10:
        return k == "first_name" ? Key::FirstName : Key::Unknown;
    case 11:
        return k == "postal_code" ? Key::PostalCode : Key::Unknown;
    case 12:
        return k == "contact_type" ? Key::ContactType : Key::Unknown;
    case 14:
        return k == "street_address" ? Key::StreetAddress : Key::Unknown;
    case 16:
        return k == "library_owner_id" ? Key::LibraryOwnerId : Key::Unknown;
    default:
        return Key::Unknown;
    }
}

// What the keys of one object said beyond the fields: the name is required, and the type comes
// from "type", else "contact_type", so both are settled once the whole object is read.
struct Pending
{
    bool hasName = false;
    std::optional<QString> type;
    std::optional<QString> contactType;
    // A "contact_type" of another kind fails the contact only when there is no "type".
    std::exception_ptr contactTypeError;
};

// Applies one key's value to `f`. `V` adapts a JSON value of either parser: isNull(), text(),
// integer(), number() and boolean(), each throwing JsonTypeError on another kind. Null counts as
// a missing key.
template <class V> void apply(Contact::Fields& f, Key key, V& v, Pending& pending)
{
    const bool null = v.isNull();
    const auto text = [&] { return null ? std::nullopt : std::optional(v.text()); };
    const auto integer = [&] { return null ? std::nullopt : std::optional(v.integer()); };
    const auto number = [&] { return null ? std::nullopt : std::optional(v.number()); };
    switch (key) {
    case Key::Unknown:
        return;
    case Key::Id:
        f.id = integer();
        return;
    case Key::Type:
        pending.type = text();
        return;
    case Key::ContactType:
        pending.contactType.reset();
        pending.contactTypeError = nullptr;
        try {
            pending.contactType = text();
        } catch (const JsonTypeError&) {
            pending.contactTypeError = std::current_exception();
        }
        return;
    case Key::Name:
        pending.hasName = !null;
        f.name = null ? QString() : v.text();
        return;
    case Key::FirstName:
        f.firstName = text();
        return;
    case Key::Email:
        f.email = text();
        return;
    case Key::Phone:
        f.phone = text();
        return;
    case Key::Address:
        f.address = text();
        return;
    case Key::StreetAddress:
        f.streetAddress = text();
        return;
    case Key::PostalCode:
        f.postalCode = text();
        return;
    case Key::City:
        f.city = text();
        return;
    case Key::Country:
        f.country = text();
        return;
    case Key::Latitude:
        f.latitude = number();
        return;
    case Key::Longitude:
        f.longitude = number();
        return;
    case Key::Notes:
        f.notes = text();
        return;
    case Key::UserId:
        f.userId = integer();
        return;
    case Key::LibraryOwnerId:
        f.libraryOwnerId = integer();
        return;
    case Key::IsActive:
        f.isActive = null ? true : v.boolean();
        return;
    case Key::HasBook:
        f.hasBook = null ? std::nullopt : std::optional(v.boolean());
        return;
    }
}

// Settles the name and the type once every key was applied; throws JsonTypeError without a name.
inline void finish(Contact::Fields& f, Pending& pending)
{
    if (pending.type) {
        f.type = std::move(*pending.type);
    } else if (pending.contactTypeError) {
        std::rethrow_exception(pending.contactTypeError);
    } else if (pending.contactType) {
        f.type = std::move(*pending.contactType);
    }
    if (!pending.hasName) {
        JsonObjectReader::failKind(kModel, "name", "a text", "null");
    }
}

} // namespace vellumora::contact_json
