#pragma once

#include "data/repositories/contact_repository.h"

namespace vellumora {

class ApiService;

// Contacts over the application's API client; caches nothing.
class ContactRepositoryImpl : public ContactRepository
{
public:
    explicit ContactRepositoryImpl(ApiService& api) : api_(api) {}

    // Empty for any reply other than 200 with a "contacts" list.
    QCoro::Task<QList<Contact>>
    getContacts(std::optional<std::int64_t> libraryId = std::nullopt,
                std::optional<QString> type = std::nullopt,
                std::optional<QString> bookIsbn = std::nullopt) override;
    // Fails with "Contact not found" for any reply other than 200 with a "contact" object.
    QCoro::Task<Contact> getContact(std::int64_t contactId) override;
    QCoro::Task<Contact> createContact(nlohmann::ordered_json contact) override;
    QCoro::Task<Contact> updateContact(std::int64_t contactId,
                                       nlohmann::ordered_json contact) override;
    QCoro::Task<void> deleteContact(std::int64_t contactId) override;

private:
    ApiService& api_;
};

} // namespace vellumora
