#pragma once

#include "models/books/book.h"
#include "models/books/cover_candidate.h"
#include "models/books/tag.h"
#include "models/collections/collection.h"
#include "models/contacts/contact.h"
#include "protocol/records/gamification_records.h"
#include "protocol/records/loan_records.h"
#include "services/api/api_response.h"
#include "services/auth_service.h"
#include "services/catalogue/book_search.h"
#include "services/http/http_client.h"
#include "services/peers/peer_catalog_cache.h"
#include "utils/locale/language_tags.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vellumora {

// The one client of the core's local HTTP API (and of the hub). An instance works in one of two
// modes for its whole life:
//   - bridge mode (`useFfi`): the work goes through FfiService, the preference store, or the
//     core's local server on the loopback address; the answers are built here (synthetic
//     responses) with the status codes and data the HTTP mode would give;
//   - HTTP mode: every request goes through the main client to the base URL.
// Most methods answer an ApiResponse in both modes, so callers read them alike.
//
// Three kinds of HTTP client serve the endpoints:
//   - the main client: base URL of the instance, no time-outs, the session token on requests to
//     its own origin only, and port discovery (RetryInterceptor) on connection failures;
//   - a local server client (localServerClient): one call, on "http://127.0.0.1:" or
//     "http://localhost:" + httpPort(), no token, no hooks;
//   - the retrying local server client (getLocalClient): health check first, then a restart of
//     the embedded server and up to three re-issues on connection failures.
//
// The server state (httpPort, the health flag and the time of the last good check) is shared by
// all instances of the process. Everything runs on the event loop thread.
class ApiService
{
public:
    static constexpr const char* kFfiBaseUrl = "ffi://local";
    static constexpr const char* kFallbackBaseUrl = "http://localhost:8001";
    // The hub service of this deployment; HUB_URL in the environment file replaces it.
    static constexpr const char* kDefaultHubUrl = "https://hub.vellumora.org";
    static constexpr int kDefaultHttpPort = 8000;
    // A successful health check is reused for this long.
    static constexpr std::chrono::seconds kHealthReuse{30};

    // `baseUrl` empty means defaultBaseUrl(). Nothing is sent.
    explicit ApiService(AuthService auth, QString baseUrl = {}, bool useFfi = false);
    ApiService(const ApiService&) = delete;
    ApiService& operator=(const ApiService&) = delete;

    // The instance the root of the interface shares: bridge mode on kFfiBaseUrl when start-up
    // loaded the core, else HTTP mode on API_BASE_URL (or the fallback). Logs which.
    static std::unique_ptr<ApiService> forApplication(AuthService auth, bool coreLoaded);

    bool useFfi() const { return useFfi_; }
    // The main client (for the endpoint groups of other files and for tests).
    HttpClient mainClient() const { return main_; }

    // API_BASE_URL of the environment file when not empty, else kFallbackBaseUrl.
    static QString defaultBaseUrl();
    // HUB_URL of the environment file when not empty, else kDefaultHubUrl.
    static QString hubUrl();

    QString baseUrl() const;
    void setBaseUrl(QString baseUrl);
    // Points the main client at "http://localhost:<port>"; httpPort() stays as it is.
    void updatePort(int port);
    // What updatePort does, for a main client (RetryInterceptor works on the client it is given).
    static void pointClientAtPort(HttpClient& client, int port);

    // --- Server state (process-wide) ---
    static int httpPort();
    // Records the port the core reported and counts the server as healthy from now on.
    static void setHttpPort(int port);
    static bool serverHealthy();
    static std::optional<QDateTime> lastHealthCheck();
    static void markServerUnhealthy();
    // True when the embedded server answers GET /api/health (reused for kHealthReuse after a
    // success) or could be restarted through FfiService::startServer.
    static QCoro::Task<bool> ensureServerRunning();

    enum class LocalHost { Loopback, Localhost };
    // A throw-away client for one call to the core's local server, without token or hooks.
    static HttpClient
    localServerClient(LocalHost host = LocalHost::Loopback,
                      std::optional<std::chrono::milliseconds> connectTimeout = std::nullopt,
                      std::optional<std::chrono::milliseconds> receiveTimeout = std::nullopt);
    // The retrying local server client (bridge mode's path to the local server for the calls
    // that must survive a stopped server).
    static QCoro::Task<HttpClient> getLocalClient();

