// The first load of a library's page, its live pages and the refreshes, the stored copy and the
// waits on the injected timers.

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

QString failureText(const std::exception_ptr& failure)
{
    return ffi_policy::errorText(failure);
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

PeerCatalogueSession::PeerCatalogueSession(Args args, Deps deps, QObject* parent)
    : QObject(parent), args_(std::move(args)), deps_(std::move(deps)), savedUrl_(args_.url),
      relayPeer_(args_.url.startsWith(QLatin1String("relay://")))
{
    const QString key = PeerCatalogueMemory::keyOf(args_.peerId, args_.url);
    if (deps_.memory && offlineCachingEnabled()) {
        if (auto seen = deps_.memory->find(key)) {
            books_ = std::move(seen->books);
            rememberedSynced_ = seen->lastSynced;
        }
    }
    if (!books_)
        books_ = std::make_shared<PeerBookTable>();
    if (deps_.memory)
        deps_.memory->remember(key, {books_, rememberedSynced_});
}

PeerCatalogueSession::~PeerCatalogueSession()
{
    stopPolling();
    if (catalogStream_)
        catalogStream_->cancel();
    if (deps_.memory)
        deps_.memory->setLastSynced(PeerCatalogueMemory::keyOf(args_.peerId, args_.url),
                                    lastSynced_);
    // Waiting flows resume once the session is gone, find it gone and end.
    std::vector<std::coroutine_handle<>> waiting;
    for (auto it = sleepers_.begin(); it != sleepers_.end(); ++it) {
        deps_.timers.cancel(it.key());
        waiting.push_back(it.value());
    }
    waiting.insert(waiting.end(), saveWaiters_.begin(), saveWaiters_.end());
    waiting.insert(waiting.end(), pagingWaiters_.begin(), pagingWaiters_.end());
    for (const auto handle : waiting)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

void PeerCatalogueSession::start()
{
    if (deps_.subscribe)
        subscribeCatalogChanges();
    runDetached(loadCachedBooksFirst());
}

QDateTime PeerCatalogueSession::now() const
{
    return deps_.clock ? deps_.clock() : QDateTime::currentDateTime();
}

QString PeerCatalogueSession::nowText() const
{
    return now().toUTC().toString(Qt::ISODateWithMs);
}

bool PeerCatalogueSession::offlineCachingEnabled() const
{
    try {
        return deps_.offlineCaching ? deps_.offlineCaching() : true;
    } catch (...) {
        return false;
    }
}

std::optional<QString> PeerCatalogueSession::effectiveNodeId() const
{
    return libraryUuid_ ? libraryUuid_ : args_.nodeId;
}

QString PeerCatalogueSession::catalogHashKey(std::int64_t peerId)
{
    return QStringLiteral("peer_catalog_hash_") + QString::number(peerId);
}

void PeerCatalogueSession::showBooks(PeerBookChunk chunk)
{
    // The same books again (a refresh that found nothing new) leave the views as they are.
    if (books_->sameBooks(chunk))
        return;
    books_->replace(std::move(chunk));
    emit booksReplaced();
}

void PeerCatalogueSession::appendBooks(PeerBookChunk chunk)
{
    if (chunk.empty())
        return;
    const int first = int(books_->size());
    books_->append(std::move(chunk));
    emit booksAppended(first);
}

QCoro::Task<PeerBookChunk> PeerCatalogueSession::chunkOf(std::shared_ptr<const PeerBookList> list)
{
    if (!list || list->empty())
        return runOffLoop<PeerBookChunk>([] { return PeerBookChunk{}; });
    return runOffLoop<PeerBookChunk>(
        [list = std::move(list)] { return PeerBookChunk::fromList(*list); });
}

QCoro::Task<PeerBookChunk> PeerCatalogueSession::chunkOfJson(ordered_json books)
{
    return runOffLoop<PeerBookChunk>(
        [books = std::move(books)] { return PeerBookChunk::fromJson(books); });
}

QCoro::Task<void> PeerCatalogueSession::sleep(int ms)
{
    struct Awaiter
    {
        PeerCatalogueSession* session;
        int ms;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) const
        {
            auto id = std::make_shared<int>(-1);
            QPointer<PeerCatalogueSession> alive(session);
            *id = session->deps_.timers.start(std::chrono::milliseconds(ms), [alive, id, handle] {
                if (alive)
                    alive->sleepers_.remove(*id);
                handle.resume();
            });
            session->sleepers_.insert(*id, handle);
        }
        void await_resume() const noexcept {}
    };
    co_await Awaiter{this, ms};
}

QCoro::Task<void> PeerCatalogueSession::waitIn(std::vector<std::coroutine_handle<>>& waiters)
{
    struct Awaiter
    {
        std::vector<std::coroutine_handle<>>* waiters;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) const { waiters->push_back(handle); }
        void await_resume() const noexcept {}
    };
    co_await Awaiter{&waiters};
}

