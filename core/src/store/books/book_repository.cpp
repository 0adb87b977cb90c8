#include "core/store/books/book_repository.h"

#include "core/store/books/book_columns.h"
#include "core/store/books/copy_repository.h"
#include "core/store/collections/shelf_tree.h"
#include "core/store/sql/deferred_insert_triggers.h"
#include "core/store/sql/sql_values.h"
#include "core/store/sql/text_fold.h"
#include "core/store/sql/text_limits.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace vellumora::core::store {

using protocol::CoreBook;

namespace {

// The list is the hot path (the whole catalogue on every book-list load), so rows are read with
// the C interface directly, into one record that is reused row after row: its texts keep their
// buffers, and a 100k-book list costs no allocation per field.
void assignText(std::optional<std::string>& field, sqlite3_stmt* s, int i)
{
    if (sqlite3_column_type(s, i) == SQLITE_NULL) {
        field.reset();
        return;
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    const auto n = static_cast<std::size_t>(sqlite3_column_bytes(s, i));
    if (field)
        field->assign(p, n);
    else
        field.emplace(p, n);
}

void assignInt(std::optional<std::int32_t>& field, sqlite3_stmt* s, int i)
{
    if (sqlite3_column_type(s, i) == SQLITE_NULL)
        field.reset();
    else
        field = sqlite3_column_int(s, i);
}

std::optional<std::string> formatsToJson(const std::optional<std::vector<std::string>>& formats)
{
    if (!formats)
        return std::nullopt;
    return nlohmann::json(*formats).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void readBook(sqlite3_stmt* s, CoreBook& b)
{
    b.id = sqlite3_column_int(s, 0);
    const auto* title = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    b.title.assign(title ? title : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
    assignText(b.author, s, 2);
    assignText(b.isbn, s, 3);
    assignText(b.summary, s, 4);
    assignText(b.publisher, s, 5);
    assignInt(b.publicationYear, s, 6);
    assignText(b.coverUrl, s, 7);
    assignText(b.largeCoverUrl, s, 8);
    assignText(b.readingStatus, s, 9);
    assignInt(b.shelfPosition, s, 10);
    assignInt(b.userRating, s, 11);
    assignText(b.subjects, s, 12);
    assignText(b.createdAt, s, 13);
    assignText(b.updatedAt, s, 14);
    assignText(b.finishedReadingAt, s, 15);
    assignText(b.startedReadingAt, s, 16);
    b.owned = sqlite3_column_int(s, 17) != 0;
    if (sqlite3_column_type(s, 18) == SQLITE_NULL)
        b.price.reset();
    else
        b.price = sqlite3_column_double(s, 18);
    assignBookFormats(b.digitalFormats, s, 19);
    b.isPrivate = sqlite3_column_int(s, 20) != 0;
    assignInt(b.pageCount, s, 21);
    assignText(b.addedAt, s, 22);
    assignText(b.hubCoverUploadFailedAt, s, 23);
}

// A prepared statement of the C interface, for the book SELECTs (see readBook).
class RawQuery
{
public:
    RawQuery(SQLite::Database& db, const std::string& sql) : statement_(db, sql) {}
    RawQuery(const RawQuery&) = delete;
    RawQuery& operator=(const RawQuery&) = delete;

    int index(const char* name) const { return sqlite3_bind_parameter_index(stmt_, name); }
    void bind(int i, std::int64_t v) { check(sqlite3_bind_int64(stmt_, i, v)); }
    void bind(int i, const std::string& v)
    {
        check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }

    // The first column of the first row, as a number.
    std::int64_t scalar()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_ROW)
            throw SQLite::Exception(sqlite3_db_handle(stmt_), rc);
        return sqlite3_column_int64(stmt_, 0);
    }

    // The first column of each row, as a book id.
    template <class F> void forEachId(F&& visit)
    {
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW)
            visit(static_cast<std::int32_t>(sqlite3_column_int64(stmt_, 0)));
        if (rc != SQLITE_DONE)
            throw SQLite::Exception(sqlite3_db_handle(stmt_), rc);
    }

    // Calls `visit` with each row in turn, read into the same record; answers the row count.
    template <class F> std::size_t forEach(F&& visit)
    {
        CoreBook row;
        std::size_t rows = 0;
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
            readBook(stmt_, row);
            visit(row);
            ++rows;
        }
        if (rc != SQLITE_DONE)
            throw SQLite::Exception(sqlite3_db_handle(stmt_), rc);
        return rows;
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            throw SQLite::Exception(sqlite3_db_handle(stmt_), rc);
    }
    ReusedStatement statement_;
    sqlite3_stmt* stmt_ = statement_.get();
};

