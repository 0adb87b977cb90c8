/*
 * Keeps copies of peers' catalogues in three tables: the books with their positions, the change
 * batches that wait, and a state row with the cursor, the digest and the time of the last sync. A
 * full copy replaces the books, while a received delta is only stored until tryApplyDelta() plays
 * it onto the copy, provided it joins the cursor. The search index is told of changed books after
 * the write has returned. Methods that open their own read first wait for CatalogueWriteBehind;
 * the helpers that take a connection run inside a caller's read or write.
 */
#include "core/peers/peer_catalog_store.h"

#include "core/base/core_error.h"
#include "core/peers/peer_events.h"
#include "core/peers/peer_store.h"
#include "core/peers/search/catalogue_write_behind.h"
#include "core/peers/search/peer_catalogue_index.h"
#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::peers {

namespace {

// By default dump() throws on text that is not valid UTF-8; here such bytes are replaced, so one
// odd title does not stop a whole copy.
std::string text(const Json& book)
{
    return book.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A missing state row and a row with a NULL cursor give the same answer: the copy has no known
// place in the peer's history.
std::optional<std::int64_t> storedCursor(SQLite::Database& c, std::int64_t peerId)
{
    SQLite::Statement s(c, "SELECT delta_cursor FROM peer_catalog_state WHERE peer_id = ?");
    s.bind(1, peerId);
    if (!s.executeStep() || s.getColumn(0).isNull())
        return std::nullopt;
    return s.getColumn(0).getInt64();
}

// Creates the state row when there is none and otherwise changes only its cursor. Batches that end
// at or before the new cursor are dropped, as the copy covers them: with cursor 12, a batch ending
// at 12 goes and one ending at 15 stays. Without a cursor the waiting batches are left alone.
void writeCursor(SQLite::Database& c, std::int64_t peerId, std::optional<std::int64_t> cursor)
{
    SQLite::Statement s(c,
                        "INSERT INTO peer_catalog_state (peer_id, delta_cursor) VALUES (?, ?) "
                        "ON CONFLICT (peer_id) DO UPDATE SET delta_cursor = excluded.delta_cursor");
    s.bind(1, peerId);
    store::bindOptional(s, 2, cursor);
    s.exec();
    if (cursor) {
        SQLite::Statement drop(c, "DELETE FROM peer_catalog_deltas WHERE peer_id = ? "
                                  "AND to_cursor <= ?");
        drop.bind(1, peerId);
        drop.bind(2, *cursor);
        drop.exec();
    }
}

void upsertBook(SQLite::Database& c, std::int64_t peerId, std::int64_t bookId,
                const std::string& bookJson)
{
    // A book already in the copy keeps its place; a new one goes last.
    SQLite::Statement s(c, "INSERT INTO peer_catalog_books (peer_id, book_id, position, book_json) "
                           "VALUES (?1, ?2, (SELECT ifnull(max(position), -1) + 1 FROM "
                           "peer_catalog_books WHERE peer_id = ?1), ?3) "
                           "ON CONFLICT (peer_id, book_id) DO UPDATE SET "
                           "book_json = excluded.book_json");
    // For a peer without books max(position) is NULL, which ifnull turns into -1, so the first
    // book gets position 0.
    s.bind(1, peerId);
    s.bind(2, bookId);
    s.bind(3, bookJson);
    s.exec();
}

// Empties the stored copy of a known peer's catalogue before a full copy replaces it.
void clearCopy(SQLite::Database& c, std::int64_t peerId)
{
    PeerStore::requireIn(c, peerId);
    SQLite::Statement clear(c, "DELETE FROM peer_catalog_books WHERE peer_id = ?");
    clear.bind(1, peerId);
    clear.exec();
}

// Records when a full copy arrived and the catalogue digest the peer gave with it.
void noteFullCopy(SQLite::Database& c, std::int64_t peerId,
                  const std::optional<std::string>& catalogHash)
{
    // This is a plain UPDATE and does nothing without a state row, so writeCursor() has to run
    // before it in the same write.
    SQLite::Statement state(c, "UPDATE peer_catalog_state SET catalog_hash = ?, "
                               "last_synced = ? WHERE peer_id = ?");
    store::bindOptional(state, 1, catalogHash);
    state.bind(2, store::utcNowText());
    state.bind(3, peerId);
    state.exec();
}

// The peer said it does not want its catalogue kept here.
bool keepingRefused(SQLite::Database& c, std::int64_t peerId)
{
    // Only a stored 0 is a refusal. A peer that has said nothing (NULL) or has no row does not
    // count as refusing.
    SQLite::Statement s(c, "SELECT catalogue_caching FROM peers WHERE id = ?");
    s.bind(1, peerId);
    return s.executeStep() && !s.getColumn(0).isNull() && s.getColumn(0).getInt() == 0;
}

// Drops everything stored of the peer's catalogue.
void forgetCopy(SQLite::Database& c, std::int64_t peerId)
{
    for (const char* sql : {"DELETE FROM peer_catalog_books WHERE peer_id = ?",
                            "DELETE FROM peer_catalog_deltas WHERE peer_id = ?",
                            "DELETE FROM peer_catalog_state WHERE peer_id = ?"}) {
        SQLite::Statement s(c, sql);
        s.bind(1, peerId);
        s.exec();
    }
}

// The span of one waiting delta: its operations lead a copy from cursor `from` to cursor `to`.
struct Batch
{
    std::int64_t from = 0;
    std::int64_t to = 0;
};

} // namespace

void PeerCatalogStore::receiveFullCopy(std::int64_t peerId, const std::vector<Json>& books,
                                       std::optional<std::int64_t> cursor,
                                       std::optional<std::string> catalogHash)
{
    // The refusal is tested in the same write that replaces the books. When it applies, the old
    // copy is left untouched and the notices below are not sent.
    const bool stored = db_.write([&](SQLite::Database& c) {
        if (keepingRefused(c, peerId))
            return false;
        clearCopy(c, peerId);
        for (const auto& book : books) {
            // An entry that is not an object or has no integer id is skipped, since the id is the
            // key of its row. The others get their positions in the order of `books`, because
            // clearCopy() has just emptied the table for this peer.
            const auto id = book.find("id");
            if (book.is_object() && id != book.end() && id->is_number_integer())
                upsertBook(c, peerId, id->get<std::int64_t>(), text(book));
        }
        // A copy without a cursor stands nowhere in the peer's history: the old one is void.
        writeCursor(c, peerId, cursor);
        noteFullCopy(c, peerId, catalogHash);
        return true;
    });
    if (stored) {
        PeerCatalogueIndex::changed(db_, peerId);
        PeerEvents::catalogChanged(db_, peerId, true);
    }
}

// Replaces the copy with ready JSON texts, for both receivers below. With `readAt` the write is
// conditional: if the stored state no longer equals it, nothing is changed and nothing is
// answered, so a slow read cannot overwrite a newer copy. Without it only a refusal stops the
// write. The new state is read back inside the same write, so it describes exactly the copy just
// stored.
std::optional<CatalogueCopyState>
PeerCatalogStore::storeTexts(std::int64_t peerId, const std::vector<RawCatalogBook>& books,
                             std::optional<std::int64_t> cursor,
                             const std::optional<std::string>& catalogHash,
                             const CatalogueCopyState* readAt)
{
    return db_.write([&](SQLite::Database& c) -> std::optional<CatalogueCopyState> {
        if (keepingRefused(c, peerId) || (readAt && stateIn(c, peerId) != *readAt))
            return std::nullopt;
        clearCopy(c, peerId);
        // One statement for the whole copy; a repeated id keeps its first place.
        SQLite::Statement insert(c, "INSERT INTO peer_catalog_books (peer_id, book_id, position, "
                                    "book_json) VALUES (?, ?, ?, ?) ON CONFLICT (peer_id, "
                                    "book_id) DO UPDATE SET book_json = excluded.book_json");
        // The position also rises for a repeated id: ids 7, 9, 7, 4 leave 7 at 0, 9 at 1 and 4 at
        // 3, with the later text of 7. The gap does no harm because the readers only sort by
        // position.
        std::int64_t position = 0;
        for (const auto& book : books) {
            insert.bind(1, peerId);
            insert.bind(2, book.id);
            insert.bind(3, position++);
            insert.bind(4, book.json);
            insert.exec();
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            insert.reset();
        }
        writeCursor(c, peerId, cursor);
        noteFullCopy(c, peerId, catalogHash);
        return stateIn(c, peerId);
    });
}

void PeerCatalogStore::receiveFullCopyText(std::int64_t peerId,
                                           const std::vector<RawCatalogBook>& books,
                                           std::optional<std::int64_t> cursor,
                                           std::optional<std::string> catalogHash)
{
    // The null `readAt` makes this unconditional: the copy replaces whatever is stored, even if
    // that changed in the meantime.
    if (!storeTexts(peerId, books, cursor, catalogHash, nullptr))
        return;
    PeerCatalogueIndex::changed(db_, peerId);
    PeerEvents::catalogChanged(db_, peerId, true);
}

// Stores a copy that was read while the stored one stood at `readAt`. False means that nothing was
// stored, either because the state has moved on or because the peer refuses keeping; the keys are
// then not handed on.
bool PeerCatalogStore::receiveReadCopy(std::int64_t peerId,
                                       const std::vector<RawCatalogBook>& books,
                                       std::optional<std::int64_t> cursor,
                                       const CatalogueCopyState& readAt,
                                       std::shared_ptr<const CatalogueKeys> keys)
{
    // No digest is given for such a copy, and passing none clears the digest of the copy it
    // replaces.
    const auto state = storeTexts(peerId, books, cursor, std::nullopt, &readAt);
    if (!state)
        return false;
    PeerCatalogueIndex::changed(db_, peerId);
    // The keys go in together with the state read back by storeTexts(), which ties them to this
    // very copy. The index is told of the change first, since the keys belong to the catalogue
    // after it.
    PeerCatalogueIndex::adopt(db_, peerId, *state, std::move(keys));
    PeerEvents::catalogChanged(db_, peerId, true);
    return true;
}

// Only stores the operations; the books stay as they are until tryApplyDelta() runs.
void PeerCatalogStore::receiveDelta(std::int64_t peerId, std::int64_t fromCursor,
                                    std::int64_t toCursor,
                                    const std::vector<CatalogOperation>& operations)
{
    // Equal cursors are refused too: a batch has to move forward, or the walk in tryApplyDelta()
    // would gain nothing from it.
    if (fromCursor < 0 || toCursor <= fromCursor)
        throw CoreError("A catalogue change must lead to a later cursor");
    db_.write([&](SQLite::Database& c) {
        PeerStore::requireIn(c, peerId);
        if (keepingRefused(c, peerId))
            return;
        SQLite::Statement s(c, "INSERT OR REPLACE INTO peer_catalog_deltas (peer_id, to_cursor, "
                               "seq, from_cursor, op, book_id, book_json) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)");
        // Numbers the operations from 0 in the order received. tryApplyDelta() sorts by this
        // within a batch, so an upsert followed by a delete of the same book ends with the book
        // gone.
        std::int64_t seq = 0;
        for (const auto& op : operations) {
            const bool upsert = op.kind == CatalogOperation::Kind::Upsert;
            s.bind(1, peerId);
            s.bind(2, toCursor);
            s.bind(3, seq++);
            s.bind(4, fromCursor);
            s.bind(5, upsert ? "upsert" : "delete");
            s.bind(6, op.bookId);
            // Bindings survive reset(), so a delete has to bind NULL explicitly; otherwise it
            // would carry the text of the upsert before it.
            if (upsert)
                s.bind(7, text(op.book));
            else
                s.bind(7);
            s.exec();
            s.reset();
        }
    });
    PeerEvents::catalogChanged(db_, peerId, false);
}

// Plays the waiting batches onto the copy and answers a text. "applied:3" means three operations
// were run, and "applied:0" that nothing was waiting. "reset_required" means the copy has no
// cursor and must be replaced in full; with batches waiting, the latest cursor among them is
// added, as in "reset_required:15". A gap gives that longer form too. The batches still waiting
// then stay stored.
std::string PeerCatalogStore::tryApplyDelta(std::int64_t peerId)
{
    const auto outcome = db_.write([&](SQLite::Database& c) -> std::string {
        PeerStore::requireIn(c, peerId);
        auto cursor = storedCursor(c, peerId);
        if (cursor)
            writeCursor(c, peerId, cursor); // drops batches the copy already covers
        std::vector<Batch> batches;
        {
            // A batch has one row per operation, hence DISTINCT. The order by to_cursor makes
            // back() the batch that reaches furthest.
            SQLite::Statement s(c, "SELECT DISTINCT from_cursor, to_cursor FROM "
                                   "peer_catalog_deltas WHERE peer_id = ? ORDER BY to_cursor");
            s.bind(1, peerId);
            while (s.executeStep())
                batches.push_back({s.getColumn(0).getInt64(), s.getColumn(1).getInt64()});
        }
        if (!cursor)
            return batches.empty() ? "reset_required"
                                   : "reset_required:" + std::to_string(batches.back().to);
        // The batches must continue the copy's cursor and each other without a gap.
        std::int64_t reach = *cursor;
        // With the copy at 10, batches 10 to 12 and 12 to 15 reach 15, but 10 to 12 and 13 to 15
        // fail, because 13 lies beyond 12. An overlap such as 11 to 15 passes: an operation states
        // the whole outcome for its book, so running a change twice does no harm. All batches are
        // checked before the first book is touched.
        for (const auto& batch : batches) {
            if (batch.from > reach)
                return "reset_required:" + std::to_string(batches.back().to);
            reach = std::max(reach, batch.to);
        }
        std::int64_t applied = 0;
        SQLite::Statement ops(c, "SELECT op, book_id, book_json FROM peer_catalog_deltas "
                                 "WHERE peer_id = ? ORDER BY to_cursor, seq");
        ops.bind(1, peerId);
        SQLite::Statement remove(c, "DELETE FROM peer_catalog_books WHERE peer_id = ? "
                                    "AND book_id = ?");
        // The loop writes only to peer_catalog_books while the open query walks
        // peer_catalog_deltas, so the rows being read do not change under it.
        while (ops.executeStep()) {
            const auto bookId = ops.getColumn(1).getInt64();
            if (ops.getColumn(0).getString() == "upsert") {
                upsertBook(c, peerId, bookId, ops.getColumn(2).getString());
            } else {
                remove.bind(1, peerId);
                remove.bind(2, bookId);
                remove.exec();
                remove.reset();
            }
            ++applied;
        }
        // This also deletes the batches just applied, since each of them ends at or before
        // `reach`. It must therefore come after the loop.
        writeCursor(c, peerId, reach);
        SQLite::Statement synced(c, "UPDATE peer_catalog_state SET last_synced = ? "
                                    "WHERE peer_id = ?");
        synced.bind(1, store::utcNowText());
        synced.bind(2, peerId);
        synced.exec();
        return "applied:" + std::to_string(applied);
    });
    PeerCatalogueIndex::changed(db_, peerId);
    return outcome;
}

// Moves only the cursor and leaves the books alone; waiting batches up to the new cursor are
// dropped by writeCursor().
void PeerCatalogStore::setCursor(std::int64_t peerId, std::int64_t cursor)
{
    if (cursor < 0)
        throw CoreError("A catalogue cursor is 0 or more");
    db_.write([&](SQLite::Database& c) {
        PeerStore::requireIn(c, peerId);
        writeCursor(c, peerId, cursor);
    });
}

std::vector<Json> PeerCatalogStore::books(std::int64_t peerId) const
{
    // A search may still be storing the copy it has read; without this wait the answer could be
    // the copy from before it.
    CatalogueWriteBehind::waitFor(db_, peerId);
    return db_.read([peerId](SQLite::Database& c) {
        std::vector<Json> list;
        SQLite::Statement s(c, "SELECT book_json FROM peer_catalog_books WHERE peer_id = ? "
                               "ORDER BY position");
        s.bind(1, peerId);
        // Parsing is told not to throw: a text that is not valid JSON becomes a discarded value,
        // so the list still has one entry per row.
        while (s.executeStep())
            list.push_back(Json::parse(s.getColumn(0).getString(), nullptr, false));
        return list;
    });
}

// The view handed to `visit` points into SQLite's own buffer and is valid only during that call,
// as the next step may overwrite it. A visitor must copy what it wants to keep.
void PeerCatalogStore::forEachBookText(std::int64_t peerId,
                                       const std::function<void(std::string_view)>& visit) const
{
    CatalogueWriteBehind::waitFor(db_, peerId);
    db_.read([&](SQLite::Database& c) {
        SQLite::Statement s(c, "SELECT book_json FROM peer_catalog_books WHERE peer_id = ? "
                               "ORDER BY position");
        s.bind(1, peerId);
        while (s.executeStep()) {
            const SQLite::Column text = s.getColumn(0);
            visit(std::string_view(static_cast<const char*>(text.getBlob()),
                                   static_cast<std::size_t>(text.getBytes())));
        }
    });
}

// Joins the stored texts into one JSON array without parsing them, which spares building a value
// for each book.
std::string PeerCatalogStore::booksListText(std::int64_t peerId) const
{
    CatalogueWriteBehind::waitFor(db_, peerId);
    return db_.read([peerId](SQLite::Database& c) {
        std::string list = "[";
        SQLite::Statement s(c, "SELECT book_json FROM peer_catalog_books WHERE peer_id = ? "
                               "ORDER BY position");
        s.bind(1, peerId);
        while (s.executeStep()) {
            const SQLite::Column text = s.getColumn(0);
            const auto size = static_cast<std::size_t>(text.getBytes());
            if (size == 0)
                continue;
            // Looks at the list itself rather than at the row number, so that a skipped empty text
            // at the start leaves no stray comma.
            if (list.size() > 1)
                list += ',';
            list.append(static_cast<const char*>(text.getBlob()), size);
        }
        list += ']';
        return list;
    });
}

std::optional<std::int64_t> PeerCatalogStore::cursor(std::int64_t peerId) const
{
    CatalogueWriteBehind::waitFor(db_, peerId);
    return db_.read([peerId](SQLite::Database& c) { return storedCursor(c, peerId); });
}

CatalogueCopyState PeerCatalogStore::state(std::int64_t peerId) const
{
    CatalogueWriteBehind::waitFor(db_, peerId);
    return db_.read([peerId](SQLite::Database& c) { return stateIn(c, peerId); });
}

// Does not wait for the write-behind and opens no transaction, so storeTexts() can compare and
// replace within one write. `present` tells a missing row from a row whose columns are all NULL.
CatalogueCopyState PeerCatalogStore::stateIn(SQLite::Database& c, std::int64_t peerId)
{
    SQLite::Statement s(c, "SELECT delta_cursor, catalog_hash, last_synced FROM "
                           "peer_catalog_state WHERE peer_id = ?");
    s.bind(1, peerId);
    CatalogueCopyState state;
    if (!s.executeStep())
        return state;
    state.present = true;
    if (!s.getColumn(0).isNull())
        state.cursor = s.getColumn(0).getInt64();
    if (!s.getColumn(1).isNull())
        state.hash = s.getColumn(1).getString();
    if (!s.getColumn(2).isNull())
        state.synced = s.getColumn(2).getString();
    return state;
}

std::size_t PeerCatalogStore::bookCount(std::int64_t peerId) const
{
    CatalogueWriteBehind::waitFor(db_, peerId);
    return db_.read([peerId](SQLite::Database& c) {
        SQLite::Statement s(c, "SELECT count(*) FROM peer_catalog_books WHERE peer_id = ?");
        // count(*) yields one row even for a peer without books, so the result of the step needs
        // no check.
        s.bind(1, peerId);
        s.executeStep();
        return static_cast<std::size_t>(s.getColumn(0).getInt64());
    });
}

std::optional<std::string> PeerCatalogStore::lastSynced(std::int64_t peerId) const
{
    CatalogueWriteBehind::waitFor(db_, peerId);
    return db_.read([peerId](SQLite::Database& c) -> std::optional<std::string> {
        SQLite::Statement s(c, "SELECT last_synced FROM peer_catalog_state WHERE peer_id = ?");
        s.bind(1, peerId);
        if (!s.executeStep() || s.getColumn(0).isNull())
            return std::nullopt;
        return s.getColumn(0).getString();
    });
}

// Forgets the copies of peers that are gone or not active, and those last synced more than
// `maxAgeDays` ago; answers the number of peers concerned. The times are compared as text, which
// rests on utcText() giving forms that sort in time order. A missing time reads as '' and sorts
// before the cutoff, so a copy that was never synced goes as well.
int PeerCatalogStore::dropStale(int maxAgeDays)
{
    const auto cutoff =
        store::utcText(std::chrono::system_clock::now() - std::chrono::hours(24 * maxAgeDays));
    const auto dropped = db_.write([&](SQLite::Database& c) {
        // The second half finds books that have no state row, which the first half cannot see.
        // UNION removes duplicates, so a peer is handled and counted once.
        const char* stale = "SELECT peer_id FROM peer_catalog_state s WHERE NOT EXISTS (SELECT 1 "
                            "FROM peers p WHERE p.id = s.peer_id AND p.status = 'active') OR "
                            "ifnull(s.last_synced, '') < ?1 "
                            "UNION SELECT DISTINCT peer_id FROM peer_catalog_books b WHERE NOT "
                            "EXISTS (SELECT 1 FROM peers p WHERE p.id = b.peer_id AND "
                            "p.status = 'active')";
        // The ids are collected and the query is closed before anything is deleted, because
        // forgetCopy() removes rows from the very tables the query reads.
        std::vector<std::int64_t> ids;
        {
            SQLite::Statement s(c, stale);
            s.bind(1, cutoff);
            while (s.executeStep())
                ids.push_back(s.getColumn(0).getInt64());
        }
        for (const auto id : ids)
            forgetCopy(c, id);
        return ids;
    });
    for (const auto id : dropped)
        PeerCatalogueIndex::changed(db_, id);
    return static_cast<int>(dropped.size());
}

// Nothing means that the peer is unknown or has not said; only keepingRefused() folds that case
// into a plain "not refused".
std::optional<bool> PeerCatalogStore::cachingAllowed(std::int64_t peerId) const
{
    // A search's read stores what the peer said of caching afterwards: wait for it like the
    // other reads of the copy.
    CatalogueWriteBehind::waitFor(db_, peerId);
    return db_.read([&](SQLite::Database& c) -> std::optional<bool> {
        SQLite::Statement s(c, "SELECT catalogue_caching FROM peers WHERE id = ?");
        s.bind(1, peerId);
        if (!s.executeStep() || s.getColumn(0).isNull())
            return std::nullopt;
        return s.getColumn(0).getInt() != 0;
    });
}

// A refusal removes the stored copy in the same write that records it, and from then on
// keepingRefused() stops new copies and deltas. Allowing it again brings no books back; they
// return with the next full copy.
void PeerCatalogStore::setCachingAllowed(std::int64_t peerId, bool allowed)
{
    const bool forgotten = db_.write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "UPDATE peers SET catalogue_caching = ? WHERE id = ?");
        s.bind(1, allowed ? 1 : 0);
        s.bind(2, peerId);
        s.exec();
        if (allowed)
            return false;
        // Has to be looked up before forgetCopy() deletes the rows. Only a peer that had books
        // causes notices, so a repeated refusal stays quiet, while leftover batches and state are
        // removed in any case.
        SQLite::Statement kept(c, "SELECT 1 FROM peer_catalog_books WHERE peer_id = ? LIMIT 1");
        kept.bind(1, peerId);
        const bool had = kept.executeStep();
        forgetCopy(c, peerId);
        return had;
    });
    if (forgotten) {
        PeerCatalogueIndex::changed(db_, peerId);
        PeerEvents::catalogChanged(db_, peerId, true);
    }
}

} // namespace vellumora::core::peers
