#include "core/store/schema/schema_steps.h"

namespace vellumora::core::store::schema {

// Rows that two linked devices made apart and that the rules of the rows make one (two shelves of
// one name under one parent): both devices keep the lesser identity, and the other one stays
// here as a name of the same row, for the operations that were sent with it before the devices
// knew. Not user data: no watermark or log triggers.
std::string matchedRowsStep()
{
    return R"SQL(
CREATE TABLE device_sync_matched (
    uid     TEXT PRIMARY KEY,
    same_as TEXT NOT NULL
) WITHOUT ROWID;
)SQL";
}

// A row a linked device sent that the user rejected here, as it came: what the device sends
// later that refers to it (a copy of a rejected book, a sub-shelf of a rejected shelf) waits for
// the user to bring it back or to drop it on both devices, never for a row that is not coming.
// Not user data: no watermark or log triggers.
std::string rejectedRowsStep()
{
    return R"SQL(
CREATE TABLE device_sync_rejected (
    uid         TEXT PRIMARY KEY,
    entity_type TEXT NOT NULL,
    payload     TEXT NOT NULL,
    rejected_at TEXT NOT NULL
) WITHOUT ROWID;
)SQL";
}

} // namespace vellumora::core::store::schema