// Binds the fields the caller owns, as ?1 … ?20, in the order of kWritableColumns.
constexpr const char* kWritableColumns =
    "title, author, isbn, summary, publisher, publication_year, cover_url, large_cover_url, "
    "reading_status, user_rating, subjects, finished_reading_at, started_reading_at, owned, price, "
    "digital_formats, private, page_count, added_at, hub_cover_upload_failed_at";
constexpr int kWritableCount = 20;
// `copyTexts` false: SQLite reads the book's texts where they are, so they must stay until the
// statement's parameters are bound again (a list writer binding book after book).
void bindWritable(SQLite::Statement& stmt, const CoreBook& b, bool copyTexts = true)
{
    const auto text = [&](int i, const std::optional<std::string>& v) {
        if (!v)
            stmt.bind(i);
        else if (copyTexts)
            stmt.bind(i, *v);
        else
            stmt.bindNoCopy(i, *v);
    };
    if (copyTexts)
        stmt.bind(1, b.title);
    else
        stmt.bindNoCopy(1, b.title);
    text(2, b.author);
    text(3, b.isbn);
    text(4, b.summary);
    text(5, b.publisher);
    bindOptional(stmt, 6, b.publicationYear);
    text(7, b.coverUrl);
    text(8, b.largeCoverUrl);
    text(9, b.readingStatus);
    bindOptional(stmt, 10, b.userRating);
    text(11, b.subjects);
    text(12, b.finishedReadingAt);
    text(13, b.startedReadingAt);
    bindBool(stmt, 14, b.owned);
    bindOptional(stmt, 15, b.price);
    bindOptional(stmt, 16, formatsToJson(b.digitalFormats));
    bindBool(stmt, 17, b.isPrivate);
    bindOptional(stmt, 18, b.pageCount);
    text(19, b.addedAt);
    text(20, b.hubCoverUploadFailedAt);
}

// A new book goes last in the manual order; ?21 is the creation time. With `boundPosition` the
// place is ?22 (a list of books numbered by the caller), else the one after the last.
std::string insertBookSql(bool boundPosition = false)
{
    std::string sql = "INSERT INTO books (";
    sql += kWritableColumns;
    sql += ", shelf_position, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
           "?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ";
    sql += boundPosition ? "?22" : "(SELECT ifnull(max(shelf_position), 0) + 1 FROM books)";
    sql += ", ?21, ?21)";
    return sql;
}

std::optional<CoreBook> findBook(SQLite::Database& db, std::int32_t id)
{
    RawQuery query(db, std::string("SELECT ") + kBookColumns + " FROM books WHERE id = ?");
    query.bind(1, static_cast<std::int64_t>(id));
    std::optional<CoreBook> found;
    query.forEach([&](const CoreBook& row) { found = row; });
    return found;
}

} // namespace

void assignBookFormats(std::optional<std::vector<std::string>>& field, sqlite3_stmt* s, int i)
{
    field.reset();
    if (sqlite3_column_type(s, i) == SQLITE_NULL)
        return;
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    const auto parsed = nlohmann::json::parse(p, p + sqlite3_column_bytes(s, i), nullptr, false);
    if (!parsed.is_array())
        return;
    field.emplace();
    for (const auto& item : parsed)
        if (item.is_string())
            field->push_back(item.get<std::string>());
}

std::size_t BookRepository::forEach(const BookQuery& q,
                                    const std::function<void(std::size_t total)>& begin,
                                    const std::function<void(const CoreBook&)>& visit) const
{
    return db_.read([&](SQLite::Database& db) { return forEachIn(db, q, begin, visit); });
}

// The WHERE clause of a list's query and the values it binds.
struct BookRepository::ListFilter
{
    std::string where = " WHERE 1";
    std::optional<std::string> keysJson;
    const BookQuery& query;

    ListFilter(SQLite::Database& db, const BookQuery& q) : query(q)
    {
        if (q.title)
            where += " AND title = :title";
        if (q.tag) {
            keysJson = keysAsJson(ShelfTree::load(db).filterKeys(*q.tag));
            where += " AND id IN (SELECT book_id FROM book_subjects WHERE subject_key IN "
                     "(SELECT value FROM json_each(:keys)))";
        }
    }
    static constexpr const char* kWindow = " LIMIT :limit OFFSET :offset";

    template <class Query> void bindTo(Query& statement) const
    {
        if (query.title)
            statement.bind(statement.index(":title"), *query.title);
        if (keysJson)
            statement.bind(statement.index(":keys"), *keysJson);
        statement.bind(statement.index(":limit"), query.limit.value_or(-1));
        statement.bind(statement.index(":offset"), std::max<std::int64_t>(query.offset, 0));
    }
};

