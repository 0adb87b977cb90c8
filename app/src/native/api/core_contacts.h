#pragma once

// The contact calls of the core. Arguments are in wire order; every call fails at once with
// NativeStateError before NativeLib::init(), and an error reply fails it with the core's text.

#include "protocol/calls/contact_calls.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::native {

// `contact.id` stays absent; the answer carries the new id.
QCoro::Task<protocol::CoreContact> createContact(const protocol::CoreContact& contact);
QCoro::Task<void> deleteContact(std::int32_t contactId);
// Either filter may be absent.
QCoro::Task<std::vector<protocol::CoreContact>>
getAllContacts(std::optional<std::int32_t> libraryId,
               const std::optional<std::string>& contactType);
// An unknown id is an error reply.
QCoro::Task<protocol::CoreContact> getContactById(std::int32_t contactId);
// A whole-record replace of the contact that `contact.id` names.
QCoro::Task<protocol::CoreContact> updateContact(const protocol::CoreContact& contact);

} // namespace vellumora::native
