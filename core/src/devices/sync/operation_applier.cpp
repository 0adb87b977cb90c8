/*
 * Writes the operations of a linked device into this device's tables. apply() chooses between
 * remove, update and insert, which resolve the carried identity to the one known here and build
 * their SQL from the table's columns, while valueFor turns references into this device's own keys
 * or throws HeldOperation. makeWayFor, bringBackWhatItNeeds and renameSiblingFor prepare the
 * ground for an operation without applying it, so they have to run before it is applied. Changes
 * to existing shelves follow a fixed order: ShelfPaths is built before the write and followed
 * after it, so that the books keep up.
 */
#include "core/devices/sync/operation_applier.h"

#include "core/devices/sync/sync_inbox.h"
#include "core/store/books/book_repository.h"
#include "core/store/collections/shelf_paths.h"
#include "core/store/row_rules.h"
#include "core/store/schema_sql.h"
#include "core/store/sql/sql_values.h"
#include "core/store/sql/text_fold.h"
#include "core/store/sql/text_limits.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::devices {

namespace {

// Binds by the JSON type, so that a column keeps its SQLite type: a boolean becomes 1 or 0, and an
// array or object is stored as its JSON text.
void bindJson(SQLite::Statement& stmt, int index, const RowJson& value)
{
    // The integer test has to come before is_number, which holds for integers too: as a double, a
    // number above 2^53 could lose its last digits.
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

// This device's own value of a local column for a row made here; "?" for this installation's
// library row (OperationApplier::libraryRow).
std::string localValueSql(const std::string& column)
{
    // A book made here goes after the last one: with positions 1, 2 and 5 it gets 6, and in an
    // empty table ifnull makes it 1.
    if (column == "shelf_position")
        return "(SELECT ifnull(max(shelf_position), 0) + 1 FROM books)";
    if (column == "library_id" || column == "library_owner_id")
        return "?";
    return "NULL"; // lender_peer_id: a connected library of the other installation
}

std::optional<std::int64_t> shelfKeyNumber(const RowJson& key)
{
    // Null is how a top-level shelf's parent arrives, so the shelf rules read an empty result as
    // "no parent".
    if (key.is_number_integer())
        return key.get<std::int64_t>();
    return std::nullopt;
}

std::optional<std::string> nameOf(const CarriedRow& row)
{
    // The const operator[] of the JSON library must not be used with a missing key, so contains()
    // has to be asked first.
    if (row.values.contains("name") && row.values["name"].is_string())
        return row.values["name"].get<std::string>();
    return std::nullopt;
}

} // namespace

bool OperationApplier::hasColumn(const std::string& table, const std::string& column)
{
    // Answers are kept for the life of this object, the negative ones too, so a column added to a
    // table after the first question would go unnoticed.
    const auto key = table + "." + column;
    if (const auto known = columns_.find(key); known != columns_.end())
        return known->second;
    auto& query = rows_.statement("SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
    query.bind(1, table);
    query.bind(2, column);
    return columns_[key] = query.executeStep();
}

OperationApplier::LocalValue OperationApplier::localValue(const std::string& column)
{
    // `bound` is filled just when the SQL is "?", which lets insert keep its placeholders and its
    // values in step.
    LocalValue local{localValueSql(column), std::nullopt};
    // Another installation's number of its library row means nothing here.
    if (local.sql == "?")
        local.bound = libraryRow();
    return local;
}

RowJson OperationApplier::valueFor(const SyncedTable& table, const std::string& column,
                                   const CarriedRow& row)
{
    // A column the sender did not carry counts as null, which also ends the reference handling
    // below.
    const RowJson value = row.values.contains(column) ? row.values[column] : RowJson(nullptr);
    if (value.is_string())
        store::TextLimits::check(column, value.get_ref<const std::string&>());
    // A plain value goes through as it came. A reference that is null stays null, but one with a
    // number must not be written as it is, since that number is the sender's.
    const auto* reference = table.referenceOf(column);
    if (!reference || value.is_null())
        return value;
    const auto* target = tables_.byTable(reference->table);
    const std::string type = target ? target->entityType : reference->table;
    // The reference has a number but no identity: the sender could no longer tell which row it
    // meant, so nothing here can be found for it.
    const auto it = row.references.find(column);
    if (it == row.references.end() || !it->second)
        throw HeldOperation(
            {hold::unknownReference, type,
             "The " + type + " its " + column + " names was gone on the sending device"});
    // A target outside the synced tables has no identities to look up, so it ends as held, like a
    // row that is missing here.
    auto key = target ? rows_.keyOf(*target, *it->second) : std::nullopt;
    if (!key)
        throw HeldOperation({hold::unknownReference, type,
                             "The " + type + " its " + column + " names is not on this device"});
    return *key;
}

std::int64_t OperationApplier::libraryRow()
{
    // Looked up once and then reused for later rows, since RowRules may have to make the row
    // first.
    if (!library_)
        library_ = store::RowRules::libraryRow(db_);
    return *library_;
}

bool OperationApplier::matchShelf(const SyncedTable& table, const std::string& carried,
                                  const CarriedRow& row)
{
    const auto identity = rows_.resolve(carried);
    const auto name = nameOf(row);
    // Shelves alone are matched by name; other tables, and a shelf without a text name, go on to a
    // plain insert.
    if (table.table != "tags" || !name)
        return false;
    // Throws HeldOperation when the parent shelf is not here yet, so a shelf is never matched
    // under the wrong parent.
    const auto parent = shelfKeyNumber(valueFor(table, "parent_id", row));
    const auto sibling = store::RowRules::siblingNamed(db_, *name, parent);
    if (!sibling)
        return false;
    auto& uid = rows_.statement("SELECT " + quoteIdentifier(table.identityColumn) +
                                " FROM tags WHERE id = ?");
    uid.bind(1, *sibling);
    if (!uid.executeStep())
        return false;
    // The text is copied out before the reset, as the column belongs to the statement's current
    // row.
    const std::string here = uid.getColumn(0).getString();
    uid.reset();
    // Both devices keep the lesser identity, with the row as its device has it, so both end
    // with the same shelf whichever hears of the other first.
    if (identity < here) {
        // With "b2" here and "a1" arriving, the row is renamed to "a1" first, because the update
        // below finds its row by that identity. The match then lets later operations that still
        // say "b2" reach the same row.
        auto& rename = rows_.statement("UPDATE tags SET " + quoteIdentifier(table.identityColumn) +
                                       " = ? WHERE id = ?");
        rename.bind(1, identity);
        rename.bind(2, *sibling);
        rename.exec();
        rows_.match(here, identity);
        std::vector<std::string> columns;
        // The parent is left out because the sibling was found under that very parent.
        for (const auto& column : table.sharedColumns())
            if (column != "parent_id")
                columns.push_back(column);
        update(table, identity, row, columns);
    } else {
        // The identity here is the lesser: with "a1" here and "b2" arriving, "b2" becomes another
        // name of "a1" and the row keeps its own values.
        rows_.match(identity, here);
    }
    return true;
}

void OperationApplier::checkShelf(const SyncedTable& table, const CarriedRow& row,
                                  std::optional<std::int64_t> self)
{
    if (table.table != "tags")
        return;
    const auto name = nameOf(row);
    // A missing name is passed as an empty one, leaving the verdict to the row rules. `self` is
    // empty for a shelf that has no row here yet.
    store::RowRules::checkShelfPlace(db_, name.value_or(""),
                                     shelfKeyNumber(valueFor(table, "parent_id", row)), self);
}

void OperationApplier::insert(const SyncedTable& table, const std::string& carried,
                              const CarriedRow& row)
{
    // A row sent with an identity that the devices matched since is made with the lesser one.
    const auto identity = rows_.resolve(carried);
    // A matched shelf is already written, and going on would make a second row beside it.
    if (matchShelf(table, identity, row))
        return;
    checkShelf(table, row, std::nullopt);
    std::vector<std::string> names;
    std::vector<std::string> marks;
    std::vector<RowJson> values;
    // Tables with a numeric key hold the identity in a column of its own, added here. In a table
    // with a text key the identity is the key itself, and the loop below fills it in.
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
            // The SQL of a local value always takes a place among the marks, but a value is added
            // only if that SQL is a "?". For an identity, a shelf_position and a library_id the
            // marks are "?", a subquery and "?", with two values bound at 1 and 2.
            auto local = localValue(column);
            marks.push_back(std::move(local.sql));
            if (local.bound)
                values.push_back(std::move(*local.bound));
        } else {
            marks.push_back("?");
            values.push_back(valueFor(table, column, row));
        }
    }
    // The folded name is derived here from the carried name, so it follows this device's own
    // folding.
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
    // Does nothing except for books, whose subject keys live in a table of their own.
    reindexSubjects(table, identity);
}

