#include "store/schema/schema_steps.h"

#include "store/schema/engagement_schema.h"
#include "store/schema_sql.h"

namespace vellumora::core::store::schema {

// Schema of the library's account data. Not yet filled: an empty step keeps the version numbers in place.
std::string accountStep()
{
    return std::string("-- reserved\n") +
           // Gamification and notification tables (engagement_schema.cpp); keep them last.
           gamificationTables() + notificationRetiredKeyTables();
}

} // namespace vellumora::core::store::schema
