#pragma once

#include "core/base/core_error.h"
#include "core/devices/sync/operation_check.h"
#include "core/store/collections/shelf_paths.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <map>
#include <memory>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::devices {

// One operation as it travels between linked devices: as the sender's operation log recorded it.
struct SyncOperation
{
    std::int64_t id = 0; // its id in the sender's queue
    std::string entityType;
    std::int64_t entityId = 0; // the sender's number of the row; never used to find it here
    std::string operation;     // "INSERT", "UPDATE" or "DELETE"
    std::optional<std::string> payload;
    std::string createdAt;
};

// An operation that cannot apply yet: a row it names is not on this device.
class HeldOperation : public CoreError
{
public:
    explicit HeldOperation(HoldReason reason) : CoreError(reason.detail), reason_(std::move(reason))
    {
    }
    const HoldReason& reason() const { return reason_; }

private:
    HoldReason reason_;
};

// Writes another device's rows into this device's tables, by identity: a new row takes this
// device's next number, a change or a delete goes to the row of that identity here, and every
// reference is turned into this device's row of the identity it carries (HeldOperation when
// there is none). Only shared columns are written (SyncedTable::sharedColumns), each value bound,
// within this device's text limits; the columns that belong to this device get its own values.
// Derived data is kept in step: a shelf's folded name, a book's subject index. Runs inside the
// caller's transaction; throws CoreError with the reason a write is refused.
class OperationApplier
{
public:
    OperationApplier(SQLite::Database& connection, const SyncedTables& tables, LocalRows& rows)
        : db_(connection), tables_(tables), rows_(rows)
    {
    }

    void insert(const SyncedTable& table, const std::string& identity, const CarriedRow& row);
    // Writes `columns` of `row`; a bookkeeping column keeps the later of both times.
    void update(const SyncedTable& table, const std::string& identity, const CarriedRow& row,
                const std::vector<std::string>& columns);
    void remove(const SyncedTable& table, const std::string& identity);

    // This device's own value of the local column `column` (SyncedTable::isLocalColumn) of a row
    // made here from another device's row: the SQL of the value and what its "?" binds, if it
    // has one. Never what the other device's row holds there.
    struct LocalValue
    {
        std::string sql;
        std::optional<RowJson> bound;
    };
    LocalValue localValue(const std::string& column);
    // Whether this device's `table` has the column `column`.
    bool hasColumn(const std::string& table, const std::string& column);

    // A shelf of the other device that bears the name of this device's shelf under the same
    // parent is that shelf: both keep the lesser identity (and the row of the device that made
    // it), the other one stays known as a name of it. False when there is no such shelf here.
    bool matchShelf(const SyncedTable& table, const std::string& identity, const CarriedRow& row);
    // Before a shelf moves under one of its own sub-shelves (`check` found it so and the user
    // took the move): the sub-shelf in the way takes the shelf's place here, so no shelf is its
    // own ancestor.
    void makeWayFor(const CarriedOperation& operation, const OperationCheck& check);
    // Makes again, from this device's operation log, the rows that `operation` refers to and
    // that this device deleted (and what they need in turn): a loan of a copy deleted here
    // brings back the copy and its book. A row the user rejected here comes as the device sent
    // it. HeldOperation when neither is known any more.
    void bringBackWhatItNeeds(const CarriedOperation& operation);
    // Applies `operation` to a shelf that would then bear a sibling's name (`check` found it so)
    // with the shelf named as `check` found free there instead: both shelves stay.
    // When it is this device's sibling that takes the free name (OperationCheck::renamesSibling)
    // the sibling is renamed here first (a change of this device's own, for every linked device)
    // and the operation then applies as it came.
    void applyBesideSibling(const CarriedOperation& operation, const OperationCheck& check);
    void renameSiblingFor(const CarriedOperation& operation, const OperationCheck& check);

    // Applies `operation` as `check` found it against this device's rows, taking the incoming row
    // where both changed it.
    void apply(const CarriedOperation& operation, const OperationCheck& check);

private:
    // The value a column of this device's row takes for `column` of `row`.
    RowJson valueFor(const SyncedTable& table, const std::string& column, const CarriedRow& row);
    void reindexSubjects(const SyncedTable& table, const std::string& identity);
    // This installation's library row (made first when there is none): what a copy, a loan or
    // a contact made here from another device's row names, never that device's number.
    std::int64_t libraryRow();
    // The rules of the rows for the shelf `row` would be (`self`: this device's number of it).
    void checkShelf(const SyncedTable& table, const CarriedRow& row,
                    std::optional<std::int64_t> self);
    void bringBack(const SyncedTable& table, const std::string& identity, int depth);
    // The books on the shelves that changed follow them (store::ShelfPaths), and what that
    // changes goes to every linked device, the sender's included: the sender may lack some of
    // those books (made here since it moved the shelf), and those it changed itself arrive there
    // as no change.
    void followEverywhere(store::ShelfPaths& paths);

    SQLite::Database& db_;
    const SyncedTables& tables_;
    LocalRows& rows_;
    std::map<std::string, bool> columns_;
    std::optional<std::int64_t> library_;
};

} // namespace vellumora::core::devices
