/*
 * Builds the text of CREATE TRIGGER statements and runs none of them; the caller executes the
 * returned string. Each public function loops over INSERT, UPDATE and DELETE and joins three
 * statements into one string. The two log builders assemble a json_object expression for the
 * payload and pass it to logTrigger, which wraps it in the insert into operation_log. Table,
 * column and type names are pasted in without quoting, so they must be plain identifiers.
 */
#include "core/store/schema_sql.h"

#include <cctype>

namespace vellumora::core::store {

namespace {

std::string lower(std::string text)
{
    // The cast matters because std::tolower is undefined for negative char values.
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Pasted into the trigger as an expression, so SQLite evaluates it when the trigger fires, not
// when it is created.
constexpr const char* kNow = "strftime('%Y-%m-%dT%H:%M:%fZ', 'now')";

// The trigger that logs `event` on `table` with `payload` (SQL) for the row numbered `entityId`.
std::string logTrigger(const std::string& table, const std::string& entityType,
                       const std::string& event, const std::string& entityId,
                       const std::string& payload)
{
    // The entity type and event become quoted literals, while the entity id and payload stay bare
    // SQL that is evaluated for each row. For table books and event INSERT the trigger is named
    // books_oplog_insert, but the logged operation stays INSERT.
    return "CREATE TRIGGER " + table + "_oplog_" + lower(event) + " AFTER " + event + " ON " +
           table + " BEGIN INSERT INTO operation_log (entity_type, entity_id, operation, " +
           "payload, status, created_at) VALUES ('" + entityType + "', " + entityId + ", '" +
           event + "', " + payload + ", 'applied', " + kNow + "); END;\n";
}

} // namespace

std::string watermarkTriggers(const std::string& table)
{
    std::string sql;
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
        // Fires once per row, so a statement that changes five rows raises seq by five. Without a
        // row with id 1 the UPDATE matches nothing and raises no error.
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
        // SQLite offers only OLD in a delete trigger; for an update, NEW gives the values after
        // the change.
        const std::string row = std::string(event) == "DELETE" ? "OLD" : "NEW";
        std::string payload = "json_object(";
        if (!textIdColumn.empty())
            payload += "'_str_id', " + row + "." + textIdColumn;
        if (row == "OLD") {
            if (textIdColumn.empty())
                payload += "'id', OLD.id";
        } else {
            // A text key has already opened the argument list, so the first column then needs a
            // comma too: json_object('_str_id', NEW.code, 'title', NEW.title).
            bool first = textIdColumn.empty();
            for (const auto& column : columns) {
                payload += (first ? "'" : ", '") + column + "', NEW." + column;
                first = false;
            }
        }
        payload += ")";
        sql +=
            logTrigger(table, entityType, event, textIdColumn.empty() ? row + ".id" : "0", payload);
    }
    return sql;
}

namespace {

// "'column', ROW.column, ..." of the row's columns and the identities they refer to.
std::string rowEntries(const std::string& row, const std::vector<std::string>& columns,
                       const std::vector<LogReference>& references)
{
    // The columns must not be empty: reference entries always begin with a comma, and
    // identityLogTriggers puts another one before this text.
    std::string entries;
    for (const auto& column : columns)
        entries += (entries.empty() ? "'" : ", '") + column + "', " + row + "." + column;
    for (const auto& reference : references) {
        const std::string value = row + "." + reference.column;
        // A series_id column that refers to series gives '_ref_series_id', (SELECT r.uid FROM
        // series r WHERE r.id = NEW.series_id). A null reference matches no row and so yields
        // null.
        entries += std::string(", '") + LogPayload::referencePrefix + reference.column + "', " +
                   (reference.textKeyed ? value
                                        : "(SELECT r." + std::string(kIdentityColumn) + " FROM " +
                                              reference.table + " r WHERE r.id = " + value + ")");
    }
    return entries;
}

} // namespace

std::string identityLogTriggers(const std::string& table, const std::string& entityType,
                                const std::vector<std::string>& columns,
                                const std::vector<LogReference>& references,
                                const std::string& textIdColumn)
{
    std::string sql;
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
        const std::string row = std::string(event) == "DELETE" ? "OLD" : "NEW";
        std::string payload = std::string("json_object('") + LogPayload::identity + "', " + row +
                              "." + (textIdColumn.empty() ? kIdentityColumn : textIdColumn);
        if (!textIdColumn.empty())
            payload += std::string(", '") + LogPayload::textKey + "', " + row + "." + textIdColumn;
        payload += ", " + rowEntries(row, columns, references);
        // SQLite embeds the result of an inner json_object as a nested object, not as a quoted
        // string.
        if (std::string(event) == "UPDATE")
            payload += std::string(", '") + LogPayload::before + "', json_object(" +
                       rowEntries("OLD", columns, references) + ")";
        payload += ")";
        sql +=
            logTrigger(table, entityType, event, textIdColumn.empty() ? row + ".id" : "0", payload);
    }
    return sql;
}

} // namespace vellumora::core::store
