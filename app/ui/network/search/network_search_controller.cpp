/*
 * Searches the catalogues of the connected libraries for a text and sends a request for a book the
 * user picks from the hits. A search lists the libraries, lets workers fetch their catalogues,
 * matches the books off the event loop and joins the hits in the order of the library list.
 * generation_ marks the latest search or clear, so an outdated search writes no results. Each
 * coroutine may outlast the controller, so it holds a QPointer and tests it after waiting before
 * it uses members again. Match keys are kept per library address and reused while the same book
 * list comes back.
 */
#include "ui/network/search/network_search_controller.h"

#include "rules/peer_status.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/peers/peer_book_list.h"
#include "services/peers/peer_catalog_cache.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/async/off_loop.h"
#include "utils/async/scheduled_wait.h"
#include "utils/debug_log.h"
#include "utils/locale/label_text.h"

#include <QThreadPool>

#include <coroutine>
#include <stdexcept>
#include <utility>

namespace vellumora {

using nlohmann::ordered_json;

namespace {

// A missing member and one that is not text both read as empty, so odd entries in the list raise
// no exception.
QString peerText(const ordered_json& peer, const char* key)
{
    const auto it = peer.find(key);
    return it != peer.end() && it->is_string()
               ? QString::fromStdString(it->get_ref<const std::string&>())
               : QString();
}

// What one library's catalogue gave: its match keys (to keep while the list stays the same) and
// the matching books.
struct PeerMatches
{
    std::shared_ptr<const NetworkMatchKeys> keys;
    std::vector<NetworkSearchHit> hits;
};

// Hands a coroutine's catalogue list to the thread pool when the coroutine ends.
struct ReleaseBooksAtEnd
{
    // This is a reference, so the guard must be declared after the pointer it names: it then runs
    // first at the end and moves the pointer out while it still exists.
    std::shared_ptr<const PeerBookList>& books;
    ~ReleaseBooksAtEnd() { PeerCatalogCache::releaseOffLoop(std::move(books)); }
};

// Made outside the awaiting statement (see the build notes on coroutine captures). `read` holds
// the same books as `books`, in the form cheapest to read.
std::function<PeerMatches()> networkMatchJob(std::shared_ptr<const PeerBookList> read,
                                             std::shared_ptr<const NetworkMatchKeys> keys,
                                             QString query, QString peerName, std::int64_t peerId)
{
    // The job owns everything it reads and never touches the controller, so it can finish on its
    // thread after the page is gone.
    return [read = std::move(read), keys = std::move(keys), query = std::move(query),
            peerName = std::move(peerName), peerId]() {
        PeerMatches out;
        // Keys handed in are used as they are and must belong to the same books as `read`; without
        // them they are built here, still off the event loop.
        out.keys =
            keys ? keys
                 : std::make_shared<const NetworkMatchKeys>(network_search::matchKeysOf(*read));
        out.hits = network_search::matchingBooks(*read, *out.keys, query, peerName, peerId);
        return out;
    };
}

// Drops `keys` on the thread pool: the keys of a 100k-book catalogue are 200k strings, and
// freeing them would hold up the event loop for tens of milliseconds.
void releaseMatchKeysOffLoop(std::shared_ptr<const NetworkMatchKeys> keys)
{
    if (!keys)
        return;
    // Without a pool the keys are freed when the parameter goes away. With one, this drops a
    // single reference, so keys that a running job still holds live on.
    if (QThreadPool* pool = QThreadPool::globalInstance())
        pool->start([keys = std::move(keys)]() mutable { keys.reset(); });
}

// The text of a refused answer: its "error", else its status message, else its status.
QString refusalText(const ApiResponse& answer)
{
    if (answer.data.is_object()) {
        const auto it = answer.data.find("error");
        if (it != answer.data.end() && it->is_string())
            return QString::fromStdString(it->get_ref<const std::string&>());
    }
    if (answer.statusMessage && !answer.statusMessage->isEmpty())
        return *answer.statusMessage;
    // A refusal with neither text reads "HTTP 404", and one without a status code reads "HTTP 0".
    return QStringLiteral("HTTP %1").arg(answer.statusCode.value_or(0));
}

} // namespace

// --- NetworkSearchResults ---

int NetworkSearchResults::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a row has no children.
    return parent.isValid() ? 0 : static_cast<int>(hits_.size());
}

