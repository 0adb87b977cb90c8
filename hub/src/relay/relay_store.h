#pragma once

#include "hub/security/credentials.h"

#include <SQLiteCpp/Database.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::hub {

// How much a mailbox may hold. A full mailbox refuses deposits until its owner reads and
// acknowledges, or until old messages expire.
struct RelayLimits
{
    std::size_t maxMessageBytes = 1024 * 1024;
    std::int64_t maxMessagesPerMailbox = 1000;
    std::int64_t maxBytesPerMailbox = 16 * 1024 * 1024;
    // Messages older than this are dropped, read or not.
    std::chrono::seconds retention = std::chrono::hours(24 * 7);
    // A mailbox its owner never read goes this long after its creation, one that was read this
    // long after the last read; the owner's library sets up a new one when it finds it gone.
    std::chrono::seconds unreadMailboxLifetime = std::chrono::hours(48);
    std::chrono::seconds idleMailboxLifetime = std::chrono::hours(24 * 30);
    // A read answers at most this many message bytes (always at least one message).
    std::size_t maxReadBytes = 4 * 1024 * 1024;
};

struct MailboxCredentials
{
    std::int64_t ref = 0;
    SecretDigest writeDigest{};
    SecretDigest readDigest{};
};

struct RelayMessageRow
{
    std::int64_t id = 0;
    std::string receivedAt;
    std::vector<std::uint8_t> body;
};

struct MailboxUsage
{
    std::int64_t messages = 0;
    std::int64_t bytes = 0;
};

// The relay mailboxes and their messages (tables relay_mailboxes, relay_messages).
class RelayStore
{
public:
    explicit RelayStore(SQLite::Database& db) : db_(db) {}

    void insertMailbox(const std::string& mailboxId, const SecretDigest& writeDigest,
                       const SecretDigest& readDigest, const std::string& now);
    std::optional<MailboxCredentials> credentials(const std::string& mailboxId);
    void deleteMailbox(std::int64_t ref);

    MailboxUsage usage(std::int64_t ref);
    std::int64_t insertMessage(std::int64_t ref, const std::string& body, const std::string& now);
    // Messages after `afterId` in arrival order: at most `limit`, and no more than `maxBytes` of
    // bodies unless the first one alone is larger. `hasMore` tells whether some were left.
    std::vector<RelayMessageRow> messages(std::int64_t ref, std::int64_t afterId, int limit,
                                          std::size_t maxBytes, bool& hasMore);
    void markRead(std::int64_t ref, const std::string& now);
    // Deletes the mailbox's messages up to and including `upToId`; answers how many.
    std::int64_t acknowledge(std::int64_t ref, std::int64_t upToId);
    // Deletes every message received before `cutoff` (a UTC text); answers how many.
    std::int64_t purgeBefore(const std::string& cutoff);
    // Deletes, with their messages, the mailboxes never read and created before `unreadCutoff`
    // and those last read before `idleCutoff`; answers how many.
    std::int64_t purgeMailboxes(const std::string& unreadCutoff, const std::string& idleCutoff);

private:
    SQLite::Database& db_;
};

} // namespace vellumora::hub
