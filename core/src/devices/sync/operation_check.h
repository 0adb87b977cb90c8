#pragma once

#include "core/devices/sync/local_rows.h"

#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::devices {

// How a received operation stands against this device's rows as they are now.
enum class ReviewState {
    ready,    // approving applies it as it stands
    conflict, // the row was changed (or deleted) on both sides: the user chooses
    held,     // it cannot apply yet (or ever): approving it is refused
};

const char* stateText(ReviewState state);

// A shared column that differs between this device's row and the operation's.
struct FieldChange
{
    std::string field;
    RowJson here;
    RowJson incoming;
    std::optional<RowJson> base; // the sender's value before its change, when known
};

struct OperationCheck
{
    ReviewState state = ReviewState::ready;
    std::optional<HoldReason> reason;
    std::optional<LocalRows::Found> local;
    std::vector<FieldChange> changes;
    // An update's shared columns that approving writes (the incoming value for each).
    std::vector<std::string> writes;
    // Applying it would change nothing here.
    bool noOp = false;
    // A shelf that would bear a sibling's name: the name it takes when the user keeps both.
    std::optional<std::string> freeName;
    // The identity of this device's sibling that takes `freeName` instead, when it is the greater
    // of the two: both devices rename the same shelf, whichever side the clash is seen from.
    std::optional<std::string> renamesSibling;

    // Checks `operation` against this device's rows. An update is a plain follow-up where this
    // device's row still holds what the sender's held before its change, and a conflict where
    // both changed a column; a delete of a row changed here since the sender saw it, or that
    // takes an active loan with it, is for the user to decide; an operation whose row (or a row
    // it refers to) is not here is held.
    static OperationCheck of(LocalRows& rows, const SyncedTables& tables,
                             const CarriedOperation& operation);
};

} // namespace vellumora::core::devices
