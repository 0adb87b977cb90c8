/*
 * Keeps the page's selected tab, search text and book lists in step with the router and the
 * settings. Typed text waits in searchField_ until the debounce timer hands it to publishSearch,
 * which passes it to the books list and, if there is one, the list of one shelf. The shelves and
 * collections tabs are handed in after construction, so their pointers are checked before use.
 * Adding and scanning are coroutines that wait for the result of a pushed route and then refresh
 * the lists.
 */
#include "ui/catalogue/list/library_controller.h"

#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/catalogue/forms/added_book.h"
#include "ui/frame/routing/app_router.h"
#include "utils/async/detached.h"

#include <QPointer>

namespace vellumora {

LibraryController::LibraryController(BookListController::Services services, int initialTab,
                                     std::optional<QString> shelfTag,
                                     std::optional<QString> locationTag,
                                     std::optional<QString> locationStatus, QObject* parent)
    : QObject(parent), s_(services), shelfTag_(std::move(shelfTag))
{
    collectionsEnabled_ = s_.settings.collectionsEnabled();
    const int length = collectionsEnabled_ ? 3 : 2;
    // An index outside the tabs present falls back to the books tab: with the module off length is
    // 2, so an initial tab of 2 becomes 0.
    currentTab_ = initialTab >= 0 && initialTab < length ? initialTab : 0;

    searchDebounce_.setSingleShot(true);
    searchDebounce_.setInterval(kSearchDebounceMs);
    connect(&searchDebounce_, &QTimer::timeout, this, [this] { publishSearch(searchField_); });
    connect(&s_.settings, &ThemeProvider::changed, this, &LibraryController::followSettings);

    // The books tab's list takes the location's shelf (details shelf chips) and status; the
    // list of one shelf is fixed to that shelf.
    booksList_ = std::make_unique<BookListController>(s_, std::nullopt, false, QString());
    booksList_->start(shelfTag_ ? std::nullopt : locationTag, locationStatus);
    if (shelfTag_) {
        shelfList_ = std::make_unique<BookListController>(s_, shelfTag_, true, QString());
        shelfList_->start(std::nullopt, std::nullopt);
    }
}

LibraryController::~LibraryController() = default;

QStringList LibraryController::tabs() const
{
    QStringList labels = {
        TranslationService::translate(s_.settings.locale(), QStringLiteral("books")),
        TranslationService::translate(s_.settings.locale(), QStringLiteral("shelves"))};
    if (collectionsEnabled_)
        labels << TranslationService::translate(s_.settings.locale(),
                                                QStringLiteral("collections"));
    return labels;
}

bool LibraryController::showsFloatingButtons() const
{
    // The buttons go with lists of books: the books tab, or the shelves tab while it shows the
    // books of one shelf.
    return currentTab_ == 0 || (currentTab_ == 1 && shelfTag_.has_value());
}

void LibraryController::followSettings()
{
    const bool enabled = s_.settings.collectionsEnabled();
    if (enabled != collectionsEnabled_) {
        collectionsEnabled_ = enabled;
        // Only index 2 can be out of range here, when the module has just been switched off.
        if (currentTab_ >= (enabled ? 3 : 2))
            currentTab_ = 0;
    }
    emit changed(); // the tab labels follow the language
}

// The tab loads once it is shown, and only while the module is on.
void LibraryController::startCollectionsTabIfShown()
{
    // Both tapTab and setCollectionsTab come here, because the tab may be selected before its
    // controller is handed in or after.
    if (collectionsTab_ && currentTab_ == 2 && collectionsEnabled_)
        collectionsTab_->start();
}

void LibraryController::tapTab(int index)
{
    const char* target = nullptr;
    if (index == 0)
        target = "/books";
    else if (index == 1)
        target = "/shelves";
    else if (index == 2 && s_.settings.collectionsEnabled())
        target = "/collections";
    // An index without a target, such as 2 while the module is off, leaves both the tab and the
    // location as they are.
    if (!target)
        return;
    currentTab_ = index;
    startCollectionsTabIfShown();
    emit changed();
    if (s_.router)
        s_.router->navigate(QString::fromLatin1(target));
}

void LibraryController::openSearch()
{
    if (currentTab_ != 0) {
        currentTab_ = 0;
        if (s_.router)
            s_.router->navigate(QStringLiteral("/books"));
    }
    searchOpen_ = true;
    emit changed();
}

void LibraryController::editSearch(const QString& text)
{
    // The field follows each edit at once, while the lists get only the text that has stood for
    // kSearchDebounceMs.
    searchField_ = text;
    searchDebounce_.start(); // a new edit starts the wait again
    emit changed();
}

void LibraryController::closeSearch()
{
    searchDebounce_.stop();
    searchField_.clear();
    searchOpen_ = false;
    // Closing skips the wait: the lists get the empty text now rather than 300 ms later.
    publishSearch(QString());
    emit changed();
}

void LibraryController::publishSearch(const QString& text)
{
    // Text equal to the last published one stops here, so a letter typed and deleted within the
    // wait does not touch the lists.
    if (text == searchQuery_)
        return;
    searchQuery_ = text;
    booksList_->setSearchQuery(text);
    if (shelfList_)
        shelfList_->setSearchQuery(text);
    emit changed();
}

void LibraryController::setShelvesTab(ShelvesScreenController* tab)
{
    shelvesTab_ = tab;
    emit changed();
}

void LibraryController::setCollectionsTab(CollectionListController* tab)
{
    collectionsTab_ = tab;
    // Each call adds a connection, so handing in the same tab twice would group the lists twice
    // for one change.
    connect(tab, &CollectionListController::collectionsChanged, this, [this] {
        booksList_->refreshCollectionGroups();
        if (shelfList_)
            shelfList_->refreshCollectionGroups();
    });
    startCollectionsTabIfShown();
    emit changed();
}

void LibraryController::refreshBookLists()
{
    booksList_->handleRefreshTrigger();
    if (shelfList_)
        shelfList_->handleRefreshTrigger();
    if (shelvesTab_)
        shelvesTab_->refresh();
    // A collections tab that has not started is left alone; it loads when it is first shown.
    if (collectionsTab_ && collectionsTab_->started())
        collectionsTab_->refresh();
}

void LibraryController::onResumed()
{
    booksList_->onResumed();
    if (shelfList_)
        shelfList_->onResumed();
}

QVariantMap LibraryController::addExtra() const
{
    // On a single shelf the tag serves as both id and name: a tag of "Poetry" gives shelfId and
    // shelfName "Poetry".
    if (currentTab_ == 1 && shelfTag_)
        return {{QStringLiteral("shelfId"), *shelfTag_}, {QStringLiteral("shelfName"), *shelfTag_}};
    return {};
}

void LibraryController::addBook()
{
    runDetached(addBookNow(addExtra()));
}

void LibraryController::scanBook()
{
    runDetached(scanBookNow());
}

// The map is taken by value because the coroutine suspends: a reference to the temporary that
// addBook passes would dangle after the first wait.
QCoro::Task<void> LibraryController::addBookNow(QVariantMap extra)
{
    if (!s_.router)
        co_return;
    // The page may be destroyed while the pushed route is open, so the guard is checked before any
    // member is used again.
    QPointer<LibraryController> self(this);
    const QString add = QString::fromLatin1("/books/add");
    const QVariant extraValue = extra.isEmpty() ? QVariant() : QVariant(extra);
    const QVariant added = co_await s_.router->push(add, extraValue);
    if (!self || !added.isValid() || added.isNull())
        co_return;
    refreshBookLists();
    if (const auto page = addedBookPage(added); page && s_.router) {
        const QVariant shown = co_await s_.router->push(*page);
        Q_UNUSED(shown);
    }
}

QCoro::Task<void> LibraryController::scanBookNow()
{
    if (!s_.router)
        co_return;
    QPointer<LibraryController> self(this);
    // Taken before the wait, so the book goes to the shelf that was shown when the scan began,
    // even if the tab changes meanwhile.
    QVariantMap extra = addExtra();
    const QString scan = QString::fromLatin1("/scan");
    const QVariant extraValue = extra.isEmpty() ? QVariant() : QVariant(extra);
    const QVariant isbn = co_await s_.router->push(scan, extraValue);
    if (!self || isbn.isNull() || isbn.toString().isEmpty())
        co_return;
    extra.insert(QString::fromLatin1("isbn"), isbn.toString());
    co_await addBookNow(extra);
}

} // namespace vellumora
