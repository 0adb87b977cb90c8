#include "core/devices/sync/operation_applier.h"

#include "core/store/books/book_repository.h"
#include "core/store/schema_sql.h"
#include "core/store/sql/text_fold.h"
#include "core/store/sql/text_limits.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::devices {

namespace {

void bindJson(SQLite::Statement& stmt, int index, const RowJson& value)
{
    if (value.is_null())
        stmt.bind(index);
    else if (value.is_boolean())
        stmt.bind(index, value.get<bool>() ? 1 : 0);
    else if (value.is_number_integer())
        stmt.bind(index, value.get<std::int64_t>());
    else if (value.is_number())
        stmt.bind(index, value.get<double>());
    else if (value.is_string())
        stmt.bind(index, value.get<std::string>());
    else
        stmt.bind(index, value.dump());
}

// This device's own value of a local column for a row made here.
std::string localValueSql(const std::string& column)
{
    if (column == "shelf_position")
        return "(SELECT ifnull(max(shelf_position), 0) + 1 FROM books)";
    if (column == "library_id" || column == "library_owner_id")
        return "coalesce((SELECT min(id) FROM libraries), ?)";
    return "NULL"; // lender_peer_id: a connected library of the other installation
}

std::optional<std::string> nameOf(const CarriedRow& row)
{
    if (row.values.contains("name") && row.values["name"].is_string())
        return row.values["name"].get<std::string>();
    return std::nullopt;
}

} // namespace

bool OperationApplier::hasColumn(const std::string& table, const std::string& column)
{
    const auto key = table + "." + column;
    if (const auto known = columns_.find(key); known != columns_.end())
        return known->second;
    auto& query = rows_.statement("SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
    query.bind(1, table);
    query.bind(2, column);
    return columns_[key] = query.executeStep();
}

OperationApplier::LocalValue OperationApplier::localValue(const std::string& column,
                                                          const RowJson& carried)
{
    LocalValue local{localValueSql(column), std::nullopt};
    if (local.sql.find('?') != std::string::npos)
        local.bound = carried;
    return local;
}

RowJson OperationApplier::valueFor(const SyncedTable& table, const std::string& column,
                                   const CarriedRow& row)
{
    const RowJson value = row.values.contains(column) ? row.values[column] : RowJson(nullptr);
    if (value.is_string())
        store::TextLimits::check(column, value.get_ref<const std::string&>());
    const auto* reference = table.referenceOf(column);
    if (!reference || value.is_null())
        return value;
    const auto* target = tables_.byTable(reference->table);
    const std::string type = target ? target->entityType : reference->table;
    const auto it = row.references.find(column);
    if (it == row.references.end() || !it->second)
        throw HeldOperation(
            {hold::unknownReference, type,
             "The " + type + " its " + column + " names was gone on the sending device"});
    auto key = target ? rows_.keyOf(*target, *it->second) : std::nullopt;
    if (!key)
        throw HeldOperation({hold::unknownReference, type,
                             "The " + type + " its " + column + " names is not on this device"});
    return *key;
}

void OperationApplier::insert(const SyncedTable& table, const std::string& identity,
                              const CarriedRow& row)
{
    std::vector<std::string> names;
    std::vector<std::string> marks;
    std::vector<RowJson> values;
    if (table.textIdColumn.empty()) {
        names.push_back(table.identityColumn);
        marks.push_back("?");
        values.push_back(identity);
    }
    for (const auto& column : table.columns) {
        if (column == table.keyColumn() && table.textIdColumn.empty())
            continue; // the number is this device's next one
        names.push_back(column);
        if (column == table.textIdColumn) {
            marks.push_back("?");
            values.push_back(identity);
        } else if (table.isLocalColumn(column)) {
            auto local = localValue(column, row.values.contains(column) ? row.values[column]
                                                                        : RowJson(nullptr));
            marks.push_back(std::move(local.sql));
            if (local.bound)
                values.push_back(std::move(*local.bound));
        } else {
            marks.push_back("?");
            values.push_back(valueFor(table, column, row));
        }
    }
    if (hasColumn(table.table, "name_key")) {
        if (const auto name = nameOf(row)) {
            names.push_back("name_key");
            marks.push_back("?");
            values.push_back(store::foldCase(*name));
        }
    }
    std::string sql = "INSERT INTO " + quoteIdentifier(table.table) + " (";
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        sql += (i ? ", " : "") + quoteIdentifier(names[i]);
        list += (i ? ", " : "") + marks[i];
    }
    sql += ") VALUES (" + list + ")";
    auto& stmt = rows_.statement(sql);
    for (std::size_t i = 0; i < values.size(); ++i)
        bindJson(stmt, static_cast<int>(i + 1), values[i]);
    stmt.exec();
    reindexSubjects(table, identity);
}

