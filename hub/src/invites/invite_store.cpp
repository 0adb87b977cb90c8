#include "hub/invites/invite_store.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::hub {

bool InviteStore::insert(const std::string& code, const std::string& payload,
                         const std::string& now)
{
    SQLite::Statement insert(db_, "INSERT OR IGNORE INTO invite_links (code, payload, created_at) "
                                  "VALUES (?, ?, ?)");
    insert.bind(1, code);
    insert.bind(2, payload);
    insert.bind(3, now);
    return insert.exec() == 1;
}

std::optional<std::string> InviteStore::find(const std::string& code)
{
    SQLite::Statement query(db_, "SELECT payload FROM invite_links WHERE code = ?");
    query.bind(1, code);
    if (!query.executeStep())
        return std::nullopt;
    return query.getColumn(0).getString();
}

} // namespace vellumora::hub
