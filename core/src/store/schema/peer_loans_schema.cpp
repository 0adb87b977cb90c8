#include "core/store/schema/schema_steps.h"

namespace vellumora::core::store::schema {

// Loans between connected libraries, followed on both sides.
//
// A request row carries the loan's due date once the lender accepted, and on the borrower the
// borrowed copy it holds for it. Either side finds the other's row of the same request by the
// borrower's id (the lender's `remote_id`).
//
// Messages about a loan (accepted, returned, handed back) wait in the outbox until the other
// library took them, directly or through its relay mailbox.
//
// A peer's `catalogue_caching` is what it last said about keeping a copy of its catalogue: 1
// allowed, 0 not allowed, NULL not said yet.
std::string peerLoansStep()
{
    return R"SQL(
ALTER TABLE peer_borrow_requests ADD COLUMN due_date TEXT;
ALTER TABLE peer_borrow_requests ADD COLUMN copy_id INTEGER;
CREATE INDEX peer_borrow_requests_by_remote ON peer_borrow_requests (peer_id, direction, remote_id);

CREATE TABLE peer_loan_outbox (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    peer_id         INTEGER NOT NULL REFERENCES peers (id) ON DELETE CASCADE,
    message         TEXT NOT NULL,
    attempts        INTEGER NOT NULL DEFAULT 0,
    next_attempt_at TEXT NOT NULL,
    last_error      TEXT,
    created_at      TEXT NOT NULL
);

ALTER TABLE peers ADD COLUMN catalogue_caching INTEGER;
)SQL";
}

} // namespace vellumora::core::store::schema
