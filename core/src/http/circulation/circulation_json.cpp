#include "core/http/circulation/circulation_json.h"

#include "core/base/json_or_null.h"
#include "core/http/json_text_fields.h"
#include "core/http/record_request.h"

namespace vellumora::core::http {

using nlohmann::ordered_json;

namespace {

// Lays the key over `field` when the object holds it (null clears it).
template <class T, class Read>
void overlay(const ordered_json& object, const char* key, std::optional<T>& field, Read read)
{
    if (object.contains(key))
        field = read(object, key);
}

} // namespace

ordered_json contactJson(const protocol::CoreContact& c, std::optional<bool> hasBook)
{
    ordered_json json = {
        {"id", orNull(c.id)},
        {"type", c.contactType},
        {"name", c.name},
        {"first_name", orNull(c.firstName)},
        {"email", orNull(c.email)},
        {"phone", orNull(c.phone)},
        {"address", orNull(c.address)},
        {"street_address", orNull(c.streetAddress)},
        {"postal_code", orNull(c.postalCode)},
        {"city", orNull(c.city)},
        {"country", orNull(c.country)},
        {"latitude", orNull(c.latitude)},
        {"longitude", orNull(c.longitude)},
        {"notes", orNull(c.notes)},
        {"user_id", orNull(c.userId)},
        {"library_owner_id", orNull(c.libraryOwnerId)},
        {"is_active", c.isActive},
    };
    if (hasBook)
        json["has_book"] = *hasBook;
    return json;
}

void appendContactJson(std::string& out, const protocol::CoreContact& c,
                       std::optional<bool> hasBook)
{
    using json_text::appendField;
    out.push_back('{');
    appendField(out, "id", c.id);
    appendField(out, "type", c.contactType);
    appendField(out, "name", c.name);
    appendField(out, "first_name", c.firstName);
    appendField(out, "email", c.email);
    appendField(out, "phone", c.phone);
    appendField(out, "address", c.address);
    appendField(out, "street_address", c.streetAddress);
    appendField(out, "postal_code", c.postalCode);
    appendField(out, "city", c.city);
    appendField(out, "country", c.country);
    appendField(out, "latitude", c.latitude);
    appendField(out, "longitude", c.longitude);
    appendField(out, "notes", c.notes);
    appendField(out, "user_id", c.userId);
    appendField(out, "library_owner_id", c.libraryOwnerId);
    appendField(out, "is_active", c.isActive);
    if (hasBook)
        appendField(out, "has_book", *hasBook);
    out.back() = '}';
}

protocol::CoreContact newContact()
{
    protocol::CoreContact c;
    c.contactType = "borrower";
    c.isActive = true;
    return c;
}

protocol::CoreContact contactFromJson(const ordered_json& object, protocol::CoreContact c)
{
    if (auto type = textField(object, "type"))
        c.contactType = *type;
    else if (auto legacy = textField(object, "contact_type"))
        c.contactType = *legacy;
    if (object.contains("name"))
        c.name = textField(object, "name").value_or("");
    overlay(object, "first_name", c.firstName, textField);
    overlay(object, "email", c.email, textField);
    overlay(object, "phone", c.phone, textField);
    overlay(object, "address", c.address, textField);
    overlay(object, "street_address", c.streetAddress, textField);
    overlay(object, "postal_code", c.postalCode, textField);
    overlay(object, "city", c.city, textField);
    overlay(object, "country", c.country, textField);
    overlay(object, "latitude", c.latitude, numberField);
    overlay(object, "longitude", c.longitude, numberField);
    overlay(object, "notes", c.notes, textField);
    overlay(object, "user_id", c.userId, int32Field);
    overlay(object, "library_owner_id", c.libraryOwnerId, int32Field);
    if (object.contains("is_active"))
        c.isActive = boolField(object, "is_active").value_or(true);
    return c;
}

ordered_json loanJson(const protocol::CoreLoan& l)
{
    return {
        {"id", l.id},
        {"copy_id", l.copyId},
        {"contact_id", l.contactId},
        {"library_id", l.libraryId},
        {"loan_date", l.loanDate},
        {"due_date", l.dueDate},
        {"return_date", orNull(l.returnDate)},
        {"status", l.status},
        {"notes", orNull(l.notes)},
        {"contact_name", l.contactName},
        {"book_title", l.bookTitle},
        {"book_id", orNull(l.bookId)},
        {"cover_url", orNull(l.coverUrl)},
        {"isbn", orNull(l.isbn)},
    };
}

ordered_json collectionJson(const protocol::CoreCollection& c)
{
    return {
        {"id", c.id},
        {"name", c.name},
        {"description", orNull(c.description)},
        {"source", c.source},
        {"created_at", c.createdAt},
        {"updated_at", c.updatedAt},
        {"total_books", c.totalBooks},
        {"owned_books", c.ownedBooks},
    };
}

} // namespace vellumora::core::http
