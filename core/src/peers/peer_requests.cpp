/*
 * Keeps borrow requests in both directions in one table and ties the status of incoming ones to
 * loans. An incoming request is stored as pending, and a later decision lends or takes back a copy
 * before the new status is written, so a failed lending leaves the request as it was. Outgoing
 * requests start with the lender's first answer and then follow its later answers without touching
 * loans. Reads that return a whole record share one select and one function that turns its columns
 * into JSON.
 */
#include "core/peers/peer_requests.h"

#include "core/base/core_error.h"
#include "core/circulation/library_loans.h"
#include "core/circulation/loan_settings.h"
#include "core/store/circulation/loan_repository.h"
#include "core/store/sql/record_errors.h"
#include "core/store/sql/sql_values.h"
#include "core/store/statistics/calendar_day.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::peers {

namespace {

const char* directionText(RequestDirection direction)
{
    return direction == RequestDirection::Incoming ? "incoming" : "outgoing";
}

// readRecord takes these columns by position, so both must change together. The book is joined for
// incoming requests only, because the book_id of an outgoing one is an id in the lender's
// catalogue and could hit an unrelated book here. The left join keeps such rows, with a NULL
// cover.
#define VL_REQUEST_SELECT                                                                          \
    "SELECT r.id, r.status, r.book_isbn, r.book_title, r.book_id, r.peer_id, p.name, p.url, "      \
    "b.cover_url, r.created_at, r.updated_at, r.due_date, r.remote_id, r.loan_id, r.copy_id "      \
    "FROM peer_borrow_requests r "                                                                 \
    "JOIN peers p ON p.id = r.peer_id "                                                            \
    "LEFT JOIN books b ON b.id = r.book_id AND r.direction = 'incoming' "

// A NULL column becomes a JSON null instead of a missing key, so each record has the same keys,
// and the ordered JSON type keeps them in the order written here.
Json readRecord(const SQLite::Statement& s)
{
    const auto text = [&](int i) {
        return s.getColumn(i).isNull() ? Json(nullptr) : Json(s.getColumn(i).getString());
    };
    const auto number = [&](int i) {
        return s.getColumn(i).isNull() ? Json(nullptr) : Json(s.getColumn(i).getInt64());
    };
    return Json{{"id", s.getColumn(0).getInt64()},
                {"status", s.getColumn(1).getString()},
                {"book_isbn", text(2)},
                {"book_title", s.getColumn(3).getString()},
                {"book_id", number(4)},
                {"peer_id", s.getColumn(5).getInt64()},
                {"peer_name", s.getColumn(6).getString()},
                {"peer_url", s.getColumn(7).getString()},
                {"cover_url", text(8)},
                {"created_at", s.getColumn(9).getString()},
                {"updated_at", s.getColumn(10).getString()},
                {"due_date", text(11)},
                {"remote_id", number(12)},
                {"loan_id", number(13)},
                {"copy_id", number(14)}};
}

// Callers treat an unknown status differently: decide throws, recordSent stores "pending" and
// updateSent ignores it. A status added here also counts as closed in countClosed and deleteClosed
// unless their lists of open statuses grow with it.
bool knownStatus(const std::string& status)
{
    return status == "pending" || status == "accepted" || status == "rejected" ||
           status == "returned" || status == "cancelled";
}

// The same book: the same ISBN when both name one, else the same title.
#define VL_SAME_BOOK "((?1 IS NOT NULL AND book_isbn = ?1) OR (?1 IS NULL AND book_title = ?2))"

} // namespace

