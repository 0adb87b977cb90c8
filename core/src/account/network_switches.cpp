#include "core/account/network_switches.h"

#include <SQLiteCpp/Statement.h>
#include <nlohmann/json.hpp>

#include <set>

namespace vellumora::core::account {

NetworkSwitches NetworkSwitches::read(SQLite::Database& db)
{
    NetworkSwitches switches;
    SQLite::Statement query(db, "SELECT value FROM settings WHERE key = 'enabled_modules'");
    if (!query.executeStep())
        return switches;
    const auto list = nlohmann::json::parse(query.getColumn(0).getString(), nullptr, false);
    if (!list.is_array())
        return switches;
    std::set<std::string> on;
    for (const auto& name : list)
        if (name.is_string())
            on.insert(name.get<std::string>());
    switches.connectionValidation = on.contains("connection_validation");
    switches.autoApproveLoans = on.contains("auto_approve_loans");
    switches.allowLibraryCaching = on.contains("allow_library_caching");
    return switches;
}

NetworkSwitches NetworkSwitches::read(store::Database& db)
{
    return db.read([](SQLite::Database& c) { return read(c); });
}

} // namespace vellumora::core::account