std::size_t BookRepository::forEachIn(SQLite::Database& db, const BookQuery& q,
                                      const std::function<void(std::size_t total)>& begin,
                                      const std::function<void(const CoreBook&)>& visit)
{
    const ListFilter filter(db, q);
    // Counted in the same snapshot as the rows, so the two always agree.
    if (begin) {
        RawQuery counting(db, "SELECT COUNT(*) FROM (SELECT id FROM books" + filter.where +
                                  ListFilter::kWindow + ")");
        filter.bindTo(counting);
        begin(static_cast<std::size_t>(counting.scalar()));
    }

    RawQuery rows(db, std::string("SELECT ") + kBookColumns + " FROM books" + filter.where +
                          " ORDER BY shelf_position, id" + ListFilter::kWindow);
    filter.bindTo(rows);
    return rows.forEach(visit);
}

std::vector<std::int32_t> BookRepository::idsIn(SQLite::Database& db, const BookQuery& q)
{
    const ListFilter filter(db, q);
    RawQuery rows(db, "SELECT id FROM books" + filter.where + " ORDER BY shelf_position, id" +
                          ListFilter::kWindow);
    filter.bindTo(rows);
    std::vector<std::int32_t> ids;
    rows.forEachId([&](std::int32_t id) { ids.push_back(id); });
    return ids;
}

std::size_t BookRepository::forIdsIn(SQLite::Database& db, std::span<const std::int32_t> ids,
                                     const std::function<void(const CoreBook&)>& visit)
{
    if (ids.empty())
        return 0;
    // Ids in ascending order (a library never reordered keeps its books so) are read as one range
    // of the table, in that order, and visited as they come; a book in the range that is not
    // asked for is passed over.
    if (std::is_sorted(ids.begin(), ids.end()) &&
        std::adjacent_find(ids.begin(), ids.end()) == ids.end()) {
        RawQuery rows(db, std::string("SELECT ") + kBookColumns +
                              " FROM books WHERE id >= ?1 AND id <= ?2 ORDER BY id");
        rows.bind(1, static_cast<std::int64_t>(ids.front()));
        rows.bind(2, static_cast<std::int64_t>(ids.back()));
        std::size_t next = 0;
        std::size_t visited = 0;
        rows.forEach([&](const CoreBook& book) {
            while (next < ids.size() && ids[next] < *book.id)
                ++next;
            if (next < ids.size() && ids[next] == *book.id) {
                visit(book);
                ++visited;
                ++next;
            }
        });
        return visited;
    }
    std::string list = "[";
    for (const auto id : ids) {
        list += std::to_string(id);
        list.push_back(',');
    }
    list.back() = ']';
    RawQuery rows(db, std::string("SELECT ") + kBookColumns +
                          " FROM books WHERE id IN (SELECT value FROM json_each(?))");
    rows.bind(1, list);
    // Put in the order given.
    std::unordered_map<std::int32_t, CoreBook> found;
    found.reserve(ids.size());
    rows.forEach([&](const CoreBook& book) { found.emplace(*book.id, book); });
    std::size_t visited = 0;
    for (const auto id : ids)
        if (const auto it = found.find(id); it != found.end()) {
            visit(it->second);
            found.erase(it);
            ++visited;
        }
    return visited;
}

std::size_t BookRepository::forEachStoredIn(SQLite::Database& db,
                                            const std::function<void(const CoreBook&)>& visit)
{
    RawQuery rows(db, std::string("SELECT ") + kBookColumns + " FROM books");
    return rows.forEach(visit);
}

std::vector<CoreBook> BookRepository::list(const BookQuery& query) const
{
    std::vector<CoreBook> books;
    forEach(
        query, [&](std::size_t total) { books.reserve(total); },
        [&](const CoreBook& book) { books.push_back(book); });
    return books;
}

std::int64_t BookRepository::count() const
{
    return db_.read([](SQLite::Database& db) { return countIn(db); });
}

std::int64_t BookRepository::countIn(SQLite::Database& db)
{
    return db.execAndGet("SELECT COUNT(*) FROM books").getInt64();
}

std::optional<CoreBook> BookRepository::find(std::int32_t id) const
{
    return db_.read([id](SQLite::Database& db) { return findBook(db, id); });
}

std::optional<CoreBook> BookRepository::findIn(SQLite::Database& db, std::int32_t id)
{
    return findBook(db, id);
}

