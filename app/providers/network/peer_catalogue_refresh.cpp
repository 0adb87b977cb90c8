// The refreshes of a library's page: the delta and full refreshes in the background, the pages
// asked for while scrolling and the sync with the library.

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

// Asks for the whole catalogue in one answer. True means the refresh is settled, also when a later
// replacement took the screen; false means the caller may fall back to fetching pages.
QCoro::Task<bool> PeerCatalogueSession::refreshWholeByDelta()
{
    // The session can be destroyed during any wait, so self is checked after each one before a
    // member is touched.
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
        if (whole.notKept)
            learnKeeping(ordered_json{{"caching_allowed", false}});
        // No books with a nonzero total, say 0 of 40, is not believed and leaves the screen alone;
        // 0 of 0 is accepted as an empty library.
        if (whole.books.empty() && whole.total != 0)
            co_return false;
        if (turn.latest()) {
            // Counted before the move on the next line takes the books away.
            totalBooks_ = int(whole.books.size());
            showBooks(std::move(whole.books));
            turn.wrote();
            hasMore_ = false;
            allLoaded_ = true;
            isRefreshingInBackground_ = false;
            showingHubCatalog_ = false;
            isOnline_ = true;
            emit changed();
            // Comes after showBooks, because the save takes its snapshot from the table on screen.
            saveWhole();
        } else if (isRefreshingInBackground_) {
            // A later replacement shows its books: this refresh ends without writing.
            isRefreshingInBackground_ = false;
            emit changed();
        }
        co_return true;
    } catch (...) {
        log(QStringLiteral("Delta refresh failed (") +
            ffi_policy::errorText(std::current_exception()) + QLatin1Char(')'));
    }
    co_return false;
}

// Tries the single-answer refresh first and pages through the catalogue only when that fails. The
// pages are gathered aside and shown in one replacement, so the old list stays on screen until the
// end.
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
            // An empty result means every try failed. The throw leads to the handler below, which
            // drops what was collected and keeps the list on screen.
            if (!page)
                throw std::runtime_error("a page failed its tries");
            // Serves as the count of pages fetched and as the number of the next one, since
            // numbering starts at 0.
            ++pages;
            // Read before the append, which moves the books out of the page.
            const std::size_t received = page->books.received();
            collected.append(std::move(page->books));
            if (received == 0)
                break;
            // Decides whether the result may be stored as the full catalogue. With a total of 120
            // and hasMore still set, 120 collected books count as whole but 130 do not; reaching
            // maxPagedBooks never does. An empty page ends the loop above with whole still false,
            // so its books are shown but not saved.
            if (!morePages(*page, collected.size())) {
                whole = (!page->hasMore || collected.size() <= std::size_t(page->total)) &&
                        collected.size() < deps_.maxPagedBooks;
                break;
            }
        }
    } catch (...) {
        log(QStringLiteral("Full background refresh failed: ") +
            ffi_policy::errorText(std::current_exception()));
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
        // The number of the last page fetched: after three pages this is 2, and loadMoreBooks
        // would go on from 3.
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

// Returns nothing both when all tries failed and when the session is gone, so callers must check
// their own pointer before reading the result. The address is taken by value because the coroutine
// keeps using it after its waits.
QCoro::Task<std::optional<PeerCatalogueSession::Page>>
PeerCatalogueSession::fetchPageWithTries(QString url, int number)
{
    QPointer self(this);
    for (int attempt = 0; attempt < kPageTries; ++attempt) {
        try {
            Page page = co_await fetchPage(deps_.api, url, number);
            if (!self)
                co_return std::nullopt;
            if (page.notKept)
                learnKeeping(ordered_json{{"caching_allowed", false}});
            co_return page;
        } catch (...) {
            log(QStringLiteral("Load more books failed: ") +
                ffi_policy::errorText(std::current_exception()));
        }
        // The failure may have arrived after the session was destroyed, and sleep below needs it
        // alive.
        if (!self)
            co_return std::nullopt;
        // There is no pause after the last try. The first failure waits kPageRetryMs[0], the
        // second kPageRetryMs[1], and so on.
        if (attempt + 1 < kPageTries) {
            co_await sleep(kPageRetryMs[std::size_t(attempt)]);
            if (!self)
                co_return std::nullopt;
        }
    }
    co_return std::nullopt;
}

// Fetches the page after currentPage_ and appends it. Whatever the outcome, it clears the loading
// flag first and then wakes the flows in pagingWaiters_.
QCoro::Task<void> PeerCatalogueSession::loadMoreBooks()
{
    if (isLoadingMore_ || !hasMore_ || !isOnline_)
        co_return;
    // After a page failed all its tries, calls do nothing until the pause has passed.
    if (pagingPausedUntil_ && now() < *pagingPausedUntil_)
        co_return;
    QPointer self(this);
    isLoadingMore_ = true;
    emit changed();
    // currentPage_ itself moves only once the page has been appended, so a failed page is asked
    // for again under the same number.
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
        // Resumes the waiting flows right here, inside this call, so the flags they read must be
        // settled before it.
        resumeAll(pagingWaiters_);
        co_return;
    }
    pagingPausedUntil_.reset();
    // A page that no longer belongs to the list on screen is dropped and currentPage_ stays, which
    // loadAllRemainingBooks reads as no progress.
    if (pagingIsLatest()) {
        const std::size_t received = page->books.received();
        appendBooks(std::move(page->books));
        currentPage_ = next;
        hasMore_ = received > 0 && morePages(*page, books_->size());
        allLoaded_ = !hasMore_;
        // Saved only when the library itself says nothing follows and the count does not exceed
        // its total: 80 books of 80 are stored, 81 of 80 are not.
        if (!hasMore_ && received > 0 && !page->hasMore &&
            books_->size() <= std::size_t(page->total))
            saveWhole();
    }
    emit changed();
    emit pagingSettled();
    resumeAll(pagingWaiters_);
}

