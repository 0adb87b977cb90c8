#pragma once

#include "ui/home/dashboard/recently_added_carousel_controller.h"

#include "models/book_list/book_list_index.h"
#include "ui/catalogue/list/library_book_model.h"
#include "ui/catalogue/list/reading_status_picker.h"
#include "ui/catalogue/list/shelf_rows_model.h"
#include "ui/collections/groups/collection_group_sheet.h"
#include "ui/collections/groups/collection_groups_model.h"
#include "utils/locale/language_tags.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vellumora {

class ApiService;
class AppRouter;
class BookRefreshNotifier;
class BookRepository;
class CollectionRepository;
class SnackBarHost;
class SortPreferenceProvider;
class TagRepository;
class ThemeProvider;

// One book list of the library page: the whole catalogue loaded at once, filtered by status,
// shelf and the library's search, ordered by the shared sort preference, shown as a grid of
// covers, spines on shelves or a list of cards; with its toolbar (view, sort and status menus,
// reset, count) and, on a shelf, the manual order. Reloads when the catalogue changes (at once
// and silently a second later), when the application comes back and when its page asks.
//
// While the settings "groupByCollections" and "collectionsEnabled" are both on, the list shows
// its books grouped by collection (there is no toggle for that view): the memberships are read
// once per load of the list (one read at a time, at most one more asked for meanwhile, the last
// started one applied) and every filter regroups the shown books at once.
class BookListController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Book lists are made by the library page")
    Q_PROPERTY(vellumora::LibraryBookModel* books READ books CONSTANT)
    Q_PROPERTY(vellumora::ShelfRowsModel* shelfRows READ shelfRows CONSTANT)
    Q_PROPERTY(vellumora::ReadingStatusPicker* statusPicker READ statusPicker CONSTANT)
    Q_PROPERTY(vellumora::CollectionGroupsModel* groups READ groups CONSTANT)
    Q_PROPERTY(vellumora::CollectionGroupSheet* groupSheet READ groupSheet CONSTANT)
    // The view by collection waits for its first memberships to arrive.
    Q_PROPERTY(bool isLoadingGroups READ isLoadingGroups NOTIFY changed)
    Q_PROPERTY(bool fromShelf READ fromShelf CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isReordering READ isReordering NOTIFY changed)
    Q_PROPERTY(QString viewMode READ viewMode NOTIFY changed)
    Q_PROPERTY(QString selectedStatus READ selectedStatus NOTIFY changed)
    Q_PROPERTY(QString selectedTag READ selectedTag NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    Q_PROPERTY(bool hasFilters READ hasFilters NOTIFY changed)
    Q_PROPERTY(bool isZeroState READ isZeroState NOTIFY changed)
    Q_PROPERTY(bool showsEmptyState READ showsEmptyState NOTIFY changed)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY changed)
    // Toolbar texts and menus, in the interface language.
    Q_PROPERTY(QString countLabel READ countLabel NOTIFY changed)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed)
    Q_PROPERTY(QString sortFieldLabel READ sortFieldLabel NOTIFY changed)
    Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY changed)
    Q_PROPERTY(QString sortTooltip READ sortTooltip NOTIFY changed)
    Q_PROPERTY(QString sortAccessibleName READ sortAccessibleName NOTIFY changed)
    Q_PROPERTY(QVariantList sortMenu READ sortMenu NOTIFY changed)
    Q_PROPERTY(QVariantList statusMenu READ statusMenu NOTIFY changed)
    // The strip of books being read and recently added, above the list.
    Q_PROPERTY(vellumora::RecentlyAddedCarouselController* carousel READ carousel CONSTANT)

