/*
 * Drives a list of books: it loads the catalogue, filters and orders it in the model, and carries
 * out what the user does with the rows. Loads go through fetchBooks, which replaces the model's
 * books and then applies the current filter and sort; changing a filter only reapplies it to the
 * books already held. The slots start coroutines detached, so the controller can be destroyed
 * while one waits, and each checks a QPointer before it touches members again. Pages opened
 * through the router answer with a value that decides whether the list is loaded again.
 */
#include "ui/catalogue/list/book_list_controller.h"

#include "data/repositories/book_repository.h"
#include "data/repositories/tag_repository.h"
#include "providers/book_refresh_notifier.h"
#include "providers/library_change_feed.h"
#include "providers/sort_preference_provider.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/translation_service.h"
#include "ui/catalogue/forms/added_book.h"
#include "ui/catalogue/list/catalogue_order_ahead.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/app_router.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"
#include "utils/locale/label_text.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QtConcurrent/QtConcurrentRun>

namespace vellumora {

namespace {

using vellumora::logging::log;

QString orNull(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("null");
}

} // namespace

BookListController::BookListController(Services services, std::optional<QString> initialTag,
                                       bool fromShelf, QString searchText, QObject* parent)
    : QObject(parent), s_(services), fromShelf_(fromShelf), shelfRows_(model_),
      picker_(services.settings), groups_(model_, services.settings), groupSheet_(services.settings)
{
    filter_.tag = std::move(initialTag);
    filter_.search = std::move(searchText);
    connect(&s_.notifier, &BookRefreshNotifier::changed, this,
            &BookListController::handleRefreshTrigger);
    // A change made elsewhere reloads quietly: the list stays in place while the books come.
    if (s_.changesElsewhere)
        connect(s_.changesElsewhere, &LibraryChangeFeed::changedElsewhere, this,
                [this] { runDetached(fetchBooks(true)); });
    // A new sort needs no read: the books already held are put in order again.
    connect(&s_.sort, &SortPreferenceProvider::changed, this, [this] {
        filterBooks();
        emit changed();
    });
    // Texts follow the language; the switches of the status menu and the view by collection
    // follow the settings.
    connect(&s_.settings, &ThemeProvider::changed, this, &BookListController::settingsChanged);
    lastGroupByCollections_ = s_.settings.groupByCollections();
    lastCollectionsEnabled_ = s_.settings.collectionsEnabled();
    lastLocale_ = s_.settings.locale();
    if (groupingWanted())
        viewMode_ = ViewMode::groupedCollections;
    // The carousel is a child of this controller, so its callbacks can hold `this`. The language
    // is read at each translation and therefore follows the settings.
    carousel_ = new RecentlyAddedCarouselController(
        RecentlyAddedCarouselController::Scope::OwnLib,
        {.settings = s_.settings,
         .snackBars = s_.snackBars,
         .translate =
             [this](const QString& key) {
                 return TranslationService::translate(s_.settings.locale(), key);
             },
         .openBook = [this](const Book& book) { runDetached(openBookNow(book)); }},
        this);
}

BookListController::~BookListController() = default;

QString BookListController::text(const char* key) const
{
    return TranslationService::translate(s_.settings.locale(), QString::fromLatin1(key));
}

void BookListController::start(const std::optional<QString>& locationTag,
                               const std::optional<QString>& status)
{
    bool filtered = false;
    // A tag given at construction wins over the one in the address. The filters are set before the
    // load starts, since the load applies them when the books arrive.
    if (!filter_.tag && locationTag) {
        filter_.tag = locationTag;
        filtered = true;
    }
    if (status) {
        filter_.status = status;
        filtered = true;
    }
    runDetached(fetchBooks());
    if (filtered)
        emit changed();
}

// Reads the books, the library settings and the shelves, prepares the order and the carousel's
// choice on worker threads, then hands both to their owners on this thread. A silent load leaves
// isLoading_ alone, so the list stays visible. A failure before the model is set keeps the earlier
// rows; it is logged, not thrown on to the caller.
QCoro::Task<void> BookListController::fetchBooks(bool silent)
{
    // The controller may be gone after any co_await, so the pointer is tested before members are
    // used again.
    QPointer<BookListController> self(this);
    // Whoever changed the catalogue may wait until the list shows it.
    BookRefreshNotifier::Load showing = s_.notifier.loadStarted();
    if (!silent) {
        isLoading_ = true;
        emit changed();
    }
    log("Fetching books with status: " + orNull(filter_.status) + ", tag: " + orNull(filter_.tag) +
        ", search: " + filter_.search + " (silent: " + (silent ? "true" : "false") + ")");
    try {
        // The three reads run side by side; the books take longest.
        QCoro::Task<QList<Book>> reading = s_.books.getBooks();
        QCoro::Task<ApiResponse> configuring = s_.api.getLibraryConfig();
        QCoro::Task<QList<Tag>> shelving = s_.tags.getTags();
        QList<Book> loaded = co_await std::move(reading);
        if (!self)
            co_return;
        const ApiResponse config = co_await std::move(configuring);
        if (!self)
            co_return;
        if (config.hasStatus(200)) {
            const auto& data = config.data;
            // Borrowed books are hidden only by an explicit false. A missing or non-boolean value
            // counts as true, and an answer other than 200 keeps the earlier setting.
            filter_.showBorrowed = !(data.is_object() && data.contains("show_borrowed_books") &&
                                     data["show_borrowed_books"].is_boolean() &&
                                     !data["show_borrowed_books"].get<bool>());
        }
        // Keys and the current order are made on a worker: 100,000 books never stall the page.
        const SortBy by = s_.sort.sortBy();
        const SortDir dir = s_.sort.sortDir();
        // The strip's choice is made beside them, from the books before any filter: one after
        // the other, it added its time to the page's first frame.
        const QDateTime now = QDateTime::currentDateTime();
        QFuture<CarouselSelection> choosing =
            QtConcurrent::run([loaded, now] { return CarouselSelection::select(loaded, now); });
        // The first load after start-up finds its order made while the window was built.
        std::optional<QFuture<BookListIndex>> ahead = CatalogueOrderAhead::take(loaded, by, dir);
        QFuture<BookListIndex> prepared = ahead ? *ahead : QtConcurrent::run([loaded, by, dir] {
            return BookListModel::prepare(loaded, by, dir);
        });
        // Awaited as futures without a value: awaiting the typed ones copies their results.
        QFuture<void> preparing(prepared);
        co_await preparing;
        QFuture<void> selecting(choosing);
        // One check after both waits is enough, because only local futures are touched between
        // them.
        co_await selecting;
        if (!self)
            co_return;
        // takeResult() moves the result out instead of copying it, and leaves the future invalid,
        // so each is taken once.
        BookListIndex index = prepared.takeResult();
        CarouselSelection selection = choosing.takeResult();
        // The carousel must get the books first: the next line moves the list away.
        carousel_->setBooks(loaded, std::move(selection));
        model_.setBooks(std::move(loaded), std::move(index));
        // The index was made for the sort read before the waits. This call uses the current one,
        // so a sort changed during the load still takes effect.
        filterBooks();
        if (!silent)
            isLoading_ = false;
        ++loadsDone_;
        emit changed();
        // Lets go of the load marker now that the rows are in place; held to the end of the
        // coroutine, it would also span the slower read of the shelves.
        showing = {};
        // Each load reads the memberships once; the filters then regroup without reading.
        if (viewMode_ == ViewMode::groupedCollections)
            runDetached(fetchCollectionGroups());
        // The shelves are read with every load, as the shelf filter's source of names. The
        // books do not wait for them: counting the books of each shelf takes a while in a
        // large library.
        const QList<Tag> tags = co_await std::move(shelving);
        Q_UNUSED(tags);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        if (!silent) {
            isLoading_ = false;
            emit changed();
        }
        log("Error loading books: " + QString::fromStdString(e.what()));
    }
}

// Applies filter and sort to the books in memory, without emitting changed(): callers do that once
// their own state is complete. Groups are rebuilt only when their memberships have been read;
// before that, fetchCollectionGroups is what supplies them.
void BookListController::filterBooks()
{
    log(QStringLiteral("🔍 _filterBooks: Starting with %1 books, _selectedStatus=%2")
            .arg(model_.books().size())
            .arg(orNull(filter_.status)));
    model_.apply(filter_, s_.sort.sortBy(), s_.sort.sortDir());
    if (viewMode_ == ViewMode::groupedCollections && groups_.hasMemberships())
        groups_.regroup();
}

void BookListController::setSearchQuery(const QString& text)
{
    if (text == filter_.search)
        return;
    filter_.search = text;
    filterBooks();
    emit changed();
}

void BookListController::handleRefreshTrigger()
{
    // Two loads follow one trigger: this one at once, and a silent one after kSilentReloadMs that
    // picks up what was not yet stored at the first.
    runDetached(fetchBooks());
    runDetached(silentReloadLater());
}

QCoro::Task<void> BookListController::silentReloadLater()
{
    QPointer<BookListController> self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(kSilentReloadMs));
    if (!self)
        co_return;
    log("🔄 Smart Refresh: Executing silent double-check...");
    co_await fetchBooks(true);
}

