/*
 * Turns ApiService replies into contacts. Creating and updating share writtenContact, which takes
 * the accepted status as a flag because the two differ in it: 201 or 200 for a new contact, 200
 * alone for a changed one. Reading one contact has its own fixed error, and deleting checks
 * nothing but the status.
 */
#include "data/repositories_impl/contact_repository_impl.h"

#include "data/repositories_impl/repository_replies.h"
#include "services/api/api_service.h"

namespace vellumora {

using namespace repository_replies;

namespace {

// The "contact" object of a write's reply; anything else fails with the operation's message.
Contact writtenContact(const ApiResponse& reply, bool accepted, const char* what)
{
    // The pointer leads into the reply's body, so the reply must stay alive until fromJson has
    // run. A refused status gives null even if the body holds a contact.
    const auto* contact = accepted ? objectUnder(reply, "contact") : nullptr;
    if (!contact)
        fail(what, reply);
    return Contact::fromJson(*contact);
}

} // namespace

QCoro::Task<QList<Contact>>
ContactRepositoryImpl::getContacts(std::optional<std::int64_t> libraryId,
                                   std::optional<QString> type, std::optional<QString> bookIsbn)
{
    ApiService::ContactList list =
        co_await api_.getContactList(libraryId, std::move(type), std::move(bookIsbn));
    co_return std::move(list.contacts);
}

QCoro::Task<Contact> ContactRepositoryImpl::getContact(std::int64_t contactId)
{
    const ApiResponse reply = co_await api_.getContact(contactId);
    const auto* contact = reply.hasStatus(200) ? objectUnder(reply, "contact") : nullptr;
    // The message carries no status, so a 404, a 500 and a 200 without the object look the same to
    // the caller.
    if (!contact)
        throw AppException(QStringLiteral("Contact not found"));
    co_return Contact::fromJson(*contact);
}

QCoro::Task<Contact> ContactRepositoryImpl::createContact(nlohmann::ordered_json contact)
{
    const ApiResponse reply = co_await api_.createContact(std::move(contact));
    co_return writtenContact(reply, statusIn(reply, 201, 200), "create contact");
}

QCoro::Task<Contact> ContactRepositoryImpl::updateContact(std::int64_t contactId,
                                                          nlohmann::ordered_json contact)
{
    const ApiResponse reply = co_await api_.updateContact(contactId, std::move(contact));
    co_return writtenContact(reply, reply.hasStatus(200), "update contact");
}

QCoro::Task<void> ContactRepositoryImpl::deleteContact(std::int64_t contactId)
{
    const ApiResponse reply = co_await api_.deleteContact(contactId);
    // Only 200 counts as deleted; a 204 would be reported as a failure.
    if (!reply.hasStatus(200))
        fail("delete contact", reply);
}

} // namespace vellumora
