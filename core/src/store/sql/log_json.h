#pragma once

#include <sqlite3.h>

namespace vellumora::core::store {

// The log rows' payloads, json_object(label, value, ...), written straight into the memory of the
// result: the same text as SQLite's json_object (and the same errors), with the runs of text that
// need no escape copied at once where SQLite's appends a character at a time. The operation log's
// triggers name json_object; their statements restated for many rows call this one instead on a
// connection that has it (setWiseTriggers).
constexpr const char* kLogJsonObject = "vl_log_json_object";

// Adds kLogJsonObject to the connection.
void addLogJsonObject(sqlite3* connection);

// Whether the connection has kLogJsonObject.
bool hasLogJsonObject(sqlite3* connection);

} // namespace vellumora::core::store
