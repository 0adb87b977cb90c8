#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vellumora::core::store {

// The identities of synced rows (schema_sql.h, kIdentityColumn): 32 lower-case hexadecimal
// digits. A row made here gets a random one (the column's default, kNewRowIdentitySql).
//
// Rows that existed before rows had identities, on every installation of the library at once,
// are given one derived from what each installation holds alike for a row it shares with the
// others: its entity type, its creation time, and its place among the rows of the table made at
// that same time (by number; almost always the only one). Devices linked before then applied a
// row under the sender's number and creation time, and a library copied onto a device kept the
// creation times (not the numbers): a shared row gets the same identity on each, rows made apart
// get different ones.
constexpr const char* kNewRowIdentitySql = "lower(hex(randomblob(16)))";

std::string derivedRowIdentity(std::string_view entityType, std::string_view createdAt,
                               std::int64_t rank);

// derivedRowIdentity as the SQL function vl_derived_row_identity(type, created_at, rank).
constexpr const char* kDerivedRowIdentityFunction = "vl_derived_row_identity";
void addDerivedRowIdentityFunction(sqlite3* connection);

// Whether `text` has the form of an identity.
bool isRowIdentity(std::string_view text);

} // namespace vellumora::core::store
