/*
 * Runs the loading, opening, creating and deleting of collections as coroutines and turns their
 * progress into the state the view shows. The invokable methods start these coroutines detached,
 * while the variants ending in Now can be awaited. The controller may be destroyed during a wait,
 * so each coroutine holds a QPointer to it and checks that before touching members again. Separate
 * flags keep loads, creations and deletions from overlapping their own kind, and successful
 * changes end in refreshNow(), which fills the cards.
 */
#include "ui/collections/list/collection_list_controller.h"

#include "data/repositories/collection_repository.h"
#include "providers/book_refresh_notifier.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/collections/list/collection_deletion.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"

#include <QPointer>

namespace vellumora {

namespace {

// Kept out of the coroutines: the text of a failure, "Error: " first.
QString errorLine(const QString& failure)
{
    return QStringLiteral("Error: ") + failure;
}

// Takes browse by value: the copy lives in the coroutine and keeps the callable alive until its
// page closes, even if the tab goes first.
QCoro::Task<void> browseThenReload(QPointer<CollectionListController> tab,
                                   std::function<QCoro::Task<bool>()> browse)
{
    const bool imported = co_await browse();
    if (tab && imported)
        co_await tab->refreshNow();
}

} // namespace

CollectionListController::CollectionListController(Services services, QObject* parent)
    : QObject(parent), s_(std::move(services)), cards_([this](qint64 count) {
          return TranslationService::plural(s_.settings.locale(), QStringLiteral("books_count"),
                                            count);
      }),
      prompts_(new ViewPrompts(this))
{
    // The cards refresh their own spoken texts; countLabel() and the other properties are computed
    // on reading, so one changed() is enough for them.
    connect(&s_.settings, &ThemeProvider::changed, this, [this] {
        cards_.retranslate();
        emit changed(); // the badge follows the language
    });
}

QString CollectionListController::text(const char* key) const
{
    return TranslationService::translate(s_.settings.locale(), QString::fromLatin1(key));
}

void CollectionListController::start()
{
    if (started_)
        return;
    // Set before connecting: a second connection would call refresh() twice for each notification.
    started_ = true;
    connect(&s_.notifier, &BookRefreshNotifier::changed, this, &CollectionListController::refresh);
    refresh();
}

QString CollectionListController::state() const
{
    // A first load that fails also ends "loading", so its error can show. After a failed reload
    // the error wins over the cards still held in the model, until a load succeeds.
    if (!shownOnce_)
        return QStringLiteral("loading");
    if (!error_.isEmpty())
        return QStringLiteral("error");
    return cards_.count() == 0 ? QStringLiteral("empty") : QStringLiteral("ready");
}

QString CollectionListController::errorText() const
{
    return error_.isEmpty() ? QString() : errorLine(error_);
}

QString CollectionListController::countLabel() const
{
    return TranslationService::plural(
        s_.settings.locale(), QStringLiteral("displayed_collections_count"), cards_.count());
}

void CollectionListController::refresh()
{
    runDetached(refreshNow());
}

// When a load is already running this returns at once, having only asked for another. A caller
// that awaits it can therefore not count on the cards being up to date afterwards.
QCoro::Task<void> CollectionListController::refreshNow()
{
    if (loading_) {
        loadAgain_ = true; // however many ask meanwhile: one more load
        co_return;
    }
    QPointer<CollectionListController> self(this);
    loading_ = true;
    do {
        // Cleared before the read, so that a request arriving during the wait is seen by the loop
        // condition. Four refresh() calls during one slow read give two loads: the first call
        // starts one, and the other three set the same flag.
        loadAgain_ = false;
        const int generation = ++generation_;
        std::optional<QList<CollectionSummary>> loaded;
        QString failure;
        try {
            loaded = co_await s_.collections.getCollectionSummaries();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!self)
            co_return;
        if (generation != generation_)
            continue;
        if (loaded) {
            cards_.setCollections(std::move(*loaded));
            error_.clear();
        } else {
            // The old cards stay in the model; only the message changes.
            error_ = failure;
        }
        shownOnce_ = true;
        ++loadsDone_;
        emit changed();
    } while (loadAgain_);
    loading_ = false;
}

void CollectionListController::open(int row)
{
    runDetached(openNow(row));
}

QCoro::Task<void> CollectionListController::openNow(int row)
{
    if (row < 0 || row >= cards_.count())
        co_return;
    // A copy, because a reload while the page is open can replace the list that at() refers into.
    const Collection collection = cards_.at(row).collection;
    QPointer<CollectionListController> self(this);
    const QString location = QStringLiteral("/collections/") + collection.id();
    const QVariant extra = QVariant::fromValue(collection);
    const QVariant closed = co_await s_.push(location, extra);
    Q_UNUSED(closed);
    if (!self)
        co_return;
    // The page may have taken books out, added some, or deleted the collection.
    emit collectionsChanged();
    co_await refreshNow();
}

void CollectionListController::remove(int row)
{
    runDetached(removeNow(row));
}

QCoro::Task<void> CollectionListController::removeNow(int row)
{
    if (deleting_ || row < 0 || row >= cards_.count())
        co_return;
    // Held from before the dialog until the deletion ends, so a second long press meanwhile does
    // nothing. Each way out that leaves the controller alive has to clear it, or no collection
    // could be deleted again.
    deleting_ = true;
    // The row may belong to another card by the time the user answers, so the deletion goes by id.
    const QString id = cards_.at(row).collection.id();
    QPointer<CollectionListController> self(this);
    const CollectionDeleteOutcome outcome =
        co_await confirmCollectionDeletion(prompts_, s_.collections, id, s_.settings);
    if (!self)
        co_return;
    if (outcome == CollectionDeleteOutcome::cancelled) {
        deleting_ = false;
        co_return;
    }
    QString failure;
    // Taken before the wait: the page may close while the core deletes.
    CollectionRepository& collections = s_.collections;
    const std::function<void()> announce = s_.catalogueChanged;
    try {
        if (outcome == CollectionDeleteOutcome::withBooks) {
            // A failure here throws past the announcement, so the catalogue is reported as changed
            // only after the books went.
            co_await collections.deleteCollectionWithBooks(id);
            // The books went from the catalogue: the lists and the hub must not offer them,
            // whether this page is still shown or not.
            if (announce)
                announce();
        } else {
            co_await collections.deleteCollection(id);
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    deleting_ = false;
    if (!failure.isEmpty()) {
        s_.snackBars.error(
            LabelText::join(text(LabelText::kKey), text("error_deleting_collection"), failure));
        co_return;
    }
    emit collectionsChanged();
    co_await refreshNow();
}

void CollectionListController::openCreate()
{
    if (createOpen_)
        return;
    createOpen_ = true;
    emit changed();
}

void CollectionListController::cancelCreate()
{
    if (creating_ || !createOpen_)
        return; // the dialog stays while its "create" runs
    createOpen_ = false;
    emit changed();
}

void CollectionListController::create(const QString& name, const QString& description)
{
    runDetached(createNow(name, description));
}

QCoro::Task<void> CollectionListController::createNow(QString name, QString description)
{
    if (creating_ || !createOpen_ || name.isEmpty())
        co_return;
    // From here on cancelCreate() is refused and a second create() returns early, until the core
    // has answered.
    creating_ = true;
    emit changed();
    QPointer<CollectionListController> self(this);
    // An empty description is passed as no description at all.
    const std::optional<QString> given =
        description.isEmpty() ? std::nullopt : std::optional<QString>(description);
    QString failure;
    try {
        const Collection made = co_await s_.collections.createCollection(name, given);
        Q_UNUSED(made);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    creating_ = false;
    // createOpen_ stays true after a failure, so the dialog remains and the user can try again or
    // cancel.
    if (!failure.isEmpty()) {
        emit changed();
        s_.snackBars.error(errorLine(failure));
        co_return;
    }
    // Closed before the reload, so the dialog does not wait for the cards.
    createOpen_ = false;
    emit changed();
    emit collectionsChanged();
    co_await refreshNow();
}

void CollectionListController::browseCuratedLists()
{
    // The check matters because calling an empty std::function throws.
    if (s_.browseCuratedLists)
        runDetached(browseThenReload(this, s_.browseCuratedLists));
}

} // namespace vellumora