void PeerCatalogueSession::resumeAll(std::vector<std::coroutine_handle<>>& waiters)
{
    auto waiting = std::exchange(waiters, {});
    for (const auto handle : waiting)
        handle.resume();
}

QCoro::Task<bool> PeerCatalogueSession::waitForSave(int serial)
{
    QPointer self(this);
    while (self && savedThrough_ < serial) {
        co_await waitIn(saveWaiters_);
        if (!self)
            co_return false;
    }
    co_return self&& lastSaveOk_;
}

// --- The stored copy ---

int PeerCatalogueSession::saveWhole()
{
    if (!offlineCachingEnabled() || args_.peerId <= 0)
        return 0;
    pendingSave_ = books_->snapshot();
    const int serial = ++saveSerial_;
    if (!saveRunning_)
        startSave();
    return serial;
}

void PeerCatalogueSession::startSave()
{
    saveRunning_ = true;
    const int serial = saveSerial_;
    runDetached(runSave(std::exchange(pendingSave_, nullptr), serial));
}

QCoro::Task<void> PeerCatalogueSession::runSave(std::shared_ptr<const PeerBookList> books,
                                                int serial)
{
    QPointer self(this);
    ++ownCopyEvents_;
    bool ok = false;
    try {
        co_await deps_.api.cachePeerBooks(args_.peerId, std::move(books));
        ok = true;
    } catch (...) {
        log(QStringLiteral("PeerBookList: saving the offline copy failed: ") +
            failureText(std::current_exception()));
    }
    if (!self)
        co_return;
    if (!ok && ownCopyEvents_ > 0)
        --ownCopyEvents_;
    saveRunning_ = false;
    savedThrough_ = serial;
    lastSaveOk_ = ok;
    emit cacheSaved(ok);
    resumeAll(saveWaiters_);
    // The latest books asked for meanwhile go next; those asked before them are not sent.
    if (self && pendingSave_ && !saveRunning_)
        startSave();
}

// --- Pages of the library ---

QCoro::Task<PeerCatalogueSession::Page> PeerCatalogueSession::pageOf(ApiResponse answer)
{
    Page page;
    std::shared_ptr<const PeerBookList> list = PeerCatalogCache::booksOf(answer);
    const ordered_json& rest = answer.data;
    const std::size_t count = list ? list->size() : 0;
    if (rest.is_object()) {
        page.totalReported = integerOf(rest, "total");
        const auto more = rest.find("has_more");
        page.hasMore = more != rest.end() && more->is_boolean() && more->get<bool>();
    } else if (list) {
        page.totalReported = int(count);
    }
    page.total = page.totalReported.value_or(int(count));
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
    whole.hasMore = false;
    whole.totalReported = int(whole.books.size());
    whole.total = int(whole.books.size());
    co_return whole;
}

