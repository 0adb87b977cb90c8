/*
 * Stores the connected libraries and finds them by id, identity, address or key. Whole rows pass
 * through one shared select, which tells whether a relay write token exists but not what it is.
 * The token is sealed before it reaches the table and opened in a single method, under a context
 * built from the relay address and mailbox, so these two columns and the token belong together.
 * Peers can wait as pending until they are approved or expire, and the lookups for active peers
 * skip those that are waiting.
 */
#include "core/peers/peer_store.h"

#include "core/peers/peer_address.h"

#include "core/base/core_error.h"
#include "core/relay/credential_key_file.h"
#include "core/store/sql/sql_values.h"
#include "core/store/sql/text_limits.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::peers {

namespace {

// readRow takes these columns by index, 0 to 18, so one inserted in the middle shifts all that
// follow. The sealed token is reduced to a flag, which keeps its bytes out of ordinary reads.
#define VL_PEER_SELECT                                                                             \
    "SELECT id, name, url, status, connection_status, last_seen, library_uuid, "                   \
    "key_exchange_done, relay_url, mailbox_id, sealed_relay_write_token IS NOT NULL, "             \
    "relay_write_token_invalid_at, display_name, avatar_config, ed25519_public_key, "              \
    "x25519_public_key, auto_approve, created_at, updated_at FROM peers "

PeerRow readRow(const SQLite::Statement& s)
{
    PeerRow row;
    row.id = s.getColumn(0).getInt64();
    row.name = s.getColumn(1).getString();
    row.url = s.getColumn(2).getString();
    row.status = s.getColumn(3).getString();
    row.connectionStatus = s.getColumn(4).getString();
    row.lastSeen = store::columnText(s, 5);
    row.libraryUuid = store::columnText(s, 6);
    row.keyExchangeDone = s.getColumn(7).getInt() != 0;
    row.relayUrl = store::columnText(s, 8);
    row.mailboxId = store::columnText(s, 9);
    row.hasRelayWriteToken = s.getColumn(10).getInt() != 0;
    row.relayWriteTokenInvalidAt = store::columnText(s, 11);
    row.displayName = store::columnText(s, 12);
    row.avatarConfig = store::columnText(s, 13);
    row.ed25519PublicKey = store::columnText(s, 14);
    row.x25519PublicKey = store::columnText(s, 15);
    row.autoApprove = s.getColumn(16).getInt() != 0;
    row.createdAt = s.getColumn(17).getString();
    row.updatedAt = s.getColumn(18).getString();
    return row;
}

// Parameters 1 to 8: name, url, status, connection_status, library_uuid, key_exchange_done,
// ed25519_public_key, x25519_public_key.
void bindConnection(SQLite::Statement& s, const NewPeer& p)
{
    // Shared by insertIn and reconnect, whose statements must both begin with these eight columns
    // in this order; each binds its own parameters from 9 on.
    s.bind(1, p.name);
    s.bind(2, p.url);
    s.bind(3, p.status);
    s.bind(4, p.connectionStatus);
    store::bindOptional(s, 5, p.libraryUuid);
    store::bindBool(s, 6, p.keyExchangeDone);
    store::bindOptional(s, 7, p.ed25519PublicKey);
    store::bindOptional(s, 8, p.x25519PublicKey);
}

// What another library says of itself is kept to the store's text limits like everything else.
void checkPeerTexts(const NewPeer& p)
{
    using store::TextLimits;
    // The names are columns of the peers table, as in setText, so a text meets the same limit
    // whether it arrives in a whole record or in a single update.
    TextLimits::check("name", p.name);
    TextLimits::check("url", p.url);
    TextLimits::check("library_uuid", p.libraryUuid);
    TextLimits::check("relay_url", p.relayUrl);
    TextLimits::check("mailbox_id", p.mailboxId);
    TextLimits::check("display_name", p.displayName);
    TextLimits::check("avatar_config", p.avatarConfig);
}

} // namespace

PeerStore::PeerStore(store::Database& db) : db_(db), vault_(relay::credentialKeyFile(db)) {}