    // Tests: the start state (port 8000, unknown health) and a clock of their own (none: the
    // system clock).
    static void resetServerStateForTests();
    static void setClockForTests(std::function<QDateTime()> clock);

    // --- Library set-up and configuration (api_service_system.cpp) ---
    // Stores the user and library ids of a successful set-up. Bridge mode logs and rethrows.
    QCoro::Task<ApiResponse> setup(QString libraryName);
    // Bridge mode always answers 200, from the local server or from the stored preferences.
    QCoro::Task<ApiResponse> getLibraryConfig();
    QCoro::Task<ApiResponse> updateLibraryConfig(QString name);
    // `profile` holds any of "enabled_modules", "avatar_config", "api_keys" ({"google_books":
    // key}) and "fallback_preferences". The keys go to the core alone, which keeps them sealed
    // and never hands them back. Bridge mode keeps the search sources itself as well and never
    // raises; keys, search sources, a module list or an avatar that did not reach the core answer
    // 503 "Profile not saved: ...", since the core alone acts on them.
    QCoro::Task<ApiResponse> updateProfile(nlohmann::ordered_json profile);
    QCoro::Task<ApiResponse> getMcpConfig();
    QCoro::Task<ApiResponse> resetApp();
    // The number of books that received a cover; 0 in HTTP mode, without a request.
    QCoro::Task<std::int64_t> enrichMissingCovers();

    // --- Account (api_service_account.cpp) ---
    QCoro::Task<ApiResponse> getMe();
    // Bridge mode has no server account to sign in to: it answers a failure without a request.
    QCoro::Task<ApiResponse> login(QString username, QString password);
    QCoro::Task<ApiResponse> loginMfa(QString username, QString password, QString code);
    // Bridge mode raises ApiRequestError (kind unknown) without a request.
    QCoro::Task<ApiResponse> setup2Fa();
    QCoro::Task<ApiResponse> verify2Fa(QString secret, QString code);
    // The server's account of this installation (HTTP mode; bridge mode raises ApiRequestError,
    // kind unknown, without a request): made when it has none, else renamed and given a new
    // password once `currentPassword` passed; removed once `password` passed.
    QCoro::Task<ApiResponse> setServerAccount(QString username, QString password,
                                              std::optional<QString> currentPassword);
    QCoro::Task<ApiResponse> removeServerAccount(QString password);

    // --- Gamification (api_service_gamification.cpp) ---
    // Bridge mode answers the zero status when the core fails.
    QCoro::Task<ApiResponse> getUserStatus();
    // Never fails: four empty boards when neither the core nor the server gives them.
    QCoro::Task<ApiResponse> getLeaderboard();
    // The refreshed boards; on failure whatever getLeaderboard() answers.
    QCoro::Task<ApiResponse> refreshLeaderboard();
    // Bridge-mode failures reach the caller.
    QCoro::Task<ApiResponse> updateGamificationConfig(int readingGoalYearly);

    // --- Sales, export and import (api_service_transfer.cpp) ---
    // Bridge mode logs and rethrows failures. A `saleDate` dates the sale on that day.
    QCoro::Task<ApiResponse> recordSale(std::int64_t copyId, double salePrice,
                                        std::optional<std::int64_t> contactId = std::nullopt,
                                        std::optional<QString> notes = std::nullopt,
                                        std::optional<QDate> saleDate = std::nullopt);
    // Bridge mode answers zero statistics on failure.
    QCoro::Task<ApiResponse> getSalesStatistics();
    // The export document as raw bytes. Bridge mode answers 500 with a status message on failure.
    QCoro::Task<ApiResponse> exportData();
    // Never raises: a file that is not UTF-8 JSON, or a failed request, answers 500 with an
    // "error" starting "Failed to parse backup file: ". `bytes` are checked here first; with the
    // path of the file they were read from, bridge mode has the core read the document from that
    // file rather than handing it the bytes.
    QCoro::Task<ApiResponse> importBackup(QByteArray bytes, QString sourcePath = {});
    // A CSV, text or xlsx book list file (api_service_import.cpp). Bridge mode never raises.
    QCoro::Task<ApiResponse> importBooks(QString filePath);

