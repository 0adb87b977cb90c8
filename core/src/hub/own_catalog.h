#pragma once

#include "core/hub/hub_client.h"
#include "core/store/database.h"

namespace vellumora::core::hub {

// The own catalogue as it is published in the hub directory: one entry per distinct ISBN of the
// books that are not private, in the library's order, with title, author, an http(s) cover
// address and the date added. Private books and local cover files never leave the library; texts
// longer than the hub keeps are cut at a character boundary rather than refusing the whole list.
class OwnCatalog
{
public:
    // {"entries": […]}
    static Json publication(store::Database& db);
};

} // namespace vellumora::core::hub