void BookListController::onResumed()
{
    runDetached(fetchBooks());
}

void BookListController::firstFrameShown()
{
    // The peers are synced for the first frame only; later calls return here.
    if (firstFrameSeen_)
        return;
    firstFrameSeen_ = true;
    if (s_.syncPeers)
        s_.syncPeers();
}

// Brings the filters in line with a new address. The two are treated differently: an address
// without a tag clears the tag filter, while one without a status keeps the status. With tag
// "maps" and status "read" set, an address naming neither leaves just "read".
void BookListController::checkLocation(const std::optional<QString>& tag,
                                       const std::optional<QString>& status)
{
    bool moved = false;
    if (tag != filter_.tag) {
        filter_.tag = tag;
        moved = true;
    }
    if (status && status != filter_.status) {
        filter_.status = status;
        moved = true;
    }
    if (moved) {
        filterBooks();
        emit changed();
    }
}

QString BookListController::viewMode() const
{
    switch (viewMode_) {
    case ViewMode::spineShelf:
        return QStringLiteral("spineShelf");
    case ViewMode::list:
        return QStringLiteral("list");
    case ViewMode::groupedCollections:
        return QStringLiteral("groupedCollections");
    case ViewMode::coverGrid:
        break;
    }
    return QStringLiteral("coverGrid");
}

