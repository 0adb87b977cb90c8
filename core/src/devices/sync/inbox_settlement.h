#pragma once

#include "core/devices/sync/sync_inbox.h"

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <vector>

namespace vellumora::core::devices {

// What becomes of operations as they arrive from a linked device, before the user sees them, in
// the receiving transaction:
//  - an operation that cannot be placed by identity is held with its reason;
//  - a later operation of the same device on the same row takes the place of the one waiting
//    (the row as the device has it now; an update keeps the row as it was before the first);
//  - one that would change nothing here leaves (the same row sent again, a change made here
//    too, a delete of what is gone): a backfill sent again asks nothing of the user;
//  - a decision of the device's user on a conflict about the row replaces what waits from it,
//    and applies where this device's row is still what that user decided on (or where it wins
//    over a decision taken here at the same time, sync_decisions.h); else it waits like any other.
class InboxSettlement
{
public:
    InboxSettlement(SQLite::Database& connection, const SyncedTables& tables)
        : db_(connection), tables_(tables)
    {
    }

    // An operation just stored in the inbox, as it was read.
    struct Received
    {
        std::int64_t inboxId = 0;
        CarriedOperation operation;
    };

    // Settles the operations `received` of `deviceId`, in order.
    void settle(std::int32_t deviceId, std::vector<Received> received);

private:
    SQLite::Database& db_;
    const SyncedTables& tables_;
};

} // namespace vellumora::core::devices