    // --- Contacts, loans and collections (api_service_contacts.cpp, api_service_loans.cpp,
    //     api_service_collections.cpp) ---
    // Contacts: bridge mode answers through the facade and never raises; its failures are 404
    // "Contact not found" (getContact) or 500 with "Error <verb> contact: " + the error as the
    // status message. A `bookIsbn` makes getContacts ask the core's server in either mode.
    QCoro::Task<ApiResponse> getContacts(std::optional<std::int64_t> libraryId = std::nullopt,
                                         std::optional<QString> type = std::nullopt,
                                         std::optional<QString> bookIsbn = std::nullopt);
    // getContacts with the list read as contacts, for address books of thousands: the body is
    // read off the event loop (HTTP), the facade's contacts are taken as they come (bridge).
    // Fails as getContacts does, and with JsonTypeError when an element is not a contact.
    struct ContactList
    {
        std::optional<int> statusCode;
        // The "contacts" list of a 200 answer in its order; empty for any other answer.
        QList<Contact> contacts;
    };
    QCoro::Task<ContactList> getContactList(std::optional<std::int64_t> libraryId = std::nullopt,
                                            std::optional<QString> type = std::nullopt,
                                            std::optional<QString> bookIsbn = std::nullopt);
    QCoro::Task<ApiResponse> getContact(std::int64_t contactId);
    // In bridge mode a new contact starts from the defaults, and an update lays the keys of
    // `contact` over the stored one, as the core's PUT route does.
    QCoro::Task<ApiResponse> createContact(nlohmann::ordered_json contact);
    QCoro::Task<ApiResponse> updateContact(std::int64_t contactId, nlohmann::ordered_json contact);
    QCoro::Task<ApiResponse> deleteContact(std::int64_t contactId);

    // Loans: bridge mode calls the core directly and never raises; a failure answers 400 with
    // {"error": text}.
    QCoro::Task<ApiResponse> getLoans(std::optional<QString> status = std::nullopt);
    // `loan` holds "copy_id", "contact_id", "loan_date", "due_date" and optionally "library_id"
    // and "notes".
    QCoro::Task<ApiResponse> createLoan(nlohmann::ordered_json loan);
    QCoro::Task<ApiResponse> returnLoan(std::int64_t loanId);
    // The loan card's settings (default duration, per-book durations, reminders) from the local
    // API, in both modes; raises a failure.
    QCoro::Task<protocol::CoreLoanSettings> getLoanSettings();
    // The copies this library borrowed, and giving one back; in bridge mode through the core's
    // server, failures raised as in HTTP mode.
    QCoro::Task<ApiResponse> getBorrowedCopies();
    QCoro::Task<ApiResponse> returnBorrowedBook(std::int64_t copyId);

    // Collections: both modes ask the local API (bridge mode on the core's own server) and raise
    // its failures, except getCollectionBooks.
    QCoro::Task<QList<Collection>> getCollections();
    QCoro::Task<Collection> createCollection(QString name, std::optional<QString> description);
    QCoro::Task<void> deleteCollection(QString collectionId);
    // The member books as the server sent them (a JSON array); empty on any failure.
    QCoro::Task<nlohmann::ordered_json> getCollectionBooks(QString collectionId);
    QCoro::Task<void> addBookToCollection(QString collectionId, std::int64_t bookId);
    // The collections holding a book, and its complete new set of them.
    QCoro::Task<QList<Collection>> getBookCollections(std::int64_t bookId);
    QCoro::Task<void> updateBookCollections(std::int64_t bookId, QStringList collectionIds);
    // `source` is a file path (QString) or the file's bytes (QByteArray); anything else fails with
    // "Unsupported file source type" before a request is sent.
    QCoro::Task<ApiResponse> importCollectionBooks(QString collectionId, QVariant source,
                                                   QString fileName, bool owned);

