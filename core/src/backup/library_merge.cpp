#include "core/backup/library_merge.h"

#include "core/backup/added_book_payloads.h"
#include "core/backup/added_books_table.h"
#include "core/backup/library_counts.h"
#include "core/backup/sqlite_copy.h"
#include "core/backup/table_merge.h"
#include "core/devices/sync/link_level.h"
#include "core/store/row_rules.h"
#include "core/store/sql/deferred_insert_triggers.h"
#include "core/store/sql/log_json.h"
#include "core/store/sql/sql_text.h"
#include "core/store/sql/text_fold.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vellumora::core::backup {

namespace {

std::string trimmed(const std::string& text)
{
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The natural key of a book: its ISBN when it has one, else its title and author.
std::string bookKey(const SQLite::Statement& row, int isbnColumn, int titleColumn, int authorColumn)
{
    const auto isbn = row.getColumn(isbnColumn);
    const char* text = isbn.getText();
    const auto size = static_cast<std::size_t>(isbn.getBytes());
    std::string key;
    key.reserve(2 + size);
    key += "i:";
    for (std::size_t i = 0; i < size; ++i)
        if (text[i] != '-' && text[i] != ' ')
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    if (key.size() > 2)
        return key;
    return "t:" + store::foldCase(trimmed(row.getColumn(titleColumn).getString())) + '\x1f' +
           store::foldCase(trimmed(row.getColumn(authorColumn).getString()));
}

// A book's identity as a key: a book of the archive with an identity here is that book.
std::string identityKey(const SQLite::Statement& row, int uidColumn)
{
    return "u:" + row.getColumn(uidColumn).getString();
}

std::size_t bookCount(SQLite::Database& db, const std::string& schema)
{
    return static_cast<std::size_t>(
        db.execAndGet("SELECT COUNT(*) FROM " + schema + ".books").getInt64());
}

std::int64_t watermarkOf(SQLite::Database& db)
{
    return db.execAndGet("SELECT ifnull(max(seq), 0) FROM main.user_data_watermark").getInt64();
}

// The keys of the library's books in "main", in the order of their ids (the first book with a
// key keeps it). Inside the caller's transaction.
LibraryBookKeys bookKeysOf(SQLite::Database& db, bool withCreatedAt)
{
    LibraryBookKeys keys;
    keys.watermark = watermarkOf(db);
    keys.idByKey.reserve(bookCount(db, "main"));
    if (withCreatedAt)
        keys.createdAtById.reserve(keys.idByKey.bucket_count());
    SQLite::Statement live(db, "SELECT id, isbn, title, author, created_at, uid FROM main.books");
    while (live.executeStep()) {
        const auto id = live.getColumn(0).getInt64();
        keys.idByKey.emplace(bookKey(live, 1, 2, 3), id);
        keys.idByKey.emplace(identityKey(live, 5), id);
        if (withCreatedAt)
            keys.createdAtById.emplace(id, live.getColumn(4).getString());
    }
    return keys;
}

std::vector<std::string> bookColumnNamesOf(SQLite::Database& db, const std::string& schema,
                                           const std::string& table)
{
    std::vector<std::string> columns;
    SQLite::Statement info(db, "PRAGMA " + schema + ".table_info(" + table + ")");
    while (info.executeStep())
        columns.push_back(info.getColumn(1).getString());
    return columns;
}

// What the matching of the archive's books found, besides the books it adds.
struct Matched
{
    std::int64_t added = 0;
    bool addedBelow = false; // an added book keeps an id below those of the library's books
};

struct MatchInput
{
    const std::unordered_map<std::string, std::int64_t>& liveByKey;
    const std::unordered_map<std::int64_t, std::string>& liveCreatedAt;
    bool sameLibrary;
    std::int64_t nextId;   // the largest id taken so far
    std::int64_t position; // the last shelf place
    std::int64_t rowidBefore;
};

// Which book of the archive (its "books" in `schema` of `source`) is which of the library's, and
// the id and place of each added, in the archive's shelf order.
Matched matchBooks(SQLite::Database& source, const std::string& schema, MatchInput in,
                   MergedIds& ids, AddedBooks& addedBooks)
{
    Matched matched;
    SQLite::Statement archive(source, "SELECT id, isbn, title, author, created_at, uid FROM " +
                                          schema + ".books ORDER BY shelf_position, id");
    while (archive.executeStep()) {
        const auto archiveId = archive.getColumn(0).getInt64();
        const auto sameId =
            in.sameLibrary ? in.liveCreatedAt.find(archiveId) : in.liveCreatedAt.end();
        std::int64_t liveId = 0;
        bool added = false;
        if (sameId != in.liveCreatedAt.end() &&
            sameId->second == archive.getColumn(4).getString()) {
            liveId = archiveId;
        } else if (auto same = in.liveByKey.find(identityKey(archive, 5));
                   same != in.liveByKey.end()) {
            liveId = same->second;
        } else if (auto found = in.liveByKey.find(bookKey(archive, 1, 2, 3));
                   found != in.liveByKey.end()) {
            liveId = found->second;
        } else {
            liveId = in.sameLibrary && sameId == in.liveCreatedAt.end() ? archiveId : ++in.nextId;
            added = true;
            ++matched.added;
            matched.addedBelow = matched.addedBelow || liveId <= in.rowidBefore;
        }
        ids.record("books", archiveId, liveId);
        if (added)
            addedBooks.add({archiveId, liveId, ++in.position});
    }
    return matched;
}

// `addedBooks` is what the connection's merge_added_books shows (empty on the way in); `payloads`
// builds their log payloads while they go in.
void mergeBooks(SQLite::Database& db, const std::filesystem::path& archiveDb,
                const MergeOptions& options, MergedIds& ids, MergeResult& result,
                AddedBooks& addedBooks, std::optional<AddedBookPayloads>& payloads)
{
    // The added books are logged and journalled as their triggers would, for all of them at once
    // (a same-library book that keeps its id may lie below the ids already there).
    store::DeferredInsertTriggers deferred(db, "books");
    std::optional<LibraryBookKeys> readNow;
    if (!options.bookKeys || options.bookKeys->watermark != watermarkOf(db))
        readNow = bookKeysOf(db, options.sameLibrary);
    const auto& liveByKey = readNow ? readNow->idByKey : options.bookKeys->idByKey;
    const auto& liveCreatedAt = readNow ? readNow->createdAtById : options.bookKeys->createdAtById;
    const auto archiveBooks = bookCount(db, "archive");
    ids.reserve("books", archiveBooks);
    addedBooks.reserve(archiveBooks);
    const auto payloadQuery = AddedBookPayloads::queryFor(db, deferred.logPayload());
    if (!payloadQuery.empty()) {
        payloads.emplace(addedBooks, archiveBooks);
        payloads->addTo(db.getHandle());
        deferred.takeLogPayloadsFrom(AddedBookPayloads::kFunction);
    }
    const auto buildPayloads = [&] {
        if (payloads)
            payloads->start(archiveDb, payloadQuery, 2);
    };

    const std::int64_t position =
        db.execAndGet("SELECT ifnull(max(shelf_position), 0) FROM main.books").getInt64();
    // An added book takes the next id the library would give. In a same-library merge a book
    // keeps its id when the library does not use it, and one whose id the library gave to
    // another book (a library restored from an older archive reuses ids) takes an id above every
    // id of both sides: the next free one could be the one a book later in the archive keeps.
    const std::int64_t nextId =
        db
            .execAndGet(store::sqlText(
                {"SELECT max(ifnull((SELECT max(id) FROM main.books), 0), ",
                 options.sameLibrary ? "ifnull((SELECT max(id) FROM archive.books), 0), " : "",
                 "ifnull((SELECT max(seq) FROM main.sqlite_sequence WHERE name = "
                 "'books'), 0))"}))
            .getInt64();
    const MatchInput input{liveByKey, liveCreatedAt, options.sameLibrary,
                           nextId,    position,      deferred.rowidBefore()};

    // The added books go in in the order of their ids, which is the order in which the catch-up
    // below logs them. Books of another library take new ids in the order they are found: they
    // are matched on a thread of their own, on a connection of its own to the archive, while the
    // insert below takes each as it comes. A same-library merge adds books that keep their ids,
    // out of that order: they are all found and put in order first.
    Matched matched;
    std::future<Matched> matching;
    if (options.sameLibrary) {
        matched = matchBooks(db, "archive", input, ids, addedBooks);
        addedBooks.finish();
        auto& all = addedBooks.all();
        std::sort(all.begin(), all.end(),
                  [](const AddedBook& a, const AddedBook& b) { return a.liveId < b.liveId; });
        buildPayloads();
    } else {
        matching = std::async(std::launch::async, [&] {
            try {
                auto source = openConnection(archiveDb, Access::ReadOnly);
                const auto found = matchBooks(source, "main", input, ids, addedBooks);
                addedBooks.finish();
                return found;
            } catch (...) {
                addedBooks.finish(std::current_exception());
                throw;
            }
        });
        buildPayloads();
    }
    std::string columns, archiveColumns;
    for (const auto& column : bookColumnNamesOf(db, "main", "books")) {
        if (column == "id" || column == "shelf_position")
            continue;
        const auto name = store::quotedIdentifier(column);
        columns.append(", ").append(name);
        archiveColumns.append(", a.").append(name);
    }
    // One statement for all of them: a statement per book opened every index of the table for
    // each. Taken from memory in the order of their ids rather than sorting the rows themselves
    // (100 MB for 100k books).
    try {
        db.exec(store::sqlText({"INSERT INTO main.books (id", columns,
                                ", shelf_position) SELECT m.live_id", archiveColumns,
                                ", m.position FROM merge_added_books m CROSS JOIN archive.books "
                                "a ON a.id = m.archive_id ORDER BY m.live_id"}));
    } catch (...) {
        // The matching's own failure, when it stopped the insert.
        if (matching.valid())
            matching.get();
        throw;
    }
    if (matching.valid())
        matched = matching.get();
    if (matched.added)
        result.added["books"] += matched.added;

    // The added books are those above the ids that were there, unless one kept a lower id
    // (found by a range of ids rather than a list of them: a tenth of a second for 100k books).
    if (matched.addedBelow)
        deferred.finishFor("\"books\".rowid IN (SELECT live_id FROM merge_added_books)");
    else
        deferred.finish();
    if (payloads)
        payloads->stop();

    // The subjects index follows books.subjects: only an added book brings its own.
    db.exec("INSERT OR IGNORE INTO main.book_subjects (book_id, subject_key) "
            "SELECT m.live_id, s.subject_key FROM merge_added_books m "
            "CROSS JOIN archive.book_subjects s ON s.book_id = m.archive_id");
}

void mergeShelves(SQLite::Database& db, MergedIds& ids, MergeResult& result)
{
    struct Shelf
    {
        std::string name, nameKey, createdAt, updatedAt;
        std::int64_t parent = 0;
    };
    std::unordered_map<std::int64_t, Shelf> shelves;
    {
        SQLite::Statement all(db, "SELECT id, name, name_key, ifnull(parent_id, 0), created_at, "
                                  "updated_at FROM archive.tags");
        while (all.executeStep())
            shelves[all.getColumn(0).getInt64()] = {
                all.getColumn(1).getString(), all.getColumn(2).getString(),
                all.getColumn(4).getString(), all.getColumn(5).getString(),
                all.getColumn(3).getInt64()};
    }
    SQLite::Statement find(db, "SELECT id FROM main.tags WHERE ifnull(parent_id, 0) = ? AND "
                               "name_key = ?");
    SQLite::Statement insert(db, "INSERT INTO main.tags (name, name_key, parent_id, created_at, "
                                 "updated_at) VALUES (?, ?, ?, ?, ?)");
    std::unordered_map<std::int64_t, std::int64_t> mapped; // archive id -> live id
    // Parents first; a parent missing from the archive (or a cycle) puts the shelf at the top.
    std::function<std::int64_t(std::int64_t, int)> map = [&](std::int64_t id, int depth) {
        if (auto it = mapped.find(id); it != mapped.end())
            return it->second;
        const auto& shelf = shelves.at(id);
        std::int64_t parent = 0;
        if (shelf.parent && shelves.count(shelf.parent) && depth < 64)
            parent = map(shelf.parent, depth + 1);
        find.bind(1, parent);
        find.bind(2, shelf.nameKey);
        std::int64_t live = 0;
        if (find.executeStep()) {
            live = find.getColumn(0).getInt64();
        } else {
            insert.bind(1, shelf.name);
            insert.bind(2, shelf.nameKey);
            if (parent)
                insert.bind(3, parent);
            else
                insert.bind(3);
            insert.bind(4, shelf.createdAt);
            insert.bind(5, shelf.updatedAt);
            insert.exec();
            insert.reset();
            live = db.getLastInsertRowid();
            ++result.added["tags"];
        }
        find.reset();
        mapped[id] = live;
        ids.record("tags", integerValue(id), integerValue(live));
        return live;
    };
    for (const auto& [id, shelf] : shelves)
        map(id, 0);
}

// Tables merged by a step of their own above, not by a rule, and user tables a merge leaves as
// they are on purpose: "libraries" holds this installation's own library row, which the copies,
// contacts and loans of both sides name (their library ids are carried as they are).
const std::vector<std::string> kOwnSteps = {"books", "book_subjects", "tags", "identities",
                                            "libraries"};

} // namespace

LibraryBookKeys readLibraryBookKeys(const std::filesystem::path& liveDb)
{
    auto db = openConnection(liveDb, Access::ReadOnly);
    // The books and the watermark of one moment.
    SQLite::Transaction read(db, SQLite::TransactionBehavior::DEFERRED);
    return bookKeysOf(db, true);
}

const std::vector<MergeRule>& mergeRules()
{
    static const std::vector<MergeRule> rules = {
        {"book_notes", {"book_id", "content", "created_at"}, {{"book_id", "books"}}},
        {"settings", {"key"}},
        {"game_scores", {"game", "played_at"}},
        {"game_achievements", {"id"}},
        {"gamification_achievements", {"id"}},
        {"copies", {"book_id", "created_at"}, {{"book_id", "books"}}},
        {"collections", {"id"}},
        {"collection_books",
         {"collection_id", "book_id"},
         {{"collection_id", "collections"}, {"book_id", "books"}}},
        {"contacts", {"name", "created_at"}},
        {"loans",
         {"copy_id", "contact_id", "loan_date"},
         {{"copy_id", "copies"}, {"contact_id", "contacts"}}},
        {"sales",
         {"sold_at", "created_at"},
         {{"copy_id", "copies"}, {"book_id", "books"}, {"contact_id", "contacts"}}},
    };
    return rules;
}

MergeResult mergeLibrary(const std::filesystem::path& liveDb,
                         const std::filesystem::path& archiveDb, const MergeOptions& options,
                         const std::vector<MergeRule>& rules)
{
    // The books the merge adds, read by the connection's statements: kept longer than it.
    AddedBooks addedBooks;
    std::optional<AddedBookPayloads> payloads;
    auto db = openWithAttached(liveDb, Access::ReadWrite, archiveDb, "archive", true);
    addAddedBooksTable(db.getHandle(), addedBooks);
    // A merge that adds a large library rewrites the pages of the tables and indexes it adds to
    // within one transaction; in SQLite's usual 2 MB of cache those pages were spilled to the log
    // and read back again and again (a 100k-book merge wrote its log almost twice over). The
    // cache grows only as far as the pages touched and goes with the connection.
    db.exec("PRAGMA main.cache_size = -262144");
    db.exec("PRAGMA temp_store = MEMORY");
    // The commit leaves the added pages in the write-ahead log: copying them into the file there
    // and then (SQLite's automatic checkpoint) and syncing the log first took longer than the
    // merge's own writes. The core copies the log on its own thread afterwards; as for every write
    // of the core, a committed merge survives a crash of the process, a power loss may drop it.
    db.exec("PRAGMA main.synchronous = NORMAL");
    db.exec("PRAGMA wal_autocheckpoint = 0");
    // The books' log rows, written for all of them at once, build their payloads with the
    // writer's own json_object twin (the same text).
    store::addLogJsonObject(db.getHandle());
    db.exec("BEGIN IMMEDIATE");
    MergeResult result;
    MergedIds ids;
    try {
        // The log's own trigger (the linked devices' outboxes) follows the log rows that the
        // tables' triggers write for the added rows: it catches up last.
        store::DeferredInsertTriggers deferredLog(db, "operation_log");
        mergeBooks(db, archiveDb, options, ids, result, addedBooks, payloads);
        mergeShelves(db, ids, result);
        if (options.addIdentity &&
            db.execAndGet("SELECT COUNT(*) FROM main.identities").getInt64() == 0)
            db.exec("INSERT INTO main.identities SELECT * FROM archive.identities");
        for (const auto& rule : rules) {
            store::DeferredInsertTriggers deferred(db, rule.table);
            mergeTable(db, rule, ids, result);
            deferred.finish();
        }
        // The archive's copies and loans name its own library row: here they are this one's.
        store::RowRules::enforce(db);
        deferredLog.finish();
        // The rows added go to the linked devices as any change; each link is also brought level
        // at its next sync, so that both sides say so and hold the same rows.
        devices::LinkLevel::markAll(db, devices::LinkLevel::kMerge);
        if (options.beforeCommit)
            options.beforeCommit();
        db.exec("COMMIT");
    } catch (...) {
        // SQLite has already rolled back after some failures (a full disk, an I/O error): the
        // reason is that failure, not the refused ROLLBACK.
        if (!sqlite3_get_autocommit(db.getHandle()))
            db.exec("ROLLBACK");
        throw;
    }
    db.exec("DETACH DATABASE archive");
    return result;
}

std::vector<std::string> userTablesWithoutMergeRule(const std::filesystem::path& file)
{
    auto db = openConnection(file, Access::ReadOnly);
    // User tables move the change watermark: each has its "<table>_changed_insert" trigger.
    SQLite::Statement query(db, "SELECT tbl_name FROM sqlite_master WHERE type = 'trigger' AND "
                                "name = tbl_name || '_changed_insert' ORDER BY tbl_name");
    std::vector<std::string> left;
    while (query.executeStep()) {
        const auto table = query.getColumn(0).getString();
        if (std::find(kOwnSteps.begin(), kOwnSteps.end(), table) != kOwnSteps.end())
            continue;
        const auto rule = std::find_if(mergeRules().begin(), mergeRules().end(),
                                       [&](const MergeRule& r) { return r.table == table; });
        if (rule == mergeRules().end() || !ruleApplies(db, *rule))
            left.push_back(table);
    }
    return left;
}

} // namespace vellumora::core::backup
