#pragma once

#include "core/devices/sync/local_rows.h"

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <string>

namespace vellumora::core::devices {

// The user's decision on a conflict wins on both devices: it travels to the device the operation
// came from as an operation of its own (marked with the decision's time), which settles that
// device's matching operation there (inbox_settlement.h): the row ends as the user chose on both.
// When both users decide on the same row before either decision arrived, the later decision wins
// on both (by the deciding devices' clocks; at the same instant, that of the device whose signing
// key is the greater), so the outcome is the same whichever arrives first. Each decision taken
// here is kept (device_sync_decisions) until the other device's decision on the row arrives.
class SyncDecisions
{
public:
    SyncDecisions(SQLite::Database& connection, LocalRows& rows) : db_(connection), rows_(rows) {}

    // The user took `incoming` from `deviceId` (`tookIncoming`, already applied) or kept this
    // device's row: queues the decision for the device and keeps its time.
    void decided(std::int32_t deviceId, const CarriedOperation& incoming, bool tookIncoming);

    enum class Standing {
        none,   // no decision of ours on the row waits
        ours,   // ours wins: the device takes it when it arrives there
        theirs, // theirs wins
    };
    // A decision of `deviceId` on the row `identity` arrived: how it stands against ours, which
    // is forgotten either way.
    Standing against(std::int32_t deviceId, const std::string& identity,
                     const CarriedDecision& theirs);

private:
    SQLite::Database& db_;
    LocalRows& rows_;
};

} // namespace vellumora::core::devices
