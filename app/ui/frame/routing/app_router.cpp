/*
 * Turns locations into pages and keeps them on a root stack, where pages inside the navigation
 * shell sit on the shell's own inner stack. go(), push() and refreshNow() take a new serial, let
 * resolve() follow redirects and guards, then build the page and show it. Since resolving can
 * suspend, a newer serial makes an older navigation give up without touching the stacks.
 * pushScreen() skips resolving and shows a named screen directly. A push waits on the page's
 * result, which pop() completes.
 */
#include "ui/frame/routing/app_router.h"

#include "utils/async/detached.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QUrlQuery>

namespace vellumora {

namespace {

// Returns a reference so that the one static pointer can be both read and assigned through it. The
// pointer does not own the router.
AppRouter*& activeRouter()
{
    static AppRouter* router = nullptr;
    return router;
}

QUrl parseLocation(const QString& location)
{
    return QUrl(location, QUrl::TolerantMode);
}

// The location without its query, as logs and the not-found page show it.
QString locationForLog(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

} // namespace

void ScreenRegistry::add(const QString& screen, QUrl source, Factory factory)
{
    // Registering a screen name again replaces its earlier entry.
    entries_.insert(screen, Entry{std::move(source), std::move(factory)});
}

// The pointer leads into the registry's own storage and must not be kept across a later add().
const ScreenRegistry::Entry* ScreenRegistry::find(const QString& screen) const
{
    const auto it = entries_.constFind(screen);
    return it == entries_.cend() ? nullptr : &it.value();
}

QUrl ScreenRegistry::frameView(const QString& fileName)
{
    return QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/frame/") + fileName);
}

AppRouter::AppRouter(RouteTable table, ScreenRegistry screens, GlobalRedirect redirect,
                     QObject* parent)
    : QObject(parent), table_(std::move(table)), screens_(std::move(screens)),
      redirect_(std::move(redirect)), root_(new PageStackModel(this))
{
}

AppRouter::~AppRouter()
{
    // A router that is no longer the active one must not clear the pointer of its successor.
    if (activeRouter() == this)
        activeRouter() = nullptr;
}

AppRouter* AppRouter::active()
{
    return activeRouter();
}

void AppRouter::setActive(AppRouter* router)
{
    activeRouter() = router;
}

// Gives none when the router is gone or a newer navigation has started; the caller must then
// change nothing. An unmatched location and a redirect loop are real results and give the
// not-found page.
QCoro::Task<std::optional<AppRouter::Resolution>> AppRouter::resolve(QString location,
                                                                     QVariant extra, int serial)
{
    QPointer<AppRouter> self(this);
    QUrl url = parseLocation(location);
    for (int redirects = 0;; ++redirects) {
        // Exactly kRedirectLimit redirects may be followed; the next one ends here. Without this
        // bound, two guards pointing at each other would spin forever.
        if (redirects > kRedirectLimit) {
            qDebug().noquote() << "Router: redirect loop at " + locationForLog(url);
            co_return notFound(url, extra);
        }
        std::optional<QString> target;
        // The global redirect runs on each round, not just the first, so a location chosen by a
        // guard passes the same checks as one that was typed.
        if (redirect_)
            target = co_await redirect_(url);
        // After a suspension the router may have been destroyed, so `self` has to be tested before
        // serial_, which is a member, is read.
        if (!self || serial != serial_)
            co_return std::nullopt;
        // A redirect to where we are means "stay".
        if (target && parseLocation(*target) == url)
            target.reset();
        std::optional<RouteTable::Match> match;
        if (!target) {
            match = table_.match(url, extra);
            if (!match)
                co_return notFound(url, extra);
            if (match->route->guard)
                target = match->route->guard(match->request);
            if (target && parseLocation(*target) == url)
                target.reset();
        }
        if (!target) {
            Resolution r;
            r.location = url.toString(QUrl::FullyEncoded);
            r.extra = extra;
            r.inShell = match->route->inShell;
            if (match->route->load) {
                std::optional<RouteScreen> loaded;
                // A failed load becomes a build error, so the user gets the error screen and the
                // navigation still completes. An empty result without an exception means not
                // found.
                try {
                    loaded = co_await match->route->load(match->request);
                } catch (const std::exception& e) {
                    loaded = RouteScreen{{}, {}, QString::fromStdString(e.what()), false};
                }
                if (!self || serial != serial_)
                    co_return std::nullopt;
                if (!loaded)
                    co_return notFound(url, extra);
                r.screen = std::move(*loaded);
                co_return r;
            }
            try {
                r.screen = match->route->build(match->request);
            } catch (const std::exception& e) {
                r.screen.buildError = QString::fromStdString(e.what());
            }
            co_return r;
        }
        url = parseLocation(*target);
    }
}

// The page's own location keeps the query, so a later refresh resolves the full address again;
// only the text given to the screen leaves it out.
AppRouter::Resolution AppRouter::notFound(const QUrl& url, const QVariant& extra) const
{
    // The query is left out of the log: an invite's query carries its write token.
    qDebug().noquote() << "Router: no route for " + locationForLog(url) + " path=" + url.path() +
                              " scheme=" + url.scheme() + " host=" + url.host() + " query=" +
                              (url.hasQuery() ? QStringLiteral("<omitted>") : QString());
    Resolution r;
    r.location = url.toString(QUrl::FullyEncoded);
    r.extra = extra;
    r.screen.screen = QStringLiteral("NotFoundScreen");
    r.screen.args.insert(QStringLiteral("location"), locationForLog(url));
    r.inShell = false;
    return r;
}

// Picks the QML source and makes the controller. A screen nobody registered gets the placeholder,
// and a build error from resolve() skips both the lookup and the factory.
RoutePage* AppRouter::makePage(const Resolution& r)
{
    RoutePage::Contents contents;
    contents.location = r.location;
    contents.screen = r.screen.screen;
    contents.args = r.screen.args;
    contents.buildError = r.screen.buildError;
    contents.noTransition = r.screen.noTransition;
    contents.inShell = r.inShell;
    contents.extra = r.extra;
    QObject* controller = nullptr;
    if (contents.buildError.isEmpty()) {
        if (contents.screen == QLatin1String("NotFoundScreen")) {
            contents.source =
                ScreenRegistry::frameView(QStringLiteral("routing/NotFoundScreen.qml"));
        } else if (const ScreenRegistry::Entry* entry = screens_.find(contents.screen)) {
            contents.source = entry->source;
            if (entry->factory) {
                try {
                    controller = entry->factory(contents);
                } catch (const std::exception& e) {
                    contents.buildError = QString::fromStdString(e.what());
                }
            }
        } else {
            contents.source =
                ScreenRegistry::frameView(QStringLiteral("routing/PlaceholderScreen.qml"));
        }
    }
    // Tested after the factory has run, so one branch handles errors from the route and from the
    // factory alike. In both cases the controller is still null.
    if (!contents.buildError.isEmpty()) {
        qDebug().noquote() << "Page build failed for " + contents.screen + ": " +
                                  contents.buildError;
        contents.source =
            ScreenRegistry::frameView(QStringLiteral("routing/ReleaseErrorScreen.qml"));
    }
    // The contents are moved from here on and must not be read again. The page has no parent yet;
    // the callers pass it on to show().
    auto* page = new RoutePage(std::move(contents));
    page->setController(controller);
    page->setRouter(this);
    return page;
}

// A shell on top is reused; otherwise a new one is pushed. With a login page above a shell,
// pushing "/books/7" therefore puts a second shell over the login page instead of reaching back
// into the first.
void AppRouter::show(RoutePage* page, Mode mode)
{
    if (mode == Mode::Go)
        root_->clear();
    if (page->inShell()) {
        RoutePage* top = root_->top();
        if (!top || !top->isShell()) {
            top = RoutePage::makeShell(nullptr);
            top->setRouter(this);
            // The shell's controller, when the application gives one.
            if (const ScreenRegistry::Entry* shell = screens_.find(top->screen());
                shell && shell->factory)
                top->setController(shell->factory(RoutePage::Contents{}));
            root_->push(top);
        }
        top->pages()->push(page);
    } else {
        root_->push(page);
    }
    emit locationChanged();
}

namespace {

// Resumes its awaiter from the event loop once the page's result is in, never from inside pop()
// or go(): the awaiter may navigate again at once.
struct PageResultAwaiter
{
    // Shares ownership, so the value can still be read after the page has left its stack.
    std::shared_ptr<PageResult> result;

