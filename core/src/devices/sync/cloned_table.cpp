/*
 * Writes the rows of one table of a copy into the same table here and records, for each, which key
 * it has in this library. Control starts in take: prepare turns the copy's column list into one
 * insert and an ordered list of slots, then each row fills the slots, runs the insert and adds its
 * key to a map. Later rows and tables look their references up in such maps, so parent tables have
 * to be written first. References that cannot be resolved yet wait until the end. A refusal leaves
 * the rows written so far for the caller's transaction to undo.
 */
#include "core/devices/sync/cloned_table.h"

#include "core/devices/sync/cloned_rows.h"
#include "core/devices/sync/copy_document.h"
#include "core/devices/sync/local_rows.h"
#include "core/devices/sync/operation_applier.h"
#include "core/store/books/book_repository.h"
#include "core/store/sql/text_fold.h"
#include "core/store/sql/text_limits.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <map>

namespace vellumora::core::devices {

namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::element_type;

constexpr std::size_t kNoCell = static_cast<std::size_t>(-1);
constexpr std::size_t kKnownSubjectLists = 4096;

[[noreturn]] void refuseCopy(const std::string& message)
{
    throw ClonedRows::Refused(message);
}

} // namespace

// A number and a text stay different keys: 7 does not match "7". The text is copied, so the key
// outlives the parsed row, which take relies on for the references it sets later.
std::optional<LocalKey> CopyKeys::of(element cell)
{
    if (cell.is_int64())
        return LocalKey(cell.get_int64().value_unsafe());
    if (cell.is_string())
        return LocalKey(std::string(cell.get_string().value_unsafe()));
    return std::nullopt;
}

// Numbers and texts go to maps of their own. A key added twice keeps the later row; a null, a
// boolean, a fraction or a nested value is turned away with false.
bool CopyKeys::add(element copyKey, LocalKey here)
{
    if (copyKey.is_int64())
        numbers_.insert_or_assign(copyKey.get_int64().value_unsafe(), std::move(here));
    else if (copyKey.is_string())
        texts_.insert_or_assign(std::string(copyKey.get_string().value_unsafe()), std::move(here));
    else
        return false;
    return true;
}

// The pointer leads into the map itself: adding other keys does not move it, but adding the same
// key again changes what it shows.
const LocalKey* CopyKeys::find(const LocalKey& copyKey) const
{
    if (const auto* number = std::get_if<std::int64_t>(&copyKey)) {
        const auto it = numbers_.find(*number);
        return it == numbers_.end() ? nullptr : &it->second;
    }
    const auto it = texts_.find(std::get<std::string>(copyKey));
    return it == texts_.end() ? nullptr : &it->second;
}

const LocalKey* CopyKeys::find(element copyKey) const
{
    if (copyKey.is_int64()) {
        const auto it = numbers_.find(copyKey.get_int64().value_unsafe());
        return it == numbers_.end() ? nullptr : &it->second;
    }
    if (copyKey.is_string()) {
        const auto it = texts_.find(std::string(copyKey.get_string().value_unsafe()));
        return it == texts_.end() ? nullptr : &it->second;
    }
    return nullptr;
}

