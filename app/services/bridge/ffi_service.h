#pragma once

#include "models/books/book.h"
#include "models/books/book_catalogue.h"
#include "models/books/cover_candidate.h"
#include "models/books/tag.h"
#include "models/collections/collection.h"
#include "models/collections/collection_book.h"
#include "models/collections/collection_deletion_preview.h"
#include "models/collections/collection_members.h"
#include "models/collections/collection_summary.h"
#include "models/contacts/contact.h"
#include "protocol/records/book_records.h"
#include "protocol/records/game_records.h"
#include "protocol/records/gamification_records.h"
#include "protocol/records/hub_records.h"
#include "protocol/records/loan_records.h"
#include "protocol/records/note_records.h"
#include "protocol/records/notification_records.h"
#include "protocol/records/relay_records.h"
#include "protocol/records/system_records.h"
#include "services/bridge/core_record_converters.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellumora {

// The typed entry to the native core: each method makes exactly one bridge call, turns the core's
// records into domain models where a model exists, and handles a failure in one of the four ways
// of ffi_service_policy.h.
// Ids travel as 32-bit numbers; an id that does not fit fails the method before anything is sent.
//
// Holds no state. One process-wide instance; tests may put another in its place.
class FfiService : private CoreRecordConverters
{
public:
    static FfiService& instance();
    // Installs `replacement` (for example a subclass that answers without a core) as the
    // process-wide instance; nullptr puts a plain facade back. For tests.
    static void replaceInstanceForTests(std::unique_ptr<FfiService> replacement);

    virtual ~FfiService() = default;
    FfiService(const FfiService&) = delete;
    FfiService& operator=(const FfiService&) = delete;

    // Each method's failure branch comes first in its comment (see ffi_service_policy.h).

    // --- System and identity ---
    // Falls back to none.
    virtual QCoro::Task<std::optional<QString>> getLocalX25519PublicKey();
    // Falls back to none. The JSON text {"ed25519": hex or null, "x25519": hex or null}.
    virtual QCoro::Task<std::optional<QString>> getPublicKeys();
    // No handler.
    virtual QCoro::Task<protocol::CoreSearchSettings> getSearchSettings();
    // No handler.
    virtual QCoro::Task<QString> openBlob(QString sealed);
    // No handler.
    virtual QCoro::Task<QString> sealBlob(QString recipientX25519PublicKey, QString plain);
    // Logs both outcomes itself and answers none on failure. The port the server listens on,
    // which may differ from `port`.
    virtual QCoro::Task<std::optional<int>> startServer(int port);
    // Rethrows.
    virtual QCoro::Task<void> updateLibraryName(QString displayName);

    // --- Books ---
    // Falls back to 0.
    virtual QCoro::Task<std::int64_t> countBooks();
    // Rethrows. The stored record, with its new id.
    virtual QCoro::Task<protocol::CoreBook> createBook(protocol::CoreBook book);
    // Rethrows. A book list file imported by the core in one transaction: the status and JSON
    // body its local API answers for the same file.
    virtual QCoro::Task<protocol::CoreImportReply> importBookList(QString fileName,
                                                                  QByteArray content);
    // Rethrows. The catalogue replaced by the document of the file at `path`, which the core
    // reads itself: the status and JSON body its local API answers for the same document.
    virtual QCoro::Task<protocol::CoreImportReply> importCatalogueFile(QString path);
    // Rethrows.
    virtual QCoro::Task<void> deleteBook(std::int64_t bookId);
    // Falls back to 0.
    virtual QCoro::Task<std::int64_t> enrichMissingCovers();
    // Falls back to none. The first book in list order whose ISBN, compared as digits and capital
    // X, is `isbn`.
    virtual QCoro::Task<std::optional<Book>> findBookByIsbn(QString isbn);
    // Rethrows. Which of `isbns` some book has, reduced to digits and capital X.
    virtual QCoro::Task<QStringList> findCataloguedIsbns(QStringList isbns);
    // Rethrows. `tag` is a shelf name, `title` an exact book title; neither gives the whole
    // catalogue, in the core's order.
    // The whole catalogue with the change watermark of the same state, in one call.
    // `whenDecoded`, when given, sees the books on the thread that decoded them, as soon as the
    // last one is in (before the task completes on the event loop); it is not called on failure.
    using CatalogueDecoded = std::function<void(const QList<Book>&)>;
    virtual QCoro::Task<BookCatalogue> getLibraryCatalogue(CatalogueDecoded whenDecoded = {});
    virtual QCoro::Task<QList<Book>> getBooks(std::optional<QString> tag = std::nullopt,
                                              std::optional<QString> title = std::nullopt);
    // Rethrows (an unknown id is an error of the core).
    virtual QCoro::Task<Book> getBook(std::int64_t bookId);
    // Falls back to {"total_peer": 0, "total_follower": 0, "total": 0, "daily": []}, also when the
    // core's text is not a JSON object.
    virtual QCoro::Task<nlohmann::ordered_json> getLibraryViewStats();
    // Falls back to none. {"title", "author", "publisher", "publication_year", "cover_url",
    // "summary"}, or none when nothing was found.
    virtual QCoro::Task<std::optional<nlohmann::ordered_json>>
    lookupBookMetadata(QString isbn, std::optional<QString> languageCode);
    // Rethrows.
    virtual QCoro::Task<void> reorderBooks(QList<std::int64_t> bookIds);
    // Falls back to [].
    virtual QCoro::Task<QList<CoverCandidate>>
    searchAllCoversByTitle(QString title, std::optional<QString> author, bool extraSource);
    // Falls back to [].
    virtual QCoro::Task<QList<CoverCandidate>> searchAllCoversForBook(QString isbn);
    // Rethrows. A whole-record replace; answers the stored record.
    virtual QCoro::Task<protocol::CoreBook> updateBook(std::int64_t bookId,
                                                       protocol::CoreBook book);

