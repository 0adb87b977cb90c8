/*
 * Drives the loans screen by turning what the local server, the loan repository and the hub
 * directory hold into rows for five list models, and by keeping the tab sets in step with the
 * settings. Every fetch passes through fetchAllData, which counts the run and reports its failure,
 * and fetchSteps, which does the reading. Each run takes a new generation number, and after an
 * await a coroutine first checks that the screen still exists and then that its number is still
 * the newest before it stores anything. Request records are kept raw, so rebuildRequests can make
 * the rows, counts and labels again without a fetch when the language, the tabs or the hub change.
 */
#include "ui/loans/lists/loans_controller.h"

#include "providers/library_change_feed.h"

#include "data/repositories/loan_repository.h"
#include "platform/timer_scheduler.h"
#include "providers/hub_directory_provider.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/app_exception.h"
#include "services/bridge/ffi_service_policy.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/loans/lists/borrowed_copy_model.h"
#include "ui/loans/lists/lent_loan_model.h"
#include "ui/loans/lists/loan_requests.h"
#include "ui/loans/lists/loan_rows_model.h"
#include "ui/loans/loans_errors.h"
#include "utils/async/detached.h"
#include "utils/covers/cover_url_resolver.h"
#include "utils/locale/label_text.h"

#include <QCoro/QCoroTimer>
#include <QDebug>

