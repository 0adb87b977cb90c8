#include "core/devices/sync/inbox_settlement.h"

#include "core/devices/sync/sync_decisions.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::devices {

namespace {

constexpr int kSettlingPasses = 4;

// Whether two rows of `table` hold the same shared values (their bookkeeping aside).
bool sameRow(const SyncedTable& table, const CarriedRow& a, const CarriedRow& b)
{
    for (const auto& column : table.sharedColumns())
        if (!SyncedTable::isBookkeeping(column) &&
            !sameValue(a.shared(table, column), b.shared(table, column)))
            return false;
    return true;
}

// `later` of the same device on the same row as `earlier`, which waits unapplied: what the two
// come to. None when nothing is left to do (a row made and deleted there, never here).
std::optional<CarriedOperation> combined(LocalRows& rows, const CarriedOperation& earlier,
                                         CarriedOperation later)
{
    if (earlier.operation == "DELETE")
        return later;
    if (earlier.operation == "INSERT") {
        if (later.operation == "DELETE")
            return rows.find(*later.table, later.identity) ? std::optional(std::move(later))
                                                           : std::nullopt;
        later.operation = "INSERT";
        later.before.reset();
        return later;
    }
    // An update waits: the row as it was before it is the base of whatever follows.
    later.before = earlier.before;
    if (later.operation == "INSERT")
        later.operation = "UPDATE";
    return later;
}

class Settling
{
public:
    Settling(SQLite::Database& db, const SyncedTables& tables, std::int32_t deviceId)
        : db_(db), deviceId_(deviceId), tables_(tables), rows_(db, tables_), inbox_(db),
          decisions_(db, rows_), applier_(db, tables_, rows_)
    {
    }

    std::optional<CarriedOperation> read(const InboxEntry& entry)
    {
        if (entry.holdReason || !entry.entityUid)
            return std::nullopt;
        auto read = CarriedOperation::read(tables_, entry.operation.entityType,
                                           entry.operation.operation, entry.operation.payload);
        if (auto* op = std::get_if<CarriedOperation>(&read))
            return std::move(*op);
        return std::nullopt;
    }

    void change(std::int64_t entryId, CarriedOperation op)
    {
        bool merged = false;
        for (const auto& waiting : inbox_.about(op.identity, deviceId_, entryId)) {
            const auto earlier = read(waiting);
            if (!earlier)
                continue;
            inbox_.drop(waiting.id);
            auto both = combined(rows_, *earlier, std::move(op));
            if (!both) {
                inbox_.drop(entryId);
                return;
            }
            op = std::move(*both);
            merged = true;
        }
        if (merged)
            inbox_.rewrite(entryId, op.operation, op.payload());
        if (matchedShelf(op)) {
            inbox_.drop(entryId);
            return;
        }
        // Only a row that is here (or a delete of one that is not) can be no change.
        const bool here = rows_.find(*op.table, op.identity).has_value();
        if (op.operation == "DELETE" ? here : !here || !OperationCheck::of(rows_, tables_, op).noOp)
            return;
        // A delete of what is not here still waits while another device's creation of the row
        // does: approved in order, it deletes it again.
        if (op.operation == "DELETE" && inbox_.about(op.identity).size() > 1)
            return;
        inbox_.drop(entryId);
    }

    // A new shelf of the device that is this device's shelf of the same name and parent: the
    // two are one from now on, and nothing is left to review.
    bool matchedShelf(const CarriedOperation& op)
    {
        if (op.operation != "INSERT" || op.table->table != "tags" ||
            rows_.find(*op.table, op.identity))
            return false;
        db_.exec("SAVEPOINT match_shelf");
        try {
            const bool matched = applier_.matchShelf(*op.table, op.identity, op.row);
            db_.exec("RELEASE match_shelf");
            return matched;
        } catch (const std::exception&) {
            // Its parent is not here (yet): it waits, and is matched when approved.
            db_.exec("ROLLBACK TO match_shelf");
            db_.exec("RELEASE match_shelf");
            return false;
        }
    }