    // --- Notes ---
    // Rethrows.
    virtual QCoro::Task<protocol::CoreBookNote> createBookNote(std::int64_t bookId, QString content,
                                                               std::optional<std::int64_t> page);
    // Rethrows.
    virtual QCoro::Task<void> deleteBookNote(std::int64_t noteId);
    // Falls back to [].
    virtual QCoro::Task<std::vector<protocol::CoreBookNote>> getBookNotes(std::int64_t bookId);
    // Rethrows. Takes the content first; the note id goes first on the wire.
    virtual QCoro::Task<protocol::CoreBookNote> updateBookNote(QString content, std::int64_t noteId,
                                                               std::optional<std::int64_t> page);

    // --- Shelves (tags) ---
    // Rethrows.
    virtual QCoro::Task<Tag> createTag(QString name,
                                       std::optional<std::int64_t> parentId = std::nullopt);
    // Rethrows.
    virtual QCoro::Task<void> deleteTag(std::int64_t tagId);
    // Falls back to [].
    virtual QCoro::Task<QList<Tag>> getTags();
    // Rethrows. An absent parent moves the shelf to the top level.
    virtual QCoro::Task<Tag> updateTag(std::int64_t tagId, QString name,
                                       std::optional<std::int64_t> parentId);

    // --- Hub directory (defined in ffi_service_hub.cpp) ---
    // Node ids are library UUIDs. Register, Recover and Follow always give their record when they
    // succeed, so they answer it directly.
    // Falls back to none. The write token of the current registration, for its backup.
    virtual QCoro::Task<std::optional<QString>> hubDirectoryExportWriteToken();
    // Rethrows.
    virtual QCoro::Task<protocol::CoreHubFollow> hubDirectoryFollow(QString nodeId);
    // Falls back to [].
    virtual QCoro::Task<std::vector<protocol::CoreCatalogEntry>>
    hubDirectoryGetCatalog(QString nodeId);
    // Falls back to none; none also when this library has no registration.
    virtual QCoro::Task<std::optional<protocol::CoreDirectoryConfig>> hubDirectoryGetConfig();
    // Falls back to none, also for an unknown node ("Hub error 404" in the log line).
    virtual QCoro::Task<std::optional<protocol::CoreHubProfile>>
    hubDirectoryGetProfile(QString nodeId);
    // Falls back to none.
    virtual QCoro::Task<std::optional<QString>> hubDirectoryGetRecoveryCode();
    // Falls back to false; true once the core holds the registration of `nodeId`.
    virtual QCoro::Task<bool> hubDirectoryImportWriteToken(QString nodeId, QString writeToken);
    // Falls back to []. One page; the city id comes first here and last on the wire.
    virtual QCoro::Task<std::vector<protocol::CoreHubProfile>>
    hubDirectoryList(std::optional<std::int64_t> cityId, std::int64_t limit, std::int64_t offset,
                     std::optional<QString> country = std::nullopt,
                     std::optional<QString> search = std::nullopt);
    // The same page for the directory itself, which must tell a hub out of reach from an empty
    // directory: the failure is logged as above and raised.
    virtual QCoro::Task<std::vector<protocol::CoreHubProfile>>
    hubDirectoryPage(std::optional<std::int64_t> cityId, std::int64_t limit, std::int64_t offset,
                     std::optional<QString> country = std::nullopt,
                     std::optional<QString> search = std::nullopt);
    // Falls back to []. Follows towards this library.
    virtual QCoro::Task<std::vector<protocol::CoreHubFollow>> hubDirectoryListFollowers();
    // Falls back to []. Follows of this library; their contacts are sealed for it.
    virtual QCoro::Task<std::vector<protocol::CoreHubFollow>> hubDirectoryListFollowing();
    // Falls back to []. Follow requests awaiting this library's decision.
    virtual QCoro::Task<std::vector<protocol::CoreHubFollow>> hubDirectoryPendingRequests();
    // Falls back to false; true once the registration is dropped.
    virtual QCoro::Task<bool> hubDirectoryPurgeConfig();
    // Rethrows. Takes the registration of `nodeId` over.
    virtual QCoro::Task<protocol::CoreDirectoryConfig> hubDirectoryRecover(QString nodeId,
                                                                           QString recoveryCode);
    // Rethrows; refused credentials give a text containing "Hub error 401:". Creates the
    // registration or replaces it with the complete record.
    virtual QCoro::Task<protocol::CoreDirectoryConfig>
    hubDirectoryRegister(protocol::CoreRegisterParams params);
    // Falls back to none. `decision` is "approve", "reject" or "block".
    virtual QCoro::Task<std::optional<protocol::CoreHubFollow>>
    hubDirectoryResolveFollow(std::int64_t followId, QString decision,
                              std::optional<QString> sealedContact);
    // Falls back to -1. The number of ISBNs published; 0 or more is success.
    virtual QCoro::Task<std::int32_t> hubDirectorySyncCatalog();
    // No handler. Two lists of equal length, in the same order.
    virtual QCoro::Task<std::int32_t> hubDirectorySyncContacts(QList<std::int64_t> followIds,
                                                               QStringList sealedContacts);
    // Falls back to false; true once unfollowed.
    virtual QCoro::Task<bool> hubDirectoryUnfollow(QString nodeId);

