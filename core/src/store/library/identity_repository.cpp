/*
 * Moves StoredIdentity values between memory and two tables: identities, looked up by library
 * uuid, and identity_archive, which only gains rows here. find() and save() open a transaction and
 * pass its connection to findIn() and saveIn(), which hold the SQL. Code already inside a write()
 * must call those two directly, because write() does not nest. archive() commits in a write of its
 * own, apart from the save() that follows it. Keys and sealed secrets pass through as plain bytes;
 * nothing here seals, opens or checks them.
 */
#include "core/store/library/identity_repository.h"

#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::store {

namespace {
std::vector<std::uint8_t> blob(const SQLite::Statement& s, int i)
{
    // Copied into a vector because SQLite's pointer is good only until the statement steps, resets
    // or goes. An empty or NULL column gives a null pointer and 0 bytes, hence an empty vector.
    const auto column = s.getColumn(i);
    const auto* p = static_cast<const std::uint8_t*>(column.getBlob());
    return std::vector<std::uint8_t>(p, p + column.getBytes());
}
} // namespace

std::optional<StoredIdentity> IdentityRepository::find(const std::string& libraryUuid) const
{
    return db_.read([&](SQLite::Database& db) { return findIn(db, libraryUuid); });
}

void IdentityRepository::save(const StoredIdentity& identity)
{
    db_.write([&](SQLite::Database& db) { saveIn(db, identity); });
}

std::optional<StoredIdentity> IdentityRepository::findIn(SQLite::Database& db,
                                                         const std::string& libraryUuid)
{
    SQLite::Statement query(db,
                            "SELECT format, ed25519_public, x25519_public, nonce, "
                            "sealed_secrets, created_at FROM identities WHERE library_uuid = ?");
    query.bind(1, libraryUuid);
    if (!query.executeStep())
        return std::nullopt;
    StoredIdentity identity;
    identity.libraryUuid = libraryUuid;
    // Result columns count from 0, in the order of the SELECT list, while bind() counts from 1.
    // Changing the list means renumbering these reads.
    identity.format = query.getColumn(0).getInt();
    identity.ed25519Public = blob(query, 1);
    identity.x25519Public = blob(query, 2);
    identity.nonce = blob(query, 3);
    identity.sealedSecrets = blob(query, 4);
    identity.createdAt = query.getColumn(5).getString();
    return identity;
}

void IdentityRepository::saveIn(SQLite::Database& db, const StoredIdentity& identity)
{
    // On a conflict REPLACE deletes the old row and inserts a new one, it does not merge: a column
    // left out of this list would fall back to its default.
    SQLite::Statement upsert(
        db, "INSERT OR REPLACE INTO identities (library_uuid, format, ed25519_public, "
            "x25519_public, nonce, sealed_secrets, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
    upsert.bind(1, identity.libraryUuid);
    upsert.bind(2, identity.format);
    upsert.bind(3, identity.ed25519Public.data(), static_cast<int>(identity.ed25519Public.size()));
    upsert.bind(4, identity.x25519Public.data(), static_cast<int>(identity.x25519Public.size()));
    upsert.bind(5, identity.nonce.data(), static_cast<int>(identity.nonce.size()));
    upsert.bind(6, identity.sealedSecrets.data(), static_cast<int>(identity.sealedSecrets.size()));
    upsert.bind(7, identity.createdAt);
    upsert.exec();
}

void IdentityRepository::archive(const StoredIdentity& identity,
                                 const std::optional<std::string>& keyFileCopy)
{
    db_.write([&](SQLite::Database& db) {
        SQLite::Statement insert(
            db, "INSERT INTO identity_archive (library_uuid, format, ed25519_public, "
                "x25519_public, nonce, sealed_secrets, created_at, archived_at, key_file_copy) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, identity.libraryUuid);
        insert.bind(2, identity.format);
        insert.bind(3, identity.ed25519Public.data(),
                    static_cast<int>(identity.ed25519Public.size()));
        insert.bind(4, identity.x25519Public.data(),
                    static_cast<int>(identity.x25519Public.size()));
        insert.bind(5, identity.nonce.data(), static_cast<int>(identity.nonce.size()));
        insert.bind(6, identity.sealedSecrets.data(),
                    static_cast<int>(identity.sealedSecrets.size()));
        insert.bind(7, identity.createdAt);
        // The time of archiving; created_at above stays the identity's own.
        insert.bind(8, utcNowText());
        // Without a copy the column is bound to NULL, which stays distinct from an empty path.
        if (keyFileCopy)
            insert.bind(9, *keyFileCopy);
        else
            insert.bind(9);
        insert.exec();
    });
}

} // namespace vellumora::core::store
