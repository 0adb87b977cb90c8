#include "store/schema/schema_steps.h"

#include "store/schema_sql.h"

namespace vellumora::core::store::schema {

// Schema of linked devices and device sync. Not yet filled: an empty step keeps the version numbers in place.
std::string devicesStep()
{
    return "-- reserved\n";
}

} // namespace vellumora::core::store::schema