void OperationApplier::update(const SyncedTable& table, const std::string& identity,
                              const CarriedRow& row, const std::vector<std::string>& columns)
{
    std::string sets;
    std::vector<RowJson> values;
    for (const auto& column : columns) {
        // Columns that belong to this device keep their values even if the caller lists them.
        if (table.isLocalColumn(column))
            continue;
        const auto quoted = quoteIdentifier(column);
        // The two-argument max of SQLite gives NULL if either side is NULL, so ifnull lets an
        // incoming time win over an empty one. The times are compared as text.
        sets += (sets.empty() ? "" : ", ") + quoted + " = " +
                (SyncedTable::isBookkeeping(column) ? "max(ifnull(" + quoted + ", ''), ?)" : "?");
        values.push_back(valueFor(table, column, row));
        // The folded name must be pushed right after the name, because the values are bound in the
        // order their placeholders were added.
        if (column == "name" && hasColumn(table.table, "name_key")) {
            if (const auto name = nameOf(row)) {
                sets += ", \"name_key\" = ?";
                values.push_back(store::foldCase(*name));
            }
        }
    }
    // Nothing left to write, for instance when only local columns were listed; an UPDATE with an
    // empty SET would not parse.
    if (sets.empty())
        return;
    const auto here = rows_.resolve(identity);
    if (table.table == "tags") {
        // The shelf as it would be: the rules of the rows hold for it before it is written.
        if (const auto found = rows_.find(table, here)) {
            // Starts from the row as it is here and lays the written columns over it, so a mere
            // rename is checked under the present parent. Values and references are both copied,
            // since valueFor needs the identity behind a parent's number.
            CarriedRow after = found->row;
            for (const auto& column : columns) {
                if (row.values.contains(column))
                    after.values[column] = row.values[column];
                if (const auto it = row.references.find(column); it != row.references.end())
                    after.references[column] = it->second;
            }
            checkShelf(table, after, found->id);
        }
    }
    // A shelf renamed or moved takes its books' subjects along, as any writer's does.
    std::optional<store::ShelfPaths> paths;
    const auto writes = [&](const char* column) {
        return std::find(columns.begin(), columns.end(), column) != columns.end();
    };
    // Has to be built while the shelves still stand as they were; other columns do not affect
    // where a book's shelf is.
    if (table.table == "tags" && (writes("name") || writes("parent_id")))
        paths.emplace(db_);
    auto& stmt = rows_.statement("UPDATE " + quoteIdentifier(table.table) + " SET " + sets +
                                 " WHERE " + quoteIdentifier(table.identityColumn) + " = ?");
    // The counter runs on past the values, so the identity gets the last placeholder: 3 after two
    // values.
    int at = 1;
    for (const auto& value : values)
        bindJson(stmt, at++, value);
    stmt.bind(at, here);
    stmt.exec();
    if (paths)
        followEverywhere(*paths);
    if (std::find(columns.begin(), columns.end(), "subjects") != columns.end())
        reindexSubjects(table, here);
}

