// The contact methods of FfiService. All of them rethrow: the API client turns failures into its
// own answers.

#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/bridge/ffi_wire_values.h"
#include "src/native/api/core_contacts.h"

namespace vellumora {

using namespace ffi_policy;
using namespace ffi_wire;

namespace {

// Field by field, nothing trimmed, defaulted or checked; whether the contact has a book is not the
// core's to store.
protocol::CoreContact toRecord(const Contact& c)
{
    protocol::CoreContact r;
    // createContact uses this function too, so the id the contact carries is sent even for a new
    // one.
    r.id = wire32(c.id());
    r.contactType = text(c.type());
    r.name = text(c.name());
    r.firstName = text(c.firstName());
    r.email = text(c.email());
    r.phone = text(c.phone());
    r.address = text(c.address());
    r.streetAddress = text(c.streetAddress());
    r.postalCode = text(c.postalCode());
    r.city = text(c.city());
    r.country = text(c.country());
    r.latitude = c.latitude();
    r.longitude = c.longitude();
    r.notes = text(c.notes());
    r.userId = wire32(c.userId());
    r.libraryOwnerId = wire32(c.libraryOwnerId());
    r.isActive = c.isActive();
    return r;
}

} // namespace

QCoro::Task<QList<Contact>> FfiService::getContacts(std::optional<std::int64_t> libraryId,
                                                    std::optional<QString> type)
{
    // Both filters may be absent. No default is put in here, so what an absent filter selects is
    // up to the core.
    return rethrowing(
        "getContacts", [=] { return native::getAllContacts(wire32(libraryId), text(type)); },
        eachWith(&coreContactToContact));
}

QCoro::Task<Contact> FfiService::getContact(std::int64_t contactId)
{
    return rethrowing(
        "getContact", [=] { return native::getContactById(wire32(contactId)); },
        &coreContactToContact);
}

QCoro::Task<Contact> FfiService::createContact(Contact contact)
{
    // toRecord runs inside the lambda, so a failure while building the record is logged and raised
    // as a core failure would be. The contact returned is built from the core's reply, not from
    // the argument.
    return rethrowing(
        "createContact", [=] { return native::createContact(toRecord(contact)); },
        &coreContactToContact);
}

QCoro::Task<Contact> FfiService::updateContact(Contact contact)
{
    // The record carries the contact's current values, not a list of changes. Pass a fully filled
    // contact: a name left blank goes out blank.
    return rethrowing(
        "updateContact", [=] { return native::updateContact(toRecord(contact)); },
        &coreContactToContact);
}

QCoro::Task<void> FfiService::deleteContact(std::int64_t contactId)
{
    // Nothing comes back on success; a failed delete is known only by the exception.
    return rethrowing("deleteContact", [=] { return native::deleteContact(wire32(contactId)); });
}

} // namespace vellumora
