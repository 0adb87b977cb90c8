#pragma once

#include "core/store/database.h"
#include "protocol/records/book_records.h"
#include "protocol/wire.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vellumora::core::store {

// Which books a list holds. Every filter is optional; together they narrow the list.
struct BookQuery
{
    // Exactly this title (case and blanks included).
    std::optional<std::string> title;
    // A shelf's name or full path, or any subject text: the books on every shelf it names (see
    // ShelfTree::filterKeys) and the books that carry the text itself as a subject, ignoring case.
    std::optional<std::string> tag;
    // At most this many books, after skipping `offset` of them, in list order.
    std::optional<std::int64_t> limit;
    std::int64_t offset = 0;
};

// The catalogue's books. Lists come in the library's manual order (reorder()), new books last.
//
// The store owns `id`, `createdAt`, `updatedAt` and `shelfPosition`: create() ignores the ones
// given, update() keeps the stored creation time and position when the record leaves them absent.
// `addedAt` defaults to the creation time. Every other field is stored as given, whole.
class BookRepository
{
public:
    explicit BookRepository(Database& db) : db_(db) {}

    std::vector<protocol::CoreBook> list(const BookQuery& query = {}) const;
    // The same books without building a list: `begin` (unless empty) learns how many will come,
    // then `visit` sees each one in order (one record reused for every row: copy what must
    // outlive the call). Both run inside one read transaction. Answers the number visited.
    std::size_t forEach(const BookQuery& query, const std::function<void(std::size_t total)>& begin,
                        const std::function<void(const protocol::CoreBook&)>& visit) const;
    std::int64_t count() const;
    std::optional<protocol::CoreBook> find(std::int32_t id) const;

    protocol::CoreBook create(const protocol::CoreBook& book);
    // Replaces the stored record; nullopt when there is no book with this id.
    std::optional<protocol::CoreBook> update(std::int32_t id, const protocol::CoreBook& book);
    // False when there was no such book. The book's notes go with it.
    bool remove(std::int32_t id);

    // Puts the given books first, in the given order; the others follow in their present order.
    // Ids of books that no longer exist are skipped, repeated ids count once.
    void reorder(const std::vector<std::int32_t>& ids);

    // Part of a caller's write (shelf renames and deletions): runs `change` over the subjects of
    // every book holding one of the case-folded `keys`, and stores the result. `change` gets each
    // subject text with its folded form and answers the replacement, or nullopt to drop it.
    using SubjectChange = std::function<std::optional<std::string>(const std::string& subject,
                                                                   const std::string& key)>;
    static void rewriteSubjects(SQLite::Database& connection, const std::vector<std::string>& keys,
                                const SubjectChange& change);

    // The same operations inside a caller's transaction (read() or write() of the Database), for
    // writers that store more than the book record in one go.
    static std::size_t forEachIn(SQLite::Database& connection, const BookQuery& query,
                                 const std::function<void(std::size_t total)>& begin,
                                 const std::function<void(const protocol::CoreBook&)>& visit);
    // The ids of the books forEachIn would visit, in the same order.
    static std::vector<std::int32_t> idsIn(SQLite::Database& connection, const BookQuery& query);
    // The books with these ids, in the order given (an id repeated is visited once; a book that is
    // gone is skipped). Answers the number visited.
    static std::size_t forIdsIn(SQLite::Database& connection, std::span<const std::int32_t> ids,
                                const std::function<void(const protocol::CoreBook&)>& visit);
    // Every book in storage order, in one pass over the table (one record reused for every row);
    // ListOrder puts what the caller wrote from them into list order. Answers the number visited.
    static std::size_t forEachStoredIn(SQLite::Database& connection,
                                       const std::function<void(const protocol::CoreBook&)>& visit);
    // Every book with an id in [fromId, toId) in storage order written in the wire form of its
    // record, straight from the columns: `row(shelfPosition, id, begin)` learns where each book
    // begins, for ListOrder. Answers the number written.
    static std::size_t encodeStoredIn(
        SQLite::Database& connection, wire::Writer& out,
        const std::function<void(std::int64_t position, std::int32_t id, std::size_t begin)>& row,
        std::int64_t fromId = std::numeric_limits<std::int64_t>::min(),
        std::int64_t toId = std::numeric_limits<std::int64_t>::max());
    static std::int64_t countIn(SQLite::Database& connection);
    static std::optional<protocol::CoreBook> findIn(SQLite::Database& connection, std::int32_t id);
    static protocol::CoreBook createIn(SQLite::Database& connection,
                                       const protocol::CoreBook& book);
    // Creates every book of a list (imports): a row that fails is undone alone and reported to
    // `failed` with its index and the error, and the others stay. Each owned book gets one
    // available copy, as a book added by hand does (CopyRepository::addFirstCopiesIn).
    static void
    createManyIn(SQLite::Database& connection, const std::vector<protocol::CoreBook>& books,
                 const std::function<void(std::size_t index, const char* error)>& failed);
    // The same for a list whose books arrive a batch at a time, inside the caller's write: add()
    // each batch in order, then finish() (nothing of what the table's triggers record is written
    // before it: see createManyIn). `bulk`: a long list (at least kBulkRows books).
    class ListWriter;
    static constexpr std::size_t kBulkRows = 64;
    static std::optional<protocol::CoreBook> updateIn(SQLite::Database& connection, std::int32_t id,
                                                      const protocol::CoreBook& book);

    // The case-folded subject texts of a `subjects` JSON array text (non-text elements by their
    // JSON text, like the application reads them); none for a text that is not a JSON array.
    static std::vector<std::string> subjectKeys(const std::optional<std::string>& subjectsJson);

private:
    struct ListFilter;
    // Replaces the subject key rows of one book with those of its `subjects` JSON text.
    static void replaceSubjectKeys(SQLite::Database& connection, std::int64_t bookId,
                                   const std::optional<std::string>& subjects);
    // Keys as the JSON array text that json_each reads.
    static std::string keysAsJson(const std::vector<std::string>& keys);

    Database& db_;
};

class BookRepository::ListWriter
{
public:
    using Failed = std::function<void(std::size_t index, const char* error)>;
    ListWriter(SQLite::Database& connection, bool bulk);
    ~ListWriter();
    ListWriter(const ListWriter&) = delete;
    ListWriter& operator=(const ListWriter&) = delete;

    // Creates `books`; a row that fails is undone alone and reported to `failed` with its index
    // counted over every book added so far.
    void add(const std::vector<protocol::CoreBook>& books, const Failed& failed);
    // Gives the owned books added their copies, and writes what the set-aside triggers record
    // for every book added (a long list); the caller's own writes in between come before the
    // books' in the log, the copies after them.
    void finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vellumora::core::store