void PeerCatalogueSession::takeFirstPage(Page first)
{
    const std::size_t received = first.books.size();
    showBooks(std::move(first.books));
    totalBooks_ = first.total;
    hasMore_ = morePages(first, received);
    currentPage_ = 0;
    allLoaded_ = !hasMore_;
}

bool PeerCatalogueSession::morePages(const Page& page, std::size_t loaded) const
{
    // The core's proxy does not say "has more": the total the library announced does.
    if (loaded >= std::size_t(page.total) + kPagingSlack)
        return false;
    return page.hasMore || (page.totalReported && std::size_t(*page.totalReported) > loaded);
}

QCoro::Task<bool> PeerCatalogueSession::isWifiOrEthernet()
{
    try {
        QList<ConnectionKind> kinds;
        if (deps_.connectionKinds) {
            kinds = co_await deps_.connectionKinds();
        } else {
            kinds = co_await Connectivity::instance().connectionKinds();
        }
        co_return kinds.contains(ConnectionKind::wifi) || kinds.contains(ConnectionKind::ethernet);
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
    firstLoadDone_ = true;
    emit changed();
    emit firstLoadFinished();
}

QCoro::Task<PeerBookChunk> PeerCatalogueSession::readStoredCopy(std::optional<QString>& lastSynced)
{
    ApiResponse cached = co_await deps_.api.getCachedPeerBooks(savedUrl_);
    lastSynced = textOf(cached.data, "last_synced");
    QCoro::Task<PeerBookChunk> decoding = chunkOf(PeerCatalogCache::booksOf(cached));
    co_return co_await std::move(decoding);
}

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
        log(QStringLiteral("Error loading books: ") + failureText(failure));
        isLoading_ = false;
        isRefreshingInBackground_ = false;
    }
    finishFirstLoad();
}

QCoro::Task<void> PeerCatalogueSession::runFirstLoad()
{
    QPointer self(this);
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

    co_await loadSavedPeer();
    if (!self)
        co_return;
    tryResolveLanUrl();

    // The stored copy, before any request to the library.
    if (offlineCachingEnabled()) {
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
            log(QStringLiteral("Cache load failed: ") + failureText(std::current_exception()));
        }
        if (!self)
            co_return;
    }

    std::optional<QString> uuid = effectiveNodeId();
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
    if (usableNodeId(uuid))
        hubLoad.emplace(books_->empty() ? loadHubCatalog() : refreshFromHubCatalog());

    if (lanCandidate_ && !lanUrl_) {
        co_await confirmLanCandidate();
        if (!self)
            co_return;
        if (!hubLoad && usableNodeId(effectiveNodeId()))
            hubLoad.emplace(books_->empty() ? loadHubCatalog() : refreshFromHubCatalog());
    }
    const QString url = effectiveUrl();
    bool online = false;
    if (!url.startsWith(QLatin1String("relay://"))) {
        const bool local = co_await isWifiOrEthernet();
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
                    if (hasMore_)
                        runDetached(loadAllRemainingBooks(false));
                    else
                        saveWhole();
                }
            }
            co_return;
        } catch (...) {
            liveFailure = std::current_exception();
        }
        log(QStringLiteral("Live fetch failed: ") + failureText(liveFailure));
        if (!books_->empty()) {
            isLoading_ = false;
            isRefreshingInBackground_ = false;
            emit changed();
            co_return;
        }
    }

    if (hubLoad) {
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
    if (args_.hasRelayCredentials)
        runDetached(tryRelaySync(false));
}

