// A library's catalogue through its relay mailbox (a manifest, then pages by cursor; polling while
// the manifest is not there yet), and the deltas the core applies when the library announces a
// change.

#include "providers/network/peer_catalogue_session.h"

#include "platform/timer_scheduler.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/preference_store.h"
#include "src/native/api/core_relay.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

namespace vellumora {

using logging::log;
using nlohmann::ordered_json;

namespace {

QString relayFailureText(const std::exception_ptr& failure)
{
    return ffi_policy::errorText(failure);
}

// A missing key and a value that is not a string both read as nothing, so a malformed manifest
// does not throw here.
std::optional<std::string> manifestText(const ordered_json& manifest, const char* key)
{
    const auto it = manifest.find(key);
    if (it == manifest.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// A manifest without an error text compares unequal and so counts as reachable.
bool isUnreachable(const ordered_json& manifest)
{
    return manifestText(manifest, "error") == std::string("peer_unreachable");
}

// The first page is asked for without a cursor and shows as "null" in the log.
QString cursorText(const std::optional<std::int64_t>& cursor)
{
    return cursor ? QString::number(*cursor) : QStringLiteral("null");
}

} // namespace

// Asks for the manifest once. If it is there, the catalogue is fetched or found unchanged; if not,
// polling takes over. The manual flag only sets how long that polling may last.
QCoro::Task<void> PeerCatalogueSession::tryRelaySync(bool manual)
{
    if (isRelayLoading_)
        co_return;
    QPointer self(this);
    isRelayLoading_ = true;
    emit changed();
    std::exception_ptr failure;
    try {
        co_await deps_.api.logRelayStatus();
        if (!self)
            co_return;
        std::optional<ordered_json> manifest = co_await deps_.api.requestPeerManifest(args_.peerId);
        if (!self)
            co_return;
        // isRelayLoading_ stays set on purpose: polling now owns it, and the guard at the top
        // turns away further calls until polling or its fetch ends.
        if (!manifest) {
            startAdaptivePolling(manual);
            co_return;
        }
        if (isUnreachable(*manifest)) {
            isRelayLoading_ = false;
            emit changed();
            co_return;
        }
        const auto uuid = manifestText(*manifest, "library_uuid");
        if (uuid && !uuid->empty() && QString::fromStdString(*uuid) != effectiveNodeId()) {
            // Set before the waits below, so that effectiveNodeId already gives the new id to
            // change events and to the hub refresh.
            libraryUuid_ = QString::fromStdString(*uuid);
            // The id can be recorded only for a peer with a positive id. A failure to record it is
            // logged and the sync goes on.
            if (args_.peerId > 0) {
                try {
                    if (deps_.recordLibraryUuid) {
                        co_await deps_.recordLibraryUuid(std::int32_t(args_.peerId), *uuid);
                    } else {
                        co_await native::updatePeerLibraryUuid(std::int32_t(args_.peerId), *uuid);
                    }
                } catch (...) {
                    log(QStringLiteral("PeerBookList: recording the library UUID failed: ") +
                        relayFailureText(std::current_exception()));
                }
                if (!self)
                    co_return;
            }
            runDetached(refreshFromHubCatalog());
        }
        const auto hash = manifestText(*manifest, "catalog_hash");
        // The stored hash belongs to the last catalogue saved whole. If the manifest names the
        // same one and books are on screen, fetching the pages is skipped; with an empty screen
        // they are fetched regardless.
        if (hash && !books_->empty()) {
            const auto stored = deps_.prefs.getString(catalogHashKey(args_.peerId));
            if (stored && *stored == QString::fromStdString(*hash)) {
                isRelayLoading_ = false;
                relayCatalogReady_ = true;
                emit changed();
                co_return;
            }
        }
        co_await fetchRelayPages(std::move(*manifest));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    log(QStringLiteral("Relay sync failed: ") + relayFailureText(failure));
    // The handler above may have caught a failure that came after the session was destroyed.
    if (self) {
        isRelayLoading_ = false;
        emit changed();
    }
}

// Asks for one page, polling the relay between tries so that an answer still in the mailbox can
// come in. Nothing is returned when the tries run out or the session is gone; callers tell the two
// apart by their own pointer.
QCoro::Task<std::optional<ordered_json>>
PeerCatalogueSession::requestRelayPage(std::optional<std::int64_t> cursor)
{
    QPointer self(this);
    for (int attempt = 1; attempt <= kRelayPageTries; ++attempt) {
        std::optional<ordered_json> page = co_await deps_.api.requestPeerPage(args_.peerId, cursor);
        if (!self)
            co_return std::nullopt;
        if (page)
            co_return page;
        if (attempt < kRelayPageTries) {
            // The count leaves out the first try: with three tries in all, the log would read 1/2
            // and then 2/2.
            log(QStringLiteral("Relay: page cursor=%1 retry %2/%3")
                    .arg(cursorText(cursor))
                    .arg(attempt)
                    .arg(kRelayPageTries - 1));
            co_await deps_.api.pollRelayNow();
            if (!self)
                co_return std::nullopt;
        }
    }
    co_return std::nullopt;
}

// Loads the catalogue named by the manifest, showing each page as it comes. Only a complete and
// saved result updates the stored hash and delta cursor. The manifest is held by value because it
// is read again after many waits.
QCoro::Task<void> PeerCatalogueSession::fetchRelayPages(ordered_json manifest)
{
    QPointer self(this);
    // Must come before any save, as the answer may forbid keeping this catalogue.
    learnKeeping(manifest);
    const auto totalIt = manifest.find("total_books");
    // A total that is missing or not a number reads as 0, which ends the fetch below and leaves
    // the screen as it is.
    const int total =
        totalIt != manifest.end() && totalIt->is_number() ? int(totalIt->get<double>()) : 0;
    relayTotalBooks_ = total;
    emit changed();
    if (total == 0) {
        isRelayLoading_ = false;
        emit changed();
        co_return;
    }

    ReplacementTurn turn(this);
    const auto preview = manifest.find("preview_books");
    // The preview only fills an empty screen; it would be a step back from books already shown.
    if (preview != manifest.end() && preview->is_array() && !preview->empty() && books_->empty()) {
        QCoro::Task<PeerBookChunk> decoding = chunkOfJson(*preview);
        PeerBookChunk chunk = co_await std::move(decoding);
        if (!self)
            co_return;
        // Checked again because another flow may have shown books while the preview was decoded.
        if (turn.latest() && books_->empty()) {
            showBooks(std::move(chunk));
            isLoading_ = false;
            showingHubCatalog_ = false;
            emit changed();
        }
    }

    std::size_t collected = 0;
    bool first = true;
    bool complete = false;
    std::optional<std::int64_t> cursor;
    // Ends as soon as a later replacement takes the turn, so pages of this fetch are not mixed
    // into another list.
    while (turn.latest()) {
        std::optional<ordered_json> page = co_await requestRelayPage(cursor);
        if (!self)
            co_return;
        // The pages that came before stay on screen, but complete remains false and nothing is
        // stored.
        if (!page) {
            log(QStringLiteral("Relay: page cursor=%1 failed after %2 tries")
                    .arg(cursorText(cursor))
                    .arg(kRelayPageTries));
            break;
        }
        const auto list = page->find("books");
        ordered_json books =
            list != page->end() && list->is_array() ? *list : ordered_json::array();
        // Items that are not maps read as empty maps: no title, so no book, but counted.
        QCoro::Task<PeerBookChunk> decoding = chunkOfJson(std::move(books));
        PeerBookChunk chunk = co_await std::move(decoding);
        if (!self)
            co_return;
        // The turn may have been lost while waiting for the page or decoding it.
        if (!turn.latest())
            break;
        const std::size_t received = chunk.received();
        collected += received;
        // As many books as one library may page in: what came is shown, not kept as whole.
        const bool bounded = collected >= deps_.maxPagedBooks;
        // With a total of 120 and pages of 50, the sums are 50, 100 and 150, so the third page
        // completes the catalogue. Reaching maxPagedBooks rules this out even if the total is met.
        complete = !bounded && total >= 1 && collected >= std::size_t(total);
        // The first page replaces what was on screen (preview, stored copy or hub list).
        if (first)
            showBooks(std::move(chunk));
        else
            appendBooks(std::move(chunk));
        turn.wrote();
        first = false;
        relayLoadedCount_ = int(collected);
        isLoading_ = false;
        showingHubCatalog_ = false;
        if (complete) {
            isRelayLoading_ = false;
            relayCatalogReady_ = true;
        }
        emit changed();
        if (complete)
            break;
        const auto next = page->find("next_cursor");
        // An empty page ends the loop even if it carries a cursor; otherwise a relay that keeps
        // sending such pages would hold it here.
        if (bounded || received == 0 || next == page->end() || !next->is_number_integer())
            break;
        cursor = next->get<std::int64_t>();
    }

    // Only a whole catalogue becomes the stored copy and stands for the catalogue's hash: a cut
    // fetch is shown, not kept.
    bool cached = false;
    // These conditions also cover the ones saveWhole checks. If it declined and returned 0,
    // waitForSave could return at once with the result of an earlier save.
    if (complete && turn.latest() && offlineCachingEnabled() && args_.peerId > 0) {
        const int serial = saveWhole();
        cached = co_await waitForSave(serial);
        if (!self)
            co_return;
    }
    const auto hash = manifestText(manifest, "catalog_hash");
    // Written only after the save succeeded. Otherwise the next tryRelaySync could find the hash
    // equal and skip the pages although the stored copy is older.
    if (cached && hash)
        deps_.prefs.setString(catalogHashKey(args_.peerId), QString::fromStdString(*hash));
    // The cursor comes from a reset answer in deltaSyncThenReload and holds only for a stored copy
    // at least that new, so it waits for the save.
    if (pendingDeltaCursor_ && cached && args_.peerId > 0) {
        const std::int64_t deltaCursor = *pendingDeltaCursor_;
        try {
            if (deps_.setDeltaCursor) {
                co_await deps_.setDeltaCursor(std::int32_t(args_.peerId), deltaCursor);
            } else {
                co_await native::setPeerDeltaCursor(std::int32_t(args_.peerId), deltaCursor);
            }
            log(QStringLiteral("PeerBookList: delta cursor %1 stored").arg(deltaCursor));
        } catch (...) {
            log(QStringLiteral("PeerBookList: storing the delta cursor failed: ") +
                relayFailureText(std::current_exception()));
        }
        if (!self)
            co_return;
        pendingDeltaCursor_.reset();
    }
    isRelayLoading_ = false;
    // A cut fetch also counts as ready, as its books can be browsed.
    if (collected > 0)
        relayCatalogReady_ = true;
    emit changed();
    if (collected > 0)
        emit message(QStringLiteral("success"), QStringLiteral("library_synced"), {});
}

// A negative id means no timer is running, so repeated calls do nothing.
void PeerCatalogueSession::stopPolling()
{
    if (pollTimer_ >= 0)
        deps_.timers.cancel(pollTimer_);
    pollTimer_ = -1;
}

// Starts polling afresh: an earlier timer is cancelled and the deadline is set from now, longer or
// shorter by the manual flag. The first tick comes one interval later.
void PeerCatalogueSession::startAdaptivePolling(bool manual)
{
    stopPolling();
    pollInFlight_ = false;
    pollTicks_ = 0;
    pollManual_ = manual;
    pollDeadline_ = now().addSecs(manual ? kManualPollLimit.count() : kAutomaticPollLimit.count());
    armPollTick();
}

// Each timer fires once and is armed again by its own callback.
void PeerCatalogueSession::armPollTick()
{
    QPointer<PeerCatalogueSession> alive(this);
    pollTimer_ = deps_.timers.start(std::chrono::milliseconds(kPollIntervalMs), [alive] {
        if (!alive)
            return;
        // Armed before the tick runs, so that stopPolling inside the tick cancels the new timer.
        // In the other order, polling would start again after it was stopped.
        alive->armPollTick();
        runDetached(alive->pollTick());
    });
}

// One poll of the mailbox followed by one request for the manifest. Polling ends when the manifest
// arrives or the deadline passes.
QCoro::Task<void> PeerCatalogueSession::pollTick()
{
    QPointer self(this);
    // Tested before the in-flight check, so a request that hangs cannot keep the timer going
    // beyond the deadline.
    if (now() > pollDeadline_) {
        stopPolling();
        log(QStringLiteral("Relay: polling timed out after ~%1min (wall-clock)")
                .arg(pollManual_ ? 3 : 1));
        isRelayLoading_ = false;
        emit changed();
        co_return;
    }
    // The timer does not wait for the request, so a slow poll can overlap several ticks; those are
    // skipped and not counted.
    if (pollInFlight_) {
        log(QStringLiteral("Relay: previous poll still in flight, skipping this tick"));
        co_return;
    }
    ++pollTicks_;
    pollInFlight_ = true;
    bool manifestArrived = false;
    try {
        co_await deps_.api.pollRelayNow();
        if (!self)
            co_return;
        std::optional<ordered_json> manifest = co_await deps_.api.requestPeerManifest(args_.peerId);
        if (!self)
            co_return;
        if (manifest) {
            manifestArrived = true;
            // Stopped before the pages are fetched, since that can outlast the interval and later
            // ticks would ask for the manifest again.
            stopPolling();
            if (isUnreachable(*manifest)) {
                isRelayLoading_ = false;
                pollInFlight_ = false;
                emit changed();
                co_return;
            }
            const auto uuid = manifestText(*manifest, "library_uuid");
            if (uuid && QString::fromStdString(*uuid) != effectiveNodeId()) {
                libraryUuid_ = QString::fromStdString(*uuid);
                runDetached(refreshFromHubCatalog());
            }
            co_await fetchRelayPages(std::move(*manifest));
            if (!self)
                co_return;
        }
    } catch (...) {
        // Before the manifest arrived, a failure is left to the next tick and the loading flag
        // stays. Afterwards no tick will come, so the flag has to be cleared here.
        if (self && manifestArrived) {
            isRelayLoading_ = false;
            emit changed();
        }
    }
    if (self)
        pollInFlight_ = false;
}

// Replaces any earlier subscription. A stream that cannot be opened is logged and leaves the page
// working without change events.
void PeerCatalogueSession::subscribeCatalogChanges()
{
    if (catalogStream_)
        catalogStream_->cancel();
    catalogStream_.reset();
    try {
        catalogStream_ = native::subscribeCatalogChanges();
        // The stream may deliver an event late, so its callback holds only a weak pointer.
        QPointer<PeerCatalogueSession> alive(this);
        catalogStream_->listen(
            [alive](const protocol::CoreCatalogChangedEvent& event) {
                if (alive)
                    alive->onCatalogChanged(event);
            },
            [](std::exception_ptr error) {
                log(QStringLiteral("PeerBookList: catalog change stream error: ") +
                    relayFailureText(error));
            });
    } catch (...) {
        catalogStream_.reset();
        log(QStringLiteral("PeerBookList: catalog change stream error: ") +
            relayFailureText(std::current_exception()));
    }
}

// Starts a delta sync when the event concerns this library, matched by peer id or by library UUID.
void PeerCatalogueSession::onCatalogChanged(const protocol::CoreCatalogChangedEvent& event)
{
    const bool byId = args_.peerId >= 1 && args_.peerId == event.peerId;
    const auto node = effectiveNodeId();
    // Both ids must be non-empty, or two unknown libraries would match each other.
    const bool byUuid = node && !node->isEmpty() && !event.peerLibraryUuid.empty() &&
                        *node == QString::fromStdString(event.peerLibraryUuid);
    if (!byId && !byUuid)
        return;
    // A stored copy this page wrote itself: what it shows already.
    if (event.deltaApplied && ownCopyEvents_ > 0) {
        --ownCopyEvents_;
        return;
    }
    // The event is dropped, not queued, while a sync or relay fetch is already bringing in the
    // catalogue.
    if (isSyncing_ || isRelayLoading_)
        return;
    runDetached(deltaSyncThenReload(event.peerId, true));
}

// Turns exceptions into an "error:threw:" text, so the caller has just one kind of outcome to
// examine.
QCoro::Task<std::string> PeerCatalogueSession::tryDelta(std::int64_t peerId)
{
    try {
        if (deps_.tryDelta) {
            std::string outcome = co_await deps_.tryDelta(std::int32_t(peerId));
            co_return outcome;
        }
        std::string outcome = co_await native::tryPeerCatalogDeltaDetailed(std::int32_t(peerId));
        co_return outcome;
    } catch (const std::exception& e) {
        co_return std::string("error:threw:") + e.what();
    } catch (...) {
        co_return std::string("error:threw:unknown");
    }
}

// Has the core apply the delta, then shows the stored copy it changed. If no delta was applied, a
// full sync follows when the caller asked for a fallback or the core demands a reset.
QCoro::Task<void> PeerCatalogueSession::deltaSyncThenReload(std::int64_t peerId,
                                                            bool fallbackOnFailure)
{
    QPointer self(this);
    if (peerId <= 0) {
        if (fallbackOnFailure)
            co_await syncBooks(false);
        co_return;
    }
    const std::string outcome = co_await tryDelta(peerId);
    if (!self)
        co_return;
    log(QStringLiteral("PeerBookList: delta for peer %1: %2")
            .arg(peerId)
            .arg(QString::fromStdString(outcome)));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    const bool applied = outcome.rfind("applied:", 0) == 0;
    const bool reset = outcome == "reset_required" || outcome.rfind("reset_required:", 0) == 0;
    if (reset) {
        // "reset_required:42" yields cursor 42. The bare word has no colon and sets none, and text
        // that is not a positive number is ignored.
        if (const auto colon = outcome.find(':'); colon != std::string::npos) {
            bool ok = false;
            const qint64 cursor = QString::fromStdString(outcome.substr(colon + 1)).toLongLong(&ok);
            if (ok && cursor > 0)
                pendingDeltaCursor_ = cursor;
        }
    }
    // A reset leads to a full sync even without fallbackOnFailure, because deltas cannot continue
    // from the present copy.
    if (!applied && (fallbackOnFailure || reset)) {
        runDetached(syncBooks(false));
        co_return;
    }
    if (!applied) {
        log(QStringLiteral("PeerBookList: delta not applied (") + QString::fromStdString(outcome) +
            QLatin1Char(')'));
        co_return;
    }
    // Taken only now, so replacements begun while the delta was being applied count as earlier.
    ReplacementTurn turn(this);
    try {
        std::optional<QString> synced;
        PeerBookChunk chunk = co_await readStoredCopy(synced);
        if (!self)
            co_return;
        if (turn.latest()) {
            showBooks(std::move(chunk));
            turn.wrote();
            // The stored copy is the whole catalogue: no page is missing. It may also have taken
            // the first load's turn (the core stored the copy while answering the first page):
            // the books are on screen, the page loads no more.
            totalBooks_ = int(books_->size());
            hasMore_ = false;
            allLoaded_ = true;
            lastSynced_ = synced;
            isLoading_ = false;
            showingHubCatalog_ = false;
            emit changed();
        }
        co_return;
    } catch (...) {
        log(QStringLiteral("PeerBookList: cache reload after delta failed: ") +
            relayFailureText(std::current_exception()));
    }
    // Reached only when reading the stored copy failed: the delta is applied but not on screen.
    if (self && fallbackOnFailure)
        runDetached(syncBooks(false));
}

} // namespace vellumora
