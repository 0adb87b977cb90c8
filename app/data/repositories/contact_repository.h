#pragma once

#include "models/contacts/contact.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace vellumora {

// The local address book as the screens see it.
class ContactRepository
{
public:
    virtual ~ContactRepository() = default;

    // Any filter may be absent; `bookIsbn` marks which contacts hold that book.
    virtual QCoro::Task<QList<Contact>>
    getContacts(std::optional<std::int64_t> libraryId = std::nullopt,
                std::optional<QString> type = std::nullopt,
                std::optional<QString> bookIsbn = std::nullopt) = 0;
    virtual QCoro::Task<Contact> getContact(std::int64_t contactId) = 0;
    // `contact` holds the snake_case keys of the contact object.
    virtual QCoro::Task<Contact> createContact(nlohmann::ordered_json contact) = 0;
    virtual QCoro::Task<Contact> updateContact(std::int64_t contactId,
                                               nlohmann::ordered_json contact) = 0;
    virtual QCoro::Task<void> deleteContact(std::int64_t contactId) = 0;
};

} // namespace vellumora
