#pragma once

#include "core/store/database.h"

namespace vellumora::core::account {

// The switches of the application's module list that decide what this library does for other
// libraries:
//   "connection_validation"  on: a new connection waits for the user; off: it is active once the
//                            other library proved its key
//   "auto_approve_loans"     a borrow request of an active peer is accepted at once when a copy
//                            is available
//   "allow_library_caching"  peers may keep a copy of this library's catalogue
// Until the application sent a list (a headless core), connections wait, nothing is accepted by
// itself and caching is allowed: what the core did before it read the list.
struct NetworkSwitches
{
    bool connectionValidation = true;
    bool autoApproveLoans = false;
    bool allowLibraryCaching = true;

    static NetworkSwitches read(SQLite::Database& db);
    static NetworkSwitches read(store::Database& db);
};

} // namespace vellumora::core::account
