// The peer library page's state as its view binds it: the bars, the views, the search and the
// empty and offline states.

#include "ui/network/peer_library/peer_library_controller.h"
#include "providers/network/safe_website_url.h"

#include "providers/hub_directory_provider.h"
#include "providers/theme_provider.h"
#include "ui/catalogue/list/status_badge_info.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/location/location_label_controller.h"
#include "ui/network/peer_library/peer_library_texts.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"
#include "utils/locale/number_format.h"

namespace vellumora {

// Members are built in their header order, not in the order written here: deps_ comes first
// because the later ones read deps_.clock, deps_.cities and deps_.directory after `deps` has been
// moved from. model_ is given borrow_, and shelfRows_ is given model_, so moving a declaration in
// the header can hand out an object that is not built yet. `session` must not be null, since it is
// read at once.
PeerLibraryController::PeerLibraryController(Deps deps, PeerCatalogueSession* session, Args args,
                                             QObject* parent)
    : QObject(parent), deps_(std::move(deps)), session_(session), args_(std::move(args)),
      model_(session->books(), borrow_, deps_.clock), shelfRows_(model_),
      prompts_(new ViewPrompts(this)), location_(new LocationLabelController(deps_.cities, this)),
      directory_(deps_.directory)
{
    // As a QObject child the session is deleted with the page, so the caller must not delete it.
    session_->setParent(this);
    model_.setCoverBase(session_->effectiveUrl());
    // The address in use can differ after each change, so the cover base is renewed before
    // changed() makes the view read again.
    connect(session_, &PeerCatalogueSession::changed, this, [this] {
        model_.setCoverBase(session_->effectiveUrl());
        emit changed();
    });
    // A replaced table gives the old row positions a new meaning. The serial moves on first, which
    // marks the carousel's stored positions as outdated before a new choice is queued.
    connect(session_, &PeerCatalogueSession::booksReplaced, this, [this] {
        ++tableSerial_;
        model_.tableReplaced(queryForUpdates());
        queueCarouselSelection();
    });
    // Appending keeps the earlier positions, so tableSerial_ stays as it is and the strip remains
    // usable until its new choice is ready.
    connect(session_, &PeerCatalogueSession::booksAppended, this, [this](int first) {
        model_.tableAppended(std::size_t(first), queryForUpdates());
        queueCarouselSelection();
    });
    connect(session_, &PeerCatalogueSession::message, this, &PeerLibraryController::showMessage);
    connect(&deps_.settings, &ThemeProvider::changed, this, &PeerLibraryController::changed);
    RecentlyAddedCarouselController::Deps carouselDeps{
        .settings = deps_.settings,
        .snackBars = deps_.snackBars,
        .translate =
            [this](const QString& key) { return deps_.translate ? deps_.translate(key) : key; },
        .openIndex = [this](int index) { openCarouselBook(index); },
    };
    // Set only when there is a clock; assigning an empty function would overwrite whatever default
    // the carousel's own Deps has.
    if (deps_.clock)
        carouselDeps.clock = deps_.clock;
    carousel_ = new RecentlyAddedCarouselController(RecentlyAddedCarouselController::Scope::PeerLib,
                                                    std::move(carouselDeps), this);
    if (!args_.initialSearch.isEmpty()) {
        // The search field opens with the text; the next update of the books applies it.
        isSearching_ = true;
        searchText_ = args_.initialSearch;
    }
}

PeerLibraryController::~PeerLibraryController() = default;

QString PeerLibraryController::text(const char* key) const
{
    // Without a translator the key itself is shown.
    const QString k = QString::fromLatin1(key);
    return deps_.translate ? deps_.translate(k) : k;
}

QString PeerLibraryController::queryForUpdates() const
{
    // With the search closed the model is rebuilt for an empty query, so an update of the books
    // shows them all.
    return isSearching_ ? searchText_ : QString();
}

void PeerLibraryController::showMessage(const QString& kind, const QString& key,
                                        const QString& detail)
{
    // A detail, such as an error's text, is joined to the message through the translated label
    // pattern; without one the message stands alone.
    const QString message = detail.isEmpty() ? deps_.translate(key)
                                             : LabelText::join(deps_.translate(LabelText::kKey),
                                                               deps_.translate(key), detail);
    // Any kind other than "error" is shown as a success.
    if (kind == QLatin1String("error"))
        deps_.snackBars.error(message);
    else
        deps_.snackBars.success(message);
}

void PeerLibraryController::open()
{
    // The view may call this more than once; only the first call starts the session and the side
    // loads.
    if (opened_)
        return;
    opened_ = true;
    session_->start();
    // Books remembered from an earlier visit are there before any update.
    queueCarouselSelection();
    runDetached(loadHubContactInfo());
    runDetached(loadPendingBorrowRequests());
}

void PeerLibraryController::goBack()
{
    if (deps_.back)
        deps_.back();
}

void PeerLibraryController::toggleSearch()
{
    // Closing drops the text and runs the model with an empty query, so that the full list comes
    // back.
    if (isSearching_) {
        isSearching_ = false;
        searchText_.clear();
        emit changed();
        model_.search(QString());
        return;
    }
    // Opening changes no rows yet, as the text is still empty. The books not loaded so far are
    // fetched only while the library is online; otherwise the search covers just what is already
    // here.
    isSearching_ = true;
    emit changed();
    // The search covers the whole catalogue.
    if (!session_->allLoaded() && session_->isOnline())
        runDetached(session_->loadAllRemainingBooks());
}

void PeerLibraryController::editSearch(const QString& text)
{
    // The same text is skipped only if the model also reports itself sorted; if it does not, the
    // search runs again with the unchanged text.
    if (text == searchText_ && model_.sorted())
        return;
    searchText_ = text;
    emit changed();
    model_.search(text);
}

void PeerLibraryController::refresh()
{
    runDetached(session_->syncBooks(true));
}

void PeerLibraryController::retry()
{
    runDetached(session_->loadCachedBooksFirst());
}

void PeerLibraryController::loadMore()
{
    runDetached(session_->loadMoreBooks());
}

void PeerLibraryController::cycleView()
{
    // The order is grid, shelf, list and back to grid. This steps the stored choice, which mode()
    // may override.
    switch (viewMode_) {
    case ViewMode::coverGrid:
        viewMode_ = ViewMode::shelf;
        break;
    case ViewMode::shelf:
        viewMode_ = ViewMode::list;
        break;
    case ViewMode::list:
        viewMode_ = ViewMode::coverGrid;
        break;
    }
    emit changed();
}

// With peer covers turned off the answer is the shelf whatever was chosen. viewMode_ is left
// alone, so the user's choice returns when covers are turned on again.
PeerLibraryController::ViewMode PeerLibraryController::mode() const
{
    return deps_.settings.peerCoverDisplayEnabled() ? viewMode_ : ViewMode::shelf;
}

QString PeerLibraryController::viewMode() const
{
    // The list case leaves the switch so that the function ends in a return for every value;
    // viewIcon() is built the same way and must gain a case together with this one.
    switch (mode()) {
    case ViewMode::coverGrid:
        return QStringLiteral("coverGrid");
    case ViewMode::shelf:
        return QStringLiteral("shelf");
    case ViewMode::list:
        break;
    }
    return QStringLiteral("list");
}

QString PeerLibraryController::viewIcon() const
{
    switch (mode()) {
    case ViewMode::coverGrid:
        return QStringLiteral("view_module");
    case ViewMode::shelf:
        return QStringLiteral("view_day");
    case ViewMode::list:
        break;
    }
    return QStringLiteral("view_list");
}

bool PeerLibraryController::viewSwitchShown() const
{
    // The switch would do nothing visible with covers off, because mode() then stays on the shelf.
    return !isSearching_ && deps_.settings.peerCoverDisplayEnabled();
}

bool PeerLibraryController::canBorrowBooks() const
{
    return deps_.settings.canBorrowBooks();
}

bool PeerLibraryController::syncBusy() const
{
    return session_->isSyncing() || session_->isRefreshingInBackground();
}

QString PeerLibraryController::bodyState() const
{
    // Loading is tested first, so the offline view cannot flash up while the first load is still
    // running.
    if (session_->isLoading())
        return QStringLiteral("loading");
    // The offline view needs all four conditions. A single remembered book, or a relay load under
    // way, is enough to show the content instead.
    if (!session_->isOnline() && !session_->offlineCachingEnabled() && session_->books().empty() &&
        !session_->isRelayLoading())
        return QStringLiteral("offline");
    return QStringLiteral("content");
}

QString PeerLibraryController::offlineReason() const
{
    return session_->catalogueNotKept() ? QStringLiteral("not_kept") : QString();
}

QString PeerLibraryController::listState() const
{
    // This asks the model, where bodyState() asks the session's own list. Books already there win
    // over a relay load, so "connecting" appears only while the count is zero.
    if (model_.count() > 0)
        return QStringLiteral("books");
    if (session_->isRelayLoading())
        return QStringLiteral("connecting");
    return QStringLiteral("empty");
}

QVariantMap PeerLibraryController::staleness() const
{
    QString icon;
    QString label;
    // The first match wins: a direct connection hides the relay, the relay hides the directory's
    // catalogue, and offline is what remains.
    if (session_->isOnline()) {
        icon = QStringLiteral("wifi");
        label = QStringLiteral("Wi-Fi");
    } else if (session_->isRelayLoading() || session_->relayCatalogReady()) {
        icon = QStringLiteral("cloud");
        label = QStringLiteral("Internet");
    } else if (session_->showingHubCatalog()) {
        icon = QStringLiteral("cloud");
        label = QStringLiteral("Annuaire");
    } else {
        icon = QStringLiteral("cloud_off");
        label = QStringLiteral("Offline");
    }
    QString note;
    // A background refresh takes the place of the relay's count, which otherwise reads like
    // 120/450.
    if (session_->isRefreshingInBackground())
        note = text("refreshing_library");
    else if (relayProgressShown())
        note = NumberFormat::count(session_->relayLoadedCount(), deps_.settings.locale()) +
               QLatin1Char('/') +
               NumberFormat::count(session_->relayTotalBooks(), deps_.settings.locale());
    const auto now = deps_.clock ? deps_.clock() : QDateTime::currentDateTime();
    return {{QStringLiteral("icon"), icon},
            {QStringLiteral("label"), label},
            {QStringLiteral("age"), peerStalenessText(session_->lastSynced(), now, deps_.translate,
                                                      deps_.settings.locale())},
            {QStringLiteral("note"), note}};
}

bool PeerLibraryController::relayProgressShown() const
{
    // The total must be above zero, which also keeps relayProgress() from dividing by zero.
    return session_->isRelayLoading() && session_->relayTotalBooks() > 0;
}

double PeerLibraryController::relayProgress() const
{
    if (!relayProgressShown())
        return 0;
    // 90 of 360 books gives 0.25. The cap holds the bar at 1.0 if more books arrive than the total
    // announced, as with 460 of 450.
    return std::min(1.0, double(session_->relayLoadedCount()) / session_->relayTotalBooks());
}

QVariantMap PeerLibraryController::banner() const
{
    // Without a profile the map holds only "shown", so the view must test that before it reads the
    // other entries.
    if (!hubProfile_)
        return {{QStringLiteral("shown"), false}};
    const HubProfile& profile = *hubProfile_;
    // A website that safeWebsiteUrl() refuses becomes empty text, just like a missing one.
    const auto website =
        profile.website() ? safeWebsiteUrl(*profile.website()) : std::optional<QUrl>();
    // The session's own total is preferred once it is at least 1; with a total of 0 and a profile
    // that says 320, the card shows 320.
    const qint64 count =
        session_->totalBooks() >= 1 ? qint64(session_->totalBooks()) : profile.bookCount();
    return {{QStringLiteral("shown"), true},
            {QStringLiteral("initial"), peerNameInitial(profile.displayName())},
            {QStringLiteral("name"), profile.displayName()},
            {QStringLiteral("bookCount"), count},
            {QStringLiteral("website"), website ? website->toString() : QString()},
            {QStringLiteral("contact"), hubContactInfo_.value_or(QString())}};
}

QString PeerLibraryController::shelfFooter() const
{
    // The footer, such as 50 / 320, is empty while a page is loading and once no more are left.
    if (!session_->hasMore() || session_->isLoadingMore())
        return {};
    const AppLocale locale = deps_.settings.locale();
    return NumberFormat::count(session_->books().size(), locale) + QStringLiteral(" / ") +
           NumberFormat::count(session_->totalBooks(), locale);
}

QVariantMap PeerLibraryController::statusBadge(const QString& value) const
{
    return statusBadgeInfo(deps_.settings, value);
}

void PeerLibraryController::handleBodyScroll(double y)
{
    // A strip the user has hidden has no collapsed state to follow, so scrolling leaves the
    // setting untouched.
    if (deps_.settings.carouselHiddenPeerLib())
        return;
    // Between 12 and 60 nothing changes, which keeps the strip from flickering around a single
    // limit: scrolling to 61 collapses it, going back to 30 leaves it collapsed, and 12 expands
    // it.
    if (y > 60)
        deps_.settings.setCarouselCollapsedPeerLib(true);
    else if (y <= 12)
        deps_.settings.setCarouselCollapsedPeerLib(false);
}

} // namespace vellumora
