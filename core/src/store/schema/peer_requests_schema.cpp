#include "core/store/schema/schema_steps.h"

namespace vellumora::core::store::schema {

// Borrow requests exchanged directly with connected libraries, and the connection requests that
// wait to be delivered into a peer's relay mailbox.
//
// A request row lives on both sides: "incoming" on the lender (a peer asks for one of our books),
// "outgoing" on the borrower. `remote_id` is the other side's id of the same request, so the
// borrower can ask the lender how its requests stand.
//
// The outbox keeps a deposit the relay did not take (unreachable, busy) for another try; a
// refused token never gets there (the peer's token is marked invalid instead).
std::string peerRequestsStep()
{
    return R"SQL(
CREATE TABLE peer_borrow_requests (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    direction   TEXT NOT NULL CHECK (direction IN ('incoming', 'outgoing')),
    peer_id     INTEGER NOT NULL REFERENCES peers (id) ON DELETE CASCADE,
    remote_id   INTEGER,
    book_id     INTEGER,
    book_isbn   TEXT,
    book_title  TEXT NOT NULL DEFAULT '',
    status      TEXT NOT NULL DEFAULT 'pending',
    loan_id     INTEGER,
    created_at  TEXT NOT NULL,
    updated_at  TEXT NOT NULL
);
CREATE INDEX peer_borrow_requests_by_peer ON peer_borrow_requests (peer_id, direction, status);

CREATE TABLE peer_relay_outbox (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    peer_id         INTEGER NOT NULL REFERENCES peers (id) ON DELETE CASCADE,
    body            BLOB NOT NULL,
    attempts        INTEGER NOT NULL DEFAULT 0,
    next_attempt_at TEXT NOT NULL,
    last_error      TEXT,
    created_at      TEXT NOT NULL
);
)SQL";
}

} // namespace vellumora::core::store::schema
