#pragma once

#include "models/network/network_member.h"
#include "models/network/peer_book_table.h"
#include "platform/connectivity/connectivity.h"
#include "protocol/records/hub_records.h"
#include "protocol/records/relay_records.h"
#include "services/api/api_response.h"
#include "services/peers/mdns_service.h"
#include "src/native/core_stream.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellumora {

class ApiService;
class PeerCatalogueMemory;
class PreferenceStore;
class TimerScheduler;

// One other library's catalogue while its page is open, from up to five sources: the core's stored
// copy (when peer offline caching is on), the hub directory's copy, the library itself on the local
// network (page 0, then the rest in one fetch through the catalogue cache), its relay mailbox
// (a manifest, then pages by cursor, polled for when the manifest is not there yet) and the deltas
// the core applies when the library announces a change. Stale books show at once; fresher ones
// replace them behind. Only the replacement started last writes the books; the stored copy and the
// catalogue hash are written only for a whole catalogue.
//
// Everything runs on the event loop; clock, timers and the core's calls are injected. Deleting the
// session cancels its timers and its stream; requests still running end without touching anything.
class PeerCatalogueSession : public QObject
{
    Q_OBJECT

public:
    static constexpr int kReachabilityTimeoutMs = 2000;
    static constexpr int kPollIntervalMs = 5000;
    static constexpr std::chrono::seconds kAutomaticPollLimit{60};
    static constexpr std::chrono::seconds kManualPollLimit{180};
    static constexpr int kPageTries = 3;
    // The waits after a page's first and second failure, and before scrolling may ask it again.
    static constexpr std::array<int, 3> kPageRetryMs{1000, 2000, 4000};
    // Paging stops this many books past the total the library announced.
    static constexpr int kPagingSlack = 50;
    // A whole catalogue read in one answer is bounded by its size; read page by page (the local
    // network's pages, the relay's), at most this many books, whatever total the library
    // announces: a 100k-book library with room to spare.
    static constexpr std::size_t kMaxPagedBooks = 150'000;
    static constexpr int kRelayPageTries = 3;

    struct Args
    {
        std::int64_t peerId = 0; // 0 or below: no saved peer, nothing is written back
        QString name;
        QString url; // "http://host:port" or "relay://…"
        bool hasRelayCredentials = false;
        std::optional<QString> nodeId; // the library UUID, or "peer_" + id
    };

    using HubCatalog =
        std::function<QCoro::Task<std::vector<protocol::CoreCatalogEntry>>(QString nodeId)>;

    struct Deps
    {
        ApiService& api;
        PreferenceStore& prefs;
        TimerScheduler& timers;
        // The settings store's peer offline caching switch, read when needed.
        std::function<bool()> offlineCaching;
        // Absent: the local time.
        std::function<QDateTime()> clock;
        // Absent: MdnsService::peers.
        std::function<QList<DiscoveredPeer>()> discovered;
        // Absent: the platform's connectivity.
        std::function<QCoro::Task<QList<ConnectionKind>>()> connectionKinds;
        // Absent: FfiService::hubDirectoryGetCatalog.
        HubCatalog hubCatalog;
        // Absent: ApiService::checkPeerConnectivity.
        std::function<QCoro::Task<bool>(QString url, int timeoutMs)> probe;
        // The core's delta calls; absent: the bridge's.
        std::function<QCoro::Task<std::string>(std::int32_t peerId)> tryDelta;
        std::function<QCoro::Task<void>(std::int32_t peerId, std::int64_t cursor)> setDeltaCursor;
        std::function<QCoro::Task<bool>(std::int32_t peerId, std::string uuid)> recordLibraryUuid;
        // Subscribe to the core's catalogue-change stream at start.
        bool subscribe = true;
        // The catalogues shown earlier in the run (a revisit shows them at once).
        PeerCatalogueMemory* memory = nullptr;
        // The most books paged in from one library (kMaxPagedBooks; tests make it small).
        std::size_t maxPagedBooks = kMaxPagedBooks;
    };