void OperationApplier::makeWayFor(const CarriedOperation& op, const OperationCheck& check)
{
    // A shelf that is not here yet has no sub-shelves here, so no move of it can close a circle.
    if (op.table->table != "tags" || !check.local)
        return;
    const auto parent = shelfKeyNumber(valueFor(*op.table, "parent_id", op.row));
    if (!parent)
        return;
    // Example: shelf 1 is at the top, shelf 2 lies in it, and the operation moves 1 under 2. Shelf
    // 2 goes to the top here, and the operation itself can then put 1 under it.
    const auto inTheWay = store::RowRules::shelfInTheWay(db_, check.local->id, *parent);
    if (!inTheWay)
        return;
    // The shelf below this one that the move would put above it takes this one's place.
    const auto place = shelfKeyNumber(check.local->row.values.value("parent_id", RowJson(nullptr)));
    auto& name = rows_.statement("SELECT name FROM tags WHERE id = ?");
    name.bind(1, *inTheWay);
    if (!name.executeStep())
        return;
    const std::string moved = name.getColumn(0).getString();
    name.reset();
    // Throws before anything is written if the sub-shelf may not stand in its new place, for
    // instance because of its name.
    store::RowRules::checkShelfPlace(db_, moved, place, *inTheWay);
    store::ShelfPaths paths(db_);
    auto& move = rows_.statement("UPDATE tags SET parent_id = ?, updated_at = max(updated_at, ?) "
                                 "WHERE id = ?");
    // Without a place the shelf was at the top, and the sub-shelf gets a null parent.
    if (place)
        move.bind(1, *place);
    else
        move.bind(1);
    move.bind(2, store::utcNowText());
    move.bind(3, *inTheWay);
    move.exec();
    followEverywhere(paths);
}