QCoro::Task<bool> PeerCatalogueSession::refreshWholeByDelta()
{
    QPointer self(this);
    ReplacementTurn turn(this);
    try {
        ApiResponse answer = co_await deps_.api.getPeerBooksDelta(effectiveUrl());
        if (!self)
            co_return false;
        QCoro::Task<Page> reading = pageOf(std::move(answer));
        Page whole = co_await std::move(reading);
        if (!self)
            co_return false;
        if (whole.books.empty() && whole.total != 0)
            co_return false;
        if (turn.latest()) {
            totalBooks_ = int(whole.books.size());
            showBooks(std::move(whole.books));
            turn.wrote();
            hasMore_ = false;
            allLoaded_ = true;
            isRefreshingInBackground_ = false;
            showingHubCatalog_ = false;
            isOnline_ = true;
            emit changed();
            saveWhole();
        } else if (isRefreshingInBackground_) {
            // A later replacement shows its books: this refresh ends without writing.
            isRefreshingInBackground_ = false;
            emit changed();
        }
        co_return true;
    } catch (...) {
        log(QStringLiteral("Delta refresh failed (") + failureText(std::current_exception()) +
            QLatin1Char(')'));
    }
    co_return false;
}

QCoro::Task<bool> PeerCatalogueSession::fullBackgroundRefresh()
{
    QPointer self(this);
    const bool settled = co_await refreshWholeByDelta();
    if (!self)
        co_return false;
    if (settled)
        co_return true;

    // Page after page, each with its tries, up to the total the library announced.
    ReplacementTurn turn(this);
    PeerBookChunk collected;
    int pages = 0;
    bool whole = false;
    try {
        for (;;) {
            std::optional<Page> page = co_await fetchPageWithTries(effectiveUrl(), pages);
            if (!self)
                co_return false;
            if (!page)
                throw std::runtime_error("a page failed its tries");
            ++pages;
            const std::size_t received = page->books.received();
            collected.append(std::move(page->books));
            if (received == 0)
                break;
            if (!morePages(*page, collected.size())) {
                whole = !page->hasMore || collected.size() <= std::size_t(page->total);
                break;
            }
        }
    } catch (...) {
        log(QStringLiteral("Full background refresh failed: ") +
            failureText(std::current_exception()));
        isRefreshingInBackground_ = false;
        emit changed();
        co_return false;
    }
    if (turn.latest()) {
        totalBooks_ = int(collected.size());
        showBooks(std::move(collected));
        turn.wrote();
        hasMore_ = false;
        allLoaded_ = true;
        currentPage_ = pages - 1;
        isRefreshingInBackground_ = false;
        showingHubCatalog_ = false;
        emit changed();
        if (whole)
            saveWhole();
    } else if (isRefreshingInBackground_) {
        isRefreshingInBackground_ = false;
        emit changed();
    }
    co_return true;
}

