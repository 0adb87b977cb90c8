#include "hub/social/follow_store.h"

#include "hub/store/sql_values.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::hub {

namespace {

constexpr const char* kSelectFollows =
    "SELECT f.id, f.follower_ref, f.followed_ref, fr.node_id, fd.node_id, f.status, f.created_at, "
    "f.resolved_at, fr.display_name, f.encrypted_contact, fr.x25519_public_key FROM follows f "
    "JOIN nodes fr ON fr.id = f.follower_ref JOIN nodes fd ON fd.id = f.followed_ref ";

FollowRow readFollow(SQLite::Statement& s)
{
    FollowRow row;
    row.id = s.getColumn(0).getInt64();
    row.followerRef = s.getColumn(1).getInt64();
    row.followedRef = s.getColumn(2).getInt64();
    row.followerNodeId = s.getColumn(3).getString();
    row.followedNodeId = s.getColumn(4).getString();
    row.status = s.getColumn(5).getString();
    row.createdAt = s.getColumn(6).getString();
    row.resolvedAt = optionalText(s.getColumn(7));
    row.followerDisplayName = optionalText(s.getColumn(8));
    row.encryptedContact = optionalText(s.getColumn(9));
    row.followerX25519PublicKey = optionalText(s.getColumn(10));
    return row;
}

} // namespace

std::optional<FollowRow> FollowStore::find(std::int64_t id)
{
    SQLite::Statement s(db_, std::string(kSelectFollows) + "WHERE f.id = ?");
    s.bind(1, id);
    if (!s.executeStep())
        return std::nullopt;
    return readFollow(s);
}

std::optional<FollowRow> FollowStore::between(std::int64_t followerRef, std::int64_t followedRef)
{
    SQLite::Statement s(db_, std::string(kSelectFollows) +
                                 "WHERE f.follower_ref = ? AND f.followed_ref = ?");
    s.bind(1, followerRef);
    s.bind(2, followedRef);
    if (!s.executeStep())
        return std::nullopt;
    return readFollow(s);
}

std::int64_t FollowStore::insert(std::int64_t followerRef, std::int64_t followedRef,
                                 const std::string& status, const std::string& now)
{
    SQLite::Statement s(db_, "INSERT INTO follows (follower_ref, followed_ref, status, created_at, "
                             "resolved_at) VALUES (?, ?, ?, ?, ?)");
    s.bind(1, followerRef);
    s.bind(2, followedRef);
    s.bind(3, status);
    s.bind(4, now);
    bindOptional(s, 5, status == kFollowActive ? std::optional(now) : std::nullopt);
    s.exec();
    return db_.getLastInsertRowid();
}

std::vector<FollowRow> FollowStore::select(const std::string& where, std::int64_t ref,
                                           const std::optional<std::string>& status)
{
    SQLite::Statement s(db_, std::string(kSelectFollows) + where + " ORDER BY f.id");
    s.bind(1, ref);
    if (status)
        s.bind(2, *status);
    std::vector<FollowRow> rows;
    while (s.executeStep())
        rows.push_back(readFollow(s));
    return rows;
}

std::vector<FollowRow> FollowStore::following(std::int64_t ref)
{
    return select(std::string("WHERE f.follower_ref = ? AND f.status <> '") + kFollowBlocked + "'",
                  ref, std::nullopt);
}

std::vector<FollowRow> FollowStore::followedWithStatus(std::int64_t ref, const std::string& status)
{
    return select("WHERE f.followed_ref = ? AND f.status = ?", ref, status);
}

void FollowStore::resolve(std::int64_t id, const std::string& status, const std::string& now,
                          const std::optional<std::string>& encryptedContact)
{
    SQLite::Statement s(db_, "UPDATE follows SET status = ?, resolved_at = ?, "
                             "encrypted_contact = ? WHERE id = ?");
    s.bind(1, status);
    s.bind(2, now);
    bindOptional(s, 3, encryptedContact);
    s.bind(4, id);
    s.exec();
}

void FollowStore::setContact(std::int64_t id, const std::string& encryptedContact)
{
    SQLite::Statement s(db_, "UPDATE follows SET encrypted_contact = ? WHERE id = ?");
    s.bind(1, encryptedContact);
    s.bind(2, id);
    s.exec();
}

void FollowStore::remove(std::int64_t id)
{
    SQLite::Statement s(db_, "DELETE FROM follows WHERE id = ?");
    s.bind(1, id);
    s.exec();
}

} // namespace vellumora::hub
