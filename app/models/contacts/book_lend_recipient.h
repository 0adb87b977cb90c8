#pragma once

#include "models/contacts/contact.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vellumora {

// Whom a book is lent to: a borrower contact, or a peer library (its id, name and caption).
struct BookLendRecipient
{
    std::optional<Contact> contact;
    std::int64_t peerId = 0;
    QString peerName;
    std::optional<QString> peerDisplayName;

    bool isPeer() const { return !contact.has_value(); }
    // How the recipient is named: the contact's full name; the peer's display name when not
    // empty, else its name.
    QString label() const
    {
        if (contact)
            return contact->fullName();
        return peerDisplayName && !peerDisplayName->isEmpty() ? *peerDisplayName : peerName;
    }
};

} // namespace vellumora
