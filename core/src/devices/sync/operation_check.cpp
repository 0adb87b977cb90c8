#include "core/devices/sync/operation_check.h"

#include "core/store/row_rules.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::devices {

namespace {

HoldReason reasonOf(const char* code, const std::string& entityType, std::string detail)
{
    return {code, entityType, std::move(detail)};
}

// The first reference among `columns` (all of the table's when empty) whose row is not here.
std::optional<HoldReason> missingReference(LocalRows& rows, const SyncedTables& tables,
                                           const CarriedOperation& op,
                                           const std::vector<std::string>& columns = {})
{
    const auto& table = *op.table;
    for (const auto& reference : table.references) {
        if (!columns.empty() &&
            std::find(columns.begin(), columns.end(), reference.column) == columns.end())
            continue;
        const auto value = op.row.values.find(reference.column);
        if (value == op.row.values.end() || value->is_null())
            continue; // it refers to nothing
        const auto* target = tables.byTable(reference.table);
        const std::string type = target ? target->entityType : reference.table;
        const auto identity = op.row.references.at(reference.column);
        if (!identity)
            return reasonOf(hold::unknownReference, type,
                            "The " + type + " its " + reference.column +
                                " names was gone on the sending device");
        if (target && !rows.keyOf(*target, *identity) && rows.deletedHere(*target, *identity))
            return reasonOf(hold::goneHere, type,
                            "The " + type + " its " + reference.column +
                                " names was deleted on this device");
        if (target && !rows.keyOf(*target, *identity) && rows.rejectedRow(*target, *identity))
            return reasonOf(hold::rejectedHere, type,
                            "The " + type + " its " + reference.column +
                                " names was rejected on this device");
        if (!target || !rows.keyOf(*target, *identity))
            return reasonOf(hold::unknownReference, type,
                            "The " + type + " its " + reference.column +
                                " names is not on this device");
    }
    return std::nullopt;
}

// A reference that cannot arrive any more (its row was deleted or rejected here) is for the user
// to decide: bring it back, or drop the operation on both devices. Any other waits for its row.
void holdFor(OperationCheck& check, HoldReason reason)
{
    check.state = reason.code == hold::goneHere || reason.code == hold::rejectedHere
                      ? ReviewState::conflict
                      : ReviewState::held;
    check.reason = std::move(reason);
}

std::optional<std::int64_t> shelfNumberOf(const std::optional<RowJson>& key)
{
    if (key && key->is_number_integer())
        return key->get<std::int64_t>();
    return std::nullopt;
}

// The rules of the rows for the shelf an insert or a move would make: a shelf made its own
// parent is held (nothing sound can apply it); one moved under its own sub-shelf is a conflict
// the user decides (taking it moves the sub-shelf in the way to its place); so is one renamed or
// moved onto a sibling's name (taking it keeps both, this one under a name still free there).
void shelfRules(LocalRows& rows, const CarriedOperation& op, OperationCheck& check)
{
    if (op.table->table != "tags" || op.operation == "DELETE")
        return;
    const auto& table = *op.table;
    const auto parent = op.row.references.find("parent_id");
    const auto parentIdentity = parent == op.row.references.end() ? std::nullopt : parent->second;
    if (parentIdentity && rows.resolve(*parentIdentity) == rows.resolve(op.identity)) {
        check.state = ReviewState::held;
        check.reason =
            reasonOf(hold::shelfOwnParent, table.entityType, "The shelf would be its own parent");
        return;
    }
    // A new shelf under one of the same name is matched with it as it applies.
    if (!check.local || check.state == ReviewState::held)
        return;
    const bool moves =
        std::find(check.writes.begin(), check.writes.end(), "parent_id") != check.writes.end();
    const bool renames =
        std::find(check.writes.begin(), check.writes.end(), "name") != check.writes.end();
    if (!moves && !renames)
        return;
    auto& db = rows.connection();
    const auto parentKey =
        moves ? (parentIdentity ? shelfNumberOf(rows.keyOf(table, *parentIdentity)) : std::nullopt)
              : shelfNumberOf(check.local->row.values.value("parent_id", RowJson(nullptr)));
    if (moves && parentKey && store::RowRules::wouldCycle(db, check.local->id, *parentKey)) {
        check.state = ReviewState::conflict;
        check.reason = reasonOf(hold::shelfCycle, table.entityType,
                                "The move would put the shelf under one of its own sub-shelves");
        return;
    }
    const auto name = (renames ? op.row.values : check.local->row.values).value("name", RowJson());
    if (!name.is_string())
        return;
    const auto sibling =
        store::RowRules::siblingNamed(db, name.get<std::string>(), parentKey, check.local->id);
    if (!sibling)
        return;
    check.state = ReviewState::conflict;
    check.reason =
        reasonOf(hold::shelfSibling, table.entityType, "Another shelf there bears that name");
    check.freeName =
        store::RowRules::freeShelfName(db, name.get<std::string>(), parentKey, check.local->id);
    // When both devices renamed or moved a shelf onto the name at once, each sees the other's as
    // the one that clashes: the shelf of the greater identity takes the free name on both, so
    // keeping both ends with the same names everywhere.
    SQLite::Statement identity(db, "SELECT " + quoteIdentifier(table.identityColumn) +
                                       " FROM tags WHERE id = ?");
    identity.bind(1, *sibling);
    if (identity.executeStep()) {
        auto siblingIdentity = identity.getColumn(0).getString();
        if (siblingIdentity > rows.resolve(op.identity))
            check.renamesSibling = std::move(siblingIdentity);
    }
}

// A change written here also moves the row's bookkeeping columns (to the later time).
void withBookkeeping(const SyncedTable& table, OperationCheck& check)
{
    for (const auto& column : table.sharedColumns())
        if (SyncedTable::isBookkeeping(column))
            check.writes.push_back(column);
}

std::optional<HoldReason> sharedElsewhere(LocalRows& rows, const CarriedOperation& op)
{
    if (const auto other = rows.elsewhere(*op.table, op.identity))
        return reasonOf(hold::badOperation, op.table->entityType,
                        "Its identity is that of a " + *other + " on this device");
    return std::nullopt;
}

void insertCheck(LocalRows& rows, const SyncedTables& tables, const CarriedOperation& op,
                 OperationCheck& check)
{
    const auto& table = *op.table;
    if (!check.local) {
        if (auto elsewhere = sharedElsewhere(rows, op))
            holdFor(check, std::move(*elsewhere));
        else if (auto missing = missingReference(rows, tables, op))
            holdFor(check, std::move(*missing));
        shelfRules(rows, op, check);
        return;
    }
    // The row is here already (sent again, or changed on one side since it was sent): each
    // column that differs is for the user to choose, the sender's earlier value being unknown.
    for (const auto& column : table.sharedColumns()) {
        const auto here = check.local->row.shared(table, column);
        const auto incoming = op.row.shared(table, column);
        if (!SyncedTable::isBookkeeping(column) && !sameValue(here, incoming)) {
            check.changes.push_back({column, here, incoming, std::nullopt});
            check.writes.push_back(column);
        }
    }
    if (check.writes.empty()) {
        check.noOp = true;
        return;
    }
    withBookkeeping(table, check);
    check.state = ReviewState::conflict;
    check.reason = reasonOf(hold::conflict, table.entityType,
                            "The " + table.entityType + " differs on this device");
}

void updateCheck(LocalRows& rows, const SyncedTables& tables, const CarriedOperation& op,
                 OperationCheck& check)
{
    const auto& table = *op.table;
    if (!check.local) {
        if (rows.deletedHere(table, op.identity)) {
            check.state = ReviewState::conflict;
            check.reason = reasonOf(hold::deletedHere, table.entityType,
                                    "The " + table.entityType +
                                        " was deleted on this device and changed on the other");
            check.writes = table.sharedColumns();
            if (auto missing = missingReference(rows, tables, op))
                holdFor(check, std::move(*missing));
            return;
        }
        check.state = ReviewState::held;
        check.reason = sharedElsewhere(rows, op);
        if (!check.reason)
            check.reason = reasonOf(hold::unknownRow, table.entityType,
                                    "The " + table.entityType + " is not on this device");
        return;
    }
    bool conflict = false;
    for (const auto& column : table.sharedColumns()) {
        if (SyncedTable::isBookkeeping(column))
            continue;
        const auto incoming = op.row.shared(table, column);
        std::optional<RowJson> base;
        if (op.before) {
            base = op.before->shared(table, column);
            if (sameValue(*base, incoming))
                continue; // the sender did not change it
        }
        const auto here = check.local->row.shared(table, column);
        if (sameValue(here, incoming))
            continue; // already so here
        check.writes.push_back(column);
        check.changes.push_back({column, here, incoming, base});
        // A plain follow-up where this device still holds what the sender held before.
        conflict = conflict || !base || !sameValue(here, *base);
    }
    if (check.writes.empty()) {
        check.noOp = true;
        return;
    }
    withBookkeeping(table, check);
    if (auto missing = missingReference(rows, tables, op, check.writes)) {
        holdFor(check, std::move(*missing));
    } else if (conflict) {
        check.state = ReviewState::conflict;
        check.reason = reasonOf(hold::conflict, table.entityType,
                                "The " + table.entityType + " was changed on both devices");
    }
    shelfRules(rows, op, check);
}

void deleteCheck(LocalRows& rows, const CarriedOperation& op, OperationCheck& check)
{
    const auto& table = *op.table;
    if (!check.local) {
        check.noOp = true; // already gone
        return;
    }
    for (const auto& column : table.sharedColumns()) {
        const auto here = check.local->row.shared(table, column);
        const auto incoming = op.row.shared(table, column);
        if (SyncedTable::isBookkeeping(column) || sameValue(here, incoming))
            continue;
        // The row it referred to went first (a book's copy deleted with the book): that names no
        // change of this one.
        if (table.referenceOf(column) && incoming.is_null() && op.row.values.contains(column) &&
            !op.row.values[column].is_null())
            continue;
        std::optional<RowJson> base;
        if (op.before) {
            base = op.before->shared(table, column);
            if (sameValue(here, *base))
                continue; // changed by the sender before it deleted the row
        }
        check.changes.push_back({column, here, incoming, base});
    }
    if (!check.changes.empty()) {
        check.state = ReviewState::conflict;
        check.reason = reasonOf(hold::changedHere, table.entityType,
                                "The " + table.entityType +
                                    " was changed on this device since the other deleted it");
        return;
    }
    if (rows.goesWith(table, check.local->id).activeLoan) {
        check.state = ReviewState::conflict;
        check.reason = reasonOf(hold::activeLoan, table.entityType,
                                "Deleting the " + table.entityType +
                                    " would end an active loan on this device");
    }
}

} // namespace

const char* stateText(ReviewState state)
{
    switch (state) {
    case ReviewState::ready:
        return "ready";
    case ReviewState::conflict:
        return "conflict";
    case ReviewState::held:
        return "held";
    }
    return "held";
}

OperationCheck OperationCheck::of(LocalRows& rows, const SyncedTables& tables,
                                  const CarriedOperation& op)
{
    OperationCheck check;
    check.local = rows.find(*op.table, op.identity);
    if (op.operation == "INSERT")
        insertCheck(rows, tables, op, check);
    else if (op.operation == "UPDATE")
        updateCheck(rows, tables, op, check);
    else
        deleteCheck(rows, op, check);
    return check;
}

} // namespace vellumora::core::devices