    PeerCatalogueSession(Args args, Deps deps, QObject* parent = nullptr);
    ~PeerCatalogueSession() override;

    // The page opens: the first load and the subscription.
    void start();

    // --- The flows (each checks after every wait that the session still lives) ---
    QCoro::Task<void> loadCachedBooksFirst();
    // The refresh buttons (with feedback) and the fallback of a delta (without).
    QCoro::Task<void> syncBooks(bool showFeedback = true);
    // The next page of the library's catalogue (scrolling near the end).
    QCoro::Task<void> loadMoreBooks();
    // The rest of the catalogue in one fetch through the catalogue cache; when that fails, page
    // after page with `pageIfNeeded` (the search covers the whole catalogue), else pages come
    // only as the user scrolls.
    QCoro::Task<void> loadAllRemainingBooks(bool pageIfNeeded = true);
    QCoro::Task<void> tryRelaySync(bool manual = false);
    QCoro::Task<void> deltaSyncThenReload(std::int64_t peerId, bool fallbackOnFailure = true);
    void onCatalogChanged(const protocol::CoreCatalogChangedEvent& event);

    // --- State ---
    const PeerBookTable& books() const { return *books_; }
    const Args& args() const { return args_; }
    // The address the stored copy and borrow requests go to: the saved one, or the local address
    // the core accepted for it.
    const QString& savedUrl() const { return savedUrl_; }
    QString effectiveUrl() const { return lanUrl_.value_or(savedUrl_); }
    std::optional<QString> effectiveNodeId() const;
    bool isLoading() const { return isLoading_; }
    bool isOnline() const { return isOnline_; }
    // The library said that its catalogue must not be kept ("allow_library_caching" off there):
    // nothing of it is stored here, and the page says why when the library is out of reach.
    bool catalogueNotKept() const { return catalogueNotKept_; }
    const std::optional<QString>& lastSynced() const { return lastSynced_; }
    bool isSyncing() const { return isSyncing_; }
    bool isRefreshingInBackground() const { return isRefreshingInBackground_; }
    bool isRelayLoading() const { return isRelayLoading_; }
    bool relayCatalogReady() const { return relayCatalogReady_; }
    int relayLoadedCount() const { return relayLoadedCount_; }
    int relayTotalBooks() const { return relayTotalBooks_; }
    bool showingHubCatalog() const { return showingHubCatalog_; }
    int totalBooks() const { return totalBooks_; }
    bool hasMore() const { return hasMore_; }
    bool isLoadingMore() const { return isLoadingMore_; }
    bool allLoaded() const { return allLoaded_; }
    const std::optional<QString>& lanUrl() const { return lanUrl_; }
    const std::optional<QString>& libraryUuid() const { return libraryUuid_; }
    const std::optional<std::int64_t>& pendingDeltaCursor() const { return pendingDeltaCursor_; }
    bool polling() const { return pollTimer_ >= 0; }
    bool pollInFlight() const { return pollInFlight_; }
    int pollTicks() const { return pollTicks_; }
    bool cacheSaveRunning() const { return saveRunning_; }
    bool offlineCachingEnabled() const;
    QDateTime now() const;