void OperationApplier::followEverywhere(store::ShelfPaths& paths)
{
    // Whoever is set as the origin now is remembered, so that it can be put back once the books
    // have followed.
    SQLite::Statement origin(db_, "SELECT device_id FROM device_sync_origin WHERE id = 1");
    const std::optional<std::int32_t> sender =
        origin.executeStep() ? std::optional(origin.getColumn(0).getInt()) : std::nullopt;
    origin.reset();
    SyncInbox inbox(db_);
    // Without an origin, what follow() writes counts as this device's own change rather than the
    // sender's.
    inbox.setOrigin(std::nullopt);
    paths.follow();
    inbox.setOrigin(sender);
}

void OperationApplier::remove(const SyncedTable& table, const std::string& identity)
{
    const auto here = rows_.resolve(identity);
    // This must come before the delete, since the copy is found through the loan's row. A loan
    // that is no longer active selects no copy, and the copy's status stays as it is.
    if (table.table == "loans") {
        // A copy on an active loan that goes is on the shelf again, as a return leaves it.
        auto& back = rows_.statement(
            "UPDATE copies SET status = 'available', updated_at = ? WHERE status = 'loaned' AND "
            "id = (SELECT copy_id FROM loans WHERE status = 'active' AND " +
            quoteIdentifier(table.identityColumn) + " = ?)");
        back.bind(1, store::utcNowText());
        back.bind(2, here);
        back.exec();
    }
    std::optional<store::ShelfPaths> paths;
    // Taken before the row goes, as the deleted shelf could not be read afterwards.
    if (table.table == "tags")
        paths.emplace(db_);
    SQLite::Statement stmt(db_, "DELETE FROM " + quoteIdentifier(table.table) + " WHERE " +
                                    quoteIdentifier(table.identityColumn) + " = ?");
    stmt.bind(1, here);
    // A row that is already gone is what the operation asked for.
    stmt.exec();
    if (paths)
        followEverywhere(*paths);
}

void OperationApplier::bringBack(const SyncedTable& table, const std::string& identity, int depth)
{
    // The first row has depth 0 and depth 8 still passes, so a chain of up to nine rows can come
    // back; a longer one is held.
    constexpr int kMaxDepth = 8;
    // As the other device has it now when it changed it since, else as it was deleted here.
    auto row = rows_.waitingRow(table, identity);
    if (!row)
        row = rows_.deletedRow(table, identity);
    // Tried last, for a row that was refused here and so has no deletion to restore it from.
    if (!row)
        row = rows_.rejectedRow(table, identity);
    if (!row || depth > kMaxDepth)
        throw HeldOperation({hold::goneHere, table.entityType,
                             "The " + table.entityType + " it needs is gone from this device"});
    for (const auto& reference : table.references) {
        const auto* target = tables_.byTable(reference.table);
        if (!target)
            continue;
        // The entry is taken by reference, so an identity found below lands in the row that insert
        // gets.
        auto& carried = row->references[reference.column];
        const auto number = shelfKeyNumber(row->values.value(reference.column, RowJson(nullptr)));
        if (!carried && number) {
            // Deleted with its parent, the row names it by this device's number only.
            if (const auto gone = rows_.deletedRowNumbered(*target, *number))
                carried = gone->first;
        }
        // What the row refers to is made first, because insert would throw HeldOperation for a
        // reference without a row. For a copy of a deleted book, the book comes back before the
        // copy.
        if (carried && !rows_.keyOf(*target, *carried))
            bringBack(*target, *carried, depth + 1);
    }
    insert(table, identity, *row);
    // Comes after the insert, so a rejected row is forgotten only once it has been made.
    rows_.forgetRejected(identity);
}

