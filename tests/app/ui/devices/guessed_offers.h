#pragma once

// Strangers' wrong codes as an installation's listener counts them, against its open offers in
// the database `file`: the listener's own tests send them for real, from sources of their own.

#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace vellumora::testing {

// Runs `sql` on the database `file` (its core keeps it open).
inline void execOnFile(const QString& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

inline void strangersGuessedOffers(const QString& file, int wrongCodes)
{
    execOnFile(file, "UPDATE pairing_offers SET failed_attempts = " + std::to_string(wrongCodes) +
                         " WHERE used_at IS NULL");
}

} // namespace vellumora::testing