    // The preference holding the catalogue hash of a peer.
    static QString catalogHashKey(std::int64_t peerId);

signals:
    // Any of the flags changed.
    void changed();
    // The books were replaced whole, or grew by the books from `first` on.
    void booksReplaced();
    void booksAppended(int first);
    // A message for the snack bar: `kind` "success" or "error", a translation key, and a detail
    // shown after ": " when not empty.
    void message(const QString& kind, const QString& key, const QString& detail);
    // The first load ended (tests and measurements wait for it).
    void firstLoadFinished();
    // A save of the stored copy ended.
    void cacheSaved(bool ok);
    // A next-page load ended.
    void pagingSettled();

private:
    // Replacements of the books take turns: a later one started makes the earlier ones write
    // nothing; one that ends without writing hands the turn back.
    using Generation = std::uint64_t;
    class ReplacementTurn
    {
    public:
        explicit ReplacementTurn(PeerCatalogueSession* session)
            : session_(session), generation_(++session->replacements_)
        {
        }
        ~ReplacementTurn()
        {
            if (!wrote_ && session_ && session_->replacements_ == generation_)
                --session_->replacements_;
        }
        ReplacementTurn(const ReplacementTurn&) = delete;
        ReplacementTurn& operator=(const ReplacementTurn&) = delete;
        bool latest() const { return session_ && session_->replacements_ == generation_; }
        // The books were written; later pages extend them.
        void wrote()
        {
            wrote_ = true;
            session_->pagingGeneration_ = generation_;
        }

    private:
        QPointer<PeerCatalogueSession> session_;
        Generation generation_;
        bool wrote_ = false;
    };
    bool pagingIsLatest() const { return pagingGeneration_ == replacements_; }

    // Puts `chunk` on screen (nothing for the views to do when the books are the same).
    void showBooks(PeerBookChunk chunk);
    void appendBooks(PeerBookChunk chunk);
    QString nowText() const;

    // Decoding off the event loop.
    static QCoro::Task<PeerBookChunk> chunkOf(std::shared_ptr<const PeerBookList> list);
    static QCoro::Task<PeerBookChunk> chunkOfJson(nlohmann::ordered_json books);

    // Waiting on the injected timers, and on other flows; a wait ends (and the flow finds the
    // session gone) when the session is deleted.
    QCoro::Task<void> sleep(int ms);
    QCoro::Task<void> waitIn(std::vector<std::coroutine_handle<>>& waiters);
    static void resumeAll(std::vector<std::coroutine_handle<>>& waiters);

    // --- Live pages (peer_catalogue_session.cpp) ---
    struct Page
    {
        PeerBookChunk books;
        bool hasMore = false;
        int total = 0;
        std::optional<int> totalReported;
        // The answer says that the library's catalogue must not be kept.
        bool notKept = false;
    };
    static QCoro::Task<Page> pageOf(ApiResponse answer);
    static QCoro::Task<Page> fetchPage(ApiService& api, QString url, int page);
    QCoro::Task<std::optional<Page>> fetchPageWithTries(QString url, int page);
    // Page 0, or the whole catalogue of an installation that is not saved.
    QCoro::Task<Page> firstPage(QString url);
    // What an answer of the library or the core says about keeping the catalogue.
    void learnKeeping(const nlohmann::ordered_json& answer,
                      const QList<std::pair<QByteArray, QByteArray>>& headers = {});
    // More pages after `loaded` books: the library says so, or its total is not reached, and the
    // bound past the total is not passed.
    bool morePages(const Page& page, std::size_t loaded) const;
    // Shows a freshly read first page in place of the books shown and restarts the paging.
    void takeFirstPage(Page first);
    QCoro::Task<void> runFirstLoad();
    // The whole catalogue in one fetch through the catalogue cache; false when that brought
    // nothing usable.
    QCoro::Task<bool> refreshWholeByDelta();
    QCoro::Task<bool> fullBackgroundRefresh();
    QCoro::Task<void> syncPeerQuietly(QString url);
    // The computer is on a network a library's address may be reached on: Wi-Fi, Ethernet, or
    // a connection whose medium the system does not name.
    QCoro::Task<bool> mayReachLocalNetwork();
    QCoro::Task<bool> probe(QString url);
    void finishFirstLoad();
    QCoro::Task<PeerBookChunk> readStoredCopy(std::optional<QString>& lastSynced);

    // --- The stored copy: one save in flight, the latest books asked for go next ---
    // Asks for the books on screen to be saved; the serial to wait for (0: nothing is saved).
    int saveWhole();
    void startSave();
    QCoro::Task<void> runSave(std::shared_ptr<const PeerBookList> books, int serial);
    // True when the save of that serial (or a later one) was written.
    QCoro::Task<bool> waitForSave(int serial);