namespace vellumora {
namespace {

using Json = nlohmann::ordered_json;

// The role names have to match the keys that peerRow and hubRow insert; the received and the sent
// model share this one list.
QByteArrayList requestRoles()
{
    return {"key",      "hub",    "received",   "requestId",   "title",    "prefix", "peer",
            "peerLink", "status", "statusText", "statusColor", "coverUrl", "busy"};
}

QByteArrayList connectionRoles()
{
    return {"key", "connectionId", "name", "url"};
}

// The list a reply of the local server holds, or none when it holds something else.
std::optional<std::vector<Json>> requestListOf(const ApiResponse& reply)
{
    // An empty array still counts as a list, so "no requests" stays distinct from a reply of the
    // wrong shape, which readRequestLists treats as a failure for the two borrow lists.
    if (!reply.data.is_array())
        return std::nullopt;
    return std::vector<Json>(reply.data.begin(), reply.data.end());
}

} // namespace

// The dependencies are moved into deps_ first, and hub_ is then read from that member, not from
// the emptied parameter. The body sets both tab lists before applyLanguage, because that call
// rebuilds the requests and their labels are made from requestTabs_.
LoansController::LoansController(Deps deps, std::optional<QString> tab,
                                 std::optional<QString> status, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), hub_(deps_.hub), prompts_(new ViewPrompts(this)),
      lent_(new LentLoanModel(LoansTabs::lentFilter(status), this)),
      borrowed_(new BorrowedCopyModel(LoansTabs::borrowedFilter(status), this)),
      received_(new LoanRowsModel(requestRoles(), this)),
      sent_(new LoanRowsModel(requestRoles(), this)),
      connections_(new LoanRowsModel(connectionRoles(), this)), tabArg_(std::move(tab))
{
    // The clock has to be set before the first rebuildRequests, which calls it to drop old
    // requests. A caller may pass its own clock to fix the time.
    if (!deps_.now)
        deps_.now = [] { return QDateTime::currentDateTime(); };
    tabs_ = LoansTabs::mainTabs(switches());
    // With no tabs at all, value() gives an empty string instead of reading out of range;
    // disabled() then reports true and currentIndex() falls back to 0.
    currentTab_ = tabs_.value(LoansTabs::initialIndex(tabs_, tabArg_));
    requestTabs_ = LoansTabs::requestTabs(switches());
    currentRequestTab_ = requestTabs_.value(0);
    applyLanguage();
    connect(&deps_.settings, &ThemeProvider::changed, this, [this] {
        updateTabs();
        applyLanguage();
    });
    if (hub_)
        connect(hub_.data(), &HubDirectoryProvider::changed, this,
                &LoansController::onDirectoryChanged);
    // Noted before any directory change is handled, so a hub already registered when the screen
    // opens does not count as newly registered and cause a second fetch.
    hubRegistered_ = hub_ && hub_->config().has_value();
    rebuildRequests();
    startFetch(false);
    armTimer();
    if (deps_.subscribeNudges)
        deps_.subscribeNudges(nudges_, this, [this] { refreshSilently(); });
    if (deps_.changesElsewhere)
        connect(deps_.changesElsewhere, &LibraryChangeFeed::changedElsewhere, this,
                &LoansController::refreshSilently);
}

// A fetch still suspended is not waited for: it holds a QPointer to this object and ends at its
// next check. Only the timer and the nudge subscription are stopped here.
LoansController::~LoansController()
{
    // The id is 0 while the timer's callback runs, so a timer that has already fired is not
    // cancelled.
    if (timerId_)
        deps_.timers.cancel(timerId_);
    if (nudges_)
        nudges_->cancel();
}

QString LoansController::text(const char* key) const
{
    return deps_.translate(QString::fromLatin1(key));
}

QString LoansController::textOf(const QString& key) const
{
    return deps_.translate(key);
}

// The values are given by position, so their order has to follow the fields of
// LoansTabs::Switches. The third one is true only while a hub exists and holds a registration.
LoansTabs::Switches LoansController::switches() const
{
    const ThemeProvider& s = deps_.settings;
    return {s.networkDiscoveryEnabled(),
            s.remoteReachableEnabled(),
            hub_ && hub_->config().has_value(),
            s.canLendBooks(),
            s.canBorrowBooks(),
            s.connectionValidationEnabled()};
}

QStringList LoansController::tabLabels() const
{
    QStringList labels;
    for (const QString& key : tabs_)
        labels << textOf(QStringLiteral("tab_") + key);
    return labels;
}

// The current tab is kept by key, not by index. If the tabs are requests, lent, borrowed with lent
// open and requests goes away, lent stays open while currentIndex moves from 1 to 0. Only when the
// open tab itself disappears does the first remaining one take its place.
void LoansController::updateTabs()
{
    const QStringList tabs = LoansTabs::mainTabs(switches());
    const QStringList requestTabs = LoansTabs::requestTabs(switches());
    if (tabs != tabs_) {
        tabs_ = tabs;
        if (!tabs_.contains(currentTab_))
            currentTab_ = tabs_.value(0);
    }
    if (requestTabs != requestTabs_) {
        requestTabs_ = requestTabs;
        if (!requestTabs_.contains(currentRequestTab_))
            currentRequestTab_ = requestTabs_.value(0);
        // The labels are stored one for each request tab, so a new tab set needs new labels. The
        // rebuild also emits requestsChanged, which the request tab properties listen to.
        rebuildRequests();
    }
    emit tabsChanged();
}

void LoansController::onDirectoryChanged()
{
    // The registration may finish after the screen opened (it runs silently at start): the
    // requests tab comes with it, and the hub's requests are read at once.
    if (LoansTabs::mainTabs(switches()) != tabs_ ||
        LoansTabs::requestTabs(switches()) != requestTabs_)
        updateTabs();
    // Needed even after updateTabs, which rebuilds only when the request tabs differ; the hub's
    // lists may have changed while the tabs stayed as they were.
    rebuildRequests();
    const bool registered = hub_ && hub_->config().has_value();
    // Only the step from unregistered to registered starts a fetch. Later changes of a registered
    // directory just rebuild the rows, and a registration that goes and comes back fetches again.
    if (registered && !hubRegistered_)
        refreshSilently();
    hubRegistered_ = registered;
}

// The two book models translate for themselves, but request rows and request tab labels hold
// finished text and must be made again. Main tab labels are translated when read, so the signal is
// enough for them.
void LoansController::applyLanguage()
{
    const QLocale locale(deps_.settings.localeTag());
    lent_->setLanguage(deps_.translate, locale);
    borrowed_->setLanguage(deps_.translate, locale);
    rebuildRequests();
    emit tabsChanged();
}

void LoansController::selectTab(int index)
{
    // Selecting the tab already open emits nothing, which keeps a view that writes its index back
    // from setting off another round of signals.
    if (index < 0 || index >= tabs_.size() || tabs_[index] == currentTab_)
        return;
    currentTab_ = tabs_[index];
    emit tabsChanged();
}

void LoansController::selectRequestTab(int index)
{
    if (index < 0 || index >= requestTabs_.size() || requestTabs_[index] == currentRequestTab_)
        return;
    currentRequestTab_ = requestTabs_[index];
    emit requestsChanged();
}

void LoansController::openSettings()
{
    deps_.go(QStringLiteral("/settings"), {});
}

void LoansController::goToLibrary()
{
    deps_.go(QStringLiteral("/books"), {});
}

// --- Refreshing ---

void LoansController::armTimer()
{
    // The scheduler may still hold the callback when the screen is gone, so it captures a guarded
    // pointer and not this.
    QPointer self(this);
    timerId_ = deps_.timers.start(kRefreshPeriod, [self] {
        if (!self)
            return;
        // Each start covers one firing. The spent id is cleared first so that nothing cancels it
        // later, and armTimer then stores the id of the next round. The next period counts from
        // the firing, not from the end of the fetch.
        self->timerId_ = 0;
        self->refreshSilently();
        self->armTimer();
    });
}

void LoansController::refresh()
{
    startFetch(false);
}

void LoansController::pullRefresh()
{
    startFetch(false, true);
}

void LoansController::refreshSilently()
{
    // Any number of calls during a run set the same flag: three nudges while one fetch runs lead
    // to a single further fetch. It is queued and not dropped because the running fetch may have
    // read its data before the change was made.
    if (running_ > 0) {
        queued_ = true;
        return;
    }
    startFetch(true);
}

void LoansController::startFetch(bool silent, bool pulled)
{
    // Nobody holds the task. That works because fetchAllData catches what fetchSteps throws and
    // checks for itself whether the screen is still there.
    runDetached(fetchAllData(silent, pulled));
}

// Loud fetches do not wait for one another, so runs can overlap. For that reason progress is kept
// in counters and not flags: with two loud runs, loadingRuns_ goes 2, 1, 0 and isLoading stays
// true until the last one ends.
QCoro::Task<void> LoansController::fetchAllData(bool silent, bool pulled)
{
    QPointer self(this);
    // Raising the number makes every older run stale at once; those runs stop storing results but
    // still come back here to lower their counters.
    const quint64 generation = ++generation_;
    ++running_;
    if (!silent)
        ++loadingRuns_;
    if (pulled)
        ++pulledRuns_;
    if (!silent)
        emit loadingChanged();
    std::exception_ptr failure;
    try {
        co_await fetchSteps(silent, generation);
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing of this object may be touched before this check, not even the counters, as the
    // screen may have been closed during the await.
    if (!self)
        co_return;
    --running_;
    ++fetchCount_;
    // A silent run drops its failure and leaves the lists it did not reach as they were. A
    // superseded run brings no failure here from its reads, since fetchSteps returns before
    // rethrowing when its generation is old.
    if (failure && !silent)
        deps_.snackBars.error(LabelText::join(text(LabelText::kKey), text("snack_error_fetching"),
                                              ffi_policy::errorText(failure)));
    if (!silent)
        --loadingRuns_;
    if (pulled)
        --pulledRuns_;
    // Set after a failure too, and by silent runs as well, so loadingChanged below is emitted for
    // every run and not only for loud ones.
    hasLoaded_ = true;
    emit loadingChanged();
    // Waits until the last overlapping run has ended. The flag is cleared before the start, so a
    // nudge that arrives during the new run can queue one more.
    if (running_ == 0 && queued_) {
        queued_ = false;
        startFetch(true);
    }
}

QCoro::Task<void> LoansController::fetchSteps(bool silent, quint64 generation)
{
    // The reads that do not depend on each other run side by side: the loans, the borrowed
    // copies and the hub's lists start at once, beside the local server's requests (read one
    // after the other, the sent ones refreshed first on a silent fetch). The lists are replaced
    // in the order they stand on the page, each only while the screen is shown and no newer
    // fetch started; a failure of the requests or the loans ends the run there.
    QPointer self(this);
    // These references point to the services themselves and not to members of the screen, so the
    // reads can go on using them after it has closed.
    ApiService& api = deps_.api;
    const ThemeProvider& settings = deps_.settings;
    const bool network = settings.networkDiscoveryEnabled() || settings.remoteReachableEnabled();
    // A QCoro task starts running when it is created, not when it is awaited, so these three reads
    // are already under way while the requests are read below.
    QCoro::Task<QList<Loan>> readingLoans = deps_.loans.getLoans();
    QCoro::Task<Json> readingBorrowed =
        settings.canBorrowBooks() ? readBorrowedCopies(api) : noBorrowedCopies();
    QCoro::Task<void> loadingHub =
        hub_ && hub_->config() ? loadHubRequests(generation) : noHubRequests();

    std::exception_ptr failure;
    if (network) {
        try {
            RequestLists lists = co_await readRequestLists(api, silent);
            // The three lists are swapped together in one step, so the rows never mix the replies
            // of two fetches. If reading any of them failed, all three keep their former content.
            if (self && generation_ == generation) {
                incoming_ = std::move(lists.incoming);
                outgoing_ = std::move(lists.outgoing);
                pendingConnections_ = std::move(lists.pending);
                rebuildRequests();
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    QList<Loan> loans;
    try {
        loans = co_await std::move(readingLoans);
    } catch (...) {
        // The first failure wins: when both the requests and the loans fail, the user is told
        // about the requests.
        if (!failure)
            failure = std::current_exception();
    }
    // Awaited even when a failure is already noted, so the reads started above are finished before
    // this run ends. A failed read of the borrowed copies arrives here as an empty array and not
    // as an exception.
    const Json borrowed = co_await std::move(readingBorrowed);
    co_await std::move(loadingHub);
    // Comes before the rethrow on purpose: a fetch that a newer one has replaced ends quietly, and
    // only the newest can report a failure.
    if (!self || generation_ != generation)
        co_return;
    if (failure)
        std::rethrow_exception(failure);
    // Taken once, so the lent and the borrowed list are worked out for the same day even if
    // midnight passes while the rows are being made.
    const QDate today = deps_.now().date();
    std::vector<LentLoanModel::Row> rows = co_await lentRowsOf(std::move(loans), today);
    // Making the rows may give control back to the event loop, so the screen can have closed or a
    // newer fetch started since the last check.
    if (!self || generation_ != generation)
        co_return;
    lent_->setRows(std::move(rows));
    borrowed_->setCopies(borrowed, today);
}

QCoro::Task<std::vector<LentLoanModel::Row>> LoansController::lentRowsOf(QList<Loan> loans,
                                                                         QDate today)
{
    // Made a slice at a time, the event loop turning in between: ten thousand loans at once
    // would hold it up for longer than a frame.
    constexpr qsizetype kSlice = 1000;
    std::vector<LentLoanModel::Row> rows;
    rows.reserve(std::size_t(loans.size()));
    // With 2500 loans the slices are 0 to 999, 1000 to 1999 and 2000 to 2499, with two pauses
    // between them. Up to 1000 loans there is no pause at all.
    for (qsizetype start = 0; start < loans.size(); start += kSlice) {
        if (start > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        const qsizetype end = std::min(loans.size(), start + kSlice);
        for (qsizetype i = start; i < end; ++i)
            rows.push_back(LentLoanModel::rowOf(loans[i], today));
    }
    co_return rows;
}

// Static and given only the service, so it can outlive the screen. The borrow lists are strict and
// the connections lenient: a wrong shape in either borrow list fails the whole read, while pending
// peers without a "requests" array just count as none. An exception from any of the three calls
// still fails the read.
QCoro::Task<LoansController::RequestLists> LoansController::readRequestLists(ApiService& api,
                                                                             bool silent)
{
    if (silent) {
        // The server asks the lenders how the sent requests stand; a failure changes nothing.
        try {
            co_await api.syncOutgoingRequests();
        } catch (...) {
        }
    }
    const ApiResponse incoming = co_await api.getIncomingRequests();
    const ApiResponse outgoing = co_await api.getOutgoingRequests();
    const ApiResponse pending = co_await api.getPendingPeers();
    auto received = requestListOf(incoming);
    auto sent = requestListOf(outgoing);
    if (!received || !sent)
        throw AppException(QStringLiteral("The borrow requests did not come as lists"));
    RequestLists lists;
    lists.incoming = std::move(*received);
    lists.outgoing = std::move(*sent);
    if (pending.data.is_object()) {
        const auto it = pending.data.find("requests");
        if (it != pending.data.end() && it->is_array())
            lists.pending.assign(it->begin(), it->end());
    }
    co_return lists;
}

QCoro::Task<LoansController::Json> LoansController::readBorrowedCopies(ApiService& api)
{
    std::exception_ptr failure;
    try {
        const ApiResponse reply = co_await api.getBorrowedCopies();
        // Checked inside the try, so a reply that reports an error ends in the same log line and
        // empty array as a call that throws.
        LoansErrors::failUnlessSuccess(reply);
        // A successful reply without a "loans" array also gives an empty array, so the caller gets
        // an array in every case.
        Json loans = Json::array();
        if (reply.data.is_object() && reply.data.contains("loans") &&
            reply.data["loans"].is_array())
            loans = reply.data["loans"];
        co_return loans;
    } catch (...) {
        failure = std::current_exception();
    }
    qDebug().noquote() << "Could not fetch borrowed books: " + ffi_policy::errorText(failure);
    co_return Json::array();
}

QCoro::Task<LoansController::Json> LoansController::noBorrowedCopies()
{
    co_return Json::array();
}

QCoro::Task<void> LoansController::noHubRequests()
{
    co_return;
}

// Must be called with a hub present, which fetchSteps checks; the first load starts before
// anything is awaited. It then looks up which requested books are in the library and rebuilds the
// rows.
QCoro::Task<void> LoansController::loadHubRequests(quint64 generation)
{
    QPointer self(this);
    // A copy in the coroutine itself, because hub_ belongs to the screen and cannot be read once
    // that is gone. It also turns null if the directory goes first.
    QPointer<HubDirectoryProvider> hub = hub_;
    // Both loads are under way before either is awaited; each keeps its list when it fails.
    QCoro::Task<void> receiving = hub->loadIncomingHubRequests();
    QCoro::Task<void> sending = hub->loadOutgoingHubRequests();
    try {
        co_await std::move(receiving);
    } catch (...) {
    }
    try {
        co_await std::move(sending);
    } catch (...) {
    }
    if (!self || !hub || generation_ != generation)
        co_return;
    const QStringList isbns =
        LoanRequests::hubIsbns(hub->incomingHubRequests(), hub->outgoingHubRequests());
    QHash<QString, qint64> ids;
    for (const QString& isbn : isbns) {
        const std::optional<Book> book = co_await deps_.api.findBookByIsbn(isbn);
        // Checked after every lookup, since the loop awaits once per ISBN and uses deps_ again on
        // its next turn.
        if (!self || generation_ != generation)
            co_return;
        if (book && book->id())
            ids.insert(isbn, *book->id());
    }
    // The map is built aside and replaced whole, so readers never see it half filled. An ISBN
    // without a book, or whose book has no id, is simply absent from it.
    hubBookIds_ = std::move(ids);
    rebuildRequests();
}

// --- Rows of the requests tab ---

QVariantMap LoansController::peerRow(const Json& record, bool received) const
{
    const QString id = LoanRequests::idText(record);
    const QString status = LoanRequests::statusOf(record);
    const QString peerUrl = LoanRequests::textOf(record, "peer_url");
    // The name becomes a link only when the build has the peer page, the record carries a
    // whole-number peer id and the address is not empty; one of these missing leaves plain text.
    const bool hasPeer =
        record.is_object() && record.contains("peer_id") && record["peer_id"].is_number_integer();
    const auto cover = CoverUrlResolver::resolveForLocal(LoanRequests::textOf(record, "cover_url"),
                                                         LoanRequests::textOf(record, "book_isbn"));
    QVariantMap row;
    row.insert(QStringLiteral("key"), QStringLiteral("request_") + id);
    row.insert(QStringLiteral("hub"), false);
    row.insert(QStringLiteral("received"), received);
    row.insert(QStringLiteral("requestId"), id);
    row.insert(QStringLiteral("title"),
               LoanRequests::textOf(record, "book_title", text("unknown")));
    row.insert(QStringLiteral("prefix"),
               LabelText::join(text(LabelText::kKey),
                               received ? text("request_from") : text("request_to"), QString()));
    row.insert(QStringLiteral("peer"), LoanRequests::textOf(record, "peer_name", text("unknown")));
    row.insert(QStringLiteral("peerLink"), deps_.peerLibraryShown && hasPeer && !peerUrl.isEmpty());
    row.insert(QStringLiteral("status"), status);
    row.insert(QStringLiteral("statusText"), textOf(QStringLiteral("status_") + status));
    row.insert(QStringLiteral("statusColor"), LoanRequests::statusColor(status));
    row.insert(QStringLiteral("coverUrl"), cover.value_or(QString()));
    // Read when the row is made, so a change of updatingIds_ shows only after the next
    // rebuildRequests.
    row.insert(QStringLiteral("busy"), updatingIds_.contains(id));
    return row;
}

// Fills the same roles as peerRow so that both kinds can stand in one list. The "hub_request_"
// prefix keeps them apart: peer request 7 is "request_7" and hub request 7 is "hub_request_7",
// although both show 7 as their requestId.
QVariantMap LoansController::hubRow(const protocol::CoreHubBorrowRequest& request,
                                    bool received) const
{
    const QString status = QString::fromStdString(request.status);
    RequestRef ref;
    ref.hub = true;
    ref.hubRequest = request;
    const QString title = requestTitle(ref);
    // The other side is the requester of a received request and the lender of a sent one. Without
    // a display name, or with an empty one, the node id is shown so that the row still names
    // someone.
    const std::optional<std::string>& shownName =
        received ? request.requesterDisplayName : request.lenderDisplayName;
    const std::string& node = received ? request.requesterNodeId : request.lenderNodeId;
    QVariantMap row;
    row.insert(QStringLiteral("key"), QStringLiteral("hub_request_%1").arg(request.id));
    row.insert(QStringLiteral("hub"), true);
    row.insert(QStringLiteral("received"), received);
    row.insert(QStringLiteral("requestId"), QString::number(request.id));
    row.insert(QStringLiteral("title"), title);
    row.insert(QStringLiteral("prefix"),
               LabelText::join(text(LabelText::kKey),
                               received ? text("request_from") : text("request_to"), QString()));
    row.insert(QStringLiteral("peer"),
               QString::fromStdString(shownName && !shownName->empty() ? *shownName : node));
    row.insert(QStringLiteral("peerLink"), false);
    row.insert(QStringLiteral("status"), status);
    row.insert(QStringLiteral("statusText"), textOf(QStringLiteral("status_") + status));
    row.insert(QStringLiteral("statusColor"), LoanRequests::statusColor(status));
    row.insert(QStringLiteral("coverUrl"), QString());
    // The directory tracks running work under its own key, "hub_borrow_7" for request 7, which
    // differs from the row's key.
    row.insert(QStringLiteral("busy"),
               hub_ && hub_->isBusy(QStringLiteral("hub_borrow_%1").arg(request.id)));
    return row;
}

bool LoansController::hubListed(bool received) const
{
    if (!hub_ || !hub_->config())
        return false;
    // Counts what the hub holds, not the rows shown: requests too old to be listed still keep the
    // cleaning button available.
    return received ? !hub_->incomingHubRequests().empty() : !hub_->outgoingHubRequests().empty();
}

// Makes all three request models anew from what is held, then the labels from their row counts,
// and then emits requestsChanged. It reads no server, so it is cheap enough to call after any
// change of state. Every branch of the screen that alters the held lists, the language or the
// request tabs depends on it.
void LoansController::rebuildRequests()
{
    // One moment for all rows, so a request is not judged recent in one list and old in the other.
    const QDateTime now = deps_.now();
    std::vector<protocol::CoreHubBorrowRequest> hubReceived;
    std::vector<protocol::CoreHubBorrowRequest> hubSent;
    if (hub_ && hub_->config()) {
        hubReceived = hub_->incomingHubRequests();
        hubSent = hub_->outgoingHubRequests();
    }
    const auto rowsOf = [&](const std::vector<Json>& peers,
                            const std::vector<protocol::CoreHubBorrowRequest>& hubs,
                            bool received) {
        QList<QVariantMap> rows;
        for (const Json& record : peers)
            if (LoanRequests::isRecent(record, now))
                rows.append(peerRow(record, received));
        for (const auto& request : hubs)
            if (LoanRequests::isRecent(request, now))
                rows.append(hubRow(request, received));
        // Drops the swiped row. With no swipe pending hiddenKey_ is empty and matches nothing,
        // because every key starts with a prefix.
        rows.removeIf([this](const QVariantMap& row) {
            return row.value(QStringLiteral("key")).toString() == hiddenKey_;
        });
        return rows;
    };
    received_->setRows(rowsOf(incoming_, hubReceived, true));
    sent_->setRows(rowsOf(outgoing_, hubSent, false));
    // Cleared only after both lists were filtered. The hiding lasts for one rebuild: a request
    // that is still held shows up again at the next one.
    hiddenKey_.clear();

    QList<QVariantMap> connections;
    // Connection requests are not filtered by age, so each pending one gets a row.
    for (const Json& peer : pendingConnections_) {
        QVariantMap row;
        const QString id = LoanRequests::idText(peer);
        row.insert(QStringLiteral("key"), QStringLiteral("connection_") + id);
        row.insert(QStringLiteral("connectionId"), id);
        row.insert(QStringLiteral("name"), LoanRequests::textOf(peer, "name", text("unknown")));
        row.insert(QStringLiteral("url"), LoanRequests::textOf(peer, "url"));
        connections.append(row);
    }
    connections_->setRows(connections);

    // Has to follow the setRows calls, since the numbers come from the models. They count the
    // visible rows: five held requests of which two are too old give "(3)".
    QStringList labels;
    for (const QString& tab : requestTabs_) {
        if (tab == QLatin1String("received"))
            labels << text("tab_received") + QStringLiteral(" (%1)").arg(received_->count());
        else if (tab == QLatin1String("sent"))
            labels << text("tab_sent") + QStringLiteral(" (%1)").arg(sent_->count());
        else
            labels << text("tab_connections") + QStringLiteral(" (%1)").arg(connections_->count());
    }
    requestTabLabels_ = labels;
    emit requestsChanged();
}

// Finds a request by building each key again as peerRow and hubRow do, so a change of the key
// format has to be made in all of these places. Received requests are searched before sent ones
// and the first match is returned. The result is a copy, which stays valid across an await while a
// fetch replaces the lists.
std::optional<LoansController::RequestRef> LoansController::requestFor(const QString& key) const
{
    for (const bool received : {true, false}) {
        for (const Json& record : received ? incoming_ : outgoing_) {
            if (QStringLiteral("request_") + LoanRequests::idText(record) == key) {
                RequestRef ref;
                ref.received = received;
                ref.record = record;
                return ref;
            }
        }
    }
    if (hub_ && hub_->config()) {
        for (const bool received : {true, false}) {
            for (const auto& request :
                 received ? hub_->incomingHubRequests() : hub_->outgoingHubRequests()) {
                if (QStringLiteral("hub_request_%1").arg(request.id) == key) {
                    RequestRef ref;
                    ref.hub = true;
                    ref.received = received;
                    ref.hubRequest = request;
                    return ref;
                }
            }
        }
    }
    return std::nullopt;
}

QCoro::Task<bool> LoansController::confirm(QString title, QString message, QString confirmText,
                                           bool destructive)
{
    QVariantMap args;
    args.insert(QStringLiteral("title"), title);
    args.insert(QStringLiteral("message"), message);
    args.insert(QStringLiteral("confirmText"), confirmText);
    args.insert(QStringLiteral("cancelText"), text("cancel"));
    args.insert(QStringLiteral("destructive"), destructive);
    const std::optional<QVariant> answer =
        co_await prompts_->ask(QStringLiteral("confirm"), std::move(args));
    // A question closed without an answer counts as a refusal, so the caller goes on only after an
    // explicit yes.
    co_return answer && answer->toBool();
}

} // namespace vellumora
