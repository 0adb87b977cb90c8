/*
 * Keeps the mailbox in a single row with id 1, its tokens sealed. save() seals both before it
 * writes, and load() copies the row out, then opens them under the same context. The key file's
 * path follows from the database's, so the two files belong together. Polls move the read position
 * and the poll time without touching the tokens.
 */
#include "core/relay/relay_mailbox_store.h"

#include "core/relay/credential_key_file.h"
#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::relay {

namespace {

std::vector<std::uint8_t> blobOf(const SQLite::Column& column)
{
    // Copied because the column's memory belongs to the statement and is valid only until it steps
    // or ends.
    const auto* bytes = static_cast<const std::uint8_t*>(column.getBlob());
    return std::vector<std::uint8_t>(bytes, bytes + column.getBytes());
}

struct StoredRow
{
    std::string relayUrl;
    std::string mailboxId;
    std::vector<std::uint8_t> sealedWrite;
    std::vector<std::uint8_t> sealedRead;
    std::int64_t lastMessageId = 0;
};

} // namespace

RelayMailboxStore::RelayMailboxStore(store::Database& db) : db_(db), vault_(credentialKeyFile(db))
{
}

std::string RelayMailboxStore::context(const std::string& relayUrl, const std::string& mailboxId,
                                       const char* kind)
{
    // The zero bytes keep the parts apart: without them, address "ab" with id "c" and address "a"
    // with id "bc" would give one text. save() and load() must build the same text for a token,
    // and `kind` gives the two tokens different ones.
    return std::string("relay-mailbox") + '\0' + relayUrl + '\0' + mailboxId + '\0' + kind;
}

std::optional<RelayMailbox> RelayMailboxStore::load() const
{
    const auto row = db_.read([](SQLite::Database& c) -> std::optional<StoredRow> {
        SQLite::Statement s(c,
                            "SELECT relay_url, mailbox_id, sealed_write_token, "
                            "sealed_read_token, last_message_id FROM relay_mailbox WHERE id = 1");
        if (!s.executeStep())
            return std::nullopt;
        return StoredRow{s.getColumn(0).getString(), s.getColumn(1).getString(),
                         blobOf(s.getColumn(2)), blobOf(s.getColumn(3)), s.getColumn(4).getInt64()};
    });
    if (!row)
        return std::nullopt;
    auto write = vault_.open(row->sealedWrite, context(row->relayUrl, row->mailboxId, "write"));
    auto read = vault_.open(row->sealedRead, context(row->relayUrl, row->mailboxId, "read"));
    // Both are needed: with one token unopened the mailbox counts as not set up.
    if (!write || !read)
        return std::nullopt;
    return RelayMailbox{row->relayUrl, row->mailboxId, std::move(*write), std::move(*read),
                        row->lastMessageId};
}

void RelayMailboxStore::save(const RelayMailbox& m)
{
    const auto write = vault_.seal(m.writeToken, context(m.relayUrl, m.mailboxId, "write"));
    const auto read = vault_.seal(m.readToken, context(m.relayUrl, m.mailboxId, "read"));
    db_.write([&](SQLite::Database& c) {
        // A replace rewrites the entire row: created_at becomes now, and last_polled_at, not
        // listed here, falls back to its default until the next poll.
        SQLite::Statement s(c, "INSERT OR REPLACE INTO relay_mailbox (id, relay_url, mailbox_id, "
                               "sealed_write_token, sealed_read_token, created_at, "
                               "last_message_id) VALUES (1, ?, ?, ?, ?, ?, ?)");
        s.bind(1, m.relayUrl);
        s.bind(2, m.mailboxId);
        s.bind(3, write.data(), static_cast<int>(write.size()));
        s.bind(4, read.data(), static_cast<int>(read.size()));
        s.bind(5, store::utcNowText());
        s.bind(6, m.lastMessageId);
        s.exec();
    });
}

void RelayMailboxStore::forget()
{
    db_.write([](SQLite::Database& c) { c.exec("DELETE FROM relay_mailbox"); });
}

void RelayMailboxStore::markPolled(const std::string& mailboxId, std::int64_t lastMessageId)
{
    db_.write([&](SQLite::Database& c) { markPolledIn(c, mailboxId, lastMessageId); });
}

void RelayMailboxStore::markPolledIn(SQLite::Database& c, const std::string& mailboxId,
                                     std::int64_t lastMessageId)
{
    // max() keeps the position from going back: with 40 stored, a poll reporting 37 leaves 40. A
    // late poll of a mailbox since replaced matches no row, so the new one keeps its own position.
    SQLite::Statement s(c, "UPDATE relay_mailbox SET last_polled_at = ?, "
                           "last_message_id = max(last_message_id, ?) WHERE mailbox_id = ?");
    s.bind(1, store::utcNowText());
    s.bind(2, lastMessageId);
    s.bind(3, mailboxId);
    s.exec();
}

} // namespace vellumora::core::relay
