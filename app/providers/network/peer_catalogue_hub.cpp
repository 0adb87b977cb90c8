// The hub directory's copy of a library's catalogue: a first picture when nothing else is on
// screen, merged into the list on screen otherwise.

#include "providers/network/peer_catalogue_session.h"

#include "providers/network/peer_hub_merge.h"
#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "utils/async/off_loop.h"
#include "utils/debug_log.h"

namespace vellumora {

using logging::log;
using protocol::CoreCatalogEntry;

namespace {

// The entries move into the job itself, so the conversion uses nothing of the session and can
// outlast a closed page.
QCoro::Task<PeerBookChunk> hubBooksOffLoop(std::vector<CoreCatalogEntry> entries)
{
    return runOffLoop<PeerBookChunk>(
        [entries = std::move(entries)] { return hubEntriesAsBooks(entries); });
}

// Works on a shared read-only snapshot, so the list on screen can be replaced while the merge
// runs.
QCoro::Task<std::optional<PeerBookChunk>> mergeOffLoop(std::shared_ptr<const PeerBookChunk> books,
                                                       std::vector<CoreCatalogEntry> entries)
{
    return runOffLoop<std::optional<PeerBookChunk>>(
        [books = std::move(books), entries = std::move(entries)] {
            return mergeHubCatalog(*books, entries);
        });
}

} // namespace

bool PeerCatalogueSession::usableNodeId(const std::optional<QString>& id)
{
    // An id such as "peer_12" is a local placeholder that the hub cannot be asked by; an empty id
    // is refused too.
    return id && !id->isEmpty() && !id->startsWith(QLatin1String("peer_"));
}

QCoro::Task<std::vector<CoreCatalogEntry>> PeerCatalogueSession::hubEntries(QString nodeId)
{
    if (deps_.hubCatalog) {
        std::vector<CoreCatalogEntry> entries = co_await deps_.hubCatalog(nodeId);
        co_return entries;
    }
    std::vector<CoreCatalogEntry> entries =
        co_await FfiService::instance().hubDirectoryGetCatalog(nodeId);
    co_return entries;
}

// Fills an empty page only. books_ is tested after the fetch and again after the conversion,
// because the stored copy or a live page may arrive during either wait and must not be overwritten
// by the hub's copy.
QCoro::Task<void> PeerCatalogueSession::loadHubCatalog()
{
    const auto node = effectiveNodeId();
    if (!usableNodeId(node))
        co_return;
    QPointer self(this);
    ReplacementTurn turn(this);
    try {
        std::vector<CoreCatalogEntry> entries = co_await hubEntries(*node);
        if (!self || entries.empty() || !books_->empty())
            co_return;
        QCoro::Task<PeerBookChunk> reading = hubBooksOffLoop(std::move(entries));
        PeerBookChunk chunk = co_await std::move(reading);
        if (!self || !turn.latest() || !books_->empty() || chunk.empty())
            co_return;
        showBooks(std::move(chunk));
        turn.wrote();
        // Marks the list as the hub's; runFirstLoad() clears this when it shows the stored copy or
        // a live first page.
        showingHubCatalog_ = true;
        lastSynced_ = nowText();
        isLoading_ = false;
        emit changed();
    } catch (...) {
        // The failure ends here, so runFirstLoad() can await this task and carry on with its other
        // sources.
        log(QStringLiteral("Hub catalog fallback failed: ") +
            ffi_policy::errorText(std::current_exception()));
    }
}

QCoro::Task<void> PeerCatalogueSession::refreshFromHubCatalog()
{
    const auto node = effectiveNodeId();
    if (!usableNodeId(node))
        co_return;
    QPointer self(this);
    ReplacementTurn turn(this);
    try {
        std::vector<CoreCatalogEntry> entries = co_await hubEntries(*node);
        // An empty hub catalogue leaves the list on screen as it is rather than clearing it.
        if (!self || entries.empty())
            co_return;
        // The merge works on the books on screen after the fetch.
        auto current = std::make_shared<const PeerBookChunk>(*books_);
        QCoro::Task<std::optional<PeerBookChunk>> merging =
            mergeOffLoop(std::move(current), std::move(entries));
        std::optional<PeerBookChunk> merged = co_await std::move(merging);
        // The merge used a snapshot: if another replacement came in meanwhile, its result is out
        // of date and is dropped. No merged list means there is nothing to show.
        if (!self || !merged || !turn.latest())
            co_return;
        showBooks(std::move(*merged));
        // showingHubCatalog_ keeps its value here, unlike in loadHubCatalog(), since the list is a
        // merge and not the hub's copy alone.
        turn.wrote();
        lastSynced_ = nowText();
        isRefreshingInBackground_ = false;
        emit changed();
    } catch (...) {
        log(QStringLiteral("Hub catalog refresh failed: ") +
            ffi_policy::errorText(std::current_exception()));
    }
}

} // namespace vellumora