void BookListController::setViewMode(const QString& mode)
{
    // Any other text, "groupedCollections" included, selects the cover grid; the grouped view is
    // chosen from the settings instead.
    const ViewMode next = mode == QLatin1String("spineShelf") ? ViewMode::spineShelf
                          : mode == QLatin1String("list")     ? ViewMode::list
                                                              : ViewMode::coverGrid;
    if (next == viewMode_)
        return;
    viewMode_ = next;
    emit changed();
}

bool BookListController::hasFilters() const
{
    // Borrowed books being hidden does not count as a filter, since that comes from the library's
    // settings and not from the list.
    return filter_.status || filter_.tag || !filter_.search.isEmpty();
}

bool BookListController::isZeroState() const
{
    // Looks at all loaded books, whereas showsEmptyState looks at the rows left after filtering.
    // With 200 books and a search that matches none, this is false and the other true; an empty
    // catalogue with a search set also shows the empty state.
    return model_.books().isEmpty() && !isLoading_ && !hasFilters();
}

bool BookListController::showsEmptyState() const
{
    return !isLoading_ && !isZeroState() && model_.count() == 0;
}

void BookListController::tapShelfPill()
{
    // A list opened from a shelf belongs to that shelf, so dropping its tag means going back to
    // the shelves. The filters stay as they are.
    if (fromShelf_) {
        if (s_.router)
            s_.router->navigate(QStringLiteral("/shelves"));
        return;
    }
    filter_.tag.reset();
    filterBooks();
    emit changed();
}

