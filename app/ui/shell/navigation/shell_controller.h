#pragma once

#include "providers/notification_provider.h"
#include "providers/pending_peers_provider.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/gamification/celebrations/overlay_host.h"
#include "ui/shell/flash/flash_bar_controller.h"
#include "ui/shell/navigation/navigation_destinations.h"
#include "ui/shell/quick_actions/quick_actions_controller.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class AppRouter;
class ThemeProvider;

// The frame around the main pages: which navigation form a width gets, its destinations and the
// selected one for the router's location, the top bar's title layout, library name and avatar,
// and the bell's popover. Rebuilt from the settings and the location whenever either changes.
class ShellController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell's controller is made by the application root")
    Q_PROPERTY(QString path READ path NOTIFY navigationChanged)
    Q_PROPERTY(QVariantList railItems READ railItems NOTIFY navigationChanged)
    Q_PROPERTY(QVariantList bottomItems READ bottomItems NOTIFY navigationChanged)
    Q_PROPERTY(QVariantList moreItems READ moreItems NOTIFY navigationChanged)
    Q_PROPERTY(QVariantList drawerItems READ drawerItems NOTIFY navigationChanged)
    Q_PROPERTY(int railIndex READ railIndex NOTIFY navigationChanged)
    Q_PROPERTY(int bottomIndex READ bottomIndex NOTIFY navigationChanged)
    Q_PROPERTY(QString pageTitleKey READ pageTitleKey NOTIFY navigationChanged)
    Q_PROPERTY(bool bottomNavEnabled READ bottomNavEnabled NOTIFY settingsChanged)
    Q_PROPERTY(bool notificationsEnabled READ notificationsEnabled NOTIFY settingsChanged)
    Q_PROPERTY(QString libraryName READ libraryName NOTIFY settingsChanged)
    Q_PROPERTY(bool avatarShown READ avatarShown NOTIFY settingsChanged)
    Q_PROPERTY(bool avatarIsMascot READ avatarIsMascot NOTIFY settingsChanged)
    Q_PROPERTY(QColor avatarFill READ avatarFill NOTIFY settingsChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY settingsChanged)
    Q_PROPERTY(vellumora::NotificationProvider* notifications READ notifications CONSTANT)
    Q_PROPERTY(vellumora::PendingPeersProvider* pendingPeers READ pendingPeers CONSTANT)
    Q_PROPERTY(vellumora::SnackBarHost* snackBars READ snackBars CONSTANT)
    Q_PROPERTY(QVariantList popoverTiles READ popoverTiles NOTIFY popoverChanged)
    Q_PROPERTY(QString unreadText READ unreadText NOTIFY popoverChanged)
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY pendingChanged)
    Q_PROPERTY(vellumora::QuickActionsController* quickActions READ quickActions CONSTANT)
    Q_PROPERTY(vellumora::FlashBarController* flashBar READ flashBar CONSTANT)
    // The celebration overlays of the screens in the shell, over the shell's stack of pages.
    Q_PROPERTY(vellumora::OverlayHost* overlays READ overlays CONSTANT)