// The order of the two checks matters. A request delivered again finds its own row first and gets
// that id back, whatever its status is by now. The other way round, a request that is still
// pending would be taken for a duplicate of itself and throw AlreadyRequested.
std::int64_t PeerRequests::receive(std::int64_t peerId, std::int64_t remoteId,
                                   const RequestedBook& book)
{
    return db_.write([&](SQLite::Database& c) {
        // The same request delivered again (a retried message, a second channel).
        SQLite::Statement known(c, "SELECT id FROM peer_borrow_requests WHERE peer_id = ? AND "
                                   "direction = 'incoming' AND remote_id = ?");
        known.bind(1, peerId);
        known.bind(2, remoteId);
        if (known.executeStep())
            return known.getColumn(0).getInt64();
        SQLite::Statement same(c, "SELECT 1 FROM peer_borrow_requests WHERE " VL_SAME_BOOK
                                  " AND peer_id = ?3 AND direction = 'incoming' AND "
                                  "status = 'pending'");
        // VL_SAME_BOOK claims parameters 1 and 2, so the peer has to be ?3. When an ISBN is given
        // the title plays no part: ISBN 111 titled "A" matches a pending ISBN 111 titled "B".
        // Without one, the title alone decides, even against a row that has an ISBN.
        store::bindOptional(same, 1, book.isbn);
        same.bind(2, book.title);
        same.bind(3, peerId);
        if (same.executeStep())
            throw AlreadyRequested();
        SQLite::Statement s(c, "INSERT INTO peer_borrow_requests (direction, peer_id, remote_id, "
                               "book_id, book_isbn, book_title, status, created_at, updated_at) "
                               "VALUES ('incoming', ?, ?, ?, ?, ?, 'pending', ?, ?)");
        // One timestamp serves both columns, so a new row has equal created_at and updated_at.
        const auto now = store::utcNowText();
        s.bind(1, peerId);
        s.bind(2, remoteId);
        store::bindOptional(s, 3, book.bookId);
        store::bindOptional(s, 4, book.isbn);
        s.bind(5, book.title);
        s.bind(6, now);
        s.bind(7, now);
        s.exec();
        return c.getLastInsertRowid();
    });
}

// recordSent inserts without looking for duplicates, so a caller that wants a single pending
// request per book and peer asks here first.
std::optional<std::int64_t> PeerRequests::pendingSent(std::int64_t peerId,
                                                      const RequestedBook& book) const
{
    return db_.read([&](SQLite::Database& c) -> std::optional<std::int64_t> {
        SQLite::Statement s(c, "SELECT id FROM peer_borrow_requests WHERE " VL_SAME_BOOK
                               " AND peer_id = ?3 AND direction = 'outgoing' AND "
                               "status = 'pending'");
        store::bindOptional(s, 1, book.isbn);
        s.bind(2, book.title);
        s.bind(3, peerId);
        if (!s.executeStep())
            return std::nullopt;
        return s.getColumn(0).getInt64();
    });
}

std::int64_t PeerRequests::recordSent(std::int64_t peerId, std::optional<std::int64_t> remoteId,
                                      const RequestedBook& book, const std::string& status)
{
    return db_.write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "INSERT INTO peer_borrow_requests (direction, peer_id, remote_id, "
                               "book_id, book_isbn, book_title, status, created_at, updated_at) "
                               "VALUES ('outgoing', ?, ?, ?, ?, ?, ?, ?, ?)");
        const auto now = store::utcNowText();
        s.bind(1, peerId);
        store::bindOptional(s, 2, remoteId);
        store::bindOptional(s, 3, book.bookId);
        store::bindOptional(s, 4, book.isbn);
        s.bind(5, book.title);
        // The lender's answer may hold a word this library does not know. Stored as pending, the
        // request stays among those waitingSent returns, and a later known status can still
        // replace it.
        s.bind(6, knownStatus(status) ? status : std::string("pending"));
        s.bind(7, now);
        s.bind(8, now);
        s.exec();
        return c.getLastInsertRowid();
    });
}

std::vector<Json> PeerRequests::list(RequestDirection direction) const
{
    return db_.read([&](SQLite::Database& c) {
        // Requests created at the same time are ordered by id, so the list does not shuffle
        // between calls.
        SQLite::Statement s(c, VL_REQUEST_SELECT
                            "WHERE r.direction = ? ORDER BY r.created_at DESC, r.id DESC");
        s.bind(1, directionText(direction));
        std::vector<Json> out;
        while (s.executeStep())
            out.push_back(readRecord(s));
        return out;
    });
}

// The direction is part of the lookup: the id of an outgoing request gives nullopt when asked for
// as incoming.
std::optional<Json> PeerRequests::find(RequestDirection direction, std::int64_t id) const
{
    return db_.read([&](SQLite::Database& c) -> std::optional<Json> {
        SQLite::Statement s(c, VL_REQUEST_SELECT "WHERE r.direction = ? AND r.id = ?");
        s.bind(1, directionText(direction));
        s.bind(2, id);
        if (!s.executeStep())
            return std::nullopt;
        return readRecord(s);
    });
}

std::optional<Json> PeerRequests::findReceived(std::int64_t peerId, std::int64_t remoteId) const
{
    return db_.read([&](SQLite::Database& c) -> std::optional<Json> {
        SQLite::Statement s(c, VL_REQUEST_SELECT "WHERE r.direction = 'incoming' AND "
                                                 "r.peer_id = ? AND r.remote_id = ?");
        s.bind(1, peerId);
        s.bind(2, remoteId);
        if (!s.executeStep())
            return std::nullopt;
        return readRecord(s);
    });
}