QCoro::Task<std::optional<PeerCatalogueSession::Page>>
PeerCatalogueSession::fetchPageWithTries(QString url, int number)
{
    QPointer self(this);
    for (int attempt = 0; attempt < kPageTries; ++attempt) {
        try {
            Page page = co_await fetchPage(deps_.api, url, number);
            co_return page;
        } catch (...) {
            log(QStringLiteral("Load more books failed: ") + failureText(std::current_exception()));
        }
        if (!self)
            co_return std::nullopt;
        if (attempt + 1 < kPageTries) {
            co_await sleep(kPageRetryMs[std::size_t(attempt)]);
            if (!self)
                co_return std::nullopt;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<void> PeerCatalogueSession::loadMoreBooks()
{
    if (isLoadingMore_ || !hasMore_ || !isOnline_)
        co_return;
    if (pagingPausedUntil_ && now() < *pagingPausedUntil_)
        co_return;
    QPointer self(this);
    isLoadingMore_ = true;
    emit changed();
    const int next = currentPage_ + 1;
    std::optional<Page> page = co_await fetchPageWithTries(effectiveUrl(), next);
    if (!self)
        co_return;
    isLoadingMore_ = false;
    if (!page) {
        // Scrolling asks again once the pause is over; nothing asks on its own.
        pagingPausedUntil_ = now().addMSecs(kPageRetryMs.back());
        emit changed();
        emit pagingSettled();
        resumeAll(pagingWaiters_);
        co_return;
    }
    pagingPausedUntil_.reset();
    if (pagingIsLatest()) {
        const std::size_t received = page->books.received();
        appendBooks(std::move(page->books));
        currentPage_ = next;
        hasMore_ = received > 0 && morePages(*page, books_->size());
        allLoaded_ = !hasMore_;
        if (!hasMore_ && received > 0 && !page->hasMore &&
            books_->size() <= std::size_t(page->total))
            saveWhole();
    }
    emit changed();
    emit pagingSettled();
    resumeAll(pagingWaiters_);
}

QCoro::Task<void> PeerCatalogueSession::loadAllRemainingBooks(bool pageIfNeeded)
{
    if (restRunning_ || !hasMore_ || !isOnline_)
        co_return;
    QPointer self(this);
    restRunning_ = true;
    const bool settled = co_await refreshWholeByDelta();
    if (!self)
        co_return;
    while (pageIfNeeded && !settled && hasMore_ && isOnline_) {
        if (isLoadingMore_) {
            co_await waitIn(pagingWaiters_);
            if (!self)
                co_return;
            continue;
        }
        const int before = currentPage_;
        co_await loadMoreBooks();
        if (!self)
            co_return;
        if (currentPage_ == before)
            break;
    }
    restRunning_ = false;
}

QCoro::Task<void> PeerCatalogueSession::syncPeerQuietly(QString url)
{
    try {
        co_await deps_.api.syncPeer(url);
    } catch (...) {
        log(QStringLiteral("Background cache sync failed (peer may not allow caching): ") +
            failureText(std::current_exception()));
    }
}

QCoro::Task<void> PeerCatalogueSession::syncBooks(bool showFeedback)
{
    if (isSyncing_)
        co_return;
    QPointer self(this);
    tryResolveLanUrl();
    if (lanCandidate_ && !lanUrl_) {
        co_await confirmLanCandidate();
        if (!self)
            co_return;
    }
    if (!isOnline_) {
        try {
            const bool up = co_await probe(effectiveUrl());
            if (!self)
                co_return;
            if (up) {
                isOnline_ = true;
                emit changed();
            }
        } catch (...) {
        }
        if (!self)
            co_return;
    }

    if (isOnline_) {
        isSyncing_ = true;
        emit changed();
        const QString url = effectiveUrl();
        std::exception_ptr failure;
        try {
            ReplacementTurn turn(this);
            Page first = co_await firstPage(url);
            if (!self)
                co_return;
            if (turn.latest()) {
                takeFirstPage(std::move(first));
                turn.wrote();
                showingHubCatalog_ = false;
            }
            isSyncing_ = false;
            lastSynced_ = nowText();
            emit changed();
            if (showFeedback)
                emit message(QStringLiteral("success"), QStringLiteral("library_synced"), {});
            if (hasMore_)
                runDetached(loadAllRemainingBooks(false));
            if (offlineCachingEnabled())
                runDetached(syncPeerQuietly(url));
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        log(QStringLiteral("Sync failed: ") + failureText(failure));
        isSyncing_ = false;
        isOnline_ = false;
        emit changed();
        if (showFeedback)
            emit message(QStringLiteral("error"), QStringLiteral("sync_failed"),
                         failureText(failure));
        co_return;
    }

    isSyncing_ = true;
    emit changed();
    if (offlineCachingEnabled()) {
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
                emit changed();
            }
        } catch (...) {
            log(QStringLiteral("Cache reload on refresh failed: ") +
                failureText(std::current_exception()));
        }
        if (!self)
            co_return;
    }
    if (!usableNodeId(effectiveNodeId())) {
        isSyncing_ = false;
        emit changed();
        runDetached(tryRelaySync(true));
        co_return;
    }
    co_await refreshFromHubCatalog();
    if (!self)
        co_return;
    isSyncing_ = false;
    emit changed();
    if (showFeedback)
        emit message(QStringLiteral("success"), QStringLiteral("library_synced"), {});
    if (relayPeer_ && args_.hasRelayCredentials)
        runDetached(tryRelaySync(showFeedback));
}

} // namespace vellumora
