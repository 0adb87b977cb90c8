#include "hub/directory/node_store.h"

#include "hub/directory/search_expression.h"
#include "hub/store/sql_values.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::hub {

namespace {

constexpr const char* kColumns =
    "n.id, n.node_id, n.display_name, n.description, n.book_count, n.is_listed, "
    "n.requires_approval, n.accept_from, n.allow_borrowing, n.location_country, "
    "n.location_city_id, n.x25519_public_key, n.website, n.device_model, n.device_fingerprint, "
    "n.app_version, n.relay_url, n.relay_mailbox_id, n.relay_write_token, n.avatar_config, "
    "n.created_at, n.updated_at, n.last_seen_at";

NodeRow readNode(SQLite::Statement& s)
{
    NodeRow row;
    row.ref = s.getColumn(0).getInt64();
    auto& f = row.fields;
    f.nodeId = s.getColumn(1).getString();
    f.displayName = s.getColumn(2).getString();
    f.description = optionalText(s.getColumn(3));
    f.bookCount = s.getColumn(4).getInt64();
    f.isListed = s.getColumn(5).getInt() != 0;
    f.requiresApproval = s.getColumn(6).getInt() != 0;
    f.acceptFrom = s.getColumn(7).getString();
    f.allowBorrowing = s.getColumn(8).getInt() != 0;
    f.locationCountry = optionalText(s.getColumn(9));
    if (!s.getColumn(10).isNull())
        f.locationCityId = s.getColumn(10).getInt64();
    f.x25519PublicKey = optionalText(s.getColumn(11));
    f.website = optionalText(s.getColumn(12));
    f.deviceModel = optionalText(s.getColumn(13));
    f.deviceFingerprint = optionalText(s.getColumn(14));
    f.appVersion = optionalText(s.getColumn(15));
    f.relayUrl = optionalText(s.getColumn(16));
    f.relayMailboxId = optionalText(s.getColumn(17));
    f.relayWriteToken = optionalText(s.getColumn(18));
    f.avatarConfig = optionalText(s.getColumn(19));
    row.createdAt = s.getColumn(20).getString();
    row.updatedAt = s.getColumn(21).getString();
    row.lastSeenAt = s.getColumn(22).getString();
    return row;
}

// Binds the registration fields to parameters 1..18 in the order of the column lists below.
void bindFields(SQLite::Statement& s, const NodeFields& f)
{
    s.bind(1, f.displayName);
    bindOptional(s, 2, f.description);
    s.bind(3, f.bookCount);
    s.bind(4, f.isListed ? 1 : 0);
    s.bind(5, f.requiresApproval ? 1 : 0);
    s.bind(6, f.acceptFrom);
    s.bind(7, f.allowBorrowing ? 1 : 0);
    bindOptional(s, 8, f.locationCountry);
    bindOptional(s, 9, f.locationCityId);
    bindOptional(s, 10, f.x25519PublicKey);
    bindOptional(s, 11, f.website);
    bindOptional(s, 12, f.deviceModel);
    bindOptional(s, 13, f.deviceFingerprint);
    bindOptional(s, 14, f.appVersion);
    bindOptional(s, 15, f.relayUrl);
    bindOptional(s, 16, f.relayMailboxId);
    bindOptional(s, 17, f.relayWriteToken);
    bindOptional(s, 18, f.avatarConfig);
}

} // namespace

std::optional<NodeRow> NodeStore::find(std::string_view nodeId)
{
    SQLite::Statement s(db_,
                        std::string("SELECT ") + kColumns + " FROM nodes n WHERE n.node_id = ?");
    s.bind(1, std::string(nodeId));
    if (!s.executeStep())
        return std::nullopt;
    return readNode(s);
}

std::optional<NodeRow> NodeStore::findByRef(std::int64_t ref)
{
    SQLite::Statement s(db_, std::string("SELECT ") + kColumns + " FROM nodes n WHERE n.id = ?");
    s.bind(1, ref);
    if (!s.executeStep())
        return std::nullopt;
    return readNode(s);
}