CoreBook BookRepository::create(const CoreBook& book)
{
    return db_.write([&](SQLite::Database& db) { return createIn(db, book); });
}

CoreBook BookRepository::createIn(SQLite::Database& db, const CoreBook& book)
{
    TextLimits::checkBook(book);
    const std::string now = utcNowText();
    CoreBook stored = book;
    if (!stored.addedAt)
        stored.addedAt = now;
    SQLite::Statement insert(db, insertBookSql());
    bindWritable(insert, stored);
    insert.bind(kWritableCount + 1, now);
    insert.exec();
    const auto id = db.getLastInsertRowid();
    replaceSubjectKeys(db, id, stored.subjects);
    return *findBook(db, static_cast<std::int32_t>(id));
}

void BookRepository::createManyIn(SQLite::Database& db, const std::vector<CoreBook>& books,
                                  const std::function<void(std::size_t, const char*)>& failed)
{
    ListWriter writer(db, books.size() >= kBulkRows);
    writer.add(books, failed);
    writer.finish();
}

// One statement for every row: preparing the insert compiles the table's triggers, which costs
// several times the insert itself. A long list sets the per-row triggers aside and writes what
// they record for all its rows at once (the same log rows, journal rows and watermark move), and
// numbers its books itself: one writer, inside one transaction.
struct BookRepository::ListWriter::State
{
    State(SQLite::Database& connection, bool isBulk)
        : db(connection), bulk(isBulk), now(utcNowText())
    {
        if (bulk) {
            deferredLog.emplace(db, "operation_log");
            deferred.emplace(db, "books");
            position = db.execAndGet("SELECT ifnull(max(shelf_position), 0) FROM books").getInt64();
        }
        // New ids rise above every id there is (AUTOINCREMENT).
        lastIdBefore = db.execAndGet("SELECT ifnull(max(id), 0) FROM books").getInt64();
        // Prepared once the triggers are set aside.
        insert.emplace(db, insertBookSql(bulk));
        subjects.emplace(db, "INSERT OR IGNORE INTO book_subjects (book_id, subject_key) "
                             "SELECT value, ?2 FROM json_each(?1)");
    }

    SQLite::Database& db;
    const bool bulk;
    // The log's own trigger (the linked devices' outboxes) follows the log rows the books'
    // triggers write, so it is set aside too and catches up last.
    std::optional<DeferredInsertTriggers> deferredLog;
    std::optional<DeferredInsertTriggers> deferred;
    std::int64_t position = 0;
    std::int64_t lastIdBefore = 0;
    std::size_t added = 0;
    const std::string now;
    std::optional<SQLite::Statement> insert;
    // One statement per subject key and call of add(): the ids of its books as a JSON array.
    std::optional<SQLite::Statement> subjects;
    std::unordered_map<std::string, std::vector<std::size_t>> keysOfSubjects; // indexes in keys
    std::vector<std::string> keys;
    std::unordered_map<std::string, std::size_t> keyIndex;
    std::optional<std::int64_t> cacheSize;
};

BookRepository::ListWriter::ListWriter(SQLite::Database& db, bool bulk)
    : state_(std::make_unique<State>(db, bulk))
{
    // A list of many books touches more pages than the default cache holds: keep them in memory
    // until the commit instead of spilling them to the log file mid-way.
    const auto cacheSize = db.execAndGet("PRAGMA cache_size").getInt64();
    db.exec("PRAGMA cache_size = -65536");
    state_->cacheSize = cacheSize;
}

BookRepository::ListWriter::~ListWriter()
{
    if (!state_->cacheSize)
        return;
    try {
        state_->db.exec("PRAGMA cache_size = " + std::to_string(*state_->cacheSize));
    } catch (const SQLite::Exception&) {
        // Only a cache size: the connection works either way.
    }
}

