#pragma once

#include "core/store/database.h"
#include "protocol/records/contact_records.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vellumora::core::store {

// The local address book. A contact is a "borrower" or a "library" and has a non-blank name; the
// store owns the id. Lists come sorted by name (ignoring case), then first name.
//
// Unknown contacts throw MissingRecord, invalid contacts CoreError, and deleting a contact that
// still holds a lent copy RecordConflict (record_errors.h): its active loan would lose its
// borrower.
class ContactRepository
{
public:
    explicit ContactRepository(Database& db) : db_(db) {}

    // `libraryId` keeps the contacts of that library and those kept for no library in particular
    // (this installation has one library); `type` keeps one kind.
    std::vector<protocol::CoreContact>
    list(std::optional<std::int32_t> libraryId = std::nullopt,
         const std::optional<std::string>& type = std::nullopt) const;
    // The same contacts in the same order, each handed to `each` as it is read, inside one read
    // transaction: a large address book is never held whole.
    void forEach(std::optional<std::int32_t> libraryId, const std::optional<std::string>& type,
                 const std::function<void(const protocol::CoreContact&)>& each) const;
    protocol::CoreContact get(std::int32_t id) const;

    // The given id is ignored; answers the stored contact with its new id.
    protocol::CoreContact create(const protocol::CoreContact& contact);
    // Replaces every field of contact `id` (the record's own id is ignored).
    protocol::CoreContact replace(std::int32_t id, const protocol::CoreContact& contact);
    void remove(std::int32_t id);

    // The contacts known to hold a book with this ISBN (digits and X compared, other characters
    // ignored): those holding a lent copy of it on an active loan, and those this library borrowed
    // a copy of it from (copies borrowed from a contact name their lender by the contact's full
    // name).
    std::set<std::int32_t> holdersOfIsbn(const std::string& isbn) const;

private:
    Database& db_;
};

} // namespace vellumora::core::store
