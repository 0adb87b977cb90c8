#include "hub/relay/relay_store.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstring>

namespace vellumora::hub {

namespace {

SecretDigest digestOf(const SQLite::Column& column)
{
    SecretDigest digest{};
    if (column.getBytes() == static_cast<int>(digest.size()))
        std::memcpy(digest.data(), column.getBlob(), digest.size());
    return digest;
}

} // namespace

void RelayStore::insertMailbox(const std::string& mailboxId, const SecretDigest& writeDigest,
                               const SecretDigest& readDigest, const std::string& now)
{
    SQLite::Statement s(db_, "INSERT INTO relay_mailboxes (mailbox_id, write_digest, read_digest, "
                             "created_at) VALUES (?, ?, ?, ?)");
    s.bind(1, mailboxId);
    s.bind(2, writeDigest.data(), static_cast<int>(writeDigest.size()));
    s.bind(3, readDigest.data(), static_cast<int>(readDigest.size()));
    s.bind(4, now);
    s.exec();
}

std::optional<MailboxCredentials> RelayStore::credentials(const std::string& mailboxId)
{
    SQLite::Statement s(db_, "SELECT id, write_digest, read_digest FROM relay_mailboxes "
                             "WHERE mailbox_id = ?");
    s.bind(1, mailboxId);
    if (!s.executeStep())
        return std::nullopt;
    return MailboxCredentials{s.getColumn(0).getInt64(), digestOf(s.getColumn(1)),
                              digestOf(s.getColumn(2))};
}

void RelayStore::deleteMailbox(std::int64_t ref)
{
    SQLite::Statement s(db_, "DELETE FROM relay_mailboxes WHERE id = ?");
    s.bind(1, ref);
    s.exec();
}

MailboxUsage RelayStore::usage(std::int64_t ref)
{
    SQLite::Statement s(db_, "SELECT count(*), ifnull(sum(size), 0) FROM relay_messages "
                             "WHERE mailbox_ref = ?");
    s.bind(1, ref);
    s.executeStep();
    return {s.getColumn(0).getInt64(), s.getColumn(1).getInt64()};
}

std::int64_t RelayStore::insertMessage(std::int64_t ref, const std::string& body,
                                       const std::string& now)
{
    SQLite::Statement s(db_, "INSERT INTO relay_messages (mailbox_ref, body, size, received_at) "
                             "VALUES (?, ?, ?, ?)");
    s.bind(1, ref);
    s.bind(2, body.data(), static_cast<int>(body.size()));
    s.bind(3, static_cast<std::int64_t>(body.size()));
    s.bind(4, now);
    s.exec();
    return db_.getLastInsertRowid();
}

std::vector<RelayMessageRow> RelayStore::messages(std::int64_t ref, std::int64_t afterId, int limit,
                                                  std::size_t maxBytes, bool& hasMore)
{
    // One row more than asked tells whether the mailbox holds more.
    SQLite::Statement s(db_, "SELECT id, received_at, body FROM relay_messages "
                             "WHERE mailbox_ref = ? AND id > ? ORDER BY id LIMIT ?");
    s.bind(1, ref);
    s.bind(2, afterId);
    s.bind(3, limit + 1);
    std::vector<RelayMessageRow> rows;
    std::size_t bytes = 0;
    hasMore = false;
    while (s.executeStep()) {
        const auto size = static_cast<std::size_t>(s.getColumn(2).getBytes());
        if (static_cast<int>(rows.size()) == limit || (!rows.empty() && bytes + size > maxBytes)) {
            hasMore = true;
            break;
        }
        RelayMessageRow row;
        row.id = s.getColumn(0).getInt64();
        row.receivedAt = s.getColumn(1).getString();
        const auto* data = static_cast<const std::uint8_t*>(s.getColumn(2).getBlob());
        row.body.assign(data, data + size);
        bytes += size;
        rows.push_back(std::move(row));
    }
    return rows;
}

void RelayStore::markRead(std::int64_t ref, const std::string& now)
{
    SQLite::Statement s(db_, "UPDATE relay_mailboxes SET last_read_at = ? WHERE id = ?");
    s.bind(1, now);
    s.bind(2, ref);
    s.exec();
}

std::int64_t RelayStore::acknowledge(std::int64_t ref, std::int64_t upToId)
{
    SQLite::Statement s(db_, "DELETE FROM relay_messages WHERE mailbox_ref = ? AND id <= ?");
    s.bind(1, ref);
    s.bind(2, upToId);
    return s.exec();
}

std::int64_t RelayStore::purgeBefore(const std::string& cutoff)
{
    SQLite::Statement s(db_, "DELETE FROM relay_messages WHERE received_at < ?");
    s.bind(1, cutoff);
    return s.exec();
}

std::int64_t RelayStore::purgeMailboxes(const std::string& unreadCutoff,
                                        const std::string& idleCutoff)
{
    // Their messages go with them (ON DELETE CASCADE).
    SQLite::Statement s(db_, "DELETE FROM relay_mailboxes WHERE (last_read_at IS NULL AND "
                             "created_at < ?) OR last_read_at < ?");
    s.bind(1, unreadCutoff);
    s.bind(2, idleCutoff);
    return s.exec();
}

} // namespace vellumora::hub
