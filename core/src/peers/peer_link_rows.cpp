#include "core/peers/peer_link_rows.h"

#include "core/store/sql/table_rows.h"

namespace vellumora::core::peers {

const std::vector<std::string>& PeerLinkRows::tables()
{
    static const std::vector<std::string> list = {
        "peers",
        "peer_catalog_books",
        "peer_catalog_state",
        "peer_catalog_deltas",
        "peer_profiles",
        "peer_catalogue_views",
        "gamification_peer_scores",
        "peer_borrow_requests",
        "peer_relay_outbox",
        "peer_loan_outbox",
        "peer_loan_offers",
        "hub_loans",
        "relay_mailbox",
        "relay_inbox",
    };
    return list;
}

void PeerLinkRows::alignCatalogue(SQLite::Database& db, const std::string& live)
{
    // The loans the other libraries know of (this library lent to them) and the copies they
    // know of (lent to this library, offered to them, or on such a loan), as the live library
    // holds them.
    db.exec("DROP TABLE IF EXISTS temp.known_loans");
    db.exec("DROP TABLE IF EXISTS temp.known_copies");
    db.exec("CREATE TEMP TABLE known_loans AS SELECT id, copy_id, contact_id, status FROM " + live +
            ".loans WHERE id IN (SELECT loan_id FROM main.peer_borrow_requests UNION "
            "SELECT loan_id FROM main.hub_loans)");
    db.exec("CREATE TEMP TABLE known_copies AS SELECT id, book_id FROM " + live +
            ".copies WHERE id IN (SELECT copy_id FROM temp.known_loans UNION "
            "SELECT copy_id FROM main.peer_borrow_requests UNION SELECT copy_id FROM "
            "main.hub_loans UNION SELECT copy_id FROM main.peer_loan_offers)");

    // A borrowed copy given back since left the live library: it leaves this one too.
    db.exec("DELETE FROM main.copies WHERE status = 'borrowed' AND id NOT IN (SELECT id FROM " +
            live +
            ".copies) AND id IN (SELECT copy_id FROM main.peer_borrow_requests WHERE "
            "direction = 'outgoing' UNION SELECT copy_id FROM main.hub_loans WHERE "
            "role = 'borrower')");

    // What the earlier catalogue lacks comes in, parents first; a row that would clash with one
    // of its own (a name or an identity taken since) stays out rather than failing the restore.
    store::copyRows(db, live, "books",
                    "id IN (SELECT book_id FROM temp.known_copies) AND id NOT IN (SELECT id FROM "
                    "main.books)",
                    true);
    store::copyRows(db, live, "copies",
                    "id IN (SELECT id FROM temp.known_copies) AND id NOT IN (SELECT id FROM "
                    "main.copies) AND book_id IN (SELECT id FROM main.books)",
                    true);
    const std::string copyState = "status, lender_display_name, lender_peer_id, borrow_due_date, "
                                  "borrow_source, updated_at";
    db.exec("UPDATE main.copies SET (" + copyState + ") = (SELECT " + copyState + " FROM " + live +
            ".copies l WHERE l.id = main.copies.id) WHERE id IN (SELECT id FROM "
            "temp.known_copies)");
    store::copyRows(db, live, "contacts",
                    "id IN (SELECT contact_id FROM temp.known_loans) AND id NOT IN (SELECT id "
                    "FROM main.contacts)",
                    true);
    // A loan that is active in the live library ended there any other loan of its copy: those
    // take their live state first (one active loan per copy).
    const auto loanColumns = store::columnList(db, "loans", "id");
    db.exec("UPDATE main.loans SET (" + loanColumns + ") = (SELECT " + loanColumns + " FROM " +
            live +
            ".loans l WHERE l.id = main.loans.id) WHERE status = 'active' AND id IN (SELECT id "
            "FROM " +
            live +
            ".loans) AND id NOT IN (SELECT id FROM temp.known_loans) AND copy_id IN (SELECT "
            "copy_id FROM temp.known_loans WHERE status = 'active')");
    db.exec("UPDATE OR IGNORE main.loans SET (" + loanColumns + ") = (SELECT " + loanColumns +
            " FROM " + live +
            ".loans l WHERE l.id = main.loans.id) WHERE id IN (SELECT id FROM temp.known_loans)");
    store::copyRows(db, live, "loans",
                    "id IN (SELECT id FROM temp.known_loans) AND id NOT IN (SELECT id FROM "
                    "main.loans) AND copy_id IN (SELECT id FROM main.copies) AND contact_id IN "
                    "(SELECT id FROM main.contacts)",
                    true);
    db.exec("DROP TABLE temp.known_loans");
    db.exec("DROP TABLE temp.known_copies");

    // Every journal row goes: the first one left comes after a gap past the live library's last
    // cursor, so that a peer at any cursor it was given fetches the whole catalogue again.
    store::raiseCounter(db, "catalog_journal",
                        std::max(store::counterOf(db, "main", "catalog_journal"),
                                 store::counterOf(db, live, "catalog_journal")) +
                            1);
    db.exec("DELETE FROM main.catalog_journal");
    db.exec("INSERT INTO main.catalog_journal (book_id) VALUES (0)");
}

} // namespace vellumora::core::peers
