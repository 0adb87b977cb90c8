#pragma once

#include "models/contacts/contact.h"

#include <QList>

#include <string_view>

namespace vellumora {

// The bulk form of the address book, {"contacts": [...]}, as the local API's contact list carries
// it. Reads with simdjson; each contact follows exactly the rules of Contact::fromJson.
class ContactListJson
{
public:
    // The contacts of the document's "contacts" list, in order; a document without a "contacts"
    // list gives an empty list. Throws JsonTypeError for a contact that Contact::fromJson would
    // refuse and JsonParseError for a text that is not JSON.
    static QList<Contact> parse(std::string_view document);
};

} // namespace vellumora