public:
    enum class ViewMode { coverGrid, spineShelf, list, groupedCollections };

    struct Services
    {
        BookRepository& books;
        TagRepository& tags;
        ApiService& api;
        BookRefreshNotifier& notifier;
        SortPreferenceProvider& sort;
        ThemeProvider& settings;
        SnackBarHost& snackBars;
        AppRouter* router = nullptr; // none in tests that do not navigate
        // Synchronises every saved peer, without waiting; none where no peers are reached.
        std::function<void()> syncPeers = {};
        // The collections of the view by collection; without them the list never groups.
        CollectionRepository* collections = nullptr;
    };

    // The wait before the silent second load that follows a change of the catalogue.
    static constexpr int kSilentReloadMs = 1000;

    BookListController(Services services, std::optional<QString> initialTag, bool fromShelf,
                       QString searchText, QObject* parent = nullptr);
    ~BookListController() override;

    // The first load, and the filters the location asks for.
    void start(const std::optional<QString>& locationTag, const std::optional<QString>& status);

    QCoro::Task<void> fetchBooks(bool silent = false);
    // Filters and orders the loaded books (the views follow the model).
    void filterBooks();

    // From the library page: its search text; a change of the catalogue (reload now and, silently,
    // a second later); the location's tag and status.
    void setSearchQuery(const QString& text);
    void handleRefreshTrigger();
    void checkLocation(const std::optional<QString>& tag, const std::optional<QString>& status);
    void onResumed();
    // The view's first frame is on screen: the peers' catalogues are brought up to date (once).
    Q_INVOKABLE void firstFrameShown();

    RecentlyAddedCarouselController* carousel() const { return carousel_; }

    Q_INVOKABLE void setViewMode(const QString& mode);
    Q_INVOKABLE void chooseSort(const QString& action);
    Q_INVOKABLE void chooseStatus(const QString& value);
    Q_INVOKABLE void tapShelfPill();
    Q_INVOKABLE void resetAllFilters();
    Q_INVOKABLE void openBook(int row);
    // A tile of the view by collection: a book's own page, or the group's sheet.
    Q_INVOKABLE void openGroup(int row);
    // Collections changed elsewhere on the page: the view by collection reads them again.
    void refreshCollectionGroups();
    Q_INVOKABLE void pickStatus(int row);
    Q_INVOKABLE void moveBook(int from, int to);
    Q_INVOKABLE void autoSortByAuthor();
    Q_INVOKABLE void saveOrder();
    Q_INVOKABLE void cancelReorder();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void scanFirstBook();
    Q_INVOKABLE void searchOnline();
    // A status badge: {label (upper case), color, known}; an unknown value keeps its label.
    Q_INVOKABLE QVariantMap statusBadge(const QString& value) const;

    QCoro::Task<void> changeStatus(int row, QString value);
    QCoro::Task<void> saveOrderNow();
    // Reads the collections and their members (coalesced: one read runs, at most one more is
    // asked for meanwhile) and regroups; the groups shown stay until the answer is in.
    QCoro::Task<void> fetchCollectionGroups();
    QCoro::Task<void> openGroupNow(int row);

    LibraryBookModel* books() { return &model_; }
    ShelfRowsModel* shelfRows() { return &shelfRows_; }
    ReadingStatusPicker* statusPicker() { return &picker_; }
    CollectionGroupsModel* groups() { return &groups_; }
    CollectionGroupSheet* groupSheet() { return &groupSheet_; }
    bool isLoadingGroups() const { return isLoadingGroups_; }
    int groupReadsDone() const { return groupReadsDone_; }
    bool fromShelf() const { return fromShelf_; }
    bool isLoading() const { return isLoading_; }
    bool isReordering() const { return isReordering_; }
    QString viewMode() const;
    ViewMode viewModeValue() const { return viewMode_; }
    QString selectedStatus() const { return filter_.status.value_or(QString()); }
    QString selectedTag() const { return filter_.tag.value_or(QString()); }
    QString searchText() const { return filter_.search; }
    bool hasFilters() const;
    bool isZeroState() const;
    bool showsEmptyState() const;
    int shownCount() const { return model_.count(); }
    const BookListFilter& filter() const { return filter_; }
    int loadsDone() const { return loadsDone_; }

    QString countLabel() const;
    QString statusLabel() const;
    QString sortFieldLabel() const;
    bool sortAscending() const;
    QString sortTooltip() const;
    QString sortAccessibleName() const;
    QVariantList sortMenu() const;
    QVariantList statusMenu() const;

signals:
    void changed();

private:
    QString text(const char* key) const;
    bool groupingWanted() const;
    // The settings "groupByCollections" and "collectionsEnabled" changed: the view follows.
    void followGroupingSettings();
    void settingsChanged();
    QCoro::Task<void> openBookNow(Book book);
    QCoro::Task<void> pickStatusNow(int row);
    QCoro::Task<void> silentReloadLater();
    QCoro::Task<void> scanFirstBookNow();
    QCoro::Task<void> searchOnlineNow();

    Services s_;
    bool fromShelf_;
    LibraryBookModel model_;
    ShelfRowsModel shelfRows_;
    ReadingStatusPicker picker_;
    CollectionGroupsModel groups_;
    CollectionGroupSheet groupSheet_;
    BookListFilter filter_;
    ViewMode viewMode_ = ViewMode::coverGrid;
    bool isLoading_ = true;
    bool isReordering_ = false;
    bool firstFrameSeen_ = false;
    int loadsDone_ = 0;
    bool lastGroupByCollections_ = false;
    bool lastCollectionsEnabled_ = false;
    AppLocale lastLocale_;
    bool isLoadingGroups_ = false;
    // The memberships: the latest read started (only it applies), one running, one more asked for.
    int groupsGeneration_ = 0;
    bool groupsReading_ = false;
    bool groupsReadAgain_ = false;
    int groupReadsDone_ = 0;
    RecentlyAddedCarouselController* carousel_ = nullptr;
};

} // namespace vellumora
