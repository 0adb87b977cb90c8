#include "hub/social/borrow_store.h"

#include "hub/store/sql_values.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::hub {

namespace {

constexpr const char* kSelectBorrowRequests =
    "SELECT b.id, b.requester_ref, b.lender_ref, r.node_id, l.node_id, b.isbn, b.book_title, "
    "b.status, b.created_at, b.resolved_at, r.display_name, l.display_name, b.requester_hidden, "
    "b.lender_hidden, b.due_date, b.returned_at FROM borrow_requests b "
    "JOIN nodes r ON r.id = b.requester_ref "
    "JOIN nodes l ON l.id = b.lender_ref ";

BorrowRow readBorrowRequest(SQLite::Statement& s)
{
    BorrowRow row;
    row.id = s.getColumn(0).getInt64();
    row.requesterRef = s.getColumn(1).getInt64();
    row.lenderRef = s.getColumn(2).getInt64();
    row.requesterNodeId = s.getColumn(3).getString();
    row.lenderNodeId = s.getColumn(4).getString();
    row.isbn = s.getColumn(5).getString();
    row.bookTitle = s.getColumn(6).getString();
    row.status = s.getColumn(7).getString();
    row.createdAt = s.getColumn(8).getString();
    row.resolvedAt = optionalText(s.getColumn(9));
    row.requesterDisplayName = s.getColumn(10).getString();
    row.lenderDisplayName = s.getColumn(11).getString();
    row.requesterHidden = s.getColumn(12).getInt() != 0;
    row.lenderHidden = s.getColumn(13).getInt() != 0;
    row.dueDate = optionalText(s.getColumn(14));
    row.returnedAt = optionalText(s.getColumn(15));
    return row;
}

// Fixed fragments per side; the library's ref is always bound.
const char* sideCondition(BorrowSide side)
{
    return side == BorrowSide::Incoming ? "b.lender_ref = ? AND b.lender_hidden = 0"
                                        : "b.requester_ref = ? AND b.requester_hidden = 0";
}

} // namespace

std::int64_t BorrowStore::insert(std::int64_t requesterRef, std::int64_t lenderRef,
                                 const std::string& isbn, const std::string& bookTitle,
                                 const std::string& now)
{
    SQLite::Statement s(db_, "INSERT INTO borrow_requests (requester_ref, lender_ref, isbn, "
                             "book_title, status, created_at) VALUES (?, ?, ?, ?, ?, ?)");
    s.bind(1, requesterRef);
    s.bind(2, lenderRef);
    s.bind(3, isbn);
    s.bind(4, bookTitle);
    s.bind(5, kBorrowPending);
    s.bind(6, now);
    s.exec();
    return db_.getLastInsertRowid();
}

std::optional<BorrowRow> BorrowStore::find(std::int64_t id)
{
    SQLite::Statement s(db_, std::string(kSelectBorrowRequests) + "WHERE b.id = ?");
    s.bind(1, id);
    if (!s.executeStep())
        return std::nullopt;
    return readBorrowRequest(s);
}

std::vector<BorrowRow> BorrowStore::list(std::int64_t ref, BorrowSide side, BorrowFilter filter)
{
    std::string sql = std::string(kSelectBorrowRequests) + "WHERE " + sideCondition(side);
    if (filter == BorrowFilter::Open)
        sql += " AND b.status IN ('pending', 'accepted')";
    else if (filter == BorrowFilter::Closed)
        sql += " AND b.status NOT IN ('pending', 'accepted')";
    sql += " ORDER BY b.created_at DESC, b.id DESC";
    SQLite::Statement s(db_, sql);
    s.bind(1, ref);
    std::vector<BorrowRow> rows;
    while (s.executeStep())
        rows.push_back(readBorrowRequest(s));
    return rows;
}

void BorrowStore::close(std::int64_t id, const std::string& status, const std::string& now,
                        bool hideForRequester)
{
    SQLite::Statement s(db_, "UPDATE borrow_requests SET status = ?, resolved_at = ?, "
                             "requester_hidden = MAX(requester_hidden, ?) WHERE id = ?");
    s.bind(1, status);
    s.bind(2, now);
    s.bind(3, hideForRequester ? 1 : 0);
    s.bind(4, id);
    s.exec();
}

void BorrowStore::accept(std::int64_t id, const std::optional<std::string>& dueDate,
                         const std::string& now)
{
    SQLite::Statement s(db_, "UPDATE borrow_requests SET status = ?, resolved_at = ?, "
                             "due_date = ? WHERE id = ?");
    s.bind(1, kBorrowAccepted);
    s.bind(2, now);
    if (dueDate)
        s.bind(3, *dueDate);
    else
        s.bind(3);
    s.bind(4, id);
    s.exec();
}

void BorrowStore::markReturned(std::int64_t id, const std::string& now)
{
    SQLite::Statement s(db_, "UPDATE borrow_requests SET status = ?, returned_at = ? WHERE id = ?");
    s.bind(1, kBorrowReturned);
    s.bind(2, now);
    s.bind(3, id);
    s.exec();
}

std::int64_t BorrowStore::removeClosed(std::int64_t ref, BorrowSide side)
{
    const bool incoming = side == BorrowSide::Incoming;
    SQLite::Statement hide(db_, incoming ? "UPDATE borrow_requests SET lender_hidden = 1 WHERE "
                                           "lender_ref = ? AND lender_hidden = 0 AND "
                                           "status NOT IN ('pending', 'accepted')"
                                         : "UPDATE borrow_requests SET requester_hidden = 1 WHERE "
                                           "requester_ref = ? AND requester_hidden = 0 AND "
                                           "status NOT IN ('pending', 'accepted')");
    hide.bind(1, ref);
    const std::int64_t hidden = hide.exec();
    SQLite::Statement drop(db_, incoming ? "DELETE FROM borrow_requests WHERE lender_ref = ? AND "
                                           "requester_hidden = 1 AND lender_hidden = 1"
                                         : "DELETE FROM borrow_requests WHERE requester_ref = ? "
                                           "AND requester_hidden = 1 AND lender_hidden = 1");
    drop.bind(1, ref);
    drop.exec();
    return hidden;
}

} // namespace vellumora::hub