QVariant NetworkSearchResults::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= hits_.size())
        return {};
    const NetworkSearchHit& hit = hits_[std::size_t(index.row())];
    // Empty texts are replaced only as a row is read. The stored hit keeps its empty title, which
    // request() tests for.
    const auto orFixed = [this](const QString& text, const char* key) {
        if (!text.isEmpty())
            return text;
        const QString k = QString::fromLatin1(key);
        return translate_ ? translate_(k) : k;
    };
    switch (role) {
    case TitleRole:
        return orFixed(hit.title, "unknown_title");
    case AuthorRole:
        return orFixed(hit.author, "unknown_author");
    case LibraryRole:
        return orFixed(hit.peerName, "unknown_library");
    default:
        return {};
    }
}

QHash<int, QByteArray> NetworkSearchResults::roleNames() const
{
    return {{TitleRole, "title"}, {AuthorRole, "author"}, {LibraryRole, "library"}};
}

void NetworkSearchResults::reset(std::vector<NetworkSearchHit> hits)
{
    // Qt's views must be told before and after the swap, or they would keep indexes into the old
    // rows.
    beginResetModel();
    hits_ = std::move(hits);
    endResetModel();
}

// --- NetworkSearchController ---

struct NetworkSearchController::Run
{
    std::vector<Peer> peers;
    QString query;
    // The place of the next library nobody has taken; all workers of the search share it.
    std::size_t next = 0;
    // Each library's search by its place in the list: its answer is read and matched after its
    // slot went to the next library.
    std::vector<std::pair<std::size_t, QCoro::Task<std::vector<NetworkSearchHit>>>> searching;
};

// One of the request slots: freed once its library's answer is all in (reading a large catalogue
// takes about as long as receiving it) or once its search ended, whichever comes first.
class NetworkSearchController::RequestSlot
{
public:
    void free()
    {
        // Called when the answer is in and again when the search of that library ends; the second
        // call must do nothing.
        if (freed_)
            return;
        freed_ = true;
        // resume() runs the waiting worker right here, up to its next wait. The slot's state is
        // therefore settled first, and nothing is read from it afterwards.
        if (const std::coroutine_handle<> waiter = std::exchange(waiter_, {}))
            waiter.resume();
    }

    // Lets a worker wait for the slot. A slot already freed does not suspend it, as nobody would
    // wake it later. There is room for one waiter only, the worker that made the slot.
    struct Freed
    {
        RequestSlot& slot;
        bool await_ready() const noexcept { return slot.freed_; }
        void await_suspend(std::coroutine_handle<> waiter) { slot.waiter_ = waiter; }
        void await_resume() const noexcept {}
    };
    Freed freed() { return Freed{*this}; }

private:
    bool freed_ = false;
    std::coroutine_handle<> waiter_;
};

NetworkSearchController::NetworkSearchController(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps))
{
    results_.setTranslate(deps_.translate);
}

void NetworkSearchController::submit(const QString& text)
{
    runDetached(search(text));
}

void NetworkSearchController::clear()
{
    // A search still running writes nothing after this.
    ++generation_;
    loading_ = false;
    hasSearched_ = false;
    results_.reset({});
    emit changed();
}

void NetworkSearchController::requestRow(int row)
{
    // A negative row would turn into a huge position when converted; request() checks the upper
    // end.
    if (row >= 0)
        runDetached(request(std::size_t(row)));
}

QString NetworkSearchController::bodyState() const
{
    // Loading is tested first because results_ still holds the previous search's rows while a new
    // one runs.
    if (loading_)
        return QStringLiteral("loading");
    if (!hasSearched_)
        return QStringLiteral("prompt");
    return results_.rowCount() > 0 ? QStringLiteral("results") : QStringLiteral("none");
}

QString NetworkSearchController::noResultText() const
{
    return deps_.translate(QStringLiteral("network_search_no_match"))
        .replace(QStringLiteral("{query}"), searchedText_);
}

void NetworkSearchController::log(const QString& line) const
{
    if (deps_.log)
        deps_.log(line);
    else
        logging::log(line);
}

