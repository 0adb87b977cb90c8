#pragma once

#include <SQLiteCpp/Database.h>

#include <optional>
#include <string>

namespace vellumora::hub {

// Invite payloads stored behind a short code, so that an invite fits a short link. The payload is
// kept as the compact JSON text the library sent.
class InviteStore
{
public:
    explicit InviteStore(SQLite::Database& db) : db_(db) {}

    // False when the code is taken already (the caller draws another).
    bool insert(const std::string& code, const std::string& payload, const std::string& now);
    std::optional<std::string> find(const std::string& code);

private:
    SQLite::Database& db_;
};

} // namespace vellumora::hub
