#include "core/store/library/library_data.h"

#include "core/devices/sync/link_level.h"
#include "core/store/library/operation_log_repository.h"
#include "core/transfer/catalogue_tables.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::store {

std::optional<std::string> LibraryData::changeWatermark() const
{
    return db_.read([](SQLite::Database& db) { return changeWatermarkIn(db); });
}

std::optional<std::string> LibraryData::changeWatermarkIn(SQLite::Database& db)
{
    SQLite::Statement query(db, "SELECT seq, changed_at FROM user_data_watermark WHERE id = 1");
    if (!query.executeStep() || query.getColumn(0).getInt64() == 0)
        return std::nullopt;
    return query.getColumn(1).getString() + "#" + std::to_string(query.getColumn(0).getInt64());
}

void LibraryData::wipe()
{
    db_.write([](SQLite::Database& db) {
        // The whole catalogue: copies, collections, contacts, loans and sales with the books, so
        // that nothing is left pointing at a book that is gone.
        transfer::CatalogueTables::clearIn(db);
        // Children first, so that the cascades have nothing left to do.
        db.exec("DELETE FROM book_notes");
        db.exec("DELETE FROM book_subjects");
        db.exec("DELETE FROM books");
        db.exec("DELETE FROM tags");
        // Game results are the library's own history too; a reset leaves no scores behind.
        db.exec("DELETE FROM game_scores");
        db.exec("DELETE FROM game_achievements");
        db.exec("DELETE FROM game_leaderboard_rows");
        // Last: the deletes above logged themselves. A wiped library keeps no history of rows it
        // no longer has; entry ids go on from where they were, so the viewer never confuses an
        // old entry with a new one.
        OperationLogRepository::clear(db);
        // What waits to go to the linked devices described the library that is gone (and the
        // deletes above): nothing of it is sent. Each link is brought level instead, and this
        // library takes back what the devices hold.
        db.exec("DELETE FROM device_sync_outbox");
        devices::LinkLevel::markAll(db, devices::LinkLevel::kReset);
    });
}

} // namespace vellumora::core::store
