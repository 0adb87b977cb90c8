/*
 * Keeps the installation's library row and the matching name setting in step. apply() checks the
 * texts, then in one write transaction finds or inserts the row, lays the given fields over it and
 * writes the whole row back. As the read and the update share that transaction, two changes
 * arriving together cannot undo each other's fields. current() uses the same look-up, so both work
 * on the same row.
 */
#include "core/store/library/library_repository.h"

#include "core/store/sql/sql_values.h"
#include "core/store/sql/text_limits.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::store {

namespace {

constexpr const char* kLibraryNameSetting = "library_name";
constexpr const char* kDefaultName = "My Library";

std::optional<LibraryRecord> findCurrent(SQLite::Database& db)
{
    // Should there be several rows, the lowest id wins, so repeated calls settle on the same one.
    SQLite::Statement query(db, "SELECT id, name, description, profile_type, theme, latitude, "
                                "longitude, share_location, show_borrowed_books FROM libraries "
                                "ORDER BY id LIMIT 1");
    if (!query.executeStep())
        return std::nullopt;
    LibraryRecord row;
    row.id = query.getColumn(0).getInt64();
    row.name = query.getColumn(1).getString();
    row.description = columnText(query, 2);
    row.profileType = query.getColumn(3).getString();
    row.theme = columnText(query, 4);
    row.latitude = columnReal(query, 5);
    row.longitude = columnReal(query, 6);
    row.shareLocation = query.getColumn(7).getInt() != 0;
    row.showBorrowedBooks = query.getColumn(8).getInt() != 0;
    return row;
}

std::optional<std::string> nameSetting(SQLite::Database& db)
{
    SQLite::Statement query(db, "SELECT value FROM settings WHERE key = ?");
    query.bind(1, kLibraryNameSetting);
    // Only a missing setting gives nothing. One stored as an empty string comes back as such, and
    // apply() then does not fall back to the default name.
    if (!query.executeStep())
        return std::nullopt;
    return query.getColumn(0).getString();
}

template <class T> void keepOr(T& stored, const std::optional<T>& given)
{
    if (given)
        stored = *given;
}

template <class T> void keepOr(std::optional<T>& stored, const std::optional<T>& given)
{
    // For fields that may be NULL. Presence is tested, not value: a given latitude of 0.0 replaces
    // 48.5, while an empty one keeps 48.5. So a stored value can be replaced this way but not
    // cleared.
    if (given)
        stored = given;
}

} // namespace

std::optional<LibraryRecord> LibraryRepository::current() const
{
    return db_.read([](SQLite::Database& db) { return findCurrent(db); });
}

LibraryRecord LibraryRepository::apply(const LibraryChange& change)
{
    // Done before write(), so the checks hold up no other writer.
    TextLimits::check("name", change.name);
    TextLimits::check("description", change.description);
    TextLimits::check("profile_type", change.profileType);
    TextLimits::check("theme", change.theme);
    return db_.write([&](SQLite::Database& db) {
        // Taken once, so a new row gets the same created_at and updated_at, even after the UPDATE
        // below.
        const auto now = utcNowText();
        auto existing = findCurrent(db);
        LibraryRecord row;
        if (existing) {
            row = *existing;
        } else {
            // The INSERT gives only the name and the times. The UPDATE below then fills the other
            // configuration columns from LibraryRecord, so its initial values, such as
            // "individual", decide what a new row holds, not the table's defaults.
            row.name = nameSetting(db).value_or(kDefaultName);
            SQLite::Statement insert(db, "INSERT INTO libraries (name, created_at, updated_at) "
                                         "VALUES (?1, ?2, ?2)");
            insert.bind(1, row.name);
            insert.bind(2, now);
            insert.exec();
            row.id = db.getLastInsertRowid();
        }
        keepOr(row.name, change.name);
        keepOr(row.description, change.description);
        keepOr(row.profileType, change.profileType);
        keepOr(row.theme, change.theme);
        keepOr(row.latitude, change.latitude);
        keepOr(row.longitude, change.longitude);
        keepOr(row.shareLocation, change.shareLocation);
        keepOr(row.showBorrowedBooks, change.showBorrowedBooks);

        // Every configuration column is written from the merged row, changed or not, and
        // updated_at moves even for an empty change.
        SQLite::Statement update(
            db, "UPDATE libraries SET name = ?2, description = ?3, profile_type = ?4, theme = ?5, "
                "latitude = ?6, longitude = ?7, share_location = ?8, show_borrowed_books = ?9, "
                "updated_at = ?10 WHERE id = ?1");
        update.bind(1, row.id);
        update.bind(2, row.name);
        bindOptional(update, 3, row.description);
        update.bind(4, row.profileType);
        bindOptional(update, 5, row.theme);
        bindOptional(update, 6, row.latitude);
        bindOptional(update, 7, row.longitude);
        bindBool(update, 8, row.shareLocation);
        bindBool(update, 9, row.showBorrowedBooks);
        update.bind(10, now);
        update.exec();

        // Only a given name reaches the setting: a row created with the default name leaves the
        // settings table as it was.
        if (change.name) {
            SQLite::Statement setting(db, "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                                          "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
            setting.bind(1, kLibraryNameSetting);
            setting.bind(2, row.name);
            setting.exec();
        }
        return row;
    });
}

} // namespace vellumora::core::store