QCoro::Task<void> NetworkSearchController::search(QString text)
{
    // Blank text changes nothing, not even a search that is still running.
    if (text.trimmed().isEmpty())
        co_return;
    // Taking a new number outdates every earlier search: after its next check of generation_ it
    // ends without writing results.
    const std::uint64_t generation = ++generation_;
    loading_ = true;
    hasSearched_ = true;
    searchedText_ = text.trimmed();
    emit changed();

    QPointer self(this);
    ApiResponse listed;
    // The exception is kept and dealt with after the check below, because a catch block that used
    // members might run after the controller is gone.
    std::exception_ptr failure;
    try {
        QCoro::Task<ApiResponse> listing = deps_.peers();
        listed = co_await std::move(listing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != generation_)
        co_return;
    // The rows of an earlier search stay in place; only the loading state is taken back.
    if (failure || !listed.hasStatus(200)) {
        loading_ = false;
        emit changed();
        if (failure)
            deps_.snackBars.error(LabelText::join(deps_.translate(LabelText::kKey),
                                                  deps_.translate(QStringLiteral("search_failed")),
                                                  ffi_policy::errorText(failure)));
        co_return;
    }

    auto run = std::make_shared<Run>();
    run->query = text;
    // An answer without a "data" array counts as having no libraries, so the search goes on and
    // ends with no hits.
    const auto list = listed.data.is_object() ? listed.data.find("data") : listed.data.end();
    if (list != listed.data.end() && list->is_array()) {
        for (const auto& peer : *list) {
            // Only accepted libraries with an address are asked; the others cost no call.
            const QString url = peer.is_object() ? peerText(peer, "url") : QString();
            if (url.isEmpty() || !PeerStatus::isConnected(peer))
                continue;
            const auto id = peer.find("id");
            // A library whose id is missing or not a whole number is still asked, under the id 0.
            run->peers.push_back(
                {id != peer.end() && id->is_number_integer() ? id->get<std::int64_t>() : 0,
                 peerText(peer, "name"), url});
        }
    }
    // Every library is asked at once: the slowest one alone sets how long a search takes.
    std::vector<QCoro::Task<void>> workers;
    // The number of workers is the number of request slots. A QCoro task starts when it is made,
    // so the requests are under way before the first wait below.
    for (std::size_t i = 0; i < run->peers.size(); ++i)
        workers.push_back(askPeers(run));
    // The workers must end before run->searching is read: until then they may still append to it,
    // and a growing vector would invalidate the loop's references.
    for (auto& worker : workers)
        co_await std::move(worker);
    std::vector<std::vector<NetworkSearchHit>> hits(run->peers.size());
    // Hits go to their library's place in the list, so the order does not depend on who answers
    // first: if library 2 answers before library 0, its hits still come third.
    for (auto& [index, searching] : run->searching)
        hits[index] = co_await std::move(searching);
    if (!self || generation != generation_)
        co_return;
    std::vector<NetworkSearchHit> joined;
    for (auto& peerHits : hits)
        std::move(peerHits.begin(), peerHits.end(), std::back_inserter(joined));
    results_.reset(std::move(joined));
    loading_ = false;
    emit changed();
}

QCoro::Task<void> NetworkSearchController::askPeers(std::shared_ptr<Run> run)
{
    QPointer self(this);
    while (run->next < run->peers.size()) {
        // Taken and advanced without a wait in between, so no other worker on the event loop can
        // get the same library.
        const std::size_t index = run->next++;
        auto slot = std::make_shared<RequestSlot>();
        // The task is kept rather than awaited, since matching may go on after the slot is free;
        // search() collects its hits.
        run->searching.emplace_back(index, searchPeer(run->peers[index], run->query, slot));
        // If the answer came in during the call above, the slot is already free and the worker
        // goes straight on.
        co_await slot->freed();
        if (!self)
            co_return;
    }
}

QCoro::Task<std::vector<NetworkSearchHit>>
NetworkSearchController::searchPeer(Peer peer, QString query, std::shared_ptr<RequestSlot> slot)
{
    QPointer self(this);
    QCoro::Task<std::optional<PeerCatalogue>> asking =
        askPeer(peer, query, [slot] { slot->free(); });
    std::optional<PeerCatalogue> catalogue = co_await std::move(asking);
    // An answer that failed or timed out may never have reported itself as received; without this
    // the worker would wait forever and the search would never end.
    slot->free();
    if (!catalogue)
        co_return {};
    // matchPeer() would release both lists, but it cannot be called without the controller, so
    // that is done here.
    if (!self) {
        PeerCatalogCache::releaseOffLoop(std::move(catalogue->books));
        PeerCatalogCache::releaseOffLoop(std::move(catalogue->received));
        co_return {};
    }
    // The books are matched off the event loop.
    QCoro::Task<std::vector<NetworkSearchHit>> matching =
        matchPeer(peer, std::move(query), std::move(*catalogue));
    co_return co_await std::move(matching);
}

QCoro::Task<std::optional<NetworkSearchController::PeerCatalogue>>
NetworkSearchController::askPeer(Peer peer, QString query, std::function<void()> received)
{
    QPointer self(this);
    std::exception_ptr failure;
    std::optional<ApiResponse> answer;
    try {
        // The query goes along only with queryInCore, otherwise an empty text does; matchPeer()
        // matches the books in both cases.
        QCoro::Task<std::optional<ApiResponse>> waiting = withinTime(
            deps_.timers, kPeerTimeout,
            deps_.books(peer.url, deps_.queryInCore ? query : QString(), std::move(received)));
        answer = co_await std::move(waiting);
        // No answer within the time limit becomes an exception, so that it is logged and handled
        // like any other failure.
        if (!answer)
            throw std::runtime_error(
                (QStringLiteral("Peer ") + peer.name + QStringLiteral(" timed out")).toStdString());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    // One library's failure is only logged, and the hits of the others still appear.
    if (failure) {
        log(QStringLiteral("Error fetching books from peer ") + peer.name + QStringLiteral(": ") +
            ffi_policy::errorText(failure));
        co_return std::nullopt;
    }
    if (!answer->hasStatus(200))
        co_return std::nullopt;
    PeerCatalogue catalogue{PeerCatalogCache::booksOf(*answer), std::move(answer->receivedBooks)};
    // The lists may be the last references to a catalogue the cache let go of meanwhile: they
    // are freed on the thread pool, not here.
    answer->peerBooks.reset();
    // With no books there is nothing to match, so a job on the thread pool is spared.
    if (!catalogue.books || catalogue.books->empty()) {
        PeerCatalogCache::releaseOffLoop(std::move(catalogue.books));
        PeerCatalogCache::releaseOffLoop(std::move(catalogue.received));
        co_return std::nullopt;
    }
    co_return catalogue;
}

QCoro::Task<std::vector<NetworkSearchHit>>
NetworkSearchController::matchPeer(Peer peer, QString query, PeerCatalogue catalogue)
{
    QPointer self(this);
    std::shared_ptr<const PeerBookList> books = std::move(catalogue.books);
    std::shared_ptr<const PeerBookList> received = std::move(catalogue.received);
    // The two guards cover every way out of this coroutine, including the one where the controller
    // is gone.
    const ReleaseBooksAtEnd releaseBooks{books};
    const ReleaseBooksAtEnd releaseReceived{received};
    // This reference is used only before the wait. The entry is looked up again afterwards,
    // because another search may have changed the map in between.
    KeyCache& cached = keyCache_[peer.url];
    // Keys fit only the very list they were made from. An expired list locks to null and never
    // equals `books`, which askPeer() lets through only when it holds something.
    std::shared_ptr<const NetworkMatchKeys> keys =
        cached.list.lock() == books ? cached.keys : nullptr;
    // The received form is preferred for reading, while the key cache goes by the identity of
    // `books`.
    QCoro::Task<PeerMatches> matching = runOffLoop<PeerMatches>(networkMatchJob(
        received ? received : books, std::move(keys), std::move(query), peer.name, peer.id));
    PeerMatches matched = co_await std::move(matching);
    if (!self)
        co_return {};
    // Kept only for a list the catalogue cache hands out again; the core's filtered answers are
    // new lists each time.
    if (!deps_.queryInCore) {
        KeyCache& kept = keyCache_[peer.url];
        // Keys that were reused are the same object and need no release; only a set being replaced
        // is dropped off the event loop.
        if (kept.keys != matched.keys)
            releaseMatchKeysOffLoop(std::move(kept.keys));
        kept = {books, matched.keys};
    }
    co_return std::move(matched.hits);
}

QCoro::Task<void> NetworkSearchController::request(std::size_t row)
{
    if (row >= results_.hits().size())
        co_return;
    // Copied, since a new search or a clear may replace the rows while the request is on its way.
    const NetworkSearchHit hit = results_.hits()[row];
    QPointer self(this);
    std::exception_ptr failure;
    ApiResponse answer;
    try {
        QCoro::Task<ApiResponse> asking = deps_.requestBook(
            hit.peerId, hit.isbn, hit.title.isEmpty() ? QStringLiteral("Unknown") : hit.title);
        answer = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Joined with an empty detail, this is the common beginning of both error messages below.
    const QString connectionError =
        LabelText::join(deps_.translate(LabelText::kKey),
                        deps_.translate(QStringLiteral("connection_error")), QString());
    if (failure) {
        deps_.snackBars.error(connectionError + ffi_policy::errorText(failure));
        co_return;
    }
    // A refusal is no request sent.
    if (!answer.statusCode || *answer.statusCode >= 400) {
        // An answer without a status code ends here too; 404 is reported as an error, while 201
        // goes on to the success message.
        deps_.snackBars.error(connectionError + refusalText(answer));
        co_return;
    }
    deps_.snackBars.success(deps_.translate(QStringLiteral("request_sent_to")) +
                            QStringLiteral(" ") + hit.peerName);
}

} // namespace vellumora