    // --- Books, copies, shelves, look-up and search (api_service_books.cpp,
    //     api_service_copies.cpp, api_service_catalogue.cpp) ---
    // Book maps carry the snake_case keys of the book JSON form.
    // HTTP mode wraps every failure as "Failed to load books: " + its text; bridge mode raises
    // the facade's failure unchanged. `tag` is a shelf name, `title` an exact title.
    QCoro::Task<QList<Book>> getBooks(std::optional<QString> tag = std::nullopt,
                                      std::optional<QString> title = std::nullopt);
    // As getBooks, with "Failed to load book: ".
    QCoro::Task<Book> getBook(std::int64_t bookId);
    // Bridge mode never raises: 201 {"id", "title"}, or 500 with the failure as status message.
    // An owned book (unless "owned" is false) gets its first available copy.
    QCoro::Task<ApiResponse> createBook(nlohmann::ordered_json book);
    // Bridge mode puts the keys `changes` holds over the stored book; never raises (200 or 500).
    QCoro::Task<ApiResponse> updateBook(std::int64_t bookId, nlohmann::ordered_json changes);
    // Bridge mode never raises (200 or 500).
    QCoro::Task<ApiResponse> deleteBook(std::int64_t bookId);
    // Logs and raises failures.
    QCoro::Task<void> reorderBooks(QList<std::int64_t> bookIds);
    // Never raises: none for a text that is no ISBN-10 or ISBN-13 or a book not in the catalogue.
    QCoro::Task<std::optional<Book>> findBookByIsbn(QString isbn);
    // Raises failures. Which of `isbns` some book of the catalogue has, as keys of digits and
    // capital X: one look-up of the core's ISBN index for all of them.
    QCoro::Task<QSet<QString>> findCataloguedIsbns(QStringList isbns);
    // Never raises: the distinct author names of the catalogue, sorted without regard to case.
    QCoro::Task<QStringList> getAllAuthors();
    // Raises CataloguesOffline when the core could reach no outside catalogue, nothing else.
    // {"title", "author", "authors_data", "publisher", "year", "cover_url", "summary"} from the
    // core's look-up, or none.
    QCoro::Task<std::optional<nlohmann::ordered_json>>
    lookupBook(QString isbn, std::optional<AppLocale> locale = std::nullopt);
    // Raises CataloguesOffline when the core could reach no outside catalogue, nothing else: the
    // results of the outside catalogues, or an empty list. `language` may join several codes
    // with ",".
    QCoro::Task<QList<nlohmann::ordered_json>> searchBooks(std::optional<QString> language,
                                                           BookSearch search = {});
    // Bridge mode only; HTTP mode answers none / an empty list without a request.
    QCoro::Task<std::optional<nlohmann::ordered_json>> lookupBookMetadata(QString isbn,
                                                                          QString language);
    QCoro::Task<QList<CoverCandidate>>
    searchAllCoversByTitle(QString title, std::optional<QString> author, bool extraSource);
    QCoro::Task<QList<CoverCandidate>> searchAllCoversForBook(QString isbn);
    // Never raises in bridge mode: 200 {"copies": [], "total": 0} on any failure.
    QCoro::Task<ApiResponse> getBookCopies(std::int64_t bookId);
    // Fills in "library_id" (credential store, else a contact's library in bridge mode) and
    // "is_temporary" when absent. A library the core does not know leads to the first-run set-up
    // and one more attempt; when that does not cure it, raises AppException("BORROW_SETUP").
    QCoro::Task<ApiResponse> createCopy(nlohmann::ordered_json copy);
    QCoro::Task<ApiResponse> updateCopy(std::int64_t copyId, nlohmann::ordered_json copy);
    QCoro::Task<ApiResponse> deleteCopy(std::int64_t copyId);
    // HTTP mode wraps failures as "Failed to load tags: " + text; bridge mode answers [] on
    // failure.
    QCoro::Task<QList<Tag>> getTags();
    QCoro::Task<Tag> createTag(QString name, std::optional<std::int64_t> parentId = std::nullopt);
    QCoro::Task<Tag> updateTag(std::int64_t tagId, QString name,
                               std::optional<std::int64_t> parentId);
    QCoro::Task<void> deleteTag(std::int64_t tagId);

