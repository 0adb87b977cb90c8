/*
 * Serves the navigation shell: the lists and indexes for each navigation form, the page title, the
 * badges, the notification popover and the avatar. The getters compute their values anew from the
 * settings, the router's location and the providers, and the signals connected in the constructor
 * tell the views when to read them again. Taps go the other way, into the router or the
 * notification provider. Longer flows, such as renaming the library or scanning a book, run as
 * detached coroutines that check after waiting whether their objects still exist.
 */
#include "ui/shell/navigation/shell_controller.h"

#include "providers/notification_provider.h"
#include "providers/pending_peers_provider.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/catalogue/forms/added_book.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/app_router.h"
#include "ui/shell/navigation/notification_texts.h"
#include "utils/async/detached.h"

#include <QDateTime>
#include <QDebug>
#include <QUrl>

namespace vellumora {

ShellController::ShellController(ThemeProvider& settings, AppRouter& router,
                                 NotificationProvider& notifications,
                                 PendingPeersProvider& pendingPeers, SnackBarHost& snackBars,
                                 QObject* parent)
    : QObject(parent), settings_(settings), router_(router), notifications_(&notifications),
      pendingPeers_(&pendingPeers), snackBars_(&snackBars),
      now_([] { return QDateTime::currentDateTime(); }),
      translate_([&settings](const QString& key) {
          // The locale is read on each call, so texts built after a language change come out in
          // the new language.
          return TranslationService::translate(settings.locale(), key);
      })
{
    connect(&router, &AppRouter::locationChanged, this, &ShellController::navigationChanged);
    // A settings change can switch destinations on or off as well as change the language, so the
    // navigation must be read again along with the settings themselves.
    connect(&settings, &ThemeProvider::changed, this, [this] {
        emit navigationChanged();
        emit settingsChanged();
        emit popoverChanged(); // the tiles' texts follow the language
    });
    connect(&notifications, &NotificationProvider::changed, this, &ShellController::popoverChanged);
    connect(&pendingPeers, &PendingPeersProvider::changed, this, &ShellController::pendingChanged);
}

NavSwitches ShellController::switches() const
{
    return NavSwitches::from(settings_);
}

// Drops the query, so "/requests?tab=lent" is matched as "/requests".
QString ShellController::path() const
{
    return QUrl(router_.location()).path();
}

// Adds the "highlighted" flag that NavDestination::toMap() cannot supply, because it does not know
// the path.
QVariantList ShellController::mapsOf(const std::vector<NavDestination>& items, const QString& path)
{
    QVariantList out;
    for (const NavDestination& item : items) {
        QVariantMap map = item.toMap();
        map.insert(QStringLiteral("highlighted"), navigation::entryHighlighted(path, item));
        out.append(map);
    }
    return out;
}

QVariantList ShellController::railItems() const
{
    return mapsOf(navigation::railDestinations(switches()), path());
}

QVariantList ShellController::bottomItems() const
{
    return mapsOf(navigation::bottomDestinations(switches()), path());
}

QVariantList ShellController::moreItems() const
{
    return mapsOf(navigation::moreSheetEntries(switches()), path());
}

// Does not use mapsOf(), because the children of a group need a highlight of their own. On
// "/memory-game" both the games group and its memory game child are lit.
QVariantList ShellController::drawerItems() const
{
    const QString p = path();
    QVariantList out;
    for (const NavDestination& item : navigation::drawerEntries(switches())) {
        QVariantMap map = item.toMap();
        // Drawer entries are highlighted by their route; the games group by its three prefixes.
        const bool lit = item.children.empty() ? (!item.divider && p.startsWith(item.route))
                                               : navigation::entryHighlighted(p, item);
        map.insert(QStringLiteral("highlighted"), lit);
        QVariantList kids;
        for (const NavDestination& child : item.children) {
            QVariantMap c = child.toMap();
            c.insert(QStringLiteral("highlighted"), p.startsWith(child.route));
            kids.append(c);
        }
        // Replaces the children written by toMap(), which carry no "highlighted" flag.
        map.insert(QStringLiteral("children"), kids);
        out.append(map);
    }
    return out;
}

// Builds the list from the same switches as railItems(), so the index fits the items shown there
// as long as the settings have not changed in between.
int ShellController::railIndex() const
{
    return navigation::railIndex(path(), navigation::railDestinations(switches()));
}

int ShellController::bottomIndex() const
{
    return navigation::bottomIndex(path(), navigation::bottomDestinations(switches()));
}

// The pages tested first need a title other than their rail label, and they must come before the
// rail lookup. Otherwise "/network-search" would be titled as the network and
// "/settings/migration-wizard" as the settings. "/requests" keeps its title even with loans off,
// when the rail has no entry for it. Other paths take the label of their rail entry, so
// "/contacts" reads "nav_network".
QString ShellController::pageTitleKey() const
{
    const QString p = path();
    if (p.startsWith(QLatin1String("/notifications")))
        return QStringLiteral("notifications_title");
    if (p.startsWith(QLatin1String("/network-search")))
        return QStringLiteral("network_search_title");
    if (p.startsWith(QLatin1String("/feedback")))
        return QStringLiteral("feedback_title");
    if (p.startsWith(QLatin1String("/scan-qr")))
        return QStringLiteral("scan_qr_code");
    if (p.startsWith(QLatin1String("/statistics")))
        return QStringLiteral("library_insights");
    if (p.startsWith(QLatin1String("/requests")))
        return QStringLiteral("loans_menu");
    if (p.startsWith(QLatin1String("/settings/migration-wizard")))
        return QStringLiteral("migration_wizard_screen_title");
    if (p.startsWith(QLatin1String("/help")))
        return QStringLiteral("help_title");
    const auto rail = navigation::railDestinations(switches());
    // The index is valid for any path: the rail always holds the library, and railIndex() falls
    // back to 0.
    return rail[std::size_t(navigation::railIndex(p, rail))].labelKey;
}

QString ShellController::formFor(double width) const
{
    switch (navigation::formFor(width, settings_.bottomNavEnabled())) {
    case NavForm::Rail:
        return QStringLiteral("rail");
    case NavForm::BottomBar:
        return QStringLiteral("bottom");
    case NavForm::Drawer:
        break;
    }
    return QStringLiteral("drawer");
}

// The three limits apply separately. At a width of 200 the title and a non-empty library name
// show, but with the small sizes: logo 28, gap 6, title 15. At 150 the name goes as well, and
// below 120 the title too.
QVariantMap ShellController::titleLayout(double maxWidth) const
{
    const bool roomy = maxWidth >= 220;
    const bool showTitle = maxWidth >= 120;
    const bool showName = maxWidth >= 180 && !libraryName().isEmpty();
    return {{QStringLiteral("roomy"), roomy},
            {QStringLiteral("showTitle"), showTitle},
            {QStringLiteral("showLibraryName"), showName},
            {QStringLiteral("logoSize"), roomy ? 36 : 28},
            {QStringLiteral("gap"), roomy ? 12 : 6},
            {QStringLiteral("titleSize"), roomy ? 20 : 15},
            {QStringLiteral("nameSize"), roomy ? 13 : 10}};
}

bool ShellController::drawerButtonShown(double width) const
{
    // The same test as navigation::formFor() makes for the drawer; the limit of 600 must change in
    // both places, or the button and the drawer would disagree.
    return width <= 600 && !settings_.bottomNavEnabled();
}

QString ShellController::badgeText(int count, bool capped) const
{
    return notification_texts::badgeText(count, capped, settings_.locale());
}

void ShellController::goTo(const QString& route)
{
    router_.navigate(route);
}

void ShellController::openOnTop(const QString& route)
{
    router_.open(route);
}

// Tapping the game that is already on screen asks it to start over instead of navigating. From
// "/games", a tap on "/memory-game" navigates as usual.
void ShellController::drawerEntryTapped(const QString& route)
{
    const QString p = path();
    for (const char* game : {"/memory-game", "/sliding-puzzle"}) {
        if (route == QLatin1String(game) && p.startsWith(QLatin1String(game))) {
            emit gameResetRequested(route);
            return;
        }
    }
    goTo(route);
}

// The tiles refresh later, when the provider's changed signal arrives as popoverChanged.
void ShellController::popoverOpened()
{
    if (notifications_)
        notifications_->reload();
}

// An id that is no longer in the list does nothing.
void ShellController::notificationTapped(int id)
{
    if (!notifications_)
        return;
    for (const auto& n : notifications_->notifications()) {
        if (n.id != id)
            continue;
        // Read both before marking: marking may reload the list under this loop.
        const QString route =
            notification_texts::styleFor(QString::fromStdString(n.eventType)).route;
        const bool unread = !n.readAt;
        if (unread)
            notifications_->startMarkRead(id);
        openOnTop(route);
        // The loop must end here, since marking may have replaced the list it walks.
        return;
    }
}

void ShellController::markAllRead()
{
    if (notifications_)
        notifications_->startMarkAllRead();
}

// False means a blank name, with nothing stored. True only says that the rename has started,
// because the work goes on in renameNow() after the return.
bool ShellController::renameLibrary(const QString& text)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return false;
    runDetached(renameNow(name));
    return true;
}

