#pragma once

#include "core/devices/sync/synced_tables.h"

#include <SQLiteCpp/Database.h>
#include <simdjson.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vellumora::core::devices {

class CopyDocument;
class LocalRows;
class OperationApplier;

// A row's key (its number, or its text key), as the rows referring to it hold it: in the copy,
// or in this library.
using LocalKey = std::variant<std::int64_t, std::string>;

// The rows of one table of a copy, by their key in the copy, each with this library's key of the
// row that is it here.
class CopyKeys
{
public:
    // The key a cell holds; none for one that is neither a number nor a text.
    static std::optional<LocalKey> of(simdjson::dom::element cell);

    // False for a key that is neither a number nor a text.
    bool add(simdjson::dom::element copyKey, LocalKey here);
    const LocalKey* find(const LocalKey& copyKey) const;
    const LocalKey* find(simdjson::dom::element copyKey) const;

private:
    std::unordered_map<std::int64_t, LocalKey> numbers_;
    std::unordered_map<std::string, LocalKey> texts_;
};

// Writes the rows of one synced table of a copy (cloned_rows.h) straight from the parsed copy:
// one statement prepared for the table and bound for each row, references turned into this
// library's keys through the keys of the tables written before it, local columns given this
// library's own values (OperationApplier::localValue), texts within this library's limits,
// a shelf's folded name and a book's subject index kept in step. A row whose identity is here
// already is that row and stays as it is. Rows that refer to a later row of their own table get
// that reference once the table's rows are in. Inside the caller's transaction; throws
// ClonedRows::Refused for a row that cannot be placed.
class ClonedTable
{
public:
    ClonedTable(SQLite::Database& connection, const SyncedTable& table, LocalRows& rows,
                OperationApplier& applier, const std::unordered_map<std::string, CopyKeys>& keysOf);
    ClonedTable(const ClonedTable&) = delete;
    ClonedTable& operator=(const ClonedTable&) = delete;
    ~ClonedTable();

    // Takes the table's rows of `document`; answers how many went in. The keys of this table's
    // rows (taken or here already) go to `keys`.
    std::int64_t take(CopyDocument& document, CopyKeys& keys);

private:
    struct Slot;
    struct Statement;

    void prepare(const std::vector<std::string>& names);
    void bindCell(int index, const Slot& slot, simdjson::dom::element cell);
    const LocalKey& parentKey(const Slot& slot, const LocalKey& cell, const CopyKeys& own);
    void indexSubjects(std::int64_t bookId, simdjson::dom::element subjects);

    SQLite::Database& db_;
    const SyncedTable& table_;
    LocalRows& rows_;
    OperationApplier& applier_;
    const std::unordered_map<std::string, CopyKeys>& keysOf_;
    std::vector<Slot> slots_;
    std::size_t identityAt_ = 0;
    std::size_t keyAt_ = 0;
    std::size_t subjectsAt_ = 0; // books only
    std::unique_ptr<Statement> insert_;
    std::unique_ptr<Statement> subjects_;
    // The subject keys of the lists of subjects met so far.
    std::unordered_map<std::string, std::vector<std::string>> subjectKeys_;
};

} // namespace vellumora::core::devices
