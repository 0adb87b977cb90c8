#pragma once

#include "hub/directory/node_record.h"
#include "hub/security/credentials.h"

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::hub {

// A page of the public listing: listed libraries only, ordered by name.
struct DirectoryQuery
{
    std::int64_t limit = 20;
    std::int64_t offset = 0;
    std::optional<std::string> country;
    std::optional<std::int64_t> cityId;
    std::optional<std::string> search;
};

struct NodeCredentials
{
    std::int64_t ref = 0;
    std::vector<unsigned char> tokenDigest;
    std::vector<unsigned char> recoveryDigest;
};

class NodeStore
{
public:
    explicit NodeStore(SQLite::Database& db) : db_(db) {}

    std::optional<NodeRow> find(std::string_view nodeId);
    std::optional<NodeRow> findByRef(std::int64_t ref);
    std::optional<NodeCredentials> credentials(std::string_view nodeId);

    std::int64_t insert(const NodeFields& fields, const SecretDigest& token,
                        const SecretDigest& recovery, const std::string& now);
    void update(std::int64_t ref, const NodeFields& fields, const std::string& now);
    void replaceToken(std::int64_t ref, const SecretDigest& token);
    void remove(std::int64_t ref);
    // Records contact with the hub; skipped while the stored time is newer than staleBefore, so
    // that a busy library does not write on every request.
    void touch(std::int64_t ref, const std::string& now, const std::string& staleBefore);

    std::vector<NodeRow> list(const DirectoryQuery& query);

private:
    SQLite::Database& db_;
};

} // namespace vellumora::hub
