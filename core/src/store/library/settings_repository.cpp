/*
 * Reads and writes single rows of the settings table, each call in its own db_.read or db_.write.
 */
#include "core/store/library/settings_repository.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::store {

std::optional<std::string> SettingsRepository::get(const std::string& key) const
{
    return db_.read([&](SQLite::Database& db) -> std::optional<std::string> {
        SQLite::Statement query(db, "SELECT value FROM settings WHERE key = ?");
        query.bind(1, key);
        // An absent key answers nullopt, which a caller can tell from a stored empty text.
        if (!query.executeStep())
            return std::nullopt;
        return query.getColumn(0).getString();
    });
}

void SettingsRepository::set(const std::string& key, const std::string& value)
{
    db_.write([&](SQLite::Database& db) {
        // Adds or replaces in one statement; ON CONFLICT needs key to be unique in the table.
        SQLite::Statement upsert(db, "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                                     "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
        upsert.bind(1, key);
        upsert.bind(2, value);
        upsert.exec();
    });
}

} // namespace vellumora::core::store