    // --- Peers and borrow requests (api_service_peers.cpp) ---
    // The core keeps the saved peers and the requests in both modes: bridge mode asks the core's
    // local server, HTTP mode the main client (the hub keeps no peers). Bridge-mode failures of
    // the peer list operations answer a synthetic 500 {"error"} (getPeers with "data": []).
    QCoro::Task<ApiResponse> getPeers();
    QCoro::Task<ApiResponse> updatePeerStatus(std::int64_t peerId, QString status);
    QCoro::Task<ApiResponse> deletePeer(std::int64_t peerId);
    // Raises failures (bridge mode logs them first).
    QCoro::Task<ApiResponse> updatePeerUrl(std::int64_t peerId, QString url,
                                           std::optional<QString> libraryUuid = std::nullopt);
    // An empty text removes the caption.
    QCoro::Task<ApiResponse> updatePeerDisplayName(std::int64_t peerId, QString displayName);
    QCoro::Task<ApiResponse> autoApproveAllPeers();
    // 200 {"requests": [pending peer records with "direction": "incoming"]}; never raises.
    QCoro::Task<ApiResponse> getPendingPeers();
    // "Find a library": the saved peers and the hub directory's libraries whose name holds
    // `query`, from the local API in both modes ({"data": [...], "hub_error"?}); raises a
    // failure.
    QCoro::Task<ApiResponse> searchPeers(QString query);
    QCoro::Task<ApiResponse> getIncomingRequests();
    QCoro::Task<ApiResponse> getOutgoingRequests();
    QCoro::Task<ApiResponse> syncOutgoingRequests();
    // `loanDurationDays`: how long the loan an acceptance opens lasts (the default without it).
    QCoro::Task<ApiResponse> updateRequestStatus(QString requestId, QString status,
                                                 std::optional<int> loanDurationDays = {});
    QCoro::Task<ApiResponse> deleteRequest(QString requestId);
    QCoro::Task<ApiResponse> deleteOutgoingRequest(QString requestId);
    // Statuses below 300 and 409 ("already_requested") are answers; others raise.
    QCoro::Task<ApiResponse> requestBook(std::int64_t peerId, QString isbn, QString title);
    QCoro::Task<ApiResponse> requestBookByUrl(QString peerUrl, QString isbn, QString title);
    // 409: no copy of the book can be lent.
    QCoro::Task<ApiResponse> offerLoanToPeer(std::int64_t peerId,
                                             std::optional<std::int64_t> bookId = std::nullopt,
                                             std::optional<QString> isbn = std::nullopt);
    // How an offer made by offerLoanToPeer stands ({"status": "pending" | "delivered" |
    // "failed", "error"?}); 404 once the core holds it no more (its library was removed).
    QCoro::Task<ApiResponse> getLoanOffer(std::int64_t offerId);
    // Direct calls to another library's listener; never raise.
    static QCoro::Task<std::optional<QString>> fetchPeerLibraryUuid(QString peerUrl);
    static QCoro::Task<bool> checkPeerConnectivity(QString peerUrl, int timeoutMs = 3000);
    // Tests: the log guards start again.
    static void resetPeerLogGuardsForTests();

    // --- Direct calls to another installation (api_service_peer_transfer.cpp) ---
    // A pairing code from the core's local server (127.0.0.1, then localhost); raises the second
    // failure.
    QCoro::Task<ApiResponse> generatePairingCode(QString address, QString secret, QString uuid);
    // The own core pairs with the offering installation at `baseUrl` with the typed code and
    // links it unconfirmed as `offererName`: {"id", "name", "check_code", "offerer_ed25519",
    // "offerer_x25519"}. Raises every failure (a refusal with the core's "error").
    static QCoro::Task<nlohmann::ordered_json> sendPairingCode(QString code, QString deviceName,
                                                               QString baseUrl, QString offererName,
                                                               QString libraryUuid);
    // The port of the device listener when it runs (never starts it); raises a failure.
    static QCoro::Task<std::optional<int>> runningPeerListenerPort();
    // The installations paired with this one for a copy of its library, as the core lists them
    // ({"id", "name", "confirmed", "check_code", ...}); raises a failure.
    static QCoro::Task<nlohmann::ordered_json> libraryCopyPairings();
    // The devices linked with this library ({"id", "name", "ed25519_public_key" (hex),
    // "confirmed", ...}); raises a failure.
    static QCoro::Task<nlohmann::ordered_json> linkedDevices();
    // The copy of another library over the pairing `deviceId` made for it: the core fetches it
    // sealed and holds it (answers its library UUID), then takes it with the library's identity
    // in one transaction ({"library_uuid", "books", "contacts"}), or drops it. Each raises a
    // refusal with the core's "error".
    static QCoro::Task<QString> fetchLibraryCopy(int deviceId);
    static QCoro::Task<nlohmann::ordered_json> commitLibraryCopy(int deviceId, QString libraryUuid);
    static QCoro::Task<void> discardLibraryCopy(int deviceId);
    // The library UUID the own core speaks with now (none while it has no identity), answered
    // once a copy being taken is in.
    static QCoro::Task<std::optional<QString>> heldLibraryUuid();
    // Has the own core send the encrypted archive at `archivePath` to the linked device
    // `deviceId`, sealed for that device alone, at `peerUrls` (then where it last proved itself).
    // True once the device kept it; never raises (a failure is logged with the core's reason).
    static QCoro::Task<bool> pushArchiveToDevice(int deviceId, QString archivePath,
                                                 QStringList peerUrls);