public:
    static constexpr int kPopoverTiles = 5;
    using Translate = std::function<QString(const QString&)>;

    ShellController(ThemeProvider& settings, AppRouter& router, NotificationProvider& notifications,
                    PendingPeersProvider& pendingPeers, SnackBarHost& snackBars,
                    QObject* parent = nullptr);

    // "rail", "bottom" or "drawer".
    Q_INVOKABLE QString formFor(double width) const;
    // The title area's sizes for the width it gets: {showTitle, showLibraryName, logoSize, gap,
    // titleSize, nameSize}.
    Q_INVOKABLE QVariantMap titleLayout(double maxWidth) const;
    // The drawer's menu button is offered on narrow windows without the bottom bar.
    Q_INVOKABLE bool drawerButtonShown(double width) const;
    Q_INVOKABLE QString badgeText(int count, bool capped = true) const;

    // Main destinations replace the location; profile and notification targets open on top.
    Q_INVOKABLE void goTo(const QString& route);
    Q_INVOKABLE void openOnTop(const QString& route);
    // A drawer entry: tapping the game being played asks it to go back to its set-up instead.
    Q_INVOKABLE void drawerEntryTapped(const QString& route);
    // The popover opens: the full list is reloaded (this also clears a category filter).
    Q_INVOKABLE void popoverOpened();
    // A tile: marks an unread notification read (not awaited) and opens its page on top.
    Q_INVOKABLE void notificationTapped(int id);
    Q_INVOKABLE void markAllRead();
    // Any top bar's quick-actions button: the shell opens its sheet for the page on top.
    Q_INVOKABLE void openQuickActions() { emit quickActionsOpened(); }
    // Saves a new library name, then tells the hub directory; false (nothing done) when it is
    // blank. The dialog closes at once, without waiting for either.
    Q_INVOKABLE bool renameLibrary(const QString& text);
    // The top bar's scan button: the scan, then the add form with the code; a book added there
    // is reported with bookAdded() and its page opens.
    Q_INVOKABLE void scanFromBar();
    // The top bar's search-online button: a book added from the search is reported.
    Q_INVOKABLE void searchOnlineFromBar();

    // The library's new name reaches the hub directory (may throw; the name stays changed).
    using HubRename = std::function<QCoro::Task<void>(QString name)>;
    void setHubRename(HubRename rename) { hubRename_ = std::move(rename); }
    QCoro::Task<void> renameNow(QString name);
    QCoro::Task<void> scanThenAdd();

    QString path() const;
    QVariantList railItems() const;
    QVariantList bottomItems() const;
    QVariantList moreItems() const;
    QVariantList drawerItems() const;
    int railIndex() const;
    int bottomIndex() const;
    QString pageTitleKey() const;
    bool bottomNavEnabled() const;
    bool notificationsEnabled() const;
    QString libraryName() const;
    bool avatarShown() const;
    bool avatarIsMascot() const;
    QColor avatarFill() const;
    QString avatarUrl() const;
    NotificationProvider* notifications() const { return notifications_; }
    PendingPeersProvider* pendingPeers() const { return pendingPeers_; }
    SnackBarHost* snackBars() const { return snackBars_; }
    QVariantList popoverTiles() const;
    QString unreadText() const;
    QString pendingText() const;
    QuickActionsController* quickActions() const { return quickActions_; }
    // The shell's parts with services of their own; set once, before the view is made.
    void setQuickActions(QuickActionsController* controller);
    FlashBarController* flashBar() const { return flashBar_; }
    void setFlashBar(FlashBarController* controller);
    OverlayHost* overlays() const { return overlays_; }
    void setOverlays(OverlayHost* host) { overlays_ = host; }

    // Tests: a fixed clock for the tiles' times and the translator for their texts.
    void setClockForTests(std::function<QDateTime()> now) { now_ = std::move(now); }
    void setTranslateForTests(Translate translate) { translate_ = std::move(translate); }

signals:
    void navigationChanged();
    void settingsChanged();
    void popoverChanged();
    void pendingChanged();
    // The drawer's entry of the game on screen was tapped: it goes back to its set-up.
    void gameResetRequested(const QString& route);
    // The menu button asks the shell to open its drawer.
    void drawerRequested();
    void quickActionsOpened();
    // A flow of the top bar added a book: the page on top reloads what it shows.
    void bookAdded();

private:
    NavSwitches switches() const;
    static QVariantList mapsOf(const std::vector<NavDestination>& items, const QString& path);

    ThemeProvider& settings_;
    AppRouter& router_;
    QPointer<NotificationProvider> notifications_;
    QPointer<PendingPeersProvider> pendingPeers_;
    QPointer<SnackBarHost> snackBars_;
    std::function<QDateTime()> now_;
    Translate translate_;
    QuickActionsController* quickActions_ = nullptr;
    FlashBarController* flashBar_ = nullptr;
    QPointer<OverlayHost> overlays_;
    HubRename hubRename_;
};

} // namespace vellumora
