#include "models/contacts/contact_list_json.h"

#include "models/contacts/contact_json_fields.h"
#include "utils/json/simd_json_value.h"

namespace vellumora {
namespace {

namespace od = simdjson::ondemand;
using simd_json::check;

Contact readContact(od::value& element)
{
    const od::json_type type = check(element.type());
    if (type != od::json_type::object) {
        JsonObjectReader::failKind(contact_json::kModel, {}, "an object",
                                   simd_json::typeName(type));
    }
    Contact::Fields f;
    contact_json::Pending pending;
    for (auto field : check(element.get_object())) {
        od::field fld = check(std::move(field));
        const std::string_view key = check(fld.unescaped_key());
        const contact_json::Key k = contact_json::keyOf(key);
        if (k == contact_json::Key::Unknown) {
            continue; // skipped by the iterator
        }
        simd_json::Value value(fld.value(), contact_json::kModel, key);
        contact_json::apply(f, k, value, pending);
    }
    contact_json::finish(f, pending);
    return Contact(std::move(f));
}

} // namespace

QList<Contact> ContactListJson::parse(std::string_view document)
{
    od::document doc = simd_json::iterate(document);
    QList<Contact> contacts;
    if (check(doc.type()) != od::json_type::object) {
        return contacts;
    }
    for (auto field : check(doc.get_object())) {
        od::field fld = check(std::move(field));
        if (check(fld.unescaped_key()) != "contacts") {
            continue;
        }
        od::value list = fld.value();
        contacts.clear(); // the last "contacts" key wins, as in a parsed object
        if (check(list.type()) != od::json_type::array) {
            continue;
        }
        od::array array = check(list.get_array());
        contacts.reserve(qsizetype(check(array.count_elements())));
        for (auto element : array) {
            od::value v = check(std::move(element));
            contacts.append(readContact(v));
        }
    }
    return contacts;
}

} // namespace vellumora
