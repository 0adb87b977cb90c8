#pragma once

#include "core/store/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::store {

// One library's identity as stored: public keys in clear, the secret keys sealed (by
// crypto::IdentityVault) so that the file alone never gives them away.
struct StoredIdentity
{
    std::string libraryUuid;
    int format = 0;
    std::vector<std::uint8_t> ed25519Public;
    std::vector<std::uint8_t> x25519Public;
    std::vector<std::uint8_t> nonce;
    std::vector<std::uint8_t> sealedSecrets;
    std::string createdAt;
};

class IdentityRepository
{
public:
    explicit IdentityRepository(Database& db) : db_(db) {}

    std::optional<StoredIdentity> find(const std::string& libraryUuid) const;
    // Inserts or replaces the identity of `identity.libraryUuid`.
    void save(const StoredIdentity& identity);
    // The same inside a caller's transaction.
    static std::optional<StoredIdentity> findIn(SQLite::Database& connection,
                                                const std::string& libraryUuid);
    static void saveIn(SQLite::Database& connection, const StoredIdentity& identity);
    // Keeps `identity` in the archive, with the path of the copy of its key file when one was
    // made, before a new identity replaces it.
    void archive(const StoredIdentity& identity, const std::optional<std::string>& keyFileCopy);

private:
    Database& db_;
};

} // namespace vellumora::core::store
