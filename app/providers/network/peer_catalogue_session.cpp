// A library's page: the session's state, its waits on the injected timers and the stored copy.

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

} // namespace

// Takes the table left by an earlier visit, if keeping is allowed, and shares it with the memory.
// Later changes to the list therefore reach the memory without another call.
PeerCatalogueSession::PeerCatalogueSession(Args args, Deps deps, QObject* parent)
    : QObject(parent), args_(std::move(args)), deps_(std::move(deps)), savedUrl_(args_.url),
      relayPeer_(args_.url.startsWith(QLatin1String("relay://")))
{
    const QString key = PeerCatalogueMemory::keyOf(args_.peerId, args_.url);
    if (deps_.memory && offlineCachingEnabled()) {
        if (auto seen = deps_.memory->find(key)) {
            // find returned a copy of the entry, so this move does not empty the one in the
            // memory.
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
    // Only the sync time has to be written back, as the table is shared. If the entry has been
    // pushed out meanwhile, this changes nothing.
    if (deps_.memory)
        deps_.memory->setLastSynced(PeerCatalogueMemory::keyOf(args_.peerId, args_.url),
                                    lastSynced_);
    // Waiting flows resume once the session is gone, find it gone and end.
    std::vector<std::coroutine_handle<>> waiting;
    for (auto it = sleepers_.begin(); it != sleepers_.end(); ++it) {
        // A timer left running would resume the same coroutine a second time.
        deps_.timers.cancel(it.key());
        waiting.push_back(it.value());
    }
    waiting.insert(waiting.end(), saveWaiters_.begin(), saveWaiters_.end());
    waiting.insert(waiting.end(), pagingWaiters_.begin(), pagingWaiters_.end());
    // Queued instead of resumed here: the members are still being torn down, and the flows'
    // QPointers become null only later in destruction.
    for (const auto handle : waiting)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

void PeerCatalogueSession::start()
{
    // Subscribed before loading, so that a change announced during the load is heard.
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

// A missing setting counts as on, one that throws as off. Once the library has refused keeping,
// the setting is not asked.
bool PeerCatalogueSession::offlineCachingEnabled() const
{
    if (catalogueNotKept_)
        return false;
    try {
        return deps_.offlineCaching ? deps_.offlineCaching() : true;
    } catch (...) {
        return false;
    }
}

// An id learned from a manifest takes precedence over the one the page was opened with.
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
    // Read before the append, so it is the row of the first new book: 50 when 50 were shown.
    const int first = int(books_->size());
    books_->append(std::move(chunk));
    emit booksAppended(first);
}

QCoro::Task<PeerBookChunk> PeerCatalogueSession::chunkOf(std::shared_ptr<const PeerBookList> list)
{
    if (!list || list->empty())
        return runOffLoop<PeerBookChunk>([] { return PeerBookChunk{}; });
    // The lambda owns the list, so it lives until the work is done even if the session goes first.
    return runOffLoop<PeerBookChunk>(
        [list = std::move(list)] { return PeerBookChunk::fromList(*list); });
}

QCoro::Task<PeerBookChunk> PeerCatalogueSession::chunkOfJson(ordered_json books)
{
    return runOffLoop<PeerBookChunk>(
        [books = std::move(books)] { return PeerBookChunk::fromJson(books); });
}

// Suspends on an injected timer and registers in sleepers_, so the destructor can find and end the
// wait.
QCoro::Task<void> PeerCatalogueSession::sleep(int ms)
{
    struct Awaiter
    {
        PeerCatalogueSession* session;
        int ms;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) const
        {
            // Shared because the callback needs the timer's id, which is known only once start has
            // returned.
            auto id = std::make_shared<int>(-1);
            QPointer<PeerCatalogueSession> alive(session);
            *id = session->deps_.timers.start(std::chrono::milliseconds(ms), [alive, id, handle] {
                // Taken out before resuming, so the destructor does not queue this handle again.
                // The flow is resumed even if the session is gone and must check that itself.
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

// Parks the caller until resumeAll runs on the same list. A wake-up promises nothing more, so
// callers test their condition again.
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
    // The list is emptied first, because a resumed flow may wait again and add itself while the
    // loop runs.
    auto waiting = std::exchange(waiters, {});
    for (const auto handle : waiting)
        handle.resume();
}

// Waits until a save with this serial or a later one has ended. If save 1 ends while 3 is awaited,
// it waits again; if 2 was replaced by 3, the end of 3 answers for 2. The result is that of the
// latest finished save.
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
    // 0 tells the caller that no save was started or queued.
    if (!offlineCachingEnabled() || args_.peerId <= 0)
        return 0;
    // Overwrites a snapshot still waiting its turn, so at most one save runs and one waits.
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
    // Leaves pendingSave_ null, so a value found there when the save ends means a newer request.
    runDetached(runSave(std::exchange(pendingSave_, nullptr), serial));
}

QCoro::Task<void> PeerCatalogueSession::runSave(std::shared_ptr<const PeerBookList> books,
                                                int serial)
{
    QPointer self(this);
    // Raised before the call, because the change event for this copy may arrive before the call
    // returns; onCatalogChanged uses the count to ignore it.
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
    // A failed save is taken to bring no event, so its count is withdrawn; otherwise a real change
    // would be ignored later.
    if (!ok && ownCopyEvents_ > 0)
        --ownCopyEvents_;
    // All results are set before the waiters resume, as waitForSave reads them at once. A resumed
    // flow may start another save or end the session, hence the checks after it.
    saveRunning_ = false;
    savedThrough_ = serial;
    lastSaveOk_ = ok;
    emit cacheSaved(ok);
    resumeAll(saveWaiters_);
    // The latest books asked for meanwhile go next; those asked before them are not sent.
    if (self && pendingSave_ && !saveRunning_)
        startSave();
}

} // namespace vellumora
