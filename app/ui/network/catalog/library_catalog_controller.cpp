/*
 * Drives the page of one hub library. A load fetches the profile, the catalogue and the held
 * ISBNs, then publishes them together, while the contact is unsealed on the side. One state word
 * for the page is worked out from the load flags, the follow status and the books. An opened book
 * goes to a sheet controller that shares the metadata cache and reports added books back into the
 * owned keys. The page can be closed during a wait, so coroutines that use members after a
 * co_await first check a QPointer to the controller.
 */
#include "ui/network/catalog/library_catalog_controller.h"

#include "platform/url_launcher.h"
#include "providers/book_refresh_notifier.h"
#include "providers/hub_directory_provider.h"
#include "providers/network/contact_unsealer.h"
#include "providers/network/safe_website_url.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/text/isbn_validator.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QtConcurrent/QtConcurrentRun>

namespace vellumora {

namespace {

// Takes the entries by value and moves them into the task, so the worker works on its own list and
// touches nothing of the controller.
QFuture<HubCatalogArrival> prepareHubCatalogAsync(std::vector<protocol::CoreCatalogEntry> entries,
                                                  std::int64_t nowMs)
{
    return QtConcurrent::run(prepareHubCatalog, std::move(entries), nowMs);
}

} // namespace

// `directory_` and `location_` are set from `deps_`, not from the moved-from parameter, which
// relies on `deps_` being declared before them. The model and the location label are children and
// die with the controller; the provider is not, hence the QPointer and the null checks.
LibraryCatalogController::LibraryCatalogController(Deps deps, QString nodeId, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), nodeId_(std::move(nodeId)),
      directory_(&deps_.directory), books_(new HubCatalogModel(this)),
      location_(new LocationLabelController(deps_.cities, this))
{
    // The body follows the follow state wherever it changes.
    connect(directory_, &HubDirectoryProvider::changed, this, &LibraryCatalogController::changed);
    // `matchCount` is read from the model, so it needs this signal when a search changes the
    // count.
    connect(books_, &HubCatalogModel::countChanged, this, &LibraryCatalogController::changed);
}

QString LibraryCatalogController::text(const char* key) const
{
    const QString k = QString::fromLatin1(key);
    // Without a translator the key itself is returned.
    return deps_.translate ? deps_.translate(k) : k;
}

QString LibraryCatalogController::title() const
{
    return profile_ ? profile_->displayName() : text("directory_catalog_title");
}

// The order of the checks is the priority: loading, then error, then the follow status. No status,
// or a provider that is gone, gives "locked" even when books were loaded; a status other than
// "pending" counts as following.
QString LibraryCatalogController::state() const
{
    if (loading_)
        return QStringLiteral("loading");
    if (error_)
        return QStringLiteral("error");
    const std::optional<QString> status =
        directory_ ? directory_->followStatusFor(nodeId_) : std::nullopt;
    if (status == QStringLiteral("pending"))
        return QStringLiteral("pending");
    if (!status)
        return QStringLiteral("locked");
    return books_->empty() ? QStringLiteral("empty") : QStringLiteral("list");
}

QString LibraryCatalogController::profileName() const
{
    return profile_ ? profile_->displayName() : QString();
}

QString LibraryCatalogController::profileInitial() const
{
    // Trimmed first, so that "  anna" gives "A" and not a space; a blank or missing name gives
    // "?".
    const QString name = profileName().trimmed();
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

QString LibraryCatalogController::website() const
{
    if (!profile_ || !profile_->website())
        return {};
    // A missing website and one that the check turns down both end as empty text, so
    // `openWebsite()` needs a single test.
    const std::optional<QUrl> url = safeWebsiteUrl(*profile_->website());
    return url ? url->toString() : QString();
}

bool LibraryCatalogController::hasContactSection() const
{
    const bool site = profile_ && profile_->website() && !profile_->website()->isEmpty();
    return site || !contactText().isEmpty();
}

QString LibraryCatalogController::followKey() const
{
    return profile_ && profile_->requiresApproval() ? QStringLiteral("directory_request")
                                                    : QStringLiteral("directory_follow");
}

// The text is reduced to its key first, because `ownedKeys_` holds keys and not ISBNs as
// published. One that yields no key counts as not owned.
bool LibraryCatalogController::ownsIsbn(const QString& isbn) const
{
    const QString key = IsbnValidator::key(isbn);
    return !key.isEmpty() && ownedKeys_.contains(key);
}

void LibraryCatalogController::start()
{
    runDetached(load());
}

void LibraryCatalogController::retry()
{
    // A pull during a load is dropped, not queued: `load()` has no guard of its own, and two runs
    // would overwrite each other's flags.
    if (!loadRunning_)
        runDetached(load());
}

QCoro::Task<void> LibraryCatalogController::load()
{
    QPointer self(this);
    loadRunning_ = true;
    // With books on screen `loading_` stays false, so `state()` keeps the list and `reloading()`
    // turns true instead.
    if (books_->empty()) {
        loading_ = true;
        error_.reset();
    }
    emit changed();
    FfiService& ffi = deps_.ffi;
    ApiService& api = deps_.api;
    // A copy in the coroutine frame, which stays valid across the waits even if the controller
    // goes.
    const QString nodeId = nodeId_;
    // Read once, before fetching, so that all books are judged new or not against the same
    // instant.
    const std::int64_t nowMs =
        (deps_.clock ? deps_.clock() : QDateTime::currentDateTimeUtc()).toMSecsSinceEpoch();
    std::optional<QString> failure;
    try {
        const std::optional<protocol::CoreHubProfile> profile =
            co_await ffi.hubDirectoryGetProfile(nodeId);
        if (!self)
            co_return;
        std::vector<protocol::CoreCatalogEntry> entries =
            co_await ffi.hubDirectoryGetCatalog(nodeId);
        if (!self)
            co_return;
        // Sorting, search keys and the ISBN keys are made off the event loop.
        QFuture<HubCatalogArrival> preparing = prepareHubCatalogAsync(std::move(entries), nowMs);
        HubCatalogArrival arrival = co_await preparing;
        if (!self)
            co_return;
        const QStringList keys = arrival.keys;
        const QSet<QString> held = co_await api.findCataloguedIsbns(keys);
        if (!self)
            co_return;
        // The load changes profile, owned keys and rows only from here on, after its last
        // co_await. One that fails while waiting leaves the earlier three as they were.
        profile_ =
            profile ? std::optional<HubProfile>(HubProfile::fromCore(*profile)) : std::nullopt;
        if (profile_)
            location_->setLocation(profile_->locationCountry(), profile_->locationCityId());
        ownedKeys_ = held;
        books_->setRows(std::move(arrival.rows));
        error_.reset();
        // Detached, so the books appear without waiting for the contact.
        runDetached(unsealContact());
    } catch (...) {
        // Everything is caught so that the code below still runs; otherwise `loadRunning_` would
        // stay true and block `retry()`.
        failure = ffi_policy::errorText(std::current_exception());
    }
    if (!self)
        co_return;
    // A failed reload keeps the books shown and says nothing.
    if (failure && books_->empty())
        error_ = failure;
    // Both flags fall before the signals, so a handler of `loadFinished` that calls `retry()` is
    // let through.
    loading_ = false;
    loadRunning_ = false;
    emit changed();
    emit loadFinished();
}

QCoro::Task<void> LibraryCatalogController::unsealContact()
{
    if (!directory_)
        co_return;
    QPointer self(this);
    unsealing_ = true;
    const ContactUnsealer unsealer(*directory_, deps_.log);
    const QString nodeId = nodeId_;
    const std::optional<QString> contact = co_await unsealer.contactOf(nodeId);
    if (!self)
        co_return;
    unsealing_ = false;
    // Finding no contact keeps the one already shown. `contactFinished` is sent either way,
    // because `contactSettled()` may be waiting for it.
    if (contact) {
        contact_ = contact;
        emit changed();
    }
    emit contactFinished();
}

QCoro::Task<void> LibraryCatalogController::contactSettled()
{
    // Waiting without this test would hang once the unsealing has ended, as the signal would
    // already be past.
    if (unsealing_)
        co_await qCoro(this, &LibraryCatalogController::contactFinished);
}

void LibraryCatalogController::toggleSearch()
{
    searchVisible_ = !searchVisible_;
    // Closing the search drops its query, or the list would stay filtered with no field to show
    // why.
    if (!searchVisible_)
        setSearchQuery(QString());
    emit changed();
}

void LibraryCatalogController::setSearchQuery(const QString& query)
{
    if (query == searchQuery_)
        return;
    searchQuery_ = query;
    books_->setQuery(query);
    emit changed();
}

void LibraryCatalogController::follow()
{
    runDetached(runFollow());
}

QCoro::Task<void> LibraryCatalogController::runFollow()
{
    if (!directory_)
        co_return;
    QPointer self(this);
    QPointer<HubDirectoryProvider> directory = directory_;
    // Read before the wait, so the message fits the request made even if a reload replaces the
    // profile meanwhile.
    const bool approval = profile_ && profile_->requiresApproval();
    const QString nodeId = nodeId_;
    const bool followed = co_await directory->follow(nodeId);
    if (!self || !directory)
        co_return;
    if (followed && !directory->actionError())
        deps_.snackBars.success(
            text(approval ? "directory_follow_request_sent" : "directory_follow_success"));
    else
        deps_.snackBars.error(text("directory_follow_error"));
}

void LibraryCatalogController::openWebsite()
{
    const QString address = website();
    if (!address.isEmpty())
        (deps_.launcher ? *deps_.launcher : UrlLauncher::instance()).launch(address);
}

void LibraryCatalogController::openBook(int position)
{
    const HubCatalogRow* row = books_->shownRow(position);
    if (!row || !directory_)
        return;
    // An open sheet is closed first, so `sheet_` never loses track of one still in use.
    closeSheet();
    QPointer self(this);
    BookRefreshNotifier* notifier = deps_.notifier;
    // The callbacks hold a QPointer because they may be called after the page has closed.
    // Borrowing stays off when the profile is missing or does not state it.
    HubBookSheetController::Deps sheet{
        .ffi = deps_.ffi,
        .directory = *directory_,
        .snackBars = deps_.snackBars,
        .cache = metadata_,
        .owned = [self](const QString& isbn) { return self && self->ownsIsbn(isbn); },
        .added =
            [self, notifier](const QString& isbn) {
                // The notifier is told even when this page is gone; only the owned mark needs the
                // controller.
                if (notifier)
                    notifier->refresh();
                if (!self)
                    return;
                const QString key = IsbnValidator::key(isbn);
                if (!key.isEmpty())
                    self->ownedKeys_.insert(key);
                emit self->changed();
            },
        .canBorrowBooks = deps_.canBorrowBooks,
        .translate = deps_.translate,
        .languageCode = deps_.language ? deps_.language() : QStringLiteral("en"),
        .lenderNodeId = nodeId_,
        .allowBorrowing = profile_ && profile_->allowBorrowing().value_or(false),
        .seed = books_->data(books_->index(position), HubCatalogModel::SeedRole).toDouble(),
    };
    // The sheet gets an entry by value, not the row, whose texts are views into a catalogue text
    // that a reload replaces.
    sheet_ = new HubBookSheetController(std::move(sheet), row->entry(), this);
    connect(sheet_, &HubBookSheetController::closeRequested, this,
            &LibraryCatalogController::closeSheet);
    emit sheetChanged();
}

void LibraryCatalogController::closeSheet()
{
    if (!sheet_)
        return;
    HubBookSheetController* old = sheet_;
    // Cleared and announced before the deletion, so bindings let go of the old sheet first.
    // `deleteLater()` is needed because the call may come from that sheet's own `closeRequested`
    // signal.
    sheet_ = nullptr;
    emit sheetChanged();
    old->deleteLater();
}

} // namespace vellumora
