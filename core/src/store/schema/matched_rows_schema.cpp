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

} // namespace vellumora::core::store::schema