    // --- Hub borrow requests (defined in ffi_service_hub.cpp) ---
    // Falls back to 0. The closed requests that deleteClosedIncomingRequests removes.
    virtual QCoro::Task<std::int64_t> countClosedIncomingRequests();
    // Falls back to 0. The closed requests that deleteClosedOutgoingRequests removes.
    virtual QCoro::Task<std::int64_t> countClosedOutgoingRequests();
    // Rethrows. The number deleted; a count beyond the signed range reads as its largest value.
    virtual QCoro::Task<std::int64_t> deleteClosedIncomingRequests();
    // Rethrows. As deleteClosedIncomingRequests.
    virtual QCoro::Task<std::int64_t> deleteClosedOutgoingRequests();
    // No handler.
    virtual QCoro::Task<void> hubDirectoryCancelBorrowRequest(std::int64_t requestId);
    // No handler. The title may be empty.
    virtual QCoro::Task<protocol::CoreHubBorrowRequest>
    hubDirectoryCreateBorrowRequest(QString lenderNodeId, QString isbn, QString bookTitle);
    // Falls back to [].
    virtual QCoro::Task<std::vector<protocol::CoreHubBorrowRequest>>
    hubDirectoryIncomingBorrowRequests();
    // Falls back to [].
    virtual QCoro::Task<std::vector<protocol::CoreHubBorrowRequest>>
    hubDirectoryOutgoingBorrowRequests();
    // No handler. `decision` is "accept" or "reject"; an acceptance lends for
    // `loanDurationDays` (the loan card's default without it).
    virtual QCoro::Task<protocol::CoreHubBorrowRequest>
    hubDirectoryResolveBorrowRequest(std::int64_t requestId, QString decision,
                                     std::optional<int> loanDurationDays = {});