void BookRepository::ListWriter::add(const std::vector<CoreBook>& books, const Failed& failed)
{
    State& s = *state_;
    // The ids of the books added now, as JSON arrays, by subject key.
    std::vector<std::string> ids;
    for (const CoreBook& book : books) {
        const std::size_t i = s.added++;
        // No savepoint per row: a failing insert undoes itself and what its triggers wrote, and
        // the subject rows written after the books cannot fail on their own (a failure there is
        // the database's, and fails the whole list).
        try {
            TextLimits::checkBook(book);
            // tryReset: a failed row leaves its error on the statement, which reset() would raise.
            s.insert->tryReset();
            s.insert->clearBindings();
            bindWritable(*s.insert, book, false);
            if (!book.addedAt)
                s.insert->bindNoCopy(19, s.now);
            s.insert->bindNoCopy(kWritableCount + 1, s.now);
            if (s.bulk)
                s.insert->bind(kWritableCount + 2, s.position + 1);
            s.insert->exec();
            ++s.position;
        } catch (const std::exception& e) {
            failed(i, e.what());
            continue;
        }
        if (!book.subjects)
            continue;
        // A list's books share a few shelf lists: each is parsed once.
        auto known = s.keysOfSubjects.find(*book.subjects);
        if (known == s.keysOfSubjects.end()) {
            std::vector<std::size_t> indexes;
            for (auto& key : subjectKeys(book.subjects)) {
                const auto [at, added] = s.keyIndex.emplace(key, s.keys.size());
                if (added)
                    s.keys.push_back(std::move(key));
                indexes.push_back(at->second);
            }
            known = s.keysOfSubjects.emplace(*book.subjects, std::move(indexes)).first;
        }
        const auto id = std::to_string(s.db.getLastInsertRowid());
        for (const std::size_t key : known->second) {
            if (ids.size() <= key)
                ids.resize(key + 1);
            ids[key] += ids[key].empty() ? "[" : ",";
            ids[key] += id;
        }
    }
    // The subject rows go in set-wise: row by row, each costs a statement and its journal.
    for (std::size_t key = 0; key < ids.size(); ++key) {
        if (ids[key].empty())
            continue;
        ids[key] += "]";
        s.subjects->reset();
        s.subjects->bind(1, ids[key]);
        s.subjects->bind(2, s.keys[key]);
        s.subjects->exec();
    }
}

void BookRepository::ListWriter::finish()
{
    if (state_->deferred)
        state_->deferred->finish();
    CopyRepository::addFirstCopiesIn(state_->db, state_->lastIdBefore, state_->bulk);
    if (state_->deferredLog)
        state_->deferredLog->finish();
}

std::optional<CoreBook> BookRepository::update(std::int32_t id, const CoreBook& book)
{
    return db_.write([&](SQLite::Database& db) { return updateIn(db, id, book); });
}

std::optional<CoreBook> BookRepository::updateIn(SQLite::Database& db, std::int32_t id,
                                                 const CoreBook& book)
{
    TextLimits::checkBook(book);
    SQLite::Statement update(
        db, "UPDATE books SET title = ?1, author = ?2, isbn = ?3, summary = ?4, publisher = ?5, "
            "publication_year = ?6, cover_url = ?7, large_cover_url = ?8, reading_status = ?9, "
            "user_rating = ?10, subjects = ?11, finished_reading_at = ?12, "
            "started_reading_at = ?13, owned = ?14, price = ?15, digital_formats = ?16, "
            "private = ?17, page_count = ?18, added_at = ?19, hub_cover_upload_failed_at = ?20, "
            "shelf_position = coalesce(?21, shelf_position), updated_at = ?22 WHERE id = ?23");
    bindWritable(update, book);
    bindOptional(update, 21, book.shelfPosition);
    update.bind(22, utcNowText());
    update.bind(23, id);
    if (update.exec() == 0)
        return std::nullopt;
    replaceSubjectKeys(db, id, book.subjects);
    return findBook(db, id);
}

bool BookRepository::remove(std::int32_t id)
{
    return db_.write([id](SQLite::Database& db) {
        SQLite::Statement del(db, "DELETE FROM books WHERE id = ?");
        del.bind(1, id);
        return del.exec() > 0;
    });
}

void BookRepository::reorder(const std::vector<std::int32_t>& ids)
{
    db_.write([&](SQLite::Database& db) {
        std::vector<std::int32_t> present;
        {
            SQLite::Statement all(db, "SELECT id FROM books ORDER BY shelf_position, id");
            while (all.executeStep())
                present.push_back(all.getColumn(0).getInt());
        }
        const std::unordered_set<std::int32_t> existing(present.begin(), present.end());
        std::unordered_set<std::int32_t> placed;
        std::vector<std::int32_t> order;
        order.reserve(present.size());
        for (const auto id : ids)
            if (existing.count(id) && placed.insert(id).second)
                order.push_back(id);
        for (const auto id : present)
            if (!placed.count(id))
                order.push_back(id);

        SQLite::Statement set(
            db, "UPDATE books SET shelf_position = ?1 WHERE id = ?2 AND shelf_position IS NOT ?1");
        for (std::size_t i = 0; i < order.size(); ++i) {
            set.bind(1, static_cast<std::int64_t>(i + 1));
            set.bind(2, order[i]);
            set.exec();
            set.reset();
        }
    });
}

} // namespace vellumora::core::store
