#pragma once

#include "core/store/database.h"

#include <cstdint>
#include <optional>

namespace vellumora::core::devices {

// Queues the library's existing data for the linked devices that have not received it yet (new
// devices, and all of them after a reset): one "INSERT" operation per row of every synced table,
// parents first, carrying the same payload the operation log would. Changes logged before that
// are already queued by the log trigger; the snapshot comes after them, so the device ends with
// the current rows. Answers how many operations were queued.
class SyncBackfill
{
public:
    explicit SyncBackfill(store::Database& db) : db_(db) {}

    std::uint32_t run();
    // The same inside a caller's write transaction, for one device only when given.
    static std::uint32_t runIn(SQLite::Database& connection,
                               std::optional<std::int32_t> deviceId = {});

private:
    store::Database& db_;
};

} // namespace vellumora::core::devices