// Takes the name by value so that the coroutine keeps its own copy after renameLibrary() has
// returned.
QCoro::Task<void> ShellController::renameNow(QString name)
{
    QPointer self(this);
    // Stores the name, marks it chosen by the user and sends it to the core.
    co_await settings_.setLibraryName(name, true);
    // The controller may be gone after the wait, so self is tested before hubRename_ is touched.
    // Without a hub function the rename ends with the stored name.
    if (!self || !hubRename_)
        co_return;
    // The name is already stored at this point, so a failure here is only logged and the new name
    // stays.
    try {
        co_await hubRename_(name);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Hub name update failed: " + QString::fromUtf8(e.what());
    }
}

void ShellController::scanFromBar()
{
    runDetached(scanThenAdd());
}

// Waits for two pages in turn: the scanner gives a code, which then goes to the add form as its
// "isbn". Either page closed without a result ends the flow quietly.
QCoro::Task<void> ShellController::scanThenAdd()
{
    QPointer self(this);
    QPointer<AppRouter> router(&router_);
    if (!router)
        co_return;
    const QVariant code = co_await router->push(QStringLiteral("/scan"));
    // Both objects are checked again after each wait, as either can be destroyed while the page is
    // open.
    if (!self || !router || code.isNull() || code.toString().isEmpty())
        co_return;
    const QVariantMap extra{{QStringLiteral("isbn"), code.toString()}};
    const QVariant added = co_await router->push(QStringLiteral("/books/add"), extra);
    if (!self || !router || !added.isValid() || added.isNull())
        co_return;
    emit bookAdded();
    // Not every result leads to a page; without one, bookAdded is the only effect.
    if (const auto page = addedBookPage(added))
        router->open(*page);
}

