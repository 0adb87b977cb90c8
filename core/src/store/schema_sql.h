#pragma once

#include <string>
#include <vector>

namespace vellumora::core::store {

// SQL pieces shared by the schema migrations. Released migrations call them: keep the SQL they
// write as it is, and add a new helper rather than changing an old one.

// The three triggers that make every insert, update and delete of `table` move the change
// watermark (user_data_watermark), so every writer, whether a bridge call or an HTTP endpoint,
// marks the data as changed for the automatic backup.
std::string watermarkTriggers(const std::string& table);

// The three triggers that append one operation_log entry for every insert, update and delete of
// `table`, inside the writer's own transaction. The entry names `entityType` and the row's
// integer `id`; the payload is a JSON object of `columns` (the new values, or only "id" for a
// delete). Tables keyed by text pass `textIdColumn`: the entry's entity id is then 0 and the
// payload carries the key as "_str_id".
std::string operationLogTriggers(const std::string& table, const std::string& entityType,
                                 const std::vector<std::string>& columns,
                                 const std::string& textIdColumn = {});

// The keys of an operation log payload written by identityLogTriggers, beside the columns.
struct LogPayload
{
    // The row's identity: the same on every installation that holds the row.
    static constexpr const char* identity = "_uid";
    // Before a reference column's name: the identity of the row it refers to (null when that row
    // is gone, as in a delete that a deleted parent cascaded to).
    static constexpr const char* referencePrefix = "_ref_";
    // An update's row as it was before, with its references.
    static constexpr const char* before = "_before";
    // The key of a table keyed by text (as operationLogTriggers writes it).
    static constexpr const char* textKey = "_str_id";
};

// The column that holds a row's identity in a table keyed by an integer.
constexpr const char* kIdentityColumn = "uid";

// A column of a logged table that refers to a row of another logged table (or of the same).
struct LogReference
{
    std::string column;
    std::string table;
    // The referenced table is keyed by text: its key is its identity.
    bool textKeyed = false;
};

// As operationLogTriggers, for tables whose rows have an identity (kIdentityColumn, or the text
// key): every payload carries the row's identity and, for each of `references`, the identity of
// the row it refers to, read while the entry is written. An insert's payload holds the new row, a
// delete's the whole row as it was, an update's the new row and, under LogPayload::before, the
// row as it was.
std::string identityLogTriggers(const std::string& table, const std::string& entityType,
                                const std::vector<std::string>& columns,
                                const std::vector<LogReference>& references = {},
                                const std::string& textIdColumn = {});

} // namespace vellumora::core::store
