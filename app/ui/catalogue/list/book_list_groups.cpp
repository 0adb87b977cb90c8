// The book list's view by collection: following its two settings, reading the memberships and
// opening a group.

#include "ui/catalogue/list/book_list_controller.h"

#include "data/repositories/collection_repository.h"
#include "providers/theme_provider.h"
#include "ui/frame/routing/app_router.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

namespace vellumora {

// Switches the list into and out of its grouped view as the two settings change, reads the
// collections and their members for that view, and opens a tapped tile. A settings change, a
// refresh request and the return from a collection's page all end in fetchCollectionGroups. That
// coroutine guards itself with the shared flags groupsReading_ and groupsReadAgain_, so two reads
// do not overlap. Whatever outlives a co_await here must check that the controller still exists
// before touching a member.
bool BookListController::groupingWanted() const
{
    return s_.collections && s_.settings.groupByCollections() && s_.settings.collectionsEnabled();
}

void BookListController::settingsChanged()
{
    followGroupingSettings();
    if (!(s_.settings.locale() == lastLocale_)) {
        lastLocale_ = s_.settings.locale();
        groups_.retranslate();
    }
    // Sent even when neither the grouping nor the locale changed, because the toolbar's menus and
    // texts also read other settings, such as borrowing and lending.
    emit changed();
}

void BookListController::followGroupingSettings()
{
    const bool groupBy = s_.settings.groupByCollections();
    const bool collectionsOn = s_.settings.collectionsEnabled();
    // Without this return, a change to an unrelated setting would force the grouped view back on
    // after viewMode_ had been set to something else.
    if (groupBy == lastGroupByCollections_ && collectionsOn == lastCollectionsEnabled_)
        return;
    lastGroupByCollections_ = groupBy;
    lastCollectionsEnabled_ = collectionsOn;
    if (groupingWanted() && viewMode_ != ViewMode::groupedCollections) {
        viewMode_ = ViewMode::groupedCollections;
        // Memberships from an earlier read give groups at once; the read started next replaces
        // them.
        if (groups_.hasMemberships())
            groups_.regroup();
        runDetached(fetchCollectionGroups());
    } else if (!groupingWanted() && viewMode_ == ViewMode::groupedCollections) {
        // The view used before grouping is not remembered, so leaving it lands on the cover grid.
        viewMode_ = ViewMode::coverGrid;
    }
}

QCoro::Task<void> BookListController::fetchCollectionGroups()
{
    if (!s_.collections)
        co_return;
    // Three asks during one read set the same flag and lead to one more read. Their callers resume
    // at once, before that read is done.
    if (groupsReading_) {
        groupsReadAgain_ = true; // a burst of asks is one more read
        co_return;
    }
    QPointer<BookListController> self(this);
    CollectionRepository& repository = *s_.collections;
    groupsReading_ = true;
    do {
        // Cleared before the read starts, so an ask that arrives while it is suspended survives
        // until the loop condition.
        groupsReadAgain_ = false;
        const int generation = ++groupsGeneration_;
        if (!groups_.hasMemberships() && !isLoadingGroups_) {
            isLoadingGroups_ = true;
            emit changed();
        }
        // Filled only after both reads succeed, so a failure in the second one never pairs new
        // collections with missing members.
        std::optional<QList<Collection>> collections;
        QList<CollectionMembers> members;
        QString failure;
        try {
            QList<Collection> read = co_await repository.getCollections();
            if (!self)
                co_return;
            members = co_await repository.getCollectionMemberships();
            if (!self)
                co_return;
            collections = std::move(read);
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            failure = QString::fromUtf8(e.what());
        }
        // In a do-while, continue jumps to the condition, so a dropped answer still lets a
        // requested read run and the flags below be reset.
        if (generation != groupsGeneration_)
            continue;
        if (collections) {
            groups_.setMemberships(std::move(*collections), std::move(members));
            ++groupReadsDone_;
        } else {
            logging::log("Error building collection groups: " + failure);
            // Without any memberships the books still show, each on its own.
            if (!groups_.hasMemberships())
                groups_.setMemberships(QList<Collection>(), QList<CollectionMembers>());
        }
    } while (groupsReadAgain_);
    groupsReading_ = false;
    isLoadingGroups_ = false;
    emit changed();
}

void BookListController::refreshCollectionGroups()
{
    if (viewMode_ == ViewMode::groupedCollections)
        runDetached(fetchCollectionGroups());
}

void BookListController::openGroup(int row)
{
    runDetached(openGroupNow(row));
}

QCoro::Task<void> BookListController::openGroupNow(int row)
{
    if (row < 0 || row >= groups_.count())
        co_return;
    const QList<Book> books = groups_.booksAt(row);
    if (groups_.isSingleBook(row)) {
        co_await openBookNow(books.first());
        co_return;
    }
    QPointer<BookListController> self(this);
    // Taken before the sheet opens, since a regroup while it is open can make the same row mean
    // another group.
    const std::optional<Collection> collection = groups_.collectionAt(row);
    const std::optional<CollectionGroupSheet::Choice> choice =
        co_await groupSheet_.show(collection, groups_.nameAt(row), books, groups_.ownedAt(row));
    if (!self || !choice)
        co_return;
    if (choice->bookRow) {
        const Book chosen = groupSheet_.books()->bookAt(*choice->bookRow);
        co_await openBookNow(chosen);
        co_return;
    }
    if (!collection || !s_.router)
        co_return;
    const QString page = QStringLiteral("/collections/") + collection->id();
    const QVariant extra = QVariant::fromValue(*collection);
    const QVariant closed = co_await s_.router->push(page, extra);
    Q_UNUSED(closed);
    // The page may have changed what the collection holds, or deleted it.
    if (self)
        co_await fetchCollectionGroups();
}

} // namespace vellumora
