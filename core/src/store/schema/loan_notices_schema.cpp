#include "core/store/schema/schema_steps.h"

namespace vellumora::core::store::schema {

// Loan offers to connected libraries, followed until the other library took them: "pending"
// while the message waits in the loan outbox (`last_error` says why), "delivered", or "failed"
// once it was given up.
//
// Loan and follow notifications written before they carried their fields: a sentence in the
// title, no body, and two event types of their own for the end of a loan. Each is rewritten as
// the current ones are: the book in the title and the other library in the body (the follower's
// name alone in the title of a follow), the end of a loan as "book_reclaimed" on the borrower's
// side and "book_returned" on the lender's. The book and the library come from the request the
// notification names; for a request deleted since, from the sentence, whose wording was fixed.
std::string loanNoticesStep()
{
    return R"SQL(
CREATE TABLE peer_loan_offers (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    peer_id     INTEGER NOT NULL REFERENCES peers (id) ON DELETE CASCADE,
    book_title  TEXT NOT NULL,
    status      TEXT NOT NULL DEFAULT 'pending'
                CHECK (status IN ('pending', 'delivered', 'failed')),
    last_error  TEXT,
    created_at  TEXT NOT NULL,
    updated_at  TEXT NOT NULL
);

UPDATE notifications SET event_type = 'book_reclaimed' WHERE event_type = 'loan_closed';
UPDATE notifications SET event_type = 'book_returned' WHERE event_type = 'loan_handed_back';

CREATE TEMP TABLE old_loan_notices AS
SELECT n.id AS id, n.title AS sentence,
       CASE n.event_type
           WHEN 'borrow_accepted' THEN ' accepted your request for '
           WHEN 'borrow_rejected' THEN ' declined your request for '
           WHEN 'book_reclaimed' THEN ' has '
           ELSE ' gave back '
       END AS marker,
       CASE WHEN n.event_type = 'book_reclaimed' THEN ' back' ELSE '' END AS ending,
       r.book_title AS book, COALESCE(p.display_name, p.name) AS library
FROM notifications n
LEFT JOIN peer_borrow_requests r ON n.entity_id GLOB '[0-9]*' AND r.id = CAST(n.entity_id AS INTEGER)
LEFT JOIN peers p ON p.id = r.peer_id
WHERE n.entity_type = 'peer_request' AND n.body IS NULL
  AND n.event_type IN ('borrow_accepted', 'borrow_rejected', 'book_reclaimed', 'book_returned');

UPDATE old_loan_notices SET
    library = substr(sentence, 1, instr(sentence, marker) - 1),
    book = substr(sentence, instr(sentence, marker) + length(marker),
                  length(sentence) - instr(sentence, marker) - length(marker) + 1 - length(ending))
WHERE (book IS NULL OR library IS NULL) AND instr(sentence, marker) > 1
  AND substr(sentence, length(sentence) - length(ending) + 1) = ending;

UPDATE notifications SET
    title = (SELECT o.book FROM old_loan_notices o WHERE o.id = notifications.id),
    body = (SELECT o.library FROM old_loan_notices o WHERE o.id = notifications.id)
WHERE id IN (SELECT id FROM old_loan_notices WHERE book IS NOT NULL AND library IS NOT NULL);

DROP TABLE old_loan_notices;

UPDATE notifications SET title = substr(title, 1, length(title) - length(' asks to follow you'))
WHERE event_type = 'follow_request' AND title LIKE '% asks to follow you';
UPDATE notifications SET title = substr(title, 1, length(title) - length(' follows you'))
WHERE event_type = 'new_follower' AND title LIKE '% follows you';
)SQL";
}

// Loan offers that the other library refused are told apart from those it took, with its reason
// in `last_error`; an offer holds the copy it offers (shown as "offered", lent to nobody else)
// until the other library took it or it ended otherwise.
std::string loanOfferOutcomeStep()
{
    return R"SQL(
CREATE TABLE peer_loan_offers_new (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    peer_id     INTEGER NOT NULL REFERENCES peers (id) ON DELETE CASCADE,
    book_title  TEXT NOT NULL,
    copy_id     INTEGER,
    status      TEXT NOT NULL DEFAULT 'pending'
                CHECK (status IN ('pending', 'delivered', 'refused', 'failed')),
    last_error  TEXT,
    created_at  TEXT NOT NULL,
    updated_at  TEXT NOT NULL
);
INSERT INTO peer_loan_offers_new (id, peer_id, book_title, status, last_error, created_at,
                                  updated_at)
SELECT id, peer_id, book_title, status, last_error, created_at, updated_at FROM peer_loan_offers;
DROP TABLE peer_loan_offers;
ALTER TABLE peer_loan_offers_new RENAME TO peer_loan_offers;
CREATE INDEX peer_loan_offers_by_copy ON peer_loan_offers (copy_id) WHERE status = 'pending';
)SQL";
}

} // namespace vellumora::core::store::schema
