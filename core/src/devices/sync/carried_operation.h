#pragma once

#include "core/devices/sync/synced_tables.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <variant>

namespace vellumora::core::devices {

using RowJson = nlohmann::ordered_json;

// Why a received operation does not apply as it stands (the codes the review names).
struct HoldReason
{
    std::string code;
    std::string entityType;
    std::string detail; // English, for logs and as the review's detail
};

namespace hold {
constexpr const char* unknownRow = "unknown_row";
constexpr const char* deletedHere = "deleted_here";
constexpr const char* changedHere = "changed_here";
constexpr const char* conflict = "conflict";
constexpr const char* activeLoan = "active_loan";
constexpr const char* unknownReference = "unknown_reference";
constexpr const char* beforeIdentities = "before_identities";
constexpr const char* badOperation = "bad_operation";
constexpr const char* applyFailed = "apply_failed";
// A row it refers to was deleted on this device: approving makes it again from this device's log.
constexpr const char* goneHere = "gone_here";
// A row it refers to was rejected here by the user: approving makes it as it came.
constexpr const char* rejectedHere = "rejected_here";
// A move that would put a shelf under one of its own sub-shelves.
constexpr const char* shelfCycle = "shelf_cycle";
// A shelf made its own parent: nothing sound can apply it.
constexpr const char* shelfOwnParent = "shelf_own_parent";
// A shelf that would bear the name of another under the same parent.
constexpr const char* shelfSibling = "shelf_sibling";
} // namespace hold

// A row as an operation carries it: the values of its table's payload columns and, for each
// reference, the identity of the row it names (none when the sender no longer had that row).
struct CarriedRow
{
    RowJson values = RowJson::object();
    std::map<std::string, std::optional<std::string>> references;

    // The value of a shared column for comparing rows: a reference's identity, else the value.
    RowJson shared(const SyncedTable& table, const std::string& column) const;
};

// A decision the sending device's user took on a conflict about this row.
struct CarriedDecision
{
    std::string at; // when, as the sending device's clock told it
};

// A received operation read from its payload (store::LogPayload): the row's identity, the row it
// carries (an insert's or update's new row, a delete's row as it was), an update's row as it was
// before, and the decision it settles.
struct CarriedOperation
{
    const SyncedTable* table = nullptr;
    std::string operation; // "INSERT", "UPDATE" or "DELETE"
    std::string identity;
    CarriedRow row;
    std::optional<CarriedRow> before;
    std::optional<CarriedDecision> decision;

    // Reads `payload` of an operation on `entityType`; a HoldReason ("before_identities" or
    // "bad_operation") for one that cannot be placed by identity.
    static std::variant<CarriedOperation, HoldReason>
    read(const SyncedTables& tables, const std::string& entityType, const std::string& operation,
         const std::optional<std::string>& payload);

    // The payload text of this operation, as the log writes it.
    std::string payload() const;
};

// The payload keys of a row: its columns and references (store::LogPayload).
RowJson rowPayload(const SyncedTable& table, const CarriedRow& row);

} // namespace vellumora::core::devices