    bool await_ready() const { return result->done; }
    void await_suspend(std::coroutine_handle<> awaiter)
    {
        // The connection must fire once only, since resuming a coroutine again after it has moved
        // on is undefined behaviour. The result is also the receiver, so the connection ends with
        // it.
        QObject::connect(
            result.get(), &PageResult::completed, result.get(), [awaiter] { awaiter.resume(); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    QVariant await_resume() const { return result->value; }
};

} // namespace

QCoro::Task<QVariant> AppRouter::awaitResult(std::shared_ptr<PageResult> result)
{
    // A named awaiter: g++ 12 may destroy a temporary awaiter of a `co_return co_await` twice
    // when the coroutine really suspends, releasing the page's result under it.
    PageResultAwaiter awaiter{std::move(result)};
    QVariant value = co_await awaiter;
    co_return value;
}

QCoro::Task<void> AppRouter::go(QString location, QVariant extra)
{
    // Taking a number makes older navigations stale. If one go() holds 4 and waits in the redirect
    // while a second takes 5, the first finds 4 != 5 when it resumes and shows nothing.
    const int serial = ++serial_;
    const auto r = co_await resolve(std::move(location), std::move(extra), serial);
    if (!r)
        co_return;
    show(makePage(*r), Mode::Go);
}

QCoro::Task<QVariant> AppRouter::push(QString location, QVariant extra)
{
    const int serial = ++serial_;
    QPointer<AppRouter> self(this);
    const auto r = co_await resolve(std::move(location), std::move(extra), serial);
    // A push that was overtaken shows no page and returns an invalid value at once, so its awaiter
    // is not left hanging.
    if (!r || !self)
        co_return QVariant();
    RoutePage* page = makePage(*r);
    // Taken before show(), so that this coroutine holds its own share of the result whatever
    // happens to the page later.
    auto result = page->result();
    show(page, Mode::Push);
    co_return co_await awaitResult(std::move(result));
}

QCoro::Task<QVariant> AppRouter::pushPage(QString screen, QVariantMap args)
{
    // The new page follows the current one: inside the shell if that is, else on the root stack.
    const RoutePage* current = currentPage();
    return pushScreen(std::move(screen), std::move(args), current && current->inShell());
}

QCoro::Task<QVariant> AppRouter::pushFullPage(QString screen, QVariantMap args)
{
    return pushScreen(std::move(screen), std::move(args), false);
}

// Redirects and guards do not run here, because there is no location to resolve; the page borrows
// the current one's. The serial is not raised either, so a navigation still resolving carries on.
QCoro::Task<QVariant> AppRouter::pushScreen(QString screen, QVariantMap args, bool inShell)
{
    Resolution r;
    r.location = location();
    r.screen.screen = std::move(screen);
    r.screen.args = std::move(args);
    r.inShell = inShell;
    RoutePage* page = makePage(r);
    auto result = page->result();
    show(page, Mode::Push);
    co_return co_await awaitResult(std::move(result));
}

QCoro::Task<void> AppRouter::refreshNow()
{
    const RoutePage* current = currentPage();
    if (!current)
        co_return;
    // Copied before the suspension, because the page they come from may be gone when resolve()
    // returns.
    const QString location = current->location();
    const QVariant extra = current->extra();
    const int serial = ++serial_;
    QPointer<AppRouter> self(this);
    const auto r = co_await resolve(location, extra, serial);
    // An unchanged location leaves the stacks alone, so pages above the first survive a refresh.
    // After a login, "/login" resolves to "/books" and the stacks are replaced.
    if (!r || !self || r->location == location)
        co_return;
    show(makePage(*r), Mode::Go);
}

void AppRouter::navigate(const QString& location)
{
    runDetached(go(location));
}

void AppRouter::open(const QString& location)
{
    // The page's result is dropped, as no one awaits this push.
    runDetached(push(location));
}

void AppRouter::refresh()
{
    runDetached(refreshNow());
}

bool AppRouter::pop(const QVariant& result)
{
    if (!canPop())
        return false;
    RoutePage* top = root_->top();
    PageStackModel* stack = top->isShell() && top->pages()->count() > 0 ? top->pages() : root_;
    // The result is completed while the page is still on its stack; after pop() the stack's top is
    // a different page.
    stack->top()->result()->complete(result);
    stack->pop();
    // An emptied shell goes too. With "/books" in one shell and "/books/7" in a second above it,
    // popping the latter removes the second shell and uncovers "/books".
    if (top->isShell() && top->pages()->count() == 0)
        root_->pop();
    emit locationChanged();
    return true;
}

// Counts real pages, not shells: a shell holding only "/books" counts as 1 and cannot be popped,
// while the same shell under a login page makes 2.
bool AppRouter::canPop() const
{
    int pages = 0;
    for (int i = 0; i < root_->count(); ++i)
        pages += root_->at(i)->isShell() ? root_->at(i)->pages()->count() : 1;
    return pages > 1;
}

RoutePage* AppRouter::currentPage() const
{
    RoutePage* top = root_->top();
    if (top && top->isShell())
        return top->pages()->top();
    return top;
}

QString AppRouter::location() const
{
    const RoutePage* page = currentPage();
    return page ? page->location() : QString();
}

// Holds the router weakly, so a caller may outlive it: a router already gone gives an invalid
// value instead of a navigation.
QCoro::Task<QVariant> pushOn(QPointer<AppRouter> router, QString location, QVariant extra)
{
    if (!router)
        co_return QVariant();
    QVariant result = co_await router->push(location, extra);
    co_return result;
}

QCoro::Task<QVariant> pushPageOn(QPointer<AppRouter> router, QString screen, QVariantMap args)
{
    if (!router)
        co_return QVariant();
    QVariant result = co_await router->pushPage(screen, args);
    co_return result;
}

} // namespace vellumora