void BookListController::resetAllFilters()
{
    if (fromShelf_) {
        if (s_.router)
            s_.router->navigate(QStringLiteral("/shelves"));
        return;
    }
    filter_.status.reset();
    filter_.tag.reset();
    filter_.search.clear();
    filterBooks();
    emit changed();
}

void BookListController::chooseStatus(const QString& value)
{
    if (value == QLatin1String("clear"))
        filter_.status.reset();
    else
        filter_.status = value;
    filterBooks();
    emit changed();
}

void BookListController::chooseSort(const QString& action)
{
    // Reordering by hand works within one shelf, so without a tag the request is ignored. It
    // switches to the list view and leaves the stored sort alone.
    if (action == QLatin1String("manualReorder")) {
        if (!filter_.tag)
            return;
        isReordering_ = true;
        viewMode_ = ViewMode::list;
        emit changed();
        return;
    }
    // "titleDesc" gives title and descending. Text that does not begin with "title" means author,
    // and text that does not end in "Desc" means ascending.
    const SortBy by = action.startsWith(QLatin1String("title")) ? SortBy::title : SortBy::author;
    const SortDir dir = action.endsWith(QLatin1String("Desc")) ? SortDir::desc : SortDir::asc;
    // Each setter notifies when it changed its value, and the list filters again each time.
    runDetached(
        [](SortPreferenceProvider& sort, SortBy key, SortDir direction) -> QCoro::Task<void> {
            co_await sort.setSortBy(key);
            co_await sort.setSortDir(direction);
        }(s_.sort, by, dir));
}

void BookListController::openBook(int row)
{
    if (row < 0 || row >= model_.count())
        return;
    runDetached(openBookNow(model_.bookAt(row)));
}

// The book is taken by value: the page can stay open across a reload that replaces the model's
// rows. A book without an id has no address to open and is ignored.
QCoro::Task<void> BookListController::openBookNow(Book book)
{
    if (!book.id() || !s_.router)
        co_return;
    QPointer<BookListController> self(this);
    const QString details = QString::fromLatin1("/books/") + QString::number(*book.id());
    const QVariant extra = QVariant::fromValue(book);
    const QVariant result = co_await s_.router->push(details, extra);
    // The type is tested as well, since toBool() would also accept a non-empty text such as "abc".
    // Only a real true reloads.
    if (self && result.typeId() == QMetaType::Bool && result.toBool())
        co_await fetchBooks();
}

void BookListController::pickStatus(int row)
{
    runDetached(pickStatusNow(row));
}

QCoro::Task<void> BookListController::pickStatusNow(int row)
{
    if (row < 0 || row >= model_.count())
        co_return;
    // Copied because the rows can change while the picker is open.
    const Book book = model_.bookAt(row);
    QPointer<BookListController> self(this);
    const std::optional<QString> chosen =
        co_await showReadingStatusPicker(picker_, book.readingStatus());
    // Nothing is written when the picker is cancelled or the same status is chosen again; a book
    // without a status compares as the empty text.
    if (!self || !chosen || *chosen == book.readingStatus().value_or(QString()))
        co_return;
    // The row is looked up again by id. A book picked at row 3 may be at row 7 by now, or no
    // longer shown, and the old number would then change another book.
    const int now = book.id() ? model_.rowOfId(*book.id()) : -1;
    if (now >= 0)
        co_await changeStatus(now, *chosen);
}

QCoro::Task<void> BookListController::changeStatus(int row, QString value)
{
    if (row < 0 || row >= model_.count())
        co_return;
    // The id is taken before the first wait, as the row number means nothing after a reload.
    const auto id = model_.bookAt(row).id();
    if (!id)
        co_return;
    QPointer<BookListController> self(this);
    try {
        nlohmann::ordered_json changes = nlohmann::ordered_json::object();
        // The update names this one field only.
        changes["reading_status"] = value.toStdString();
        co_await s_.books.updateBook(*id, std::move(changes));
        if (!self)
            co_return;
        // Under a status filter, the reload can take the book out of the list. fetchBooks handles
        // its own errors, so the message below speaks of the update alone.
        co_await fetchBooks();
    } catch (const std::exception&) {
        if (self)
            s_.snackBars.info(text("error_save_failed"));
    }
}

