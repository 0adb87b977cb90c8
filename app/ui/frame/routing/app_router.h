#pragma once

#include "ui/frame/route_table.h"
#include "ui/frame/routing/route_page.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vellumora {

// What a screen name is drawn with: its QML view and the factory of its controller (none for
// views without one). Screens without an entry show the shared placeholder page.
class ScreenRegistry
{
public:
    using Factory = std::function<QObject*(const RoutePage::Contents&)>;
    struct Entry
    {
        QUrl source;
        Factory factory;
    };

    void add(const QString& screen, QUrl source, Factory factory = nullptr);
    const Entry* find(const QString& screen) const;

    static QUrl frameView(const QString& fileName);

private:
    QHash<QString, Entry> entries_;
};

// The application's navigation: locations, redirects, the root stack and the shell's stack.
//
// Every navigation and every refresh runs the global redirect first, then the guards of the
// matched route; each new location starts over, up to kRedirectLimit redirects (one more is a
// loop, shown as the not-found page). go() replaces every page; push() opens a page on top and
// completes with the value given to pop(), or null when the page goes otherwise. A newer
// navigation makes one still waiting for its redirect give up.
class AppRouter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The router is made by the application root")
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(bool canPop READ canPop NOTIFY locationChanged)
    Q_PROPERTY(vellumora::PageStackModel* rootPages READ rootPages CONSTANT)

public:
    static constexpr int kRedirectLimit = 5;
    using GlobalRedirect = std::function<QCoro::Task<std::optional<QString>>(QUrl)>;

    AppRouter(RouteTable table, ScreenRegistry screens, GlobalRedirect redirect,
              QObject* parent = nullptr);
    ~AppRouter() override;

    // The router in use (the error screen's retry goes through it); cleared when that router
    // goes away.
    static AppRouter* active();
    static void setActive(AppRouter* router);

    // Replaces every page with the location's page; completes when it is shown.
    QCoro::Task<void> go(QString location, QVariant extra = {});
    // Opens the location's page on top; completes with the value given to pop().
    QCoro::Task<QVariant> push(QString location, QVariant extra = {});
    // Opens a page that is no route (a sheet-like page, a record page) the same way.
    QCoro::Task<QVariant> pushPage(QString screen, QVariantMap args = {});
    // The same over the whole window, navigation shell included (a wizard the user must not
    // leave through the navigation).
    QCoro::Task<QVariant> pushFullPage(QString screen, QVariantMap args = {});
    // Re-runs the redirects for the current location and follows a new target.
    QCoro::Task<void> refreshNow();

    // For views: the same, without waiting.
    Q_INVOKABLE void navigate(const QString& location);
    Q_INVOKABLE void open(const QString& location);
    Q_INVOKABLE void refresh();
    // Closes the top page with `result`; false when nothing can be closed.
    Q_INVOKABLE bool pop(const QVariant& result = {});

    bool canPop() const;
    // Whether a screen of that name is built (others show the placeholder page).
    bool hasScreen(const QString& screen) const { return screens_.find(screen) != nullptr; }
    QString location() const;
    RoutePage* currentPage() const;
    PageStackModel* rootPages() const { return root_; }
    // Every location the router knows, in matching order.
    const RouteTable& routes() const { return table_; }

signals:
    void locationChanged();

private:
    struct Resolution
    {
        QString location;
        QVariant extra;
        RouteScreen screen;
        bool inShell = false;
    };
    enum class Mode { Go, Push };

    QCoro::Task<std::optional<Resolution>> resolve(QString location, QVariant extra, int serial);
    Resolution notFound(const QUrl& url, const QVariant& extra) const;
    RoutePage* makePage(const Resolution& r);
    void show(RoutePage* page, Mode mode);
    QCoro::Task<QVariant> pushScreen(QString screen, QVariantMap args, bool inShell);
    QCoro::Task<QVariant> awaitResult(std::shared_ptr<PageResult> result);

    RouteTable table_;
    ScreenRegistry screens_;
    GlobalRedirect redirect_;
    PageStackModel* root_;
    int serial_ = 0;
};

// push() and pushPage() on a router held weakly, with the arguments kept in the coroutine: the page
// that asked may go while the pushed page is open, and a router that is gone gives no value.
QCoro::Task<QVariant> pushOn(QPointer<AppRouter> router, QString location, QVariant extra = {});
QCoro::Task<QVariant> pushPageOn(QPointer<AppRouter> router, QString screen, QVariantMap args = {});

} // namespace vellumora
