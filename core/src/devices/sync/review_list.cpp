/*
 * Describes the waiting inbox entries for the user, pairing the stored operation with a JSON text
 * on how it stands against this device's rows. An entry that already has a hold reason, or whose
 * payload cannot be read as an operation, is described from its raw payload in heldReview(); the
 * rest go through OperationCheck in placedReview(). Both fill in the skeleton made by review(), so
 * its six keys are present on either path. Nothing is written back: the states are worked out
 * again on the next call.
 */
#include "core/devices/sync/review_list.h"

#include "core/devices/sync/operation_check.h"
#include "core/devices/sync/sync_inbox.h"
#include "core/store/schema_sql.h"

#include <algorithm>
#include <limits>

namespace vellumora::core::devices {

namespace {

// An id past the 32-bit range is pinned to the nearest end, where a plain cast would wrap:
// 2147483648 becomes 2147483647, not -2147483648. Two ids beyond the same end come out equal.
std::int32_t clampId(std::int64_t id)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        id, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

RowJson reasonJson(const HoldReason& reason)
{
    return {{"code", reason.code}, {"entity_type", reason.entityType}, {"detail", reason.detail}};
}

// What a caller does not overwrite keeps its null, empty list or empty object. `free_name` and
// `renamed_here` are not among these keys, so their absence means that they do not apply.
RowJson review(const char* state, const std::optional<HoldReason>& reason)
{
    return {{"state", state},
            {"reason", reason ? reasonJson(*reason) : RowJson(nullptr)},
            {"local", nullptr},
            {"incoming", nullptr},
            {"changes", RowJson::array()},
            {"goes_with", RowJson::object()}};
}

// An operation that cannot be placed: what its payload says of the row, for the user to know
// what it was.
RowJson heldReview(LocalRows& rows, const SyncedTables& tables, const InboxEntry& entry,
                   const HoldReason& reason)
{
    auto result = review("held", reason);
    const auto* table = tables.byEntityType(entry.operation.entityType);
    // Parsing without exceptions turns a missing or malformed payload into a discarded value,
    // which is no object: the user then gets the bare review with its reason, and the list goes
    // on.
    const auto payload = RowJson::parse(entry.operation.payload.value_or(""), nullptr, false);
    if (!table || !payload.is_object())
        return result;
    // What the operation carries names it, whatever else is wrong with it.
    CarriedRow row;
    // The payload may be the very thing that is wrong, so nested values are left out and just the
    // plain ones, null included, reach the row.
    for (const auto& column : table->columns)
        if (payload.contains(column) && !payload[column].is_object() && !payload[column].is_array())
            row.values[column] = payload[column];
    for (const auto& reference : table->references) {
        const auto key = store::LogPayload::referencePrefix + reference.column;
        if (payload.contains(key) && payload[key].is_string())
            row.references[reference.column] = payload[key].get<std::string>();
    }
    result["incoming"] = rows.words(*table, row);
    return result;
}

RowJson placedReview(LocalRows& rows, const SyncedTables& tables, const InboxEntry& entry,
                     const CarriedOperation& op)
{
    const auto check = OperationCheck::of(rows, tables, op);
    auto reason = check.reason;
    // The check's own reason comes first; a stored error fills in when it has none. The state is
    // not touched, so an entry can read "ready" and still tell why applying it failed.
    if (!reason && entry.errorMessage)
        reason = HoldReason{hold::applyFailed, op.table->entityType, *entry.errorMessage};
    auto result = review(stateText(check.state), reason);
    const auto& table = *op.table;
    if (check.local)
        result["local"] = rows.words(table, check.local->row);
    result["incoming"] = rows.words(table, op.row);
    // A reference reads as what it names (a shelf's path, a book's title), never an identity.
    const auto named = [&](const std::string& field, const RowJson& value) {
        return table.referenceOf(field) ? rows.referenceWords(table, field, value) : value;
    };
    for (const auto& change : check.changes) {
        RowJson item = {{"field", change.field},
                        {"here", named(change.field, change.here)},
                        {"incoming", named(change.field, change.incoming)}};
        // A missing "base" says that the sender's earlier value is unknown; a null one says that
        // it was known to be null.
        if (change.base)
            item["base"] = named(change.field, *change.base);
        result["changes"].push_back(std::move(item));
    }
    // The name a shelf would take beside a sibling of its name, for the choice that keeps both.
    if (check.freeName)
        result["free_name"] = *check.freeName;
    // When this device's sibling is the one that takes it: that shelf, by its path.
    if (check.freeName && check.renamesSibling)
        if (const auto sibling = rows.find(table, *check.renamesSibling))
            result["renamed_here"] = rows.words(table, sibling->row).value("path", std::string());
    if (op.operation == "DELETE" && check.local)
        for (const auto& [type, count] : rows.goesWith(table, check.local->id).counts)
            result["goes_with"][type] = count;
    return result;
}

} // namespace

std::vector<protocol::CorePendingReviewOp> ReviewList::of(SQLite::Database& db)
{
    const auto tables = SyncedTables::load(db);
    LocalRows rows(db, tables);
    std::vector<protocol::CorePendingReviewOp> list;
    for (const auto& entry : SyncInbox(db).entries()) {
        protocol::CorePendingReviewOp op;
        op.id = clampId(entry.id);
        op.entityType = entry.operation.entityType;
        op.entityId = clampId(entry.operation.entityId);
        op.operation = entry.operation.operation;
        op.payload = entry.operation.payload;
        op.source = entry.source;
        op.createdAt = entry.operation.createdAt;
        op.entityUid = entry.entityUid;
        RowJson result;
        // A stored hold reason is taken as it is, without reading the operation again, and the
        // entry's error message becomes its detail.
        if (entry.holdReason) {
            result = heldReview(
                rows, tables, entry,
                {*entry.holdReason, entry.operation.entityType, entry.errorMessage.value_or("")});
        } else {
            auto read = CarriedOperation::read(tables, entry.operation.entityType,
                                               entry.operation.operation, entry.operation.payload);
            if (auto* reason = std::get_if<HoldReason>(&read))
                result = heldReview(rows, tables, entry, *reason);
            else
                result = placedReview(rows, tables, entry, std::get<CarriedOperation>(read));
        }
        // With the `replace` handler, bytes that are not valid UTF-8 become U+FFFD. The default
        // handler would throw, and one bad text would cost the user the whole list.
        op.review = result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        list.push_back(std::move(op));
    }
    return list;
}

} // namespace vellumora::core::devices