    // --- Connecting to peers and syncing with one (api_service_peer_connect.cpp) ---
    // What an invite, a scanned contact or a discovered library gives.
    struct PeerConnection
    {
        QString name;
        QString url; // a base address, "" or "relay://…"
        std::optional<QString> libraryUuid;
        std::optional<QString> ed25519PublicKey;
        std::optional<QString> x25519PublicKey;
        std::optional<QString> relayUrl;
        std::optional<QString> mailboxId;
        std::optional<QString> relayWriteToken;
    };
    // Never raises: a status of 400 or more with an "error" text is a failure (the text
    // "peer_relay_mailbox_expired" is a translation key). On success the body's "id" is the row
    // this library saved for the peer.
    QCoro::Task<ApiResponse> connectPeer(PeerConnection peer);
    QCoro::Task<ApiResponse> connectLocalPeer(PeerConnection peer);
    // "http://" + this machine's LAN address + ":" + the peer listener's port; none when there is
    // no address or the listener does not run. Never raises.
    QCoro::Task<std::optional<QString>> getMyUrl();
    // Raises when neither side could be asked to synchronise.
    QCoro::Task<ApiResponse> syncPeer(QString peerUrl, bool skipLan = false);
    // Starts the core's peer listener (all interfaces) on `preferredPort`, or on any free port
    // when that one is taken; answers the port it listens on, none when it could not start.
    // Start-up calls it while local-network discovery is on. With `discovery` false discovery
    // does not hold it: the core runs it only while a linked device or a pairing needs it (none
    // when nothing does).
    QCoro::Task<std::optional<int>> startPeerListener(int preferredPort, bool discovery = true);

    // --- Peer catalogues (api_service_peer_catalogue.cpp) ---
    // A peer's public catalogue. Bridge mode asks the core's proxy search (which keeps the stored
    // copy up to date); HTTP mode asks the peer through the catalogue cache. Failures are logged
    // and raised. In bridge mode `query` narrows the answer to the books whose title, author or
    // ISBN holds it, case folded (HTTP mode always answers the whole catalogue). `received`, when
    // given, is called on the event loop once the answer's bytes are all in, before they are read.
    QCoro::Task<ApiResponse> getPeerBooksByUrl(QString peerUrl, QString query = {},
                                               std::function<void()> received = {});
    // One page (from 0) of 20 books, the same ways.
    QCoro::Task<ApiResponse> getPeerBooksPage(QString peerUrl, int page);
    // The catalogue through the cache in both modes (a "not modified" or a delta when the peer
    // can); failures raised.
    QCoro::Task<ApiResponse> getPeerBooksDelta(QString peerUrl);
    // The core's stored copy of the peer's catalogue: {"last_synced"} as data and the books in
    // `peerBooks` (PeerCatalogCache::booksOf reads either form). Received and read off the event
    // loop, as are the bridge-mode answers above. Failures logged and raised.
    QCoro::Task<ApiResponse> getCachedPeerBooks(QString peerUrl);
    // Stores `books` as the core's copy of the peer's catalogue; failures logged and raised.
    QCoro::Task<void> cachePeerBooks(std::int64_t peerId, QList<Book> books);
    // The same with the books' own texts, written and sent off the event loop.
    QCoro::Task<void> cachePeerBooks(std::int64_t peerId,
                                     std::shared_ptr<const PeerBookList> books);
    // Asks the core to drop stale stored copies; never fails.
    QCoro::Task<void> cleanupStalePeerBooksCache();
    // The peer said its catalogue must not be kept: the core drops its copy and keeps none.
    QCoro::Task<void> forgetPeerBooks(std::int64_t peerId);
    // The catalogue cache of this client.
    PeerCatalogCache& peerCatalogCache() { return *peerCatalogs_; }