    // --- Games (defined in ffi_service_games.cpp) ---
    // The records come back unconverted: the game states build their own models. The log line
    // names the core call ("FFI hangmanSetup error: "), not the method. Counts travel as unsigned
    // 32-bit numbers and the grid size as one byte: a value that does not fit fails the method
    // before anything is sent.
    // Rethrows. The difficulty names in the order offered; empty when there are too few books.
    virtual QCoro::Task<QStringList> getHangmanDifficulties();
    // Rethrows. The core leaves the words of `playedWordIds` out.
    virtual QCoro::Task<protocol::CoreHangmanSetup> setupHangman(QString difficulty,
                                                                 QList<std::int64_t> playedWordIds);
    // Rethrows. Sent for a lost game too (won false).
    virtual QCoro::Task<protocol::CoreHangmanScore> finishHangman(std::int64_t wordId,
                                                                  QString difficulty,
                                                                  int wrongGuesses, int hintsUsed,
                                                                  bool won, double timeSeconds);
    // Falls back to []. Best first.
    virtual QCoro::Task<std::vector<protocol::CoreHangmanScore>> getHangmanTopScores();
    // Falls back to []. The network board as the core holds it, in rank order.
    virtual QCoro::Task<std::vector<protocol::CoreHangmanLeaderboardEntry>> getHangmanLeaderboard();
    // Falls back to []. May take long: the core asks the network again.
    virtual QCoro::Task<std::vector<protocol::CoreHangmanLeaderboardEntry>>
    refreshHangmanLeaderboard();
    // Logs a failure and completes.
    virtual QCoro::Task<void> resetHangmanScores();
    // Rethrows: the game states keep their lists and tell the user when the scores stayed.
    virtual QCoro::Task<void> resetHangmanScoresOrThrow();
    // Falls back to [].
    virtual QCoro::Task<QStringList> getMemoryDifficulties();
    // Rethrows. The cards in the order they are laid out.
    virtual QCoro::Task<std::vector<protocol::CoreMemoryCard>> setupMemoryGame(QString difficulty);
    // Rethrows.
    virtual QCoro::Task<protocol::CoreMemoryScore>
    finishMemoryGame(QString difficulty, int mismatches, int pairs, double timeSeconds);
    // Falls back to []. Best first.
    virtual QCoro::Task<std::vector<protocol::CoreMemoryScore>> getMemoryTopScores();
    // Falls back to [].
    virtual QCoro::Task<std::vector<protocol::CoreMemoryLeaderboardEntry>> getMemoryLeaderboard();
    // Falls back to [].
    virtual QCoro::Task<std::vector<protocol::CoreMemoryLeaderboardEntry>>
    refreshMemoryLeaderboard();
    // Logs a failure and completes.
    virtual QCoro::Task<void> resetMemoryScores();
    // Rethrows.
    virtual QCoro::Task<void> resetMemoryScoresOrThrow();
    // Falls back to [].
    virtual QCoro::Task<QStringList> getPuzzleDifficulties();
    // Rethrows.
    virtual QCoro::Task<protocol::CorePuzzleBoard> setupPuzzle(QString difficulty);
    // Rethrows.
    virtual QCoro::Task<protocol::CorePuzzleScore>
    finishPuzzle(QString difficulty, int gridSize, int moves, int parMoves, double timeSeconds);
    // Falls back to []. Best first.
    virtual QCoro::Task<std::vector<protocol::CorePuzzleScore>> getPuzzleTopScores();
    // Falls back to [].
    virtual QCoro::Task<std::vector<protocol::CorePuzzleLeaderboardEntry>> getPuzzleLeaderboard();
    // Falls back to [].
    virtual QCoro::Task<std::vector<protocol::CorePuzzleLeaderboardEntry>>
    refreshPuzzleLeaderboard();
    // Logs a failure and completes.
    virtual QCoro::Task<void> resetPuzzleScores();
    // Rethrows.
    virtual QCoro::Task<void> resetPuzzleScoresOrThrow();

    // --- Backups and rollback (defined in ffi_service_backup.cpp) ---
    // None: the backup scheduler, the manual backup, the restore wizard and the rollback tile call
    // src/native/api/core_backup.h directly and handle each failure themselves.

    // --- Gamification (defined in ffi_service_gamification.cpp) ---
    // None has a handler: every failure reaches the caller, which decides. The records come back
    // unconverted; the API client builds the status and leaderboard JSON from them.
    // No handler. The ids of the achievements this check unlocked.
    virtual QCoro::Task<QStringList> checkAchievements();
    // No handler. Fails with a text containing "gamification is disabled" while the module or
    // the network leaderboard is switched off.
    virtual QCoro::Task<protocol::CoreLeaderboardResponse> getGamificationLeaderboard();
    // No handler.
    virtual QCoro::Task<protocol::CoreGamificationStatus> getGamificationStatus();
    // No handler. Stores the yearly reading goal (books).
    virtual QCoro::Task<void> updateGamificationConfig(std::int32_t readingGoalYearly);

