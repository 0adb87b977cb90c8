#include "core/store/schema_sql.h"

#include <cctype>

namespace vellumora::core::store {

namespace {

std::string lower(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

constexpr const char* kNow = "strftime('%Y-%m-%dT%H:%M:%fZ', 'now')";

} // namespace

std::string watermarkTriggers(const std::string& table)
{
    std::string sql;
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
        sql += "CREATE TRIGGER " + table + "_changed_" + lower(event) + " AFTER " + event + " ON " +
               table +
               " BEGIN UPDATE user_data_watermark SET seq = seq + 1, changed_at = "
               "strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = 1; END;\n";
    }
    return sql;
}

std::string operationLogTriggers(const std::string& table, const std::string& entityType,
                                 const std::vector<std::string>& columns,
                                 const std::string& textIdColumn)
{
    std::string sql;
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
        const std::string row = std::string(event) == "DELETE" ? "OLD" : "NEW";
        std::string payload = "json_object(";
        if (!textIdColumn.empty())
            payload += "'_str_id', " + row + "." + textIdColumn;
        if (row == "OLD") {
            if (textIdColumn.empty())
                payload += "'id', OLD.id";
        } else {
            bool first = textIdColumn.empty();
            for (const auto& column : columns) {
                payload += (first ? "'" : ", '") + column + "', NEW." + column;
                first = false;
            }
        }
        payload += ")";
        const std::string entityId = textIdColumn.empty() ? row + ".id" : "0";
        sql += "CREATE TRIGGER " + table + "_oplog_" + lower(event) + " AFTER " + event + " ON " +
               table + " BEGIN INSERT INTO operation_log (entity_type, entity_id, operation, " +
               "payload, status, created_at) VALUES ('" + entityType + "', " + entityId + ", '" +
               event + "', " + payload + ", 'applied', " + kNow + "); END;\n";
    }
    return sql;
}

} // namespace vellumora::core::store