std::optional<Json> PeerRequests::findSent(std::int64_t peerId, std::int64_t id) const
{
    // A request sent to another peer gives the same nullopt as one that does not exist, so the
    // caller cannot tell the two apart.
    auto record = find(RequestDirection::Outgoing, id);
    if (!record || (*record)["peer_id"].get<std::int64_t>() != peerId)
        return std::nullopt;
    return record;
}

// A request keeps its loan_id after it leaves "accepted", so the status test is what stops a
// returned request from matching its old loan.
std::optional<Json> PeerRequests::findByLoan(std::int64_t loanId) const
{
    return db_.read([&](SQLite::Database& c) -> std::optional<Json> {
        SQLite::Statement s(c, VL_REQUEST_SELECT "WHERE r.direction = 'incoming' AND "
                                                 "r.loan_id = ? AND r.status = 'accepted'");
        s.bind(1, loanId);
        if (!s.executeStep())
            return std::nullopt;
        return readRecord(s);
    });
}

// A book id, when given, decides alone: for id 7 with ISBN 111 only copies of book 7 count, and
// there is no fallback to the ISBN if none is available. With neither value both branches are
// false and nothing is found, since the title is not used. Temporary copies and books that are
// private or not owned are left out, and the lowest copy id wins.
std::optional<std::int64_t> PeerRequests::availableCopy(const RequestedBook& book) const
{
    return db_.read([&](SQLite::Database& c) -> std::optional<std::int64_t> {
        SQLite::Statement s(c, "SELECT c.id FROM copies c JOIN books b ON b.id = c.book_id "
                               "WHERE c.status = 'available' AND c.is_temporary = 0 AND "
                               "b.owned = 1 AND b.private = 0 AND "
                               "((?1 IS NOT NULL AND b.id = ?1) OR "
                               " (?1 IS NULL AND ?2 IS NOT NULL AND b.isbn = ?2)) "
                               "ORDER BY c.id LIMIT 1");
        store::bindOptional(s, 1, book.bookId);
        store::bindOptional(s, 2, book.isbn);
        if (!s.executeStep())
            return std::nullopt;
        return s.getColumn(0).getInt64();
    });
}

// The branches depend on the status before and after. Entering "accepted" lends a copy, leaving it
// closes the loan, and any other change, such as pending to rejected, only updates the row.
// Accepting an accepted request again takes neither branch, so no second copy is lent.
Json PeerRequests::decide(std::int64_t id, const std::string& status,
                          std::optional<int> durationDays)
{
    if (!knownStatus(status))
        throw CoreError("Unknown request status \"" + status + "\"");
    const auto record = find(RequestDirection::Incoming, id);
    if (!record)
        throw store::MissingRecord("Request " + std::to_string(id) + " not found");
    const auto before = (*record)["status"].get<std::string>();

    std::optional<std::int64_t> loanId;
    std::optional<std::string> dueDate;
    if (status == "accepted" && before != "accepted") {
        // The duration is settled before a copy is looked for or lent, so a refused duration
        // leaves the copies untouched.
        const int days = circulation::LoanSettings(db_).durationOf(durationDays);
        // The title is left out because availableCopy does not look at it.
        RequestedBook book;
        if (!(*record)["book_id"].is_null())
            book.bookId = (*record)["book_id"].get<std::int64_t>();
        if (!(*record)["book_isbn"].is_null())
            book.isbn = (*record)["book_isbn"].get<std::string>();
        const auto copy = availableCopy(book);
        if (!copy)
            throw NoAvailableCopy();
        try {
            const auto lent = circulation::lendToLibrary(
                db_, (*record)["peer_name"].get<std::string>(), *copy, days);
            loanId = lent.loanId;
            dueDate = lent.dueDate;
        } catch (const store::RecordConflict&) {
            throw NoAvailableCopy(); // lent meanwhile
        }
    } else if (before == "accepted" && status != "accepted" && !(*record)["loan_id"].is_null()) {
        // The book is back (or the loan was called off): its loan closes and the copy is
        // available again. A loan already returned from the loans screen stays as it is.
        const auto loan = static_cast<std::int32_t>((*record)["loan_id"].get<std::int64_t>());
        // A loan that no longer exists is passed over as well, so the request can still leave
        // "accepted".
        try {
            store::LoanRepository(db_).markReturned(loan, store::localToday());
        } catch (const store::RecordConflict&) {
        } catch (const store::MissingRecord&) {
        }
    }
    // COALESCE keeps the stored loan and due date when this call made no loan. A request accepted
    // with loan 12 still names 12 once returned; if it is accepted again with loan 15, both
    // columns take the new values.
    db_.write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "UPDATE peer_borrow_requests SET status = ?, updated_at = ?, "
                               "loan_id = COALESCE(?, loan_id), due_date = COALESCE(?, due_date) "
                               "WHERE id = ?");
        s.bind(1, status);
        s.bind(2, store::utcNowText());
        store::bindOptional(s, 3, loanId);
        store::bindOptional(s, 4, dueDate);
        s.bind(5, id);
        s.exec();
    });
    return *find(RequestDirection::Incoming, id);
}