    // --- Relay mailbox and library requests through it (api_service_relay.cpp) ---
    // Set-up, configuration and removal of this library's mailbox; failures raised (set-up
    // failures logged first).
    QCoro::Task<ApiResponse> setupRelay(QString relayUrl);
    QCoro::Task<ApiResponse> getRelayConfig();
    QCoro::Task<ApiResponse> disconnectRelay();
    // Asks the peer through the relay ("manifest" or "page"); waits up to 110 s for the answer
    // the core receives. Failures raised unchanged.
    QCoro::Task<ApiResponse> relayLibraryRequest(std::int64_t peerId, QString requestType,
                                                 std::optional<std::int64_t> cursor = std::nullopt,
                                                 std::optional<int> limit = std::nullopt);
    // The peer's manifest, {"error": "peer_unreachable"} when the relay could not reach it, or
    // none when no answer came; never raises.
    QCoro::Task<std::optional<nlohmann::ordered_json>> requestPeerManifest(std::int64_t peerId);
    // One page of at most 50 books after `cursor` (the first without); none on any failure.
    QCoro::Task<std::optional<nlohmann::ordered_json>>
    requestPeerPage(std::int64_t peerId, std::optional<std::int64_t> cursor = std::nullopt);
    // Makes the core read its mailbox now; failures logged and raised.
    QCoro::Task<ApiResponse> pollRelayNow();
    // Logs how the core's mailbox reading goes; never raises.
    QCoro::Task<void> logRelayStatus();

private:
    // HTTP mode: the whole catalogue from the local server's catalogue route; none when the server
    // has no such route.
    QCoro::Task<std::optional<QList<Book>>> wholeCatalogue();
    // The catalogue at `url` through the cache: a delta from the cached cursor when there is
    // one, else a full fetch with the cached entity tag.
    QCoro::Task<ApiResponse> fetchPeerCatalogWithEtag(QString url,
                                                      std::function<void()> received = {});
    // The client of the relay endpoints of the core's local server.
    HttpClient relayConfigClient() const;

    QCoro::Task<ApiResponse> sendMain(HttpRequest request) const;
    // The client that reaches the core's peer endpoints: a local server client in bridge mode,
    // the main client in HTTP mode.
    HttpClient peerApiClient(LocalHost host, std::optional<std::chrono::milliseconds> connect,
                             std::optional<std::chrono::milliseconds> receive) const;
    QCoro::Task<ApiResponse> sendPeerApi(HttpRequest request, LocalHost host,
                                         std::optional<std::chrono::milliseconds> connect,
                                         std::optional<std::chrono::milliseconds> receive) const;
    // Asks the core to deposit this library's connection request into the peer's relay mailbox;
    // raises ApiRequestError with the 404 answer when the mailbox is gone.
    QCoro::Task<ApiResponse> depositConnectionRequest(HttpClient local, std::int64_t peerId);
    QCoro::Task<ApiResponse> connectThroughRelay(const PeerConnection& peer, QString savedUrl,
                                                 const char* logPrefix);

    // The status and leaderboard JSON of the local API, from the core's records.
    static nlohmann::ordered_json coreStatusToJson(const protocol::CoreGamificationStatus& status);
    static nlohmann::ordered_json
    coreLeaderboardToJson(const protocol::CoreLeaderboardResponse& board);
    // The status of a library with nothing done yet, answered when the core cannot give one.
    static nlohmann::ordered_json zeroStatus();

    AuthService auth_;
    bool useFfi_;
    HttpClient main_;
    std::unique_ptr<PeerCatalogCache> peerCatalogs_;
};

} // namespace vellumora
