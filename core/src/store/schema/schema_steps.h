#pragma once

#include <SQLiteCpp/Database.h>

#include <string>
#include <utility>
#include <vector>

namespace vellumora::core::store::schema {

// One schema version: its SQL and, for what SQL alone cannot do, a function run after it in the
// same transaction.
struct SchemaStep
{
    SchemaStep(std::string text) : sql(std::move(text)) {}
    SchemaStep(const char* text) : sql(text) {}
    SchemaStep(std::string text, void (*after)(SQLite::Database&))
        : sql(std::move(text)), then(after)
    {
    }

    std::string sql;
    void (*then)(SQLite::Database&) = nullptr;
};

// The migrations after the first four, one function per schema version, each in its own file so
// that the subsystems that own the tables keep their SQL together. The order here is the order of
// the versions: append, never reorder, never edit a released step.

// 5: the operation log (and its triggers on the first user-data tables) and the notifications.
std::string operationLogStep();
// The columns of a book that step 5's triggers write into an entry's payload.
const std::vector<std::string>& firstBookLogColumns();
// 6: the copies of the books.
std::string copiesStep();
// 7: collections, contacts and loans.
std::string circulationStep();
// 8: the library's account data: profile, configuration, sales, gamification.
std::string accountStep();
// 9: peers, relay mailboxes and the stored copies of peers' catalogues and profiles.
std::string networkStep();
// 10: linked devices, pairing offers and the operation queue of device sync.
std::string devicesStep();
// 11: borrow requests between connected libraries and the relay deposits waiting for delivery.
std::string peerRequestsStep();
// 12: an index of the books the cover search still has to look up.
std::string coverSearchStep();
// 13: indexes of the ISBN and author look-ups of the add form.
std::string bookLookupStep();
// 14: the change journal of the own catalogue that peers read deltas from.
std::string catalogJournalStep();
// 15: linked devices wait for the user's confirmation of the pairing check code.
std::string deviceConfirmationStep();
// 16: identities replaced because they could not be decrypted, kept for a restore.
std::string identityArchiveStep();
// 17: indexes of the collection screens: members in their order, books with their owned flag.
std::string collectionOrderStep();
// 18 (the peer each cached leaderboard row came from) is written in place in schema_migrations.
// 19: an index of the books with a cover, which the memory game and the puzzle are dealt from.
std::string gameCoverStep();
// 20 (views of the own catalogue by connected libraries) is written in place in schema_migrations.
// 21: loans between connected libraries on both sides, and the messages about them waiting for
// delivery.
std::string peerLoansStep();
// 22: the check code of a pairing and, until it is known, the nonces it is made from.
std::string devicePairingCheckStep();
// 23: loans made through the hub's borrow requests, on both sides.
std::string hubLoansStep();
// 24: pairings made to copy a library onto another installation, kept apart from linked devices.
std::string deviceClonePairingStep();
// 25: every synced row gets an identity of its own, the same on every device; operations carry it.
SchemaStep rowIdentityStep();
// 26: the nonces of signed requests taken from other installations, until their clock window
// closed.
std::string signedRequestNoncesStep();
// 27: loan offers followed until delivered; loan and follow notifications carry the book and the
// other library in their fields, not a sentence.
std::string loanNoticesStep();
// 28: loan offers refused by the other library, and the copy each offer holds.
std::string loanOfferOutcomeStep();
// 29: links brought level again after the library changed under them (restore, rollback, reset).
std::string deviceLinkLevelStep();
// 30: the identities of rows that two linked devices made apart and that device sync made one.
std::string matchedRowsStep();
// 31: links whose device synced without taking part in bringing them level (an older build).
std::string deviceLevelUnansweredStep();
// 32: the rows of linked devices that the user rejected here, for what refers to them later.
std::string rejectedRowsStep();

} // namespace vellumora::core::store::schema