    // --- Collections (defined in ffi_service_collections.cpp) ---
    // Every collection method rethrows. Collections are identified by their text id.
    virtual QCoro::Task<Collection> createCollection(QString name,
                                                     std::optional<QString> description);
    // The member books stay in the catalogue.
    virtual QCoro::Task<void> deleteCollection(QString collectionId);
    // The ids of the books deleted with the collection.
    virtual QCoro::Task<QList<std::int64_t>> deleteCollectionWithBooks(QString collectionId);
    // In the core's order, which is the priority order of the grouped book list.
    virtual QCoro::Task<QList<Collection>> getCollections();
    virtual QCoro::Task<QList<Collection>> getBookCollections(std::int64_t bookId);
    // Fails as a whole when a member's time of addition is not an ISO 8601 date-time.
    virtual QCoro::Task<QList<CollectionBook>> getCollectionBooks(QString collectionId);
    virtual QCoro::Task<CollectionDeletionPreview>
    getCollectionDeletionPreview(QString collectionId);
    // Every collection's member ids in one call, the collections in getCollections() order.
    virtual QCoro::Task<QList<CollectionMembers>> getCollectionMemberships();
    // Every collection as getCollections() gives it, with the stored covers of its first books
    // that have one (at most four, member order), in one call.
    virtual QCoro::Task<QList<CollectionSummary>> getCollectionSummaries();
    virtual QCoro::Task<void> removeBookFromCollection(QString collectionId, std::int64_t bookId);
    // `collectionIds` is the book's complete new set of collections (replace, not add).
    virtual QCoro::Task<void> updateBookCollections(std::int64_t bookId, QStringList collectionIds);

    // --- Contacts (defined in ffi_service_contacts.cpp) ---
    // Every contact method rethrows; the API client answers its own failures.
    // Either filter may be absent.
    virtual QCoro::Task<QList<Contact>>
    getContacts(std::optional<std::int64_t> libraryId = std::nullopt,
                std::optional<QString> type = std::nullopt);
    // An unknown id fails.
    virtual QCoro::Task<Contact> getContact(std::int64_t contactId);
    // Stores the contact as given (its id and has-book flag are not sent); answers it with its id.
    virtual QCoro::Task<Contact> createContact(Contact contact);
    // Replaces the whole contact that `contact.id()` names; answers the stored contact.
    virtual QCoro::Task<Contact> updateContact(Contact contact);
    virtual QCoro::Task<void> deleteContact(std::int64_t contactId);

    // --- Loans (defined in ffi_service_loans.cpp) ---
    // Listing, creating and returning loans go from the API client to the core directly.
    // Falls back to 0. Creates the due reminders in the interface language `languageCode`.
    virtual QCoro::Task<std::int64_t> checkLoanReminders(QString languageCode);
    // Falls back to 0.
    virtual QCoro::Task<std::int64_t> countReturnedLoans();
    // Rethrows. The number deleted; a count beyond the signed range reads as its largest value.
    virtual QCoro::Task<std::int64_t> deleteReturnedLoans();
    // Rethrows.
    virtual QCoro::Task<protocol::CoreLoanSettings> getLoanSettings();
    // Rethrows. Always all three values; answers what the core now holds.
    virtual QCoro::Task<protocol::CoreLoanSettings>
    updateLoanSettings(std::int64_t defaultLoanDurationDays, bool perBookDurationEnabled,
                       std::int64_t reminderDaysBeforeDue);

    // --- Notifications (defined in ffi_service_notifications.cpp) ---
    // Every method logs a failure and answers its fall-back; none raises.
    // Falls back to []. The newest 100 of `category` ("connections", "loans", "discoveries"), or
    // of all categories.
    virtual QCoro::Task<std::vector<protocol::CoreNotification>>
    notificationsList(std::optional<QString> category = std::nullopt);
    // Falls back to 0.
    virtual QCoro::Task<std::int32_t> notificationsUnreadCount();
    // Falls back to false; true when the notification exists.
    virtual QCoro::Task<bool> notificationsMarkRead(std::int32_t id);
    // Falls back to 0. The number that were unread.
    virtual QCoro::Task<std::int32_t> notificationsMarkAllRead();
    // Falls back to false; true when it was removed.
    virtual QCoro::Task<bool> notificationsDismiss(std::int32_t id);
    // Falls back to 0. The number removed.
    virtual QCoro::Task<std::int32_t> notificationsDismissAll();
    // Falls back to 0. The number removed.
    virtual QCoro::Task<std::int32_t> notificationsPrune();

    // --- Relay, peers and event streams (defined in ffi_service_relay.cpp) ---
    // Only the relay configuration goes through the facade; the peer calls and the three streams
    // are called directly (src/native/api/core_relay.h).
    // Falls back to none; none also when no relay mailbox is set up. The write token goes only
    // into the directory registration.
    virtual QCoro::Task<std::optional<protocol::CoreRelayConfig>> getRelayConfig();

    // --- Device pairing and sync (defined in ffi_service_devices.cpp) ---

protected:
    FfiService() = default;
};

} // namespace vellumora