    // --- Local network (peer_catalogue_lan.cpp) ---
    QCoro::Task<void> loadSavedPeer();
    // A relay peer seen on the local network with its library UUID and pinned key.
    void tryResolveLanUrl();
    // Moves the saved peer to that address through the core (which checks its identity first);
    // true when the address is in use.
    QCoro::Task<bool> confirmLanCandidate();
    QCoro::Task<std::optional<QString>> backfillLibraryUuid();

    // --- Hub directory (peer_catalogue_hub.cpp) ---
    QCoro::Task<void> loadHubCatalog();
    QCoro::Task<void> refreshFromHubCatalog();
    QCoro::Task<std::vector<protocol::CoreCatalogEntry>> hubEntries(QString nodeId);
    static bool usableNodeId(const std::optional<QString>& id);

    // --- Relay and deltas (peer_catalogue_relay.cpp) ---
    QCoro::Task<void> fetchRelayPages(nlohmann::ordered_json manifest);
    QCoro::Task<std::optional<nlohmann::ordered_json>>
    requestRelayPage(std::optional<std::int64_t> cursor);
    void startAdaptivePolling(bool manual);
    void armPollTick();
    QCoro::Task<void> pollTick();
    void stopPolling();
    void subscribeCatalogChanges();
    QCoro::Task<std::string> tryDelta(std::int64_t peerId);

    Args args_;
    Deps deps_;
    QString savedUrl_;
    // The address the page was opened with is a relay mailbox.
    bool relayPeer_ = false;
    std::shared_ptr<PeerBookTable> books_;
    std::optional<QString> rememberedSynced_;
    bool firstLoadDone_ = false;

    bool isLoading_ = true;
    bool isOnline_ = true;
    bool catalogueNotKept_ = false;
    std::optional<QString> lastSynced_;
    bool isSyncing_ = false;
    bool isRefreshingInBackground_ = false;
    bool isRelayLoading_ = false;
    bool relayCatalogReady_ = false;
    int relayLoadedCount_ = 0;
    int relayTotalBooks_ = 0;
    int pollTimer_ = -1;
    int pollTicks_ = 0;
    bool pollManual_ = false;
    QDateTime pollDeadline_;
    bool pollInFlight_ = false;
    std::optional<native::CoreStream<protocol::CoreCatalogChangedEvent>> catalogStream_;
    std::optional<std::int64_t> pendingDeltaCursor_;
    bool showingHubCatalog_ = false;
    int currentPage_ = 0;
    int totalBooks_ = 0;
    bool hasMore_ = false;
    bool isLoadingMore_ = false;
    bool allLoaded_ = false;
    // Scrolling asks a page that failed its tries again only after this time.
    std::optional<QDateTime> pagingPausedUntil_;
    std::optional<QString> lanUrl_;
    std::optional<QString> lanCandidate_;
    bool lanRefused_ = false;
    std::optional<QString> libraryUuid_;
    std::optional<NetworkMember> savedPeer_;
    bool savedPeerLoaded_ = false;

    Generation replacements_ = 0;
    // The replacement whose list the next pages extend.
    Generation pagingGeneration_ = 0;
    bool restRunning_ = false;
    bool saveRunning_ = false;
    std::shared_ptr<const PeerBookList> pendingSave_;
    int saveSerial_ = 0;
    int savedThrough_ = 0;
    bool lastSaveOk_ = false;
    // Full copies this session wrote, whose change events are its own.
    int ownCopyEvents_ = 0;

    // Waits in progress: on timers (by timer id), on a save, on a page load.
    QHash<int, std::coroutine_handle<>> sleepers_;
    std::vector<std::coroutine_handle<>> saveWaiters_;
    std::vector<std::coroutine_handle<>> pagingWaiters_;
};

} // namespace vellumora