// Completes a partly loaded list with one whole refresh and, only if pageIfNeeded is set and that
// refresh failed, page by page.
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
        // A page asked for by scrolling is still on its way. Calling loadMoreBooks now would
        // return at once with currentPage_ unchanged, and the check below would take that for a
        // failure.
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
        // The page failed, was refused or was dropped. Going on would repeat the same request
        // without end.
        if (currentPage_ == before)
            break;
    }
    restRunning_ = false;
}

// Failure is only logged. No member is used after the wait, so this needs no check that the
// session still exists.
QCoro::Task<void> PeerCatalogueSession::syncPeerQuietly(QString url)
{
    try {
        co_await deps_.api.syncPeer(url);
    } catch (...) {
        log(QStringLiteral("Background cache sync failed (peer may not allow caching): ") +
            ffi_policy::errorText(std::current_exception()));
    }
}

// Syncs with the library directly when it can be reached; otherwise shows the stored copy, then
// turns to the hub list or the relay.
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
    // A page marked offline gets one probe before the offline path is taken; a probe that throws
    // counts as still offline.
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
        // Kept for the cache sync further down, so both requests go to the same address even if
        // the effective one changes during the wait.
        const QString url = effectiveUrl();
        std::exception_ptr failure;
        try {
            ReplacementTurn turn(this);
            Page first = co_await firstPage(url);
            if (!self)
                co_return;
            // When a later replacement has taken over, its books stay, yet the sync still counts
            // as done and the time is updated.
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
            // Passing false limits this to the single-answer refresh; if that fails, the further
            // pages wait for scrolling.
            if (hasMore_)
                runDetached(loadAllRemainingBooks(false));
            if (offlineCachingEnabled())
                runDetached(syncPeerQuietly(url));
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        log(QStringLiteral("Sync failed: ") + ffi_policy::errorText(failure));
        isSyncing_ = false;
        isOnline_ = false;
        emit changed();
        if (showFeedback)
            emit message(QStringLiteral("error"), QStringLiteral("sync_failed"),
                         ffi_policy::errorText(failure));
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
            // An empty stored copy does not clear a list that is already shown.
            if (!chunk.empty() && turn.latest()) {
                showBooks(std::move(chunk));
                turn.wrote();
                lastSynced_ = synced;
                emit changed();
            }
        } catch (...) {
            log(QStringLiteral("Cache reload on refresh failed: ") +
                ffi_policy::errorText(std::current_exception()));
        }
        if (!self)
            co_return;
    }
    // Without a usable node id the hub list is skipped and the relay is tried as a manual request.
    // The syncing flag is cleared first, because the relay keeps its own loading flag.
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
    // The hub list is already shown here; the relay fetch runs on its own afterwards and may
    // replace it.
    if (relayPeer_ && args_.hasRelayCredentials)
        runDetached(tryRelaySync(showFeedback));
}

} // namespace vellumora