void BookListController::moveBook(int from, int to)
{
    // Moves the row in the model only; saveOrder is what stores the new order.
    model_.moveRow(from, to);
}

void BookListController::autoSortByAuthor()
{
    // Like moveBook, this orders only the rows shown and stores nothing until saveOrder.
    model_.sortShown(SortBy::author, SortDir::asc);
    s_.snackBars.success(text("sorted_by_author_az"), 2000);
}

void BookListController::saveOrder()
{
    runDetached(saveOrderNow());
}

QCoro::Task<void> BookListController::saveOrderNow()
{
    QPointer<BookListController> self(this);
    isLoading_ = true;
    emit changed();
    try {
        // The ids are sent in the order of the rows at this moment.
        co_await s_.books.reorderBooks(model_.shownIds());
        if (!self)
            co_return;
        isReordering_ = false;
        isLoading_ = false;
        emit changed();
        s_.snackBars.success(text("shelf_order_saved"));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // isReordering_ stays true after a failure, so the arranged rows remain and saving can be
        // tried again.
        isLoading_ = false;
        emit changed();
        s_.snackBars.error(LabelText::join(text(LabelText::kKey), text("error_saving_order"),
                                           QString::fromStdString(e.what())));
    }
}

void BookListController::cancelReorder()
{
    isReordering_ = false;
    emit changed();
    // The books are read again, which drops moves that were not saved.
    runDetached(fetchBooks());
}

void BookListController::reload()
{
    runDetached(fetchBooks());
}

void BookListController::scanFirstBook()
{
    runDetached(scanFirstBookNow());
}

// Chains two pages: the scanner answers with an ISBN, which the add form then receives as "isbn".
// Leaving the scanner without a result ends it here.
QCoro::Task<void> BookListController::scanFirstBookNow()
{
    if (!s_.router)
        co_return;
    QPointer<BookListController> self(this);
    const QString scan = QString::fromLatin1("/scan");
    const QVariant isbn = co_await s_.router->push(scan);
    if (!self || isbn.isNull() || isbn.toString().isEmpty())
        co_return;
    QVariantMap extra;
    extra.insert(QString::fromLatin1("isbn"), isbn.toString());
    const QString add = QString::fromLatin1("/books/add");
    const QVariant added = co_await s_.router->push(add, extra);
    // Any answer reloads, not just true, because the add form may return something that names the
    // new book's page.
    if (self && !added.isNull())
        co_await fetchBooks();
    // The book's page opens after the reload. `self` is tested before s_.router, so a destroyed
    // controller is never read.
    if (const auto page = addedBookPage(added); self && page && s_.router)
        s_.router->open(*page);
}

void BookListController::searchOnline()
{
    runDetached(searchOnlineNow());
}

QCoro::Task<void> BookListController::searchOnlineNow()
{
    if (!s_.router)
        co_return;
    QPointer<BookListController> self(this);
    const QString search = QString::fromLatin1("/search/external");
    const QVariant result = co_await s_.router->push(search);
    // Unlike the add form, the search page must answer with a true for the list to reload.
    if (self && result.typeId() == QMetaType::Bool && result.toBool())
        co_await fetchBooks();
}

void BookListController::addFirstBook()
{
    runDetached(addFirstBookNow());
}

QCoro::Task<void> BookListController::addFirstBookNow()
{
    if (!s_.router)
        co_return;
    QPointer<BookListController> self(this);
    const QVariant added = co_await s_.router->push(QString::fromLatin1("/books/add"));
    // Same ending as after a scan: any answer reloads, then the new book's page opens if the
    // answer names one.
    if (self && !added.isNull())
        co_await fetchBooks();
    if (const auto page = addedBookPage(added); self && page && s_.router)
        s_.router->open(*page);
}

void BookListController::importList()
{
    // The import is an optional callback; a list made without one ignores the call.
    if (s_.importList)
        s_.importList();
}

} // namespace vellumora