std::optional<NodeCredentials> NodeStore::credentials(std::string_view nodeId)
{
    SQLite::Statement s(db_,
                        "SELECT id, token_digest, recovery_digest FROM nodes WHERE node_id = ?");
    s.bind(1, std::string(nodeId));
    if (!s.executeStep())
        return std::nullopt;
    NodeCredentials credentials;
    credentials.ref = s.getColumn(0).getInt64();
    const auto blob = [](const SQLite::Column& column) {
        const auto* data = static_cast<const unsigned char*>(column.getBlob());
        return std::vector<unsigned char>(data, data + column.getBytes());
    };
    credentials.tokenDigest = blob(s.getColumn(1));
    credentials.recoveryDigest = blob(s.getColumn(2));
    return credentials;
}

std::int64_t NodeStore::insert(const NodeFields& fields, const SecretDigest& token,
                               const SecretDigest& recovery, const std::string& now)
{
    SQLite::Statement s(
        db_, "INSERT INTO nodes (display_name, description, book_count, is_listed, "
             "requires_approval, accept_from, allow_borrowing, location_country, location_city_id, "
             "x25519_public_key, website, device_model, device_fingerprint, app_version, "
             "relay_url, relay_mailbox_id, relay_write_token, avatar_config, node_id, "
             "token_digest, recovery_digest, created_at, updated_at, last_seen_at) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    bindFields(s, fields);
    s.bind(19, fields.nodeId);
    s.bind(20, token.data(), static_cast<int>(token.size()));
    s.bind(21, recovery.data(), static_cast<int>(recovery.size()));
    s.bind(22, now);
    s.bind(23, now);
    s.bind(24, now);
    s.exec();
    return db_.getLastInsertRowid();
}

void NodeStore::update(std::int64_t ref, const NodeFields& fields, const std::string& now)
{
    SQLite::Statement s(
        db_, "UPDATE nodes SET display_name = ?, description = ?, book_count = ?, is_listed = ?, "
             "requires_approval = ?, accept_from = ?, allow_borrowing = ?, location_country = ?, "
             "location_city_id = ?, x25519_public_key = ?, website = ?, device_model = ?, "
             "device_fingerprint = ?, app_version = ?, relay_url = ?, relay_mailbox_id = ?, "
             "relay_write_token = ?, avatar_config = ?, updated_at = ?, last_seen_at = ? "
             "WHERE id = ?");
    bindFields(s, fields);
    s.bind(19, now);
    s.bind(20, now);
    s.bind(21, ref);
    s.exec();
}

void NodeStore::replaceToken(std::int64_t ref, const SecretDigest& token)
{
    SQLite::Statement s(db_, "UPDATE nodes SET token_digest = ? WHERE id = ?");
    s.bind(1, token.data(), static_cast<int>(token.size()));
    s.bind(2, ref);
    s.exec();
}

void NodeStore::remove(std::int64_t ref)
{
    SQLite::Statement s(db_, "DELETE FROM nodes WHERE id = ?");
    s.bind(1, ref);
    s.exec();
}

void NodeStore::touch(std::int64_t ref, const std::string& now, const std::string& staleBefore)
{
    SQLite::Statement s(db_, "UPDATE nodes SET last_seen_at = ? WHERE id = ? AND last_seen_at < ?");
    s.bind(1, now);
    s.bind(2, ref);
    s.bind(3, staleBefore);
    s.exec();
}

std::vector<NodeRow> NodeStore::list(const DirectoryQuery& query)
{
    // Only fixed fragments are joined here; every value is a bound parameter.
    std::string sql = std::string("SELECT ") + kColumns + " FROM nodes n WHERE n.is_listed = 1";
    if (query.country)
        sql += " AND n.location_country = :country";
    if (query.cityId)
        sql += " AND n.location_city_id = :city";
    const auto match = query.search ? prefixSearchExpression(*query.search) : std::nullopt;
    if (match)
        sql += " AND n.id IN (SELECT rowid FROM node_search WHERE node_search MATCH :match)";
    sql += " ORDER BY n.display_name COLLATE NOCASE, n.node_id LIMIT :limit OFFSET :offset";

    SQLite::Statement s(db_, sql);
    if (query.country)
        s.bind(":country", *query.country);
    if (query.cityId)
        s.bind(":city", *query.cityId);
    if (match)
        s.bind(":match", *match);
    s.bind(":limit", query.limit);
    s.bind(":offset", query.offset);

    std::vector<NodeRow> rows;
    while (s.executeStep())
        rows.push_back(readNode(s));
    return rows;
}

} // namespace vellumora::hub