// Sealing and opening must build exactly the same text, so a change here would cut off tokens
// already stored. The NUL between the parts keeps different pairs apart: relay "ab" with mailbox
// "c" and relay "a" with mailbox "bc" would otherwise give one context. An absent value counts as
// empty.
std::string PeerStore::context(const std::optional<std::string>& relayUrl,
                               const std::optional<std::string>& mailboxId)
{
    return std::string("peer-relay-write-token") + '\0' + relayUrl.value_or("") + '\0' +
           mailboxId.value_or("");
}

// Runs inside the caller's write and expects the token already sealed under the relay address and
// mailbox of the same record.
std::int64_t PeerStore::insertIn(SQLite::Database& c, const NewPeer& p,
                                 const std::optional<std::vector<std::uint8_t>>& sealed)
{
    checkPeerTexts(p);
    SQLite::Statement s(c, "INSERT INTO peers (name, url, status, connection_status, "
                           "library_uuid, key_exchange_done, ed25519_public_key, "
                           "x25519_public_key, relay_url, mailbox_id, "
                           "sealed_relay_write_token, display_name, avatar_config, "
                           "created_at, updated_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const auto now = store::utcNowText();
    bindConnection(s, p);
    store::bindOptional(s, 9, p.relayUrl);
    store::bindOptional(s, 10, p.mailboxId);
    // Binding an index without a value stores NULL, which readers of this column take as having no
    // token.
    if (sealed)
        s.bind(11, sealed->data(), static_cast<int>(sealed->size()));
    else
        s.bind(11);
    store::bindOptional(s, 12, p.displayName);
    store::bindOptional(s, 13, p.avatarConfig);
    s.bind(14, now);
    s.bind(15, now);
    s.exec();
    return c.getLastInsertRowid();
}

// Sealing comes before the write, so a failure there leaves the table untouched.
std::int64_t PeerStore::add(const NewPeer& p)
{
    std::optional<std::vector<std::uint8_t>> sealed;
    if (p.relayWriteToken)
        sealed = vault_.seal(*p.relayWriteToken, context(p.relayUrl, p.mailboxId));
    return db_.write([&](SQLite::Database& c) { return insertIn(c, p, sealed); });
}

// Expired requests are deleted before the count, so they free their places for the new one. With a
// limit of 3 and three pending rows, one of them expired, the count is 2 and the peer is added;
// with none expired it is 3 and the answer is nullopt.
std::optional<std::int64_t> PeerStore::addPending(const NewPeer& p, int maxPending,
                                                  const std::string& expiredBefore)
{
    std::optional<std::vector<std::uint8_t>> sealed;
    if (p.relayWriteToken)
        sealed = vault_.seal(*p.relayWriteToken, context(p.relayUrl, p.mailboxId));
    return db_.write([&](SQLite::Database& c) -> std::optional<std::int64_t> {
        expireIn(c, expiredBefore);
        // This looks at connection_status alone, while expireIn also wants the status to be
        // 'pending'. A row with a pending connection and another status thus takes up a place
        // without ever expiring through expireIn.
        SQLite::Statement count(c, "SELECT COUNT(*) FROM peers WHERE connection_status = "
                                   "'pending'");
        count.executeStep();
        if (count.getColumn(0).getInt64() >= maxPending)
            return std::nullopt;
        return insertIn(c, p, sealed);
    });
}

// Times are compared as text, so the cut-off must have the form utcNowText writes. A row created
// exactly at the cut-off stays.
int PeerStore::expireIn(SQLite::Database& c, const std::string& expiredBefore)
{
    SQLite::Statement expire(c, "DELETE FROM peers WHERE connection_status = 'pending' AND "
                                "status = 'pending' AND created_at < ?");
    expire.bind(1, expiredBefore);
    return expire.exec();
}

int PeerStore::expirePending(const std::string& expiredBefore)
{
    return db_.write([&](SQLite::Database& c) { return expireIn(c, expiredBefore); });
}

std::optional<PeerRow> PeerStore::find(std::int64_t id) const
{
    return db_.read([id](SQLite::Database& c) -> std::optional<PeerRow> {
        SQLite::Statement s(c, VL_PEER_SELECT "WHERE id = ?");
        s.bind(1, id);
        if (!s.executeStep())
            return std::nullopt;
        return readRow(s);
    });
}

namespace {
[[noreturn]] void unknownPeer(std::int64_t id)
{
    throw CoreError("Peer " + std::to_string(id) + " does not exist");
}
} // namespace

PeerRow PeerStore::require(std::int64_t id) const
{
    auto row = find(id);
    if (!row)
        unknownPeer(id);
    return std::move(*row);
}

// For use inside a read or write already under way, on its connection; require starts a read of
// its own.
void PeerStore::requireIn(SQLite::Database& c, std::int64_t id)
{
    SQLite::Statement s(c, "SELECT 1 FROM peers WHERE id = ?");
    s.bind(1, id);
    if (!s.executeStep())
        unknownPeer(id);
}

bool PeerStore::setText(std::int64_t id, const char* column,
                        const std::optional<std::string>& value)
{
    // `column` is one of this class's own column names, never outside input.
    store::TextLimits::check(column, value);
    // A column name cannot be a bound parameter, hence the joined text. IS NOT also compares NULL:
    // with != a change from NULL to a value, or back, would match no row. An equal value matches
    // none either, so updated_at moves only on a real change.
    const std::string sql = std::string("UPDATE peers SET ") + column +
                            " = ?, updated_at = ? WHERE id = ? AND " + column + " IS NOT ?";
    return db_.write([&](SQLite::Database& c) {
        SQLite::Statement s(c, sql);
        store::bindOptional(s, 1, value);
        s.bind(2, store::utcNowText());
        s.bind(3, id);
        store::bindOptional(s, 4, value);
        if (s.exec() > 0)
            return true;
        // No updated row means either an equal value or an unknown peer; this throws for the
        // second, leaving false to mean unchanged.
        requireIn(c, id);
        return false;
    });
}

bool PeerStore::setLibraryUuid(std::int64_t id, const std::string& libraryUuid)
{
    return setText(id, "library_uuid", libraryUuid);
}

bool PeerStore::setAvatarConfig(std::int64_t id, const std::optional<std::string>& avatarConfig)
{
    return setText(id, "avatar_config", avatarConfig);
}

// Reads the sealed bytes along with the two columns their context is rebuilt from, and opens them
// once the read is over. The invalid mark is not consulted, so a marked token is still returned
// and the caller has to check relayWriteTokenInvalidAt.
std::optional<SecretText> PeerStore::relayWriteToken(std::int64_t id) const
{
    struct Stored
    {
        std::optional<std::string> relayUrl;
        std::optional<std::string> mailboxId;
        std::vector<std::uint8_t> sealed;
    };
    const auto stored = db_.read([id](SQLite::Database& c) -> std::optional<Stored> {
        SQLite::Statement s(c, "SELECT relay_url, mailbox_id, sealed_relay_write_token FROM peers "
                               "WHERE id = ? AND sealed_relay_write_token IS NOT NULL");
        s.bind(1, id);
        if (!s.executeStep())
            return std::nullopt;
        // The blob's memory belongs to SQLite and lasts only until the statement moves on or ends,
        // so the bytes are copied into the result.
        const auto* bytes = static_cast<const std::uint8_t*>(s.getColumn(2).getBlob());
        return Stored{store::columnText(s, 0), store::columnText(s, 1),
                      std::vector<std::uint8_t>(bytes, bytes + s.getColumn(2).getBytes())};
    });
    if (!stored)
        return std::nullopt;
    return vault_.open(stored->sealed, context(stored->relayUrl, stored->mailboxId));
}

std::vector<PeerRow> PeerStore::list() const
{
    return db_.read([](SQLite::Database& c) {
        SQLite::Statement s(c, VL_PEER_SELECT "ORDER BY id");
        std::vector<PeerRow> rows;
        while (s.executeStep())
            rows.push_back(readRow(s));
        return rows;
    });
}

namespace {
// `sql` is one of this file's own queries with one parameter.
std::optional<PeerRow> firstRow(store::Database& db, const char* sql, const std::string& value)
{
    return db.read([&](SQLite::Database& c) -> std::optional<PeerRow> {
        SQLite::Statement s(c, sql);
        s.bind(1, value);
        if (!s.executeStep())
            return std::nullopt;
        return readRow(s);
    });
}
} // namespace

std::optional<PeerRow>
PeerStore::findByIdentity(const std::optional<std::string>& ed25519PublicKey,
                          const std::optional<std::string>& libraryUuid) const
{
    // The key goes first, and the UUID is tried only when no peer holds that key: if the key
    // belongs to peer 3 and the UUID to peer 5, the answer is 3. Empty values count as absent.
    // Pending and inactive peers are found too, unlike in the lookups for active ones.
    if (ed25519PublicKey && !ed25519PublicKey->empty())
        if (auto row =
                firstRow(db_, VL_PEER_SELECT "WHERE ed25519_public_key = ? ORDER BY id LIMIT 1",
                         *ed25519PublicKey))
            return row;
    if (libraryUuid && !libraryUuid->empty())
        return firstRow(db_, VL_PEER_SELECT "WHERE library_uuid = ? ORDER BY id LIMIT 1",
                        *libraryUuid);
    return std::nullopt;
}

// Several peers may share a UUID. findByIdentity settles for the lowest id, while this returns
// each match.
std::vector<PeerRow> PeerStore::findByLibraryUuid(const std::string& libraryUuid) const
{
    return db_.read([&](SQLite::Database& c) {
        SQLite::Statement s(c, VL_PEER_SELECT "WHERE library_uuid = ? ORDER BY id");
        s.bind(1, libraryUuid);
        std::vector<PeerRow> rows;
        while (s.executeStep())
            rows.push_back(readRow(s));
        return rows;
    });
}

std::optional<PeerRow> PeerStore::findActiveByUrl(const std::string& url) const
{
    // Peers reached through a mailbox alone have an empty url, so an empty search would pick one
    // of them at random from the caller's view.
    if (url.empty())
        return std::nullopt;
    return firstRow(db_,
                    VL_PEER_SELECT "WHERE status = 'active' AND connection_status != 'pending' "
                                   "AND url = ? ORDER BY id LIMIT 1",
                    url);
}

std::optional<PeerRow> PeerStore::findActiveByAddress(const std::string& address) const
{
    constexpr std::string_view kRelay = "relay://";
    if (address.rfind(kRelay, 0) == 0) {
        const std::string mailbox = address.substr(kRelay.size());
        if (mailbox.empty())
            return std::nullopt;
        return firstRow(db_,
                        VL_PEER_SELECT "WHERE status = 'active' AND connection_status != 'pending' "
                                       "AND url = '' AND mailbox_id = ? ORDER BY id LIMIT 1",
                        mailbox);
    }
    // The comparison is on exact text, so a stored url is found only if it was saved in the
    // normalised form.
    const auto url = PeerAddress::normalise(address);
    return url ? findActiveByUrl(*url) : std::nullopt;
}

std::optional<PeerRow> PeerStore::findActiveByKey(const std::string& ed25519PublicKey) const
{
    if (ed25519PublicKey.empty())
        return std::nullopt;
    return firstRow(db_,
                    VL_PEER_SELECT "WHERE status = 'active' AND connection_status != 'pending' "
                                   "AND ed25519_public_key = ? ORDER BY id LIMIT 1",
                    ed25519PublicKey);
}

// Renews the connection data of a peer in place, so its id, creation time, display name and avatar
// survive.
void PeerStore::reconnect(std::int64_t id, const NewPeer& p)
{
    checkPeerTexts(p);
    // The relay columns change only when both the address and the mailbox are given; with one of
    // them missing, the stored route and its token stay as they are.
    const bool relay = p.relayUrl && p.mailboxId;
    std::optional<std::vector<std::uint8_t>> sealed;
    if (relay && p.relayWriteToken)
        sealed = vault_.seal(*p.relayWriteToken, context(p.relayUrl, p.mailboxId));
    db_.write([&](SQLite::Database& c) {
        requireIn(c, id);
        SQLite::Statement s(c, "UPDATE peers SET name = ?, url = ?, status = ?, "
                               "connection_status = ?, library_uuid = ?, key_exchange_done = ?, "
                               "ed25519_public_key = ?, x25519_public_key = ?, updated_at = ? "
                               "WHERE id = ?");
        bindConnection(s, p);
        s.bind(9, store::utcNowText());
        s.bind(10, id);
        s.exec();
        if (!relay)
            return;
        // Address, mailbox and token are replaced together because a token opens only under the
        // context of its own pair. Without a new token the old one is therefore cleared, and the
        // invalid mark goes with it.
        SQLite::Statement r(c, "UPDATE peers SET relay_url = ?, mailbox_id = ?, "
                               "sealed_relay_write_token = ?, relay_write_token_invalid_at = NULL "
                               "WHERE id = ?");
        r.bind(1, *p.relayUrl);
        r.bind(2, *p.mailboxId);
        if (sealed)
            r.bind(3, sealed->data(), static_cast<int>(sealed->size()));
        else
            r.bind(3);
        r.bind(4, id);
        r.exec();
    });
}

// Making a peer active also sets its connection to 'connected'; otherwise a pending one would stay
// hidden from the lookups for active peers and keep its place in the count of addPending. Other
// statuses leave the connection as it is.
void PeerStore::setStatus(std::int64_t id, const std::string& status)
{
    db_.write([&](SQLite::Database& c) {
        requireIn(c, id);
        SQLite::Statement s(c, "UPDATE peers SET status = ?, connection_status = CASE WHEN ? = "
                               "'active' THEN 'connected' ELSE connection_status END, "
                               "updated_at = ? WHERE id = ?");
        s.bind(1, status);
        s.bind(2, status);
        s.bind(3, store::utcNowText());
        s.bind(4, id);
        s.exec();
    });
}

bool PeerStore::setUrl(std::int64_t id, const std::string& url)
{
    return setText(id, "url", url);
}

bool PeerStore::setDisplayName(std::int64_t id, const std::optional<std::string>& displayName)
{
    return setText(id, "display_name", displayName);
}

// An unknown id gives false here, where the setters throw.
bool PeerStore::remove(std::int64_t id)
{
    return db_.write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "DELETE FROM peers WHERE id = ?");
        s.bind(1, id);
        return s.exec() > 0;
    });
}

// Selects by connection_status alone, so a peer with a pending connection becomes active whatever
// its status was. Answers the number of peers changed.
int PeerStore::approveAll()
{
    return db_.write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "UPDATE peers SET status = 'active', connection_status = "
                               "'connected', updated_at = ? WHERE connection_status = 'pending'");
        s.bind(1, store::utcNowText());
        return s.exec();
    });
}

// Records the time and leaves the sealed token in place, so hasRelayWriteToken stays true. A
// reconnect with relay data clears the mark. An unknown id changes nothing and raises no error.
void PeerStore::markRelayTokenInvalid(std::int64_t id)
{
    db_.write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "UPDATE peers SET relay_write_token_invalid_at = ?, updated_at = ? "
                               "WHERE id = ?");
        const auto now = store::utcNowText();
        s.bind(1, now);
        s.bind(2, now);
        s.bind(3, id);
        s.exec();
    });
}

// updated_at is left alone, so it keeps telling when the record changed and not when the peer was
// last heard from.
void PeerStore::touch(std::int64_t id)
{
    db_.write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "UPDATE peers SET last_seen = ? WHERE id = ?");
        s.bind(1, store::utcNowText());
        s.bind(2, id);
        s.exec();
    });
}

} // namespace vellumora::core::peers