void ShellController::searchOnlineFromBar()
{
    // The lambda captures nothing and takes its pointers as parameters, because a coroutine copies
    // its parameters into its own frame. Captures would live in the closure, which is gone once
    // this statement ends, while the search page is still open.
    runDetached(
        [](QPointer<ShellController> self, QPointer<AppRouter> router) -> QCoro::Task<void> {
            if (!router)
                co_return;
            const QVariant added = co_await router->push(QStringLiteral("/search/external"));
            // Only a real boolean true counts as an added book; a result of another type is
            // ignored, even if it would convert to true.
            if (self && added.typeId() == QMetaType::Bool && added.toBool())
                emit self->bookAdded();
        }(this, &router_));
}

bool ShellController::bottomNavEnabled() const
{
    return settings_.bottomNavEnabled();
}

bool ShellController::notificationsEnabled() const
{
    return settings_.notificationsEnabled();
}

// An empty stored name is replaced on each read, so the default is not saved as the user's choice.
QString ShellController::libraryName() const
{
    const QString stored = settings_.libraryName();
    return stored.isEmpty() ? settings_.buildDefaultLibraryName() : stored;
}

// Without a configured avatar this is true, while avatarUrl() is empty and avatarFill() is white.
bool ShellController::avatarShown() const
{
    const auto& avatar = settings_.avatarConfig();
    return !avatar || avatar->style() != QLatin1String("initials");
}

bool ShellController::avatarIsMascot() const
{
    const auto& avatar = settings_.avatarConfig();
    return avatar && avatar->isZorbel();
}

QColor ShellController::avatarFill() const
{
    const auto& avatar = settings_.avatarConfig();
    if (!avatar || !avatar->isZorbel())
        return QColor(Qt::white);
    return avatar->mascotBackground();
}

// The mascot comes from the "badge" image provider, while other styles get their address from the
// avatar configuration.
QString ShellController::avatarUrl() const
{
    const auto& avatar = settings_.avatarConfig();
    if (!avatar)
        return {};
    // The mascot is our own picture, drawn at the disc's size.
    if (avatar->isZorbel())
        return QStringLiteral("image://badge/mascot?size=64");
    return avatar->toUrl(32);
}

QVariantList ShellController::popoverTiles() const
{
    QVariantList out;
    if (!notifications_)
        return out;
    // Read once, so that all tiles measure their age from the same moment.
    const QDateTime now = now_();
    for (const auto& n : notifications_->notifications()) {
        // Takes the first kPopoverTiles records in the provider's order; nothing is sorted here.
        if (out.size() == kPopoverTiles)
            break;
        const QString type = QString::fromStdString(n.eventType);
        // Stays unset for a record without a body, which formatTitle() treats as an empty name.
        std::optional<QString> actor;
        if (n.body)
            actor = QString::fromStdString(*n.body);
        out.append(QVariantMap{
            {QStringLiteral("id"), n.id},
            {QStringLiteral("unread"), !n.readAt.has_value()},
            {QStringLiteral("icon"), notification_texts::styleFor(type).icon},
            {QStringLiteral("text"), notification_texts::formatTitle(
                                         type, QString::fromStdString(n.title), actor, translate_)},
            {QStringLiteral("time"), notification_texts::relativeTime(
                                         QString::fromStdString(n.createdAt), now, translate_)},
        });
    }
    return out;
}

QString ShellController::unreadText() const
{
    return notifications_ ? notification_texts::badgeText(notifications_->unreadCount(), true,
                                                          settings_.locale())
                          : QString();
}

// Not capped, unlike unreadText(): 150 pending peers show as the full number, 150 unread
// notifications as "99+".
QString ShellController::pendingText() const
{
    return pendingPeers_ ? notification_texts::badgeText(pendingPeers_->pendingCount(), false,
                                                         settings_.locale())
                         : QString();
}

// Makes this object the parent, so the controller is deleted along with it. The pointer must not
// be null, as it is used at once.
void ShellController::setQuickActions(QuickActionsController* controller)
{
    quickActions_ = controller;
    controller->setParent(this);
}

// Ownership passes to this object in the same way, and null is not accepted here either.
void ShellController::setFlashBar(FlashBarController* controller)
{
    flashBar_ = controller;
    controller->setParent(this);
}

} // namespace vellumora