    // Answers false while the decision waits for a row it refers to.
    bool decision(std::int64_t entryId, const CarriedOperation& op, bool first)
    {
        bool force = false;
        if (first) {
            for (const auto& waiting : inbox_.about(op.identity, deviceId_, entryId))
                inbox_.drop(waiting.id);
            const auto standing = decisions_.against(deviceId_, op.identity, *op.decision);
            if (standing == SyncDecisions::Standing::ours) {
                inbox_.drop(entryId);
                return true;
            }
            force = standing == SyncDecisions::Standing::theirs;
        }
        const auto& table = *op.table;
        const auto local = rows_.find(table, op.identity);
        const bool settled =
            op.operation == "DELETE" ? !local : local && sameRow(table, local->row, op.row);
        if (settled) {
            inbox_.drop(entryId);
            return true;
        }
        // The device's user decided on the row as this device had it then; still so here, the
        // decision applies.
        bool asDecidedOn = false;
        // A decision to drop a loan is about that very loan: only another active loan that
        // would go with a row keeps the decision from applying.
        if (op.operation == "DELETE")
            asDecidedOn = local && sameRow(table, local->row, op.row) &&
                          (table.table == "loans" || !rows_.goesWith(table, local->id).activeLoan);
        else if (op.operation == "INSERT")
            asDecidedOn = !local;
        else
            asDecidedOn = local && op.before && sameRow(table, local->row, *op.before);
        if (!force && !asDecidedOn)
            return true; // changed here since: for the user, as any other change
        db_.exec("SAVEPOINT settle_decision");
        try {
            inbox_.setOrigin(deviceId_);
            if (op.operation == "DELETE")
                applier_.remove(table, op.identity);
            else if (local)
                applier_.update(table, op.identity, op.row, table.sharedColumns());
            else
                applier_.insert(table, op.identity, op.row);
            inbox_.drop(entryId);
            db_.exec("RELEASE settle_decision");
            return true;
        } catch (const HeldOperation&) {
            db_.exec("ROLLBACK TO settle_decision");
            db_.exec("RELEASE settle_decision");
            return false;
        } catch (const std::exception& e) {
            db_.exec("ROLLBACK TO settle_decision");
            db_.exec("RELEASE settle_decision");
            inbox_.keepWithError(entryId, e.what());
            return true;
        }
    }

    // The device's decisions waiting for a row they refer to.
    std::vector<std::int64_t> waitingDecisions()
    {
        SQLite::Statement query(db_, "SELECT id FROM device_sync_inbox WHERE device_id = ? AND "
                                     "hold_reason IS NULL AND instr(payload, '\"_decision\"') > 0 "
                                     "ORDER BY id");
        query.bind(1, deviceId_);
        std::vector<std::int64_t> ids;
        while (query.executeStep())
            ids.push_back(query.getColumn(0).getInt64());
        return ids;
    }

    SyncInbox& inbox() { return inbox_; }

private:
    SQLite::Database& db_;
    std::int32_t deviceId_;
    const SyncedTables& tables_;
    LocalRows rows_;
    SyncInbox inbox_;
    SyncDecisions decisions_;
    OperationApplier applier_;
};

} // namespace

void InboxSettlement::settle(std::int32_t deviceId, std::vector<Received> received)
{
    Settling settling(db_, tables_, deviceId);
    auto& inbox = settling.inbox();
    // A later operation only ever takes the place of earlier ones.
    for (auto& [id, op] : received) {
        if (op.decision)
            settling.decision(id, op, true);
        else
            settling.change(id, std::move(op));
    }
    // A decision that came before the one it depends on (a copy kept before its book) applies
    // once that one did.
    for (int pass = 0; pass < kSettlingPasses; ++pass) {
        bool progress = false;
        for (const auto id : settling.waitingDecisions()) {
            const auto entry = inbox.entry(id);
            const auto op = entry ? settling.read(*entry) : std::nullopt;
            if (op && op->decision && settling.decision(id, *op, false) && !inbox.entry(id))
                progress = true;
        }
        if (!progress)
            break;
    }
    inbox.setOrigin(std::nullopt);
}

} // namespace vellumora::core::devices
