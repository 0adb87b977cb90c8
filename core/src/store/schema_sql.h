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

} // namespace vellumora::core::store
