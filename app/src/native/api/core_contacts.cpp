/*
 * Passes contact calls straight to the core through callCore, with errors left to the awaiting
 * caller.
 */
#include "src/native/api/core_contacts.h"

#include "src/native/call_frame.h"

namespace vellumora::native {

using namespace protocol;

QCoro::Task<CoreContact> createContact(const CoreContact& contact)
{
    return callCore<CreateContact>(contact);
}

QCoro::Task<void> deleteContact(std::int32_t contactId)
{
    co_await callCore<DeleteContact>(contactId);
}

// Both filters are sent as given, absent ones included, so the core decides what a missing filter
// means.
QCoro::Task<std::vector<CoreContact>> getAllContacts(std::optional<std::int32_t> libraryId,
                                                     const std::optional<std::string>& contactType)
{
    return callCore<GetAllContacts>(libraryId, contactType);
}

QCoro::Task<CoreContact> getContactById(std::int32_t contactId)
{
    return callCore<GetContactById>(contactId);
}

// No separate id is sent, unlike in updateBook(), so the record itself has to identify the
// contact.
QCoro::Task<CoreContact> updateContact(const CoreContact& contact)
{
    return callCore<UpdateContact>(contact);
}

} // namespace vellumora::native