void OperationApplier::bringBackWhatItNeeds(const CarriedOperation& op)
{
    for (const auto& reference : op.table->references) {
        const auto* target = tables_.byTable(reference.table);
        const auto it = op.row.references.find(reference.column);
        if (!target || it == op.row.references.end() || !it->second)
            continue;
        // Only rows this device deleted or rejected are brought back. Any other missing row is
        // left alone, and the operation is held for it when it is applied.
        if (!rows_.keyOf(*target, *it->second) &&
            (rows_.deletedHere(*target, *it->second) || rows_.rejectedRow(*target, *it->second)))
            bringBack(*target, *it->second, 0);
    }
}

void OperationApplier::renameSiblingFor(const CarriedOperation& op, const OperationCheck& check)
{
    // Both are needed: the free name alone means that the incoming shelf is the one to be renamed.
    if (!check.freeName || !check.renamesSibling)
        return;
    const auto sibling = rows_.find(*op.table, *check.renamesSibling);
    if (!sibling)
        return;
    CarriedRow renamed = sibling->row;
    renamed.values["name"] = *check.freeName;
    std::vector<std::string> columns{"name"};
    for (const auto& column : op.table->sharedColumns())
        if (SyncedTable::isBookkeeping(column)) {
            // The current time marks the rename as a new change, and update still keeps a later
            // time if the row holds one.
            renamed.values[column] = store::utcNowText();
            columns.push_back(column);
        }
    update(*op.table, *check.renamesSibling, renamed, columns);
}

void OperationApplier::applyBesideSibling(const CarriedOperation& op, const OperationCheck& check)
{
    // When the sibling takes the free name, renameSiblingFor must have run already, or the name
    // would still be taken here.
    if (!check.freeName || !check.local || check.renamesSibling)
        return apply(op, check);
    CarriedRow renamed = op.row;
    renamed.values["name"] = *check.freeName;
    auto columns = check.writes;
    // A mere move does not list the name, so it is added: writes of just "parent_id" would
    // otherwise put the shelf beside its sibling under the same name.
    if (std::find(columns.begin(), columns.end(), "name") == columns.end())
        columns.push_back("name");
    update(*op.table, op.identity, renamed, columns);
}

void OperationApplier::apply(const CarriedOperation& op, const OperationCheck& check)
{
    // Deletes are tested first because they need no local row; remove accepts one that is already
    // gone.
    if (op.operation == "DELETE") {
        remove(*op.table, op.identity);
    } else if (check.local) {
        // Only the columns the check listed are written. With an empty list update returns at
        // once, so an operation that changes nothing leaves the row as it is.
        update(*op.table, op.identity, op.row, check.writes);
    } else {
        // Reached by an UPDATE too: if its row is gone here, the whole row is made again from what
        // the operation carries.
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
    // The id and the subjects are copied out before the reset, as they are needed after the
    // statement has left its row.
    const auto id = book.getColumn(0).getInt64();
    const std::optional<std::string> subjects =
        book.getColumn(1).isNull() ? std::nullopt : std::optional(book.getColumn(1).getString());
    book.reset();
    // The old keys are all cleared first, so a subject taken off the book leaves no key behind;
    // null subjects go to subjectKeys as no value.
    auto& clear = rows_.statement("DELETE FROM book_subjects WHERE book_id = ?");
    clear.bind(1, id);
    clear.exec();
    auto& add =
        rows_.statement("INSERT OR IGNORE INTO book_subjects (book_id, subject_key) VALUES (?, ?)");
    for (const auto& subjectKey : store::BookRepository::subjectKeys(subjects)) {
        add.bind(1, id);
        add.bind(2, subjectKey);
        add.exec();
        // The same statement serves each key, and SQLite needs it reset before it can be bound and
        // run again.
        add.reset();
    }
}

} // namespace vellumora::core::devices