// Deletes the request row and nothing else; closing the loan of an accepted request is the work of
// decide. False means no row of that direction had the id.
bool PeerRequests::remove(RequestDirection direction, std::int64_t id)
{
    return db_.write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "DELETE FROM peer_borrow_requests WHERE direction = ? AND id = ?");
        s.bind(1, directionText(direction));
        s.bind(2, id);
        return s.exec() > 0;
    });
}

// The ids are this library's own row ids, which the borrower holds as its remote ids. An id that
// is unknown or belongs to another peer is left out, so the answer can be shorter than the list
// asked for; the rest keep its order.
std::vector<std::pair<std::int64_t, std::string>>
PeerRequests::statusesFor(std::int64_t peerId, const std::vector<std::int64_t>& ids) const
{
    return db_.read([&](SQLite::Database& c) {
        SQLite::Statement s(c, "SELECT status FROM peer_borrow_requests WHERE peer_id = ? AND "
                               "id = ? AND direction = 'incoming'");
        std::vector<std::pair<std::int64_t, std::string>> out;
        for (const auto id : ids) {
            s.bind(1, peerId);
            s.bind(2, id);
            if (s.executeStep())
                out.emplace_back(id, s.getColumn(0).getString());
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the next id depends on this.
            s.reset();
        }
        return out;
    });
}

// Accepted requests are included because their return is still to come. Sorting by peer puts the
// requests to one lender next to each other.
std::vector<PeerRequests::Waiting> PeerRequests::waitingSent() const
{
    return db_.read([&](SQLite::Database& c) {
        SQLite::Statement s(c, "SELECT id, peer_id, remote_id FROM peer_borrow_requests WHERE "
                               "direction = 'outgoing' AND status IN ('pending', 'accepted') "
                               "ORDER BY peer_id, id");
        std::vector<Waiting> out;
        while (s.executeStep())
            out.push_back({s.getColumn(0).getInt64(), s.getColumn(1).getInt64(),
                           s.getColumn(2).isNull()
                               ? std::nullopt
                               : std::optional<std::int64_t>(s.getColumn(2).getInt64())});
        return out;
    });
}

// The status test in the WHERE clause makes a repeated answer match no row, so updated_at keeps
// the time of the last real change. False therefore covers an equal status as well as an unknown
// status, an unknown id and the id of an incoming request.
bool PeerRequests::updateSent(std::int64_t id, const std::string& status)
{
    if (!knownStatus(status))
        return false;
    return db_.write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "UPDATE peer_borrow_requests SET status = ?, updated_at = ? "
                               "WHERE id = ? AND direction = 'outgoing' AND status != ?");
        s.bind(1, status);
        s.bind(2, store::utcNowText());
        s.bind(3, id);
        s.bind(4, status);
        return s.exec() > 0;
    });
}

// The condition is the same as in deleteClosed and has to stay so, or the number shown would
// differ from what a delete removes.
std::int64_t PeerRequests::countClosed(RequestDirection direction) const
{
    return db_.read([&](SQLite::Database& c) {
        SQLite::Statement s(c, "SELECT count(*) FROM peer_borrow_requests WHERE direction = ? AND "
                               "status NOT IN ('pending', 'accepted')");
        s.bind(1, directionText(direction));
        // count(*) yields one row even when nothing matches, so the result of the step needs no
        // test.
        s.executeStep();
        return s.getColumn(0).getInt64();
    });
}

std::uint64_t PeerRequests::deleteClosed(RequestDirection direction)
{
    return db_.write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "DELETE FROM peer_borrow_requests WHERE direction = ? AND "
                               "status NOT IN ('pending', 'accepted')");
        s.bind(1, directionText(direction));
        return static_cast<std::uint64_t>(s.exec());
    });
}

} // namespace vellumora::core::peers
