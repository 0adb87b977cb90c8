#pragma once

#include "protocol/call.h"
#include "protocol/records/contact_records.h"

namespace vellumora::protocol {

struct CreateContact : Call<CallId::createContact, CoreContact, CoreContact /*id absent*/>
{
};
struct DeleteContact : Call<CallId::deleteContact, Unit, std::int32_t /*contactId*/>
{
};
struct GetAllContacts
    : Call<CallId::getAllContacts, std::vector<CoreContact>,
           std::optional<std::int32_t> /*libraryId*/, std::optional<std::string> /*contactType*/>
{
};
struct GetContactById : Call<CallId::getContactById, CoreContact, std::int32_t /*contactId*/>
{
};
// A whole-record replace of the contact that `id` names.
struct UpdateContact : Call<CallId::updateContact, CoreContact, CoreContact>
{
};

} // namespace vellumora::protocol
