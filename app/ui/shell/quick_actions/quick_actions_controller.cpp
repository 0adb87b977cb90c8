/*
 * Turns a tapped quick action or a typed search into navigation, and runs what has to follow when
 * the opened page returns. Typed text passes through matchingIds() into the result rows, and
 * runFound() carries out the chosen one; other taps come in through runSlot(), runCommon() or a
 * method of their own. Flows that wait for a page are detached coroutines, which take guarded
 * pointers first because the controller or the router may be gone when they resume. The two shelf
 * dialogs share one shelf list and one pending callback, both set up when a dialog is opened and
 * used when it is confirmed.
 */
#include "ui/shell/quick_actions/quick_actions_controller.h"

#include "data/repositories/tag_repository.h"
#include "providers/theme_provider.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "ui/catalogue/forms/added_book.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/app_router.h"
#include "ui/shell/quick_actions/quick_action_registry.h"
#include "utils/async/detached.h"

#include <QUrl>

namespace vellumora {

namespace {

// The type is checked first because QVariant::toBool() also converts other kinds: the number 1 or
// the text "yes" would count as true.
bool isTrue(const QVariant& value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// A missing key, an invalid value and a null all become an empty string, which the callers read as
// "not set".
QString nonEmpty(const QVariantMap& map, const char* key)
{
    const QVariant v = map.value(QString::fromLatin1(key));
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// Keeps typed text inside its query parameter: "war & peace" becomes "war%20%26%20peace", where a
// bare "&" would end the value early.
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

// openInviteShare is called without a check, so it must hold a function. hierarchicalTags may be
// empty, which counts as shelves without a hierarchy.
QuickActionsController::QuickActionsController(AppRouter& router, TagRepository& tags,
                                               PreferenceStore& prefs, SnackBarHost& snackBars,
                                               const ThemeProvider& settings,
                                               std::function<bool()> hierarchicalTags,
                                               std::function<void()> openInviteShare,
                                               QObject* parent)
    : QObject(parent), router_(&router), tags_(tags), prefs_(prefs), snackBars_(&snackBars),
      settings_(settings), hierarchicalTags_(std::move(hierarchicalTags)),
      openInviteShare_(std::move(openInviteShare))
{
}

// The inventory and create_shelf tasks are absent because they start with a shelf dialog, for
// which runFound() has no branch. An id added here needs a route in routeOf() or a branch there.
const QStringList& QuickActionsController::offeredBySearch()
{
    static const QStringList ids{"scan_barcode",     "search_online",  "add_manual",
                                 "batch_scan",       "import_csv",     "import_gleeph",
                                 "import_goodreads", "manage_shelves", "my_contacts",
                                 "share_library",    "find_library",   "find_network_book"};
    return ids;
}

// An id without a route gives an empty string, which runSlot() and runCommon() take as nothing to
// do. Single and batch scans share one route and differ only in the extra passed with it.
QString QuickActionsController::routeOf(const QString& id)
{
    static const QHash<QString, QString> routes{
        {"scan_barcode", "/scan"},
        {"search_online", "/search/external"},
        {"add_manual", "/books/add"},
        {"batch_scan", "/scan"},
        {"import_csv", "/settings/migration-wizard"},
        {"import_gleeph", "/settings/migration-wizard"},
        {"import_goodreads", "/settings/migration-wizard"},
        {"manage_shelves", "/shelves-management"},
        {"my_contacts", "/contacts"},
        {"find_library", "/peers/search"},
        {"find_network_book", "/network-search"},
    };
    return routes.value(id);
}

QStringList QuickActionsController::resultIdsFor(const QString& text)
{
    QStringList ids;
    if (text.size() < kMinQueryLength)
        return ids;
    for (const QuickActionDef& d : QuickActionRegistry::search(text)) {
        // Skipped before the count below, so a task that is not offered takes no place from one
        // that is.
        if (!offeredBySearch().contains(d.id))
            continue;
        ids << d.id;
        if (ids.size() == kMaxResults)
            break;
    }
    return ids;
}

QString QuickActionsController::text(const char* key) const
{
    return TranslationService::translate(settings_.locale(), QString::fromLatin1(key));
}

// Replaces the whole context: a key absent from the new map clears the old value, so a page
// without a shelf does not inherit the previous page's.
void QuickActionsController::setContext(const QVariantMap& context)
{
    shelfId_ = nonEmpty(context, "shelfId");
    shelfName_ = nonEmpty(context, "shelfName");
    collectionId_ = nonEmpty(context, "collectionId");
    collectionName_ = nonEmpty(context, "collectionName");
    emit contextChanged();
}

QString QuickActionsController::addButtonText() const
{
    // The page's shelf, else its collection, is where a new book goes.
    const QString& target = shelfName_.isEmpty() ? collectionName_ : shelfName_;
    if (target.isEmpty())
        return text("add_book_button");
    return text("add_book_to_title") + QLatin1Char(' ') + target;
}

void QuickActionsController::closeSheet()
{
    emit closeRequested();
}

// A name is passed on only together with its id. Shelf and collection are independent, so the map
// can hold both, one or neither.
QVariantMap QuickActionsController::contextExtra() const
{
    QVariantMap extra;
    if (!shelfId_.isEmpty()) {
        extra.insert(QString::fromLatin1("shelfId"), shelfId_);
        extra.insert(QString::fromLatin1("shelfName"), shelfName_);
    }
    if (!collectionId_.isEmpty()) {
        extra.insert(QString::fromLatin1("collectionId"), collectionId_);
        extra.insert(QString::fromLatin1("collectionName"), collectionName_);
    }
    return extra;
}

// Tasks come first, then pages, each group in registry order and with its own limit, so many
// matching tasks cannot crowd out the pages.
QStringList QuickActionsController::matchingIds(const QString& text) const
{
    QStringList ids;
    if (text.size() < kMinQueryLength)
        return ids;
    const QString query = text.toLower();
    // Labels are compared in the current language, which adds to the keyword matches that do not
    // depend on it.
    const auto labelHolds = [&](const QuickActionDef& d) {
        return TranslationService::translate(settings_.locale(), d.labelKey)
            .toLower()
            .contains(query);
    };
    // The limit inside resultIdsFor() loses nothing here: a keyword match beyond it has a full
    // list of offered matches before it, so the merged list would be full by then too.
    const QStringList byKeywords = resultIdsFor(text);
    for (const QuickActionDef& d : QuickActionRegistry::all()) {
        if (ids.size() == kMaxResults)
            break;
        if (offeredBySearch().contains(d.id) && (byKeywords.contains(d.id) || labelHolds(d)))
            ids << d.id;
    }
    const QStringList foundScreens = [&] {
        QStringList out;
        for (const QuickScreenDef& screen : QuickActionRegistry::screens()) {
            if (out.size() == kMaxScreens)
                break;
            // Asked anew on each search, so a feature switched off in the settings disappears from
            // the next results.
            if (screen.available && !screen.available(settings_))
                continue;
            bool match = labelHolds(screen.action);
            // Matches either way round, as for tasks: "mes amis" finds the network page because it
            // contains the keyword "amis".
            for (const QString& keyword : screen.action.keywords)
                match = match || keyword.contains(query) || query.contains(keyword);
            if (match)
                out << screen.action.id;
        }
        return out;
    }();
    return ids + foundScreens;
}

// The ids are turned into rows here, and the view is notified only when something it can show has
// changed.
void QuickActionsController::searchChanged(const QString& query)
{
    QVariantList next;
    for (const QString& id : matchingIds(query)) {
        if (const QuickActionDef* action = QuickActionRegistry::byId(id))
            next << action->toMap();
        else if (const QuickScreenDef* screen = QuickActionRegistry::screenById(id))
            next << screen->action.toMap();
    }
    const bool searchedBefore = query_.size() >= kMinQueryLength;
    query_ = query;
    // Equal rows are not enough to stay silent. When the text grows to the minimum length and
    // nothing matches, the list is empty before and after, yet the view must learn that a search
    // has now taken place.
    if (next == results_ && searchedBefore == (query_.size() >= kMinQueryLength))
        return;
    results_ = next;
    emit resultsChanged();
}

void QuickActionsController::runFound(const QString& id)
{
    if (const QuickScreenDef* screen = QuickActionRegistry::screenById(id)) {
        emit closeRequested();
        if (router_)
            router_->navigate(screen->route);
        return;
    }
    // Refused before the sheet is asked to close, so an unknown id leaves everything as it is.
    if (!offeredBySearch().contains(id))
        return;
    emit closeRequested();
    if (!router_)
        return;
    if (id == QLatin1String("scan_barcode")) {
        // Started from the search, the scan and the add form get no shelf or collection; scan()
        // and addBook() do pass the page's context.
        runDetached(scanThenAdd({}));
    } else if (id == QLatin1String("add_manual")) {
        runDetached(addThenOpen(router_, {}));
    } else if (id == QLatin1String("batch_scan")) {
        runDetached(router_->push(QString::fromLatin1("/scan"),
                                  QVariantMap{{QString::fromLatin1("batch"), true}}));
    } else if (id == QLatin1String("share_library")) {
        openInviteShare_();
    } else {
        runDetached(router_->push(routeOf(id)));
    }
}

// An empty query does nothing and leaves the sheet open.
void QuickActionsController::submitSearch(const QString& query)
{
    if (query.isEmpty())
        return;
    emit closeRequested();
    if (router_)
        router_->navigate(QString::fromLatin1("/books?q=") + encoded(query));
}

void QuickActionsController::addBook()
{
    emit closeRequested();
    const QVariantMap context = contextExtra();
    // Without a context the form gets an invalid QVariant, not an empty map.
    runDetached(addThenOpen(router_, context.isEmpty() ? QVariant() : QVariant(context)));
}

// Works from its arguments alone, which are held by value in the coroutine, so it can finish after
// the controller is gone.
QCoro::Task<void> QuickActionsController::addThenOpen(QPointer<AppRouter> router, QVariant extra)
{
    if (!router)
        co_return;
    const QVariant id = co_await router->push(QString::fromLatin1("/books/add"), extra);
    // The router is checked again because it may have been destroyed while the form was open.
    // Without a page for the returned value the flow ends here.
    if (const auto page = addedBookPage(id); router && page)
        co_await router->push(*page);
}

void QuickActionsController::scan()
{
    emit closeRequested();
    runDetached(scanThenAdd(contextExtra()));
}

// Chains two pages: the scanned code is added to the caller's extra under "isbn", next to any
// shelf or collection, and the form opens with that. Leaving either page without a result ends the
// flow.
QCoro::Task<void> QuickActionsController::scanThenAdd(QVariantMap extra)
{
    QPointer self(this);
    QPointer<AppRouter> router = router_;
    if (!router)
        co_return;
    const QVariant scanned = co_await router->push(QString::fromLatin1("/scan"));
    if (!router || scanned.isNull() || !scanned.isValid() || scanned.toString().isEmpty())
        co_return;
    extra.insert(QString::fromLatin1("isbn"), scanned.toString());
    const QVariant added = co_await router->push(QString::fromLatin1("/books/add"), extra);
    if (added.isNull() || !added.isValid())
        co_return;
    // Sent before the book's page is pushed, so the page below can reload without waiting for that
    // one to be left. If the controller is gone, the book's page still opens.
    if (self)
        emit self->bookAdded();
    if (const auto page = addedBookPage(added); router && page)
        co_await router->push(*page);
}

void QuickActionsController::searchOnline()
{
    emit closeRequested();
    // The pointers are passed as parameters and not captured: parameters are copied into the
    // coroutine, while captures would die with the lambda object at the end of this statement,
    // before the page returns.
    runDetached(
        [](QPointer<QuickActionsController> self, QPointer<AppRouter> router) -> QCoro::Task<void> {
            if (!router)
                co_return;
            const QVariant added = co_await router->push(QString::fromLatin1("/search/external"));
            if (self && isTrue(added))
                emit self->bookAdded();
        }(this, router_));
}

// Runs the callback whatever the page returned, unlike pushPageThen(), which wants a true result.
// Both skip it when the controller no longer exists.
QCoro::Task<void> QuickActionsController::pushThen(QString location, QVariant extra, Callback then)
{
    QPointer self(this);
    QPointer<AppRouter> router = router_;
    if (!router)
        co_return;
    co_await router->push(location, extra);
    if (self && then)
        then();
}

QCoro::Task<void> QuickActionsController::pushPageThen(QString screen, Callback then)
{
    QPointer self(this);
    QPointer<AppRouter> router = router_;
    if (!router)
        co_return;
    const QVariant result = co_await router->pushPage(screen);
    if (self && then && isTrue(result))
        then();
}

void QuickActionsController::go(QString location, QVariant extra, Callback then)
{
    emit closeRequested();
    runDetached(pushThen(std::move(location), std::move(extra), std::move(then)));
}

void QuickActionsController::runSlot(const QString& id)
{
    if (id == QLatin1String("share_library")) {
        emit closeRequested();
        openInviteShare_();
    } else if (id == QLatin1String("inventory")) {
        // The sheet is not asked to close yet; that happens when the dialog is confirmed. The
        // lambda may capture this because inventoryWith() calls it only while the controller
        // exists, and createShelfNow() does the same for the one below.
        openInventoryPicker([this] { emit bookAdded(); });
    } else if (id == QLatin1String("create_shelf")) {
        openCreateShelf([this] { emit shelfCreated(); });
    } else if (id == QLatin1String("add_manual")) {
        emit closeRequested();
        runDetached(addThenOpen(router_, {}));
    } else if (const QString route = routeOf(id); !route.isEmpty()) {
        emit closeRequested();
        if (router_)
            runDetached(router_->push(route));
    }
}

void QuickActionsController::runCommon(const QString& id, const QJSValue& onDone)
{
    // QJSValue::call() is not const, hence the copy and the mutable lambda. A value that is not a
    // function, such as undefined, is accepted and does nothing.
    QJSValue callback = onDone;
    runCommon(id, [callback]() mutable {
        if (callback.isCallable())
            callback.call();
    });
}

// When onDone runs depends on the task: after a successful shelf dialog flow, after a page that
// returned true, or after any return from a plain route. Sharing drops it. Here add_manual is a
// plain route too, so the new book's page is not opened.
void QuickActionsController::runCommon(const QString& id, Callback onDone)
{
    if (id == QLatin1String("inventory")) {
        openInventoryPicker(std::move(onDone));
    } else if (id == QLatin1String("create_shelf")) {
        openCreateShelf(std::move(onDone));
    } else if (id == QLatin1String("share_library")) {
        emit closeRequested();
        openInviteShare_();
    } else if (id == QLatin1String("discover")) {
        emit closeRequested();
        runDetached(pushPageThen(QStringLiteral("ImportCuratedListScreen"), std::move(onDone)));
    } else if (id == QLatin1String("import_list")) {
        emit closeRequested();
        runDetached(pushPageThen(QStringLiteral("ImportSharedListScreen"), std::move(onDone)));
    } else if (const QString route = routeOf(id); !route.isEmpty()) {
        const QVariant extra = id == QLatin1String("batch_scan")
                                   ? QVariant(QVariantMap{{QString::fromLatin1("batch"), true}})
                                   : QVariant();
        go(route, extra, std::move(onDone));
    }
}

// An unknown id gives an empty map.
QVariantMap QuickActionsController::action(const QString& id) const
{
    const QuickActionDef* d = QuickActionRegistry::byId(id);
    return d ? d->toMap() : QVariantMap();
}

QVariantList QuickActionsController::actions(const QStringList& ids) const
{
    QVariantList list;
    for (const QuickActionDef& d : QuickActionRegistry::byIds(ids))
        list << d.toMap();
    return list;
}

// A stored id outside the allowed list counts as no choice, so an option that is no longer offered
// falls back to the default.
QString QuickActionsController::storedChoice(const QString& prefKey, const QString& fallback,
                                             const QStringList& allowed) const
{
    try {
        const auto stored = prefs_.getString(prefKey);
        if (stored && allowed.contains(*stored))
            return *stored;
    } catch (const std::exception&) {
        // Another kind of value under the key: the default stays, the value is left alone.
    }
    return fallback;
}

// A failed write is logged and does not reach the caller.
void QuickActionsController::storeChoice(const QString& prefKey, const QString& id)
{
    try {
        prefs_.setString(prefKey, id);
    } catch (const std::exception& e) {
        logUncaught(std::make_exception_ptr(e));
    }
}

// Announces the list twice: first empty and loading, so that a dialog can open at once, then with
// the result. A failed load ends as an empty list that is no longer loading.
QCoro::Task<void> QuickActionsController::loadShelves()
{
    QPointer self(this);
    const int serial = ++loadSerial_;
    shelvesLoading_ = true;
    shelves_.clear();
    emit shelvesChanged();
    QList<Tag> loaded;
    try {
        loaded = co_await tags_.getTags();
    } catch (const std::exception& e) {
        // The dialogs treat a failed load as no shelves.
        qDebug().noquote() << "Quick actions: loading shelves failed: " +
                                  QString::fromStdString(e.what());
    }
    // Only the latest load may publish. If loads 4 and 5 overlap, load 4 finds the serial at 5 and
    // stops, leaving the loading state to load 5. The guard is tested first because the serial is
    // a member.
    if (!self || serial != loadSerial_)
        co_return;
    shelves_ = loaded;
    shelvesLoading_ = false;
    emit shelvesChanged();
}

void QuickActionsController::openCreateShelf(Callback onCreated)
{
    // Waits here until createShelfNow() takes it. The inventory dialog uses the same field, so
    // opening either dialog replaces a callback still pending.
    dialogCallback_ = std::move(onCreated);
    emit createShelfRequested();
    runDetached(loadShelves());
}

void QuickActionsController::openInventoryPicker(Callback onDone)
{
    dialogCallback_ = std::move(onDone);
    emit inventoryPickerRequested();
    runDetached(loadShelves());
}

// The order matters: inventoryShelfChosen() takes an index into this same list.
QVariantList QuickActionsController::shelves() const
{
    QVariantList list;
    for (const Tag& t : shelves_)
        list << QVariantMap{{QString::fromLatin1("id"), qint64(t.id())},
                            {QString::fromLatin1("name"), t.name()},
                            {QString::fromLatin1("fullPath"), t.fullPath()},
                            {QString::fromLatin1("count"), qint64(t.count())}};
    return list;
}

QStringList QuickActionsController::shelfPaths() const
{
    QStringList paths;
    for (const Tag& t : shelves_)
        paths << t.fullPath();
    return paths;
}

// Also false while the shelves are loading, since the list is empty then.
bool QuickActionsController::parentChoiceShown() const
{
    return hierarchicalTags_ && hierarchicalTags_() && !shelves_.isEmpty();
}

QString QuickActionsController::shelfNameError(const QString& name) const
{
    return name.trimmed().isEmpty() ? text("field_required") : QString();
}

bool QuickActionsController::createShelf(const QString& name, qint64 parentId)
{
    if (!shelfNameError(name).isEmpty())
        return false;
    emit shelfDialogClosed();
    emit closeRequested();
    std::optional<std::int64_t> parent;
    // A parent of zero or less means a top-level shelf. So does any parent while the choice is
    // hidden: 7 is ignored when the hierarchy is off.
    if (parentId > 0 && parentChoiceShown())
        parent = parentId;
    runDetached(createShelfNow(name.trimmed(), parent));
    return true;
}

QCoro::Task<void> QuickActionsController::createShelfNow(QString name,
                                                         std::optional<std::int64_t> parentId)
{
    QPointer self(this);
    QPointer<SnackBarHost> snackBars = snackBars_;
    // Translated before the wait, because text() needs the controller, while the message is shown
    // even if the controller has gone by then.
    const QString created = text("shelf_created");
    // Taken out of the field before the wait, so a dialog opened meanwhile can store its own. When
    // creation fails it is dropped without being called.
    Callback onCreated = std::exchange(dialogCallback_, {});
    try {
        co_await tags_.createTag(name, parentId);
    } catch (const std::exception& e) {
        if (snackBars)
            snackBars->error(QString::fromStdString(e.what()));
        co_return;
    }
    if (snackBars)
        snackBars->success(created);
    if (self && onCreated)
        onCreated();
}

void QuickActionsController::inventoryShelfChosen(int index)
{
    // A reload empties the list, so an index chosen from the old one is refused until the new
    // shelves arrive.
    if (index < 0 || index >= shelves_.size())
        return;
    emit shelfDialogClosed();
    emit closeRequested();
    runDetached(inventoryWith(shelves_.at(index)));
}

// The shelf is held by value, so reloading the list during the scan does not affect it.
QCoro::Task<void> QuickActionsController::inventoryWith(Tag shelf)
{
    QPointer self(this);
    QPointer<AppRouter> router = router_;
    Callback onDone = std::exchange(dialogCallback_, {});
    if (!router)
        co_return;
    QVariantMap extra;
    // The shelf is identified by its name here, the same value that the address below takes.
    extra.insert(QString::fromLatin1("shelfId"), shelf.name());
    extra.insert(QString::fromLatin1("shelfName"), shelf.fullPath());
    extra.insert(QString::fromLatin1("batch"), true);
    const QString scanPage = QString::fromLatin1("/scan");
    const QVariant committed = co_await router->push(scanPage, extra);
    // Without a committed batch there is neither a callback nor a move to the shelf.
    if (!self || !router || !isTrue(committed))
        co_return;
    if (onDone)
        onDone();
    // The name is encoded, so "Science fiction" opens /shelves?tag=Science%20fiction.
    co_await router->go(QString::fromLatin1("/shelves?tag=") + encoded(shelf.name()));
}

} // namespace vellumora