void OperationApplier::update(const SyncedTable& table, const std::string& identity,
                              const CarriedRow& row, const std::vector<std::string>& columns)
{
    std::string sets;
    std::vector<RowJson> values;
    for (const auto& column : columns) {
        if (table.isLocalColumn(column))
            continue;
        const auto quoted = quoteIdentifier(column);
        sets += (sets.empty() ? "" : ", ") + quoted + " = " +
                (SyncedTable::isBookkeeping(column) ? "max(ifnull(" + quoted + ", ''), ?)" : "?");
        values.push_back(valueFor(table, column, row));
        if (column == "name" && hasColumn(table.table, "name_key")) {
            if (const auto name = nameOf(row)) {
                sets += ", \"name_key\" = ?";
                values.push_back(store::foldCase(*name));
            }
        }
    }
    if (sets.empty())
        return;
    auto& stmt = rows_.statement("UPDATE " + quoteIdentifier(table.table) + " SET " + sets +
                                 " WHERE " + quoteIdentifier(table.identityColumn) + " = ?");
    int at = 1;
    for (const auto& value : values)
        bindJson(stmt, at++, value);
    stmt.bind(at, identity);
    stmt.exec();
    if (std::find(columns.begin(), columns.end(), "subjects") != columns.end())
        reindexSubjects(table, identity);
}

void OperationApplier::remove(const SyncedTable& table, const std::string& identity)
{
    SQLite::Statement stmt(db_, "DELETE FROM " + quoteIdentifier(table.table) + " WHERE " +
                                    quoteIdentifier(table.identityColumn) + " = ?");
    stmt.bind(1, identity);
    // A row that is already gone is what the operation asked for.
    stmt.exec();
}

void OperationApplier::apply(const CarriedOperation& op, const OperationCheck& check)
{
    if (op.operation == "DELETE") {
        remove(*op.table, op.identity);
    } else if (check.local) {
        update(*op.table, op.identity, op.row, check.writes);
    } else {
        insert(*op.table, op.identity, op.row);
    }
}

// The subject index of a book follows its subjects (store::BookRepository keeps it the same way).
void OperationApplier::reindexSubjects(const SyncedTable& table, const std::string& identity)
{
    if (table.table != "books")
        return;
    auto& book = rows_.statement("SELECT id, subjects FROM books WHERE " +
                                 quoteIdentifier(table.identityColumn) + " = ?");
    book.bind(1, identity);
    if (!book.executeStep())
        return;
    const auto id = book.getColumn(0).getInt64();
    const std::optional<std::string> subjects =
        book.getColumn(1).isNull() ? std::nullopt : std::optional(book.getColumn(1).getString());
    book.reset();
    auto& clear = rows_.statement("DELETE FROM book_subjects WHERE book_id = ?");
    clear.bind(1, id);
    clear.exec();
    auto& add =
        rows_.statement("INSERT OR IGNORE INTO book_subjects (book_id, subject_key) VALUES (?, ?)");
    for (const auto& subjectKey : store::BookRepository::subjectKeys(subjects)) {
        add.bind(1, id);
        add.bind(2, subjectKey);
        add.exec();
        add.reset();
    }
}

} // namespace vellumora::core::devices