// A statement of the raw interface: texts are bound where they lie in the parsed copy, without
// a copy of their own for each cell.
struct ClonedTable::Statement
{
    Statement(SQLite::Database& db, const std::string& sql) : handle(db.getHandle())
    {
        // The flag tells SQLite that the statement is kept for many runs. When preparing fails
        // stmt is null, so throwing here, where no destructor will run, leaves nothing to
        // finalize.
        if (sqlite3_prepare_v3(handle, sql.c_str(), static_cast<int>(sql.size()),
                               SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            throw SQLite::Exception(handle);
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLite keeps only the pointer, so the bytes have to stay in place until run has finished.
    // Cells do, because the next row is parsed after this one's insert; subject keys do, because
    // they lie in the cache.
    void text(int index, std::string_view value)
    {
        sqlite3_bind_text(stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    }
    void key(int index, const LocalKey& value)
    {
        if (const auto* number = std::get_if<std::int64_t>(&value))
            sqlite3_bind_int64(stmt, index, *number);
        else
            sqlite3_bind_text(stmt, index, std::get<std::string>(value).data(),
                              static_cast<int>(std::get<std::string>(value).size()),
                              SQLITE_TRANSIENT);
    }
    // Integers are asked for before numbers in general, which would bind them as doubles. A text
    // is copied by SQLite, since take passes the folded name as a temporary that is gone before
    // run.
    void json(int index, const RowJson& value)
    {
        if (value.is_null())
            sqlite3_bind_null(stmt, index);
        else if (value.is_boolean())
            sqlite3_bind_int64(stmt, index, value.get<bool>() ? 1 : 0);
        else if (value.is_number_integer())
            sqlite3_bind_int64(stmt, index, value.get<std::int64_t>());
        else if (value.is_number())
            sqlite3_bind_double(stmt, index, value.get<double>());
        else
            sqlite3_bind_text(stmt, index, value.get_ref<const std::string&>().c_str(), -1,
                              SQLITE_TRANSIENT);
    }
    void run()
    {
        const int rc = sqlite3_step(stmt);
        // The reset comes before the check, so the statement can be bound again either way. It
        // keeps the old bindings, which is why take binds every slot anew for each row.
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE)
            throw SQLite::Exception(handle, rc);
    }

    sqlite3* handle;
    sqlite3_stmt* stmt = nullptr;
};

// What one "?" of the insert binds for a row.
struct ClonedTable::Slot
{
    enum class Kind {
        identity,  // the row's identity
        local,     // this library's value of a local column (the copy's cell is what it carried)
        reference, // this library's key of the row the cell names
        plain,     // the cell as it is
        folded,    // the folded name of the cell
    };
    Kind kind;
    std::string column;
    std::size_t at = kNoCell; // the cell in the copy's row; none: the copy has no such column
    const CopyKeys* parents = nullptr; // a reference to another table
    bool self = false;                 // a reference to this table
    std::string parentType;
    std::size_t limit = 0;        // the longest text a plain column takes
    std::optional<RowJson> bound; // what a local column's "?" binds
};

ClonedTable::ClonedTable(SQLite::Database& connection, const SyncedTable& table, LocalRows& rows,
                         OperationApplier& applier,
                         const std::unordered_map<std::string, CopyKeys>& keysOf)
    : db_(connection), table_(table), rows_(rows), applier_(applier), keysOf_(keysOf)
{
}

// Defined here because Slot and Statement, which the members destroy, have to be complete types at
// this point.
ClonedTable::~ClonedTable() = default;

// Builds slots_ and the statements from the copy's list of columns. Slots are appended and not
// cleared, so one object serves one call of take.
void ClonedTable::prepare(const std::vector<std::string>& names)
{
    const auto at = [&](const std::string& name) {
        const auto found = std::find(names.begin(), names.end(), name);
        return found == names.end() ? kNoCell : static_cast<std::size_t>(found - names.begin());
    };
    identityAt_ = at(table_.identityColumn);
    keyAt_ = at(table_.keyColumn());
    // Without the identity a row cannot be matched with one here, and without the key nothing that
    // refers to it can be placed.
    if (identityAt_ == kNoCell || keyAt_ == kNoCell)
        refuseCopy("The copy's \"" + table_.table + "\" does not name its rows' identities");
    subjectsAt_ = table_.table == "books" ? at("subjects") : kNoCell;

    std::vector<std::string> columns;
    std::string marks;
    // Keeps columns in step with marks, and slots_ in step with the question marks: slot 0 binds
    // parameter 1. A local column whose SQL has no question mark gets no slot, as one would shift
    // every parameter after it.
    const auto add = [&](const std::string& column, std::string mark, Slot slot) {
        columns.push_back(column);
        marks += (marks.empty() ? "" : ", ") + mark;
        if (mark.find('?') != std::string::npos)
            slots_.push_back(std::move(slot));
    };
    // Tables keyed by a number hold the identity in a column of its own, added first; for a text
    // key the loop below binds the identity to the text key column.
    if (table_.textIdColumn.empty())
        add(table_.identityColumn, "?", {Slot::Kind::identity, table_.identityColumn});
    for (const auto& column : table_.columns) {
        if (column == table_.keyColumn() && table_.textIdColumn.empty())
            continue; // the number is this library's next one
        if (column == table_.textIdColumn) {
            add(column, "?", {Slot::Kind::identity, column});
        } else if (table_.isLocalColumn(column)) {
            // Local columns are tested before the copy's columns are, so they get their value even
            // when the copy lacks them.
            auto local = applier_.localValue(column);
            Slot slot{Slot::Kind::local, column, at(column)};
            slot.bound = std::move(local.bound);
            add(column, local.sql, std::move(slot));
        } else if (at(column) == kNoCell) {
            continue; // a column the copy does not have takes its default
        } else if (const auto* reference = table_.referenceOf(column)) {
            Slot slot{Slot::Kind::reference, column, at(column)};
            slot.self = reference->table == table_.table;
            const auto parents = keysOf_.find(reference->table);
            // Null when keysOf_ has no such table: parentKey then refuses any row that holds this
            // reference, while a row with a null in it still goes in.
            slot.parents = parents == keysOf_.end() ? nullptr : &parents->second;
            slot.parentType = reference->table;
            add(column, "?", std::move(slot));
        } else {
            Slot slot{Slot::Kind::plain, column, at(column)};
            slot.limit = store::TextLimits::limitOf(column);
            add(column, "?", std::move(slot));
        }
    }
    // The folded name is worked out here from the copy's name, so it follows this library's
    // folding.
    if (applier_.hasColumn(table_.table, "name_key") && at("name") != kNoCell)
        add("name_key", "?", {Slot::Kind::folded, "name", at("name")});

    std::string sql = "INSERT INTO " + quoteIdentifier(table_.table) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + quoteIdentifier(columns[i]);
    insert_ = std::make_unique<Statement>(db_, sql + ") VALUES (" + marks + ")");
    if (subjectsAt_ != kNoCell)
        subjects_ = std::make_unique<Statement>(
            db_, "INSERT OR IGNORE INTO book_subjects (book_id, subject_key) VALUES (?, ?)");
}

void ClonedTable::bindCell(int index, const Slot& slot, element cell)
{
    auto& stmt = *insert_;
    switch (cell.type()) {
    case element_type::NULL_VALUE:
        sqlite3_bind_null(stmt.stmt, index);
        break;
    case element_type::INT64:
        sqlite3_bind_int64(stmt.stmt, index, cell.get_int64().value_unsafe());
        break;
    case element_type::UINT64:
        sqlite3_bind_int64(stmt.stmt, index,
                           static_cast<std::int64_t>(cell.get_uint64().value_unsafe()));
        break;
    case element_type::DOUBLE:
        sqlite3_bind_double(stmt.stmt, index, cell.get_double().value_unsafe());
        break;
    case element_type::BOOL:
        sqlite3_bind_int64(stmt.stmt, index, cell.get_bool().value_unsafe() ? 1 : 0);
        break;
    case element_type::STRING: {
        const std::string_view text = cell.get_string().value_unsafe();
        // The size is in bytes. Only a text above the limit goes to TextLimits::check; if that
        // returns, the text is bound unchanged.
        if (text.size() > slot.limit)
            store::TextLimits::check(slot.column, text);
        stmt.text(index, text);
        break;
    }
    default:
        // A blob ({"base64": …}) is no value of a synced column.
        refuseCopy("The copy's \"" + slot.column + "\" of \"" + table_.table +
                   "\" is not a plain value");
    }
}

// A reference to the same table is looked up in own, the map that the running take is filling; any
// other in the map of the table it names. The answer points into that map and is bound at once.
const LocalKey& ClonedTable::parentKey(const Slot& slot, const LocalKey& cell, const CopyKeys& own)
{
    const CopyKeys* parents = slot.self ? &own : slot.parents;
    const LocalKey* key = parents ? parents->find(cell) : nullptr;
    if (!key)
        refuseCopy("A row of the copy's \"" + table_.table + "\" cannot be placed: the " +
                   slot.parentType + " its " + slot.column + " names is not in the copy");
    return *key;
}

void ClonedTable::indexSubjects(std::int64_t bookId, element subjects)
{
    if (!subjects.is_string())
        return;
    // Books of one catalogue share their lists of subjects: each list is read once.
    const std::string text(subjects.get_string().value_unsafe());
    auto known = subjectKeys_.find(text);
    if (known == subjectKeys_.end()) {
        // Emptying comes before the insertion, so known cannot point into a cleared map. With 4096
        // lists held, the next new one leaves a cache of one.
        if (subjectKeys_.size() >= kKnownSubjectLists)
            subjectKeys_.clear();
        known = subjectKeys_.emplace(text, store::BookRepository::subjectKeys(text)).first;
    }
    for (const auto& subjectKey : known->second) {
        sqlite3_bind_int64(subjects_->stmt, 1, bookId);
        subjects_->text(2, subjectKey);
        subjects_->run();
    }
}

std::int64_t ClonedTable::take(CopyDocument& document, CopyKeys& keys)
{
    const auto* rowsOfTable = document.table(table_.table);
    if (!rowsOfTable)
        return 0; // the copy has none of them
    const auto& names = rowsOfTable->columns;
    prepare(names);
    // Into an empty table (a new installation's), no row of the copy can be here already.
    const bool empty =
        !db_.execAndGet("SELECT EXISTS (SELECT 1 FROM " + quoteIdentifier(table_.table) + ")")
             .getInt();
    // With a text key the identity is also the row's key here; a number is assigned by SQLite on
    // insertion.
    const bool textKeyed = !table_.textIdColumn.empty();
    // Rows that name a later row of their own table: this library's key of the row, the slot and
    // the key the cell holds, set once every row is in.
    struct Later
    {
        LocalKey row;
        const Slot* slot;
        // A copy, not the cell: the parser reuses its memory for the next row.
        LocalKey cell;
    };
    std::vector<Later> later;
    std::vector<element> cells(names.size());
    std::int64_t taken = 0;
    document.forEachRow(table_.table, *rowsOfTable, [&](array cellList) {
        if (cellList.size() != names.size())
            refuseCopy("A row of the copy's \"" + table_.table + "\" is not one of its columns");
        std::size_t column = 0;
        for (element cell : cellList)
            cells[column++] = cell;
        std::string_view identity;
        if (cells[identityAt_].get_string().get(identity) || identity.empty())
            refuseCopy("A row of the copy's \"" + table_.table + "\" has no identity");
        if (!empty) {
            if (const auto here = rows_.keyOf(table_, std::string(identity))) {
                // That row is here already: it stays as it is, and is what refers to it names.
                if (!keys.add(cells[keyAt_], here->is_string()
                                                 ? LocalKey(here->get<std::string>())
                                                 : LocalKey(here->get<std::int64_t>())))
                    refuseCopy("A row of the copy's \"" + table_.table + "\" has no key");
                // Goes on to the next row; this one is not counted as taken.
                return;
            }
        }
        // Marks where this row's own waiting references start, because its key here is known only
        // after the insert.
        const auto laterFrom = later.size();
        int index = 0;
        for (const auto& slot : slots_) {
            ++index;
            // Identity and local slots do not take their value from the cell, so a null there must
            // not blank them.
            if (slot.kind != Slot::Kind::identity && slot.kind != Slot::Kind::local &&
                (slot.at == kNoCell || cells[slot.at].is_null())) {
                sqlite3_bind_null(insert_->stmt, index);
                continue;
            }
            // Identity slots have no cell, and local ones may have none; identityAt_ just keeps
            // the index in range, as neither kind reads the cell.
            const element cell = cells[slot.at == kNoCell ? identityAt_ : slot.at];
            switch (slot.kind) {
            case Slot::Kind::identity:
                insert_->text(index, identity);
                break;
            case Slot::Kind::local:
                insert_->json(index, slot.bound.value_or(RowJson(nullptr)));
                break;
            case Slot::Kind::reference: {
                const auto copyKey = CopyKeys::of(cell);
                if (!copyKey)
                    refuseCopy("A row of the copy's \"" + table_.table + "\" names no key in " +
                               slot.column);
                // Covers a row that names a later row or itself, as its own key is added after the
                // insert. If row 5 names row 9 further on, 5 goes in with null, and the update
                // sets the reference once 9 has its key here.
                if (slot.self && !keys.find(*copyKey)) {
                    sqlite3_bind_null(insert_->stmt, index);
                    later.push_back({LocalKey(std::int64_t{0}), &slot, *copyKey});
                } else {
                    insert_->key(index, parentKey(slot, *copyKey, keys));
                }
                break;
            }
            case Slot::Kind::plain:
                bindCell(index, slot, cell);
                break;
            case Slot::Kind::folded:
                if (cell.is_string())
                    insert_->json(index, store::foldCase(cell.get_string().value_unsafe()));
                else
                    sqlite3_bind_null(insert_->stmt, index);
                break;
            }
        }
        insert_->run();
        // Read before indexSubjects runs, whose inserts can change the connection's last row id.
        LocalKey here = textKeyed ? LocalKey(std::string(identity))
                                  : LocalKey(static_cast<std::int64_t>(db_.getLastInsertRowid()));
        for (auto i = laterFrom; i < later.size(); ++i)
            later[i].row = here;
        if (subjects_ && std::holds_alternative<std::int64_t>(here))
            indexSubjects(std::get<std::int64_t>(here), cells[subjectsAt_]);
        if (!keys.add(cells[keyAt_], std::move(here)))
            refuseCopy("A row of the copy's \"" + table_.table + "\" has no key");
        ++taken;
    });
    if (later.empty())
        return taken;
    // One statement for each referring column, reused for all the rows waiting on it.
    std::map<const Slot*, std::unique_ptr<Statement>> updates;
    for (const auto& [row, slot, cell] : later) {
        auto& update = updates[slot];
        if (!update)
            update = std::make_unique<Statement>(
                db_, "UPDATE " + quoteIdentifier(table_.table) + " SET " +
                         quoteIdentifier(slot->column) + " = ? WHERE " +
                         quoteIdentifier(table_.keyColumn()) + " = ?");
        // All keys are known by now, so a row still not found is not in the copy, and the copy is
        // refused.
        update->key(1, parentKey(*slot, cell, keys));
        update->key(2, row);
        update->run();
    }
    return taken;
}

} // namespace vellumora::core::devices
