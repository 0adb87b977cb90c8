#include "store/schema/schema_steps.h"

#include "store/schema_sql.h"

namespace vellumora::core::store::schema {

// Schema of peers and relay mailboxes. Not yet filled: an empty step keeps the version numbers in place.
std::string networkStep()
{
    return "-- reserved\n";
}

} // namespace vellumora::core::store::schema
