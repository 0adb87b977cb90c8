/*
 * Turns the payload text of a received operation into a CarriedOperation checked against the
 * synced tables, and writes such an operation back as text. Reading settles the table, the
 * operation, the identity, the row, the row before the change and the decision, in that order, and
 * the first step that fails ends it with a HoldReason. The row and the row before pass the same
 * check, which wants each column and reference of the table present. Writing fills whatever a row
 * lacks with null, so its rows keep that complete shape. The table is held by pointer and not
 * owned, so it must outlive the operation.
 */
#include "core/devices/sync/carried_operation.h"

#include "core/store/schema_sql.h"
#include "core/store/sql/row_identity.h"
#include "core/store/sql/text_limits.h"

namespace vellumora::core::devices {

namespace {

using store::LogPayload;

// The leading underscore makes readRow pass over this key instead of refusing it as an unknown
// column.
constexpr const char* kDecision = "_decision";

HoldReason bad(const std::string& entityType, const std::string& detail)
{
    return {hold::badOperation, entityType, detail};
}

// An identity as a payload may name one: of the form the core gives, or for a table keyed by
// text, its key.
bool usableIdentity(const RowJson& value, bool textKeyed)
{
    // The type is checked first because get_ref throws on a value that is not a string.
    if (!value.is_string())
        return false;
    const auto& text = value.get_ref<const std::string&>();
    return textKeyed ? !text.empty() && text.size() <= store::TextLimits::kMaxTextBytes
                     : store::isRowIdentity(text);
}

// The row of `object` (the payload, or its "_before"); a reason when it is not one of `table`'s.
std::variant<CarriedRow, std::string> readRow(const SyncedTables& tables, const SyncedTable& table,
                                              const RowJson& object)
{
    CarriedRow row;
    const std::string prefix = LogPayload::referencePrefix;
    for (const auto& [key, value] : object.items()) {
        // Reference keys are matched before the underscore test below, so a reference is never
        // skipped as a special key, whatever its prefix starts with.
        if (key.rfind(prefix, 0) == 0) {
            const auto* reference = table.referenceOf(key.substr(prefix.size()));
            if (!reference)
                return "it refers by \"" + key + "\" to nothing a " + table.entityType + " has";
            // The referenced table, not this one, decides which form the identity must have; when
            // it is not found, the row identity form is required.
            const auto* referenced = tables.byTable(reference->table);
            if (!value.is_null() &&
                !usableIdentity(value, referenced && !referenced->textIdColumn.empty()))
                return "\"" + key + "\" is not an identity";
            // A null reference is kept as an entry without a value, which the completeness check
            // below tells apart from a missing key.
            row.references[reference->column] =
                value.is_null() ? std::nullopt : std::optional(value.get<std::string>());
        } else if (!key.empty() && key.front() != '_') {
            // Keys that are empty or start with an underscore reach neither branch and are
            // ignored.
            if (std::find(table.columns.begin(), table.columns.end(), key) == table.columns.end())
                return "it names the column \"" + key + "\", which a " + table.entityType +
                       " does not have";
            if (value.is_object() || value.is_array())
                return "the value of \"" + key + "\" is not a plain value";
            row.values[key] = value;
        }
    }
    // Null counts as present: for columns "name" and "color", a null "color" passes, while a
    // payload with only "name" is refused.
    for (const auto& column : table.columns)
        if (!row.values.contains(column))
            return "it lacks the column \"" + column + "\" of a " + table.entityType;
    for (const auto& reference : table.references)
        if (!row.references.contains(reference.column))
            return "it lacks the identity of its \"" + reference.column + "\"";
    return row;
}

} // namespace

RowJson CarriedRow::shared(const SyncedTable& table, const std::string& column) const
{
    // A reference compares by the identity it names; an absent entry and one without a value both
    // give null.
    if (table.referenceOf(column)) {
        const auto it = references.find(column);
        return it == references.end() || !it->second ? RowJson(nullptr) : RowJson(*it->second);
    }
    // The const operator[] of the JSON object must not be asked for a missing key, hence the
    // contains test.
    return values.contains(column) ? values[column] : RowJson(nullptr);
}

std::variant<CarriedOperation, HoldReason>
CarriedOperation::read(const SyncedTables& tables, const std::string& entityType,
                       const std::string& operation, const std::optional<std::string>& payload)
{
    CarriedOperation carried;
    carried.table = tables.byEntityType(entityType);
    // A known table whose rows have no identity is answered like an unknown one, since its rows
    // could not be matched.
    if (!carried.table || !carried.table->hasIdentity())
        return bad(entityType, "Unknown entity type \"" + entityType + "\"");
    const auto& table = *carried.table;
    if (operation != "INSERT" && operation != "UPDATE" && operation != "DELETE")
        return bad(entityType, "Unknown operation \"" + operation + "\"");
    carried.operation = operation;
    // With exceptions off, text that does not parse gives a discarded value, which the object
    // check below refuses too.
    const auto object = RowJson::parse(payload.value_or(""), nullptr, false);
    if (!object.is_object())
        return bad(entityType, "The operation's payload is not a JSON object");

    const bool textKeyed = !table.textIdColumn.empty();
    const char* identityKey = LogPayload::identity;
    // A table keyed by text had its identity before rows had one of their own.
    if (!object.contains(identityKey) && textKeyed)
        identityKey = LogPayload::textKey;
    // This case has its own code, apart from the malformed payloads.
    if (!object.contains(identityKey))
        return HoldReason{hold::beforeIdentities, entityType,
                          "The operation was sent by a version that did not name rows by their "
                          "identity"};
    if (!usableIdentity(object[identityKey], textKeyed))
        return bad(entityType, "The operation's identity is not one");
    carried.identity = object[identityKey].get<std::string>();
    // When the text key itself served as the identity, this compares it with itself and passes.
    if (textKeyed && object.contains(LogPayload::textKey) &&
        object[LogPayload::textKey] != object[identityKey])
        return bad(entityType, "The operation names two identities");

    auto row = readRow(tables, table, object);
    if (auto* reason = std::get_if<std::string>(&row))
        return bad(entityType, "The operation is not one of a " + entityType + ": " + *reason);
    carried.row = std::move(std::get<CarriedRow>(row));
    if (object.contains(LogPayload::before)) {
        const auto& before = object[LogPayload::before];
        // Only an insert may not carry a row before the change; a delete that has one is accepted.
        if (!before.is_object() || operation == "INSERT")
            return bad(entityType, "The operation's row before the change is not one");
        auto old = readRow(tables, table, before);
        if (auto* reason = std::get_if<std::string>(&old))
            return bad(entityType,
                       "The row before the change is not one of a " + entityType + ": " + *reason);
        carried.before = std::move(std::get<CarriedRow>(old));
    }
    if (object.contains(kDecision)) {
        const auto& decision = object[kDecision];
        if (!decision.is_object() || !decision.contains("at") || !decision["at"].is_string())
            return bad(entityType, "The operation's decision is not one");
        // The time stays the text the sender wrote; other fields of the decision are dropped.
        carried.decision = CarriedDecision{decision["at"].get<std::string>()};
    }
    return carried;
}

// Goes by the table's columns and references, so values the table does not know are left out, and
// a reference without a value is written as null.
RowJson rowPayload(const SyncedTable& table, const CarriedRow& row)
{
    RowJson payload = RowJson::object();
    for (const auto& column : table.columns)
        payload[column] = row.values.contains(column) ? row.values[column] : RowJson(nullptr);
    for (const auto& reference : table.references) {
        const auto it = row.references.find(reference.column);
        payload[LogPayload::referencePrefix + reference.column] =
            it == row.references.end() || !it->second ? RowJson(nullptr) : RowJson(*it->second);
    }
    return payload;
}

std::string CarriedOperation::payload() const
{
    RowJson payload = RowJson::object();
    payload[LogPayload::identity] = identity;
    // Both keys carry the same identity, which is what read demands when it finds the two
    // together.
    if (!table->textIdColumn.empty())
        payload[LogPayload::textKey] = identity;
    payload.update(rowPayload(*table, row));
    if (before)
        payload[LogPayload::before] = rowPayload(*table, *before);
    if (decision)
        payload[kDecision] = RowJson{{"at", decision->at}};
    // Invalid UTF-8 is written as the replacement character, where the default handler would
    // throw; the indent of -1 keeps the text on one line.
    return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace vellumora::core::devices
