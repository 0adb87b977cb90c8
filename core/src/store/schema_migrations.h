#pragma once

#include <SQLiteCpp/Database.h>

namespace vellumora::core::store {

// The schema version this build writes (PRAGMA user_version after migrating).
int latestSchemaVersion();

// Applies, in order and each in its own transaction, every migration above the file's
// user_version. A file written by a newer build is refused with a CoreError naming its
// "schema_version", rather than being changed.
void migrateSchema(SQLite::Database& db);
// As migrateSchema, up to `version` only: a library as an earlier build left it (tests).
void migrateSchemaTo(SQLite::Database& db, int version);

} // namespace vellumora::core::store
