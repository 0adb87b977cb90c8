// The first load of a library's page: its first live page, the stored copy shown before it and
// the pages that follow.

#include "providers/network/peer_catalogue_session.h"

#include "platform/timer_scheduler.h"
#include "providers/network/peer_catalogue_memory.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/peers/peer_catalog_cache.h"
#include "services/preference_store.h"
#include "src/native/api/core_relay.h"
#include "utils/async/detached.h"
#include "utils/async/off_loop.h"
#include "utils/debug_log.h"

#include <QCoreApplication>

namespace vellumora {

using logging::log;
using nlohmann::ordered_json;

namespace {

// An answer that says the library's catalogue must not be kept: the core's ("caching_allowed"),
// the library's own body ("allow_caching") or header ("X-Catalog-Caching").
bool keepingRefused(const ordered_json& answer,
                    const QList<std::pair<QByteArray, QByteArray>>& headers)
{
    // Only a real boolean false refuses: an absent key, or the text "false", does not. The headers
    // are checked in any case, so a body that is a bare array can still come with a refusal.
    if (answer.is_object())
        for (const char* key : {"caching_allowed", "allow_caching"}) {
            const auto it = answer.find(key);
            if (it != answer.end() && it->is_boolean() && !it->get<bool>())
                return true;
        }
    for (const auto& [name, value] : headers)
        if (name.compare("x-catalog-caching", Qt::CaseInsensitive) == 0 && value == "forbidden")
            return true;
    return false;
}

std::optional<QString> textOf(const ordered_json& map, const char* key)
{
    if (!map.is_object())
        return std::nullopt;
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Goes through double, so a fraction is cut off: 12.7 gives 12. Text holding digits gives nothing.
std::optional<int> integerOf(const ordered_json& map, const char* key)
{
    if (!map.is_object())
        return std::nullopt;
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number())
        return std::nullopt;
    return static_cast<int>(it->get<double>());
}

} // namespace

QCoro::Task<PeerCatalogueSession::Page> PeerCatalogueSession::pageOf(ApiResponse answer)
{
    Page page;
    std::shared_ptr<const PeerBookList> list = PeerCatalogCache::booksOf(answer);
    const ordered_json& rest = answer.data;
    // Counted before the list is moved into chunkOf() below.
    const std::size_t count = list ? list->size() : 0;
    if (rest.is_object()) {
        page.totalReported = integerOf(rest, "total");
        const auto more = rest.find("has_more");
        page.hasMore = more != rest.end() && more->is_boolean() && more->get<bool>();
    } else if (list) {
        page.totalReported = int(count);
    }
    // An object with "total" 120 and 50 books gives 120 for both totals. A bare array of 50 gives
    // 50 for both. An object without "total" leaves totalReported empty and total at 50, so
    // morePages() then depends on hasMore.
    page.total = page.totalReported.value_or(int(count));
    page.notKept = keepingRefused(rest, answer.headers);
    QCoro::Task<PeerBookChunk> decoding = chunkOf(std::move(list));
    page.books = co_await std::move(decoding);
    co_return page;
}

QCoro::Task<PeerCatalogueSession::Page> PeerCatalogueSession::fetchPage(ApiService& api,
                                                                        QString url, int page)
{
    ApiResponse answer = co_await api.getPeerBooksPage(url, page);
    QCoro::Task<Page> reading = pageOf(std::move(answer));
    co_return co_await std::move(reading);
}

QCoro::Task<PeerCatalogueSession::Page> PeerCatalogueSession::firstPage(QString url)
{
    if (args_.peerId > 0 || !deps_.api.useFfi()) {
        Page page = co_await fetchPage(deps_.api, url, 0);
        co_return page;
    }
    // The core's proxy serves saved libraries only: an installation not saved is asked for its
    // whole catalogue, through the catalogue cache.
    ApiResponse answer = co_await deps_.api.getPeerBooksDelta(url);
    QCoro::Task<Page> reading = pageOf(std::move(answer));
    Page whole = co_await std::move(reading);
    // The answer already holds the whole catalogue. Setting both totals to the number of decoded
    // books makes morePages() false, so no further page is asked for.
    whole.hasMore = false;
    whole.totalReported = int(whole.books.size());
    whole.total = int(whole.books.size());
    co_return whole;
}

void PeerCatalogueSession::learnKeeping(const ordered_json& answer,
                                        const QList<std::pair<QByteArray, QByteArray>>& headers)
{
    // Once the flag is set, later answers stop here, so the kept copy is dropped and changed()
    // emitted for the first refusal only.
    if (catalogueNotKept_ || !keepingRefused(answer, headers))
        return;
    catalogueNotKept_ = true;
    log(QStringLiteral("PeerBookList: the library does not let its catalogue be kept"));
    // What was kept of it before goes (the core drops it itself when it read the catalogue).
    if (args_.peerId > 0 && !deps_.api.useFfi())
        runDetached(deps_.api.forgetPeerBooks(args_.peerId));
    emit changed();
}

void PeerCatalogueSession::takeFirstPage(Page first)
{
    // A Page carries just the flag and not the answer it came from, so a minimal answer is built
    // for learnKeeping().
    if (first.notKept)
        learnKeeping(ordered_json{{"caching_allowed", false}});
    // Read before the books are moved away, since morePages() needs the count afterwards.
    const std::size_t received = first.books.size();
    showBooks(std::move(first.books));
    totalBooks_ = first.total;
    hasMore_ = morePages(first, received);
    currentPage_ = 0;
    allLoaded_ = !hasMore_;
}

// With 50 books loaded and 120 announced, another page is due; at 120 only "has more" can ask for
// one, and kPagingSlack bounds how far that goes past the total. The limit in maxPagedBooks holds
// whatever the library says.
bool PeerCatalogueSession::morePages(const Page& page, std::size_t loaded) const
{
    // The core's proxy does not say "has more": the total the library announced does, within
    // the bound of what one library may page in.
    if (loaded >= std::size_t(page.total) + kPagingSlack || loaded >= deps_.maxPagedBooks)
        return false;
    return page.hasMore || (page.totalReported && std::size_t(*page.totalReported) > loaded);
}

QCoro::Task<bool> PeerCatalogueSession::mayReachLocalNetwork()
{
    // A failed query counts as no local network, so the load goes on to the hub and relay instead
    // of ending with an error.
    try {
        QList<ConnectionKind> kinds;
        if (deps_.connectionKinds) {
            kinds = co_await deps_.connectionKinds();
        } else {
            kinds = co_await Connectivity::instance().connectionKinds();
        }
        // Without NetworkManager (or on a wired link it cannot name) the medium is unknown: the
        // library is asked all the same, as the cards and the periodic sync do.
        co_return kinds.contains(ConnectionKind::wifi) ||
            kinds.contains(ConnectionKind::ethernet) || kinds.contains(ConnectionKind::unknown);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> PeerCatalogueSession::probe(QString url)
{
    if (deps_.probe)
        co_return co_await deps_.probe(url, kReachabilityTimeoutMs);
    co_return co_await ApiService::checkPeerConnectivity(url, kReachabilityTimeoutMs);
}

void PeerCatalogueSession::finishFirstLoad()
{
    if (firstLoadDone_)
        return;
    // Set before the signals, so a slot that calls back in finds the load finished and cannot emit
    // them twice.
    firstLoadDone_ = true;
    emit changed();
    emit firstLoadFinished();
}

// lastSynced is written after an await, so the caller's variable must live until the task ends.
// runFirstLoad() ensures this by awaiting the task in the scope that declares it.
QCoro::Task<PeerBookChunk> PeerCatalogueSession::readStoredCopy(std::optional<QString>& lastSynced)
{
    QPointer self(this);
    ApiResponse cached = co_await deps_.api.getCachedPeerBooks(savedUrl_);
    // The page may have closed while the core read the copy: nothing of it is left to learn.
    if (!self)
        co_return PeerBookChunk{};
    learnKeeping(cached.data);
    lastSynced = textOf(cached.data, "last_synced");
    QCoro::Task<PeerBookChunk> decoding = chunkOf(PeerCatalogCache::booksOf(cached));
    co_return co_await std::move(decoding);
}

// Wraps runFirstLoad(), which can return from many places: whichever it takes, the finish is
// signalled here once, provided the page still exists.
QCoro::Task<void> PeerCatalogueSession::loadCachedBooksFirst()
{
    QPointer self(this);
    firstLoadDone_ = false;
    std::exception_ptr failure;
    try {
        co_await runFirstLoad();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        log(QStringLiteral("Error loading books: ") + ffi_policy::errorText(failure));
        // An exception can leave either flag set, and the page would go on showing a load that has
        // ended.
        isLoading_ = false;
        isRefreshingInBackground_ = false;
    }
    finishFirstLoad();
}

// Goes from the nearest source to the farthest: books still in memory, the stored copy, the hub's
// copy, the library itself and last a relay sync. Each step may put books on screen, and later
// steps choose between filling and refreshing by whether books_ is empty. The page can close at
// any await, hence the test of self after each one.
QCoro::Task<void> PeerCatalogueSession::runFirstLoad()
{
    QPointer self(this);
    // Tells that the list on screen came from memory or the stored copy; such a list gets a full
    // refresh later even when its size matches the library's total.
    bool cacheLoaded = false;

    // What the page showed the last time it was open in this run.
    if (!books_->empty() && offlineCachingEnabled()) {
        emit booksReplaced();
        lastSynced_ = rememberedSynced_;
        isLoading_ = false;
        isRefreshingInBackground_ = true;
        cacheLoaded = true;
        emit changed();
    }

    // Must come before tryResolveLanUrl(), which does nothing for a relay library until savedPeer_
    // is set.
    co_await loadSavedPeer();
    if (!self)
        co_return;
    tryResolveLanUrl();

    // The stored copy, before any request to the library.
    if (offlineCachingEnabled()) {
        // Taken before the read, so that latest() can tell afterwards whether another replacement
        // has overtaken this one; in that case the stored copy is not shown.
        ReplacementTurn turn(this);
        try {
            std::optional<QString> synced;
            PeerBookChunk chunk = co_await readStoredCopy(synced);
            if (!self)
                co_return;
            if (!chunk.empty() && turn.latest()) {
                showBooks(std::move(chunk));
                turn.wrote();
                lastSynced_ = synced;
                isLoading_ = false;
                isRefreshingInBackground_ = true;
                showingHubCatalog_ = false;
                cacheLoaded = true;
                emit changed();
            }
        } catch (...) {
            log(QStringLiteral("Cache load failed: ") +
                ffi_policy::errorText(std::current_exception()));
        }
        // An exception caught above may also arrive after the page closed, so this path needs the
        // test as well.
        if (!self)
            co_return;
    }

    std::optional<QString> uuid = effectiveNodeId();
    // The hub is asked by node id, so a missing or placeholder id is first replaced, if possible,
    // by the one the library itself reports.
    if (!usableNodeId(uuid)) {
        const std::optional<QString> learned = co_await backfillLibraryUuid();
        if (!self)
            co_return;
        if (learned) {
            libraryUuid_ = learned;
            uuid = learned;
        }
    }

    // The hub's copy loads beside the reachability check.
    std::optional<QCoro::Task<void>> hubLoad;
    // The task starts running here and is awaited only near the end, so the hub's copy can appear
    // while the library is being probed.
    if (usableNodeId(uuid))
        hubLoad.emplace(books_->empty() ? loadHubCatalog() : refreshFromHubCatalog());

    if (lanCandidate_ && !lanUrl_) {
        co_await confirmLanCandidate();
        if (!self)
            co_return;
        // An accepted local address can also set the UUID, which may make a hub load possible that
        // was not before. The test of hubLoad prevents a second one.
        if (!hubLoad && usableNodeId(effectiveNodeId()))
            hubLoad.emplace(books_->empty() ? loadHubCatalog() : refreshFromHubCatalog());
    }
    // Read only now because confirmLanCandidate() can change lanUrl_ and savedUrl_.
    const QString url = effectiveUrl();
    bool online = false;
    // A relay address cannot be probed directly: online stays false and the load goes on with the
    // hub and relay steps.
    if (!url.startsWith(QLatin1String("relay://"))) {
        const bool local = co_await mayReachLocalNetwork();
        if (!self)
            co_return;
        if (local) {
            online = co_await probe(url);
            if (!self)
                co_return;
        }
    }
    isOnline_ = online;
    emit changed();

    if (online) {
        std::exception_ptr liveFailure;
        try {
            if (cacheLoaded || !books_->empty()) {
                const Page first = co_await firstPage(url);
                if (!self)
                    co_return;
                // The first page serves here only for its total. With a hub list of 120 books on
                // screen, a reported 120 leaves it as it is, while 121 or no total brings a full
                // refresh. Equal counts do not prove equal books, so a list from memory or the
                // stored copy is refreshed regardless.
                if (!first.totalReported || std::size_t(*first.totalReported) != books_->size() ||
                    cacheLoaded) {
                    co_await fullBackgroundRefresh();
                    if (!self)
                        co_return;
                } else {
                    isRefreshingInBackground_ = false;
                    emit changed();
                }
            } else {
                // The hub load may still be running beside this fetch; the turn settles which of
                // the two may write to the list.
                ReplacementTurn turn(this);
                Page first = co_await firstPage(url);
                if (!self)
                    co_return;
                if (turn.latest()) {
                    takeFirstPage(std::move(first));
                    turn.wrote();
                    isLoading_ = false;
                    isRefreshingInBackground_ = false;
                    showingHubCatalog_ = false;
                    emit changed();
                    // The other pages load detached, so the first one is usable at once. Only a
                    // complete list goes straight to saveWhole().
                    if (hasMore_)
                        runDetached(loadAllRemainingBooks(false));
                    else
                        saveWhole();
                }
            }
            co_return;
        } catch (...) {
            // A catch handler cannot contain co_await, and the fallbacks below need it, so only
            // the exception is kept here.
            liveFailure = std::current_exception();
        }
        log(QStringLiteral("Live fetch failed: ") + ffi_policy::errorText(liveFailure));
        if (!books_->empty()) {
            isLoading_ = false;
            isRefreshingInBackground_ = false;
            emit changed();
            co_return;
        }
    }

    if (hubLoad) {
        // Both hub loads log their own failures instead of throwing, so this wait ends normally
        // and the book list tells whether anything came.
        co_await std::move(*hubLoad);
        if (!self)
            co_return;
    }
    if (!books_->empty()) {
        isRefreshingInBackground_ = false;
        isLoading_ = false;
        emit changed();
        if (args_.hasRelayCredentials && args_.peerId > 0)
            runDetached(deltaSyncThenReload(args_.peerId, false));
        co_return;
    }
    isLoading_ = false;
    isRefreshingInBackground_ = false;
    emit changed();
    // Nothing could be shown from any source. The sync runs detached, so it does not hold back the
    // end of the first load.
    if (args_.hasRelayCredentials)
        runDetached(tryRelaySync(false));
}

} // namespace vellumora
