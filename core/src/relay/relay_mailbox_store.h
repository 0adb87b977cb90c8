#pragma once

#include "core/hub/hub_credential_vault.h"
#include "core/store/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vellumora::core::relay {

using hub::SecretText;

// This library's mailbox on a relay: where it is, the write token that other libraries deposit
// with, and the read token that only this core uses.
struct RelayMailbox
{
    std::string relayUrl;
    std::string mailboxId;
    SecretText writeToken;
    SecretText readToken;
    // The last relay message taken into the inbox; reads continue after it.
    std::int64_t lastMessageId = 0;
};

// The one relay_mailbox row, tokens sealed with the credential key file.
class RelayMailboxStore
{
public:
    explicit RelayMailboxStore(store::Database& db);

    // Nothing when none is set up, or when its tokens can no longer be opened (the key file is
    // gone or does not match): such a mailbox cannot be used and is set up again.
    std::optional<RelayMailbox> load() const;
    // Replaces whatever was stored.
    void save(const RelayMailbox& mailbox);
    void forget();
    // Records a poll of `mailboxId` that read up to `lastMessageId`.
    void markPolled(const std::string& mailboxId, std::int64_t lastMessageId);
    // The same inside a caller's transaction.
    static void markPolledIn(SQLite::Database& connection, const std::string& mailboxId,
                             std::int64_t lastMessageId);

private:
    static std::string context(const std::string& relayUrl, const std::string& mailboxId,
                               const char* kind);

    store::Database& db_;
    hub::HubCredentialVault vault_;
};

} // namespace vellumora::core::relay
