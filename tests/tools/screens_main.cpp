// Renders routes of the application offscreen to PNG files, for reviewing the interface: the real
// root over a fresh profile and a core holding a small sample library. Test tooling only.
//
//   vellumora_screens <output folder> [route…]     (no route: every route)
//
// A route may be followed by "+name" parts: the buttons with those object names are clicked in
// turn before the picture is taken ("/onboarding+onboardingNextButton" shows the second slide).
// "--flashes" shows the banners a new user meets once a book was added; "--peers" adds four
// libraries asking to connect.

#include "providers/flash_message_provider.h"
#include "providers/theme_provider.h"
#include "services/auth_service.h"
#include "services/ffi_service.h"
#include "services/preference_store.h"
#include "services/wizard_service.h"
#include "ui/frame/app_lifecycle.h"
#include "ui/frame/app_root.h"
#include "ui/frame/app_startup.h"
#include "ui/frame/app_state.h"
#include "ui/frame/platform_initializer.h"
#include "utils/detached.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>

#include <sqlite3.h>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

constexpr int kHeight = 800;
constexpr int kWidths[] = {1280, 400};

// Every route of the table, with sample values for its parameters.
QStringList everyRoute(const ThemeProvider& settings)
{
    RouteTable table;
    registerFrameRoutes(table, settings);
    QStringList routes;
    for (const RouteDefinition& route : table.routes()) {
        QString path = route.pattern;
        path.replace(":nodeId", "sample-node").replace(":id", "1");
        routes << path;
    }
    return routes;
}

QString fileNameOf(const QString& route)
{
    QString name = route.mid(1);
    name.replace(QRegularExpression("[^A-Za-z0-9_-]+"), "_");
    return name.isEmpty() ? QStringLiteral("root") : name;
}

// The shown item with this object name.
QQuickItem* findShown(QQuickItem* item, const QString& name)
{
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findShown(child, name))
            return found;
    }
    return nullptr;
}

QCoro::Task<void> sleepMs(int ms)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}

QCoro::Task<void> addSampleBooks()
{
    const char* books[][2] = {{"The Left Hand of Darkness", "Ursula K. Le Guin"},
                              {"Middlemarch", "George Eliot"},
                              {"Beloved", "Toni Morrison"},
                              {"The Name of the Rose", "Umberto Eco"},
                              {"Pedro Páramo", "Juan Rulfo"}};
    for (const auto& [title, author] : books) {
        protocol::CoreBook book{};
        book.title = title;
        book.author = std::string(author);
        co_await FfiService::instance().createBook(book);
    }
}

// A few notifications of every kind in the library file, for the notification centre's picture
// (the core only makes them on real events).
void addSampleNotifications()
{
    const QString file = PlatformInitializer::standardFolders().support + QStringLiteral("/") +
                         QString::fromLatin1(PlatformInitializer::kDatabaseFileName);
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "sample notifications: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, 5000);
    const struct
    {
        const char* type;
        const char* category;
        const char* title;
        const char* body;
        int minutesAgo;
    } samples[] = {
        {"connection_request", "connections", "Bibliothèque des Tilleuls", nullptr, 2},
        {"borrow_request", "loans", "The Left Hand of Darkness", "Maison du Livre", 38},
        {"wishlist_match", "discoveries", "Middlemarch", "Rue des Livres", 185},
        {"borrow_accepted", "loans", "Beloved", "Atelier Lumière", 60 * 26},
        {"book_returned", "loans", "The Name of the Rose", "Les Amis de la Lecture", 60 * 74},
        {"new_follower", "connections", "Librairie du Port", nullptr, 60 * 24 * 9},
        {"loan_due_today", "loans", "Loan due today", "\"Pedro Páramo\" is due back today",
         60 * 24 * 12},
    };
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO notifications (event_type, category, title, body, "
                       "entity_type, entity_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    for (const auto& n : samples) {
        const QByteArray created = QDateTime::currentDateTimeUtc()
                                       .addSecs(-60LL * n.minutesAgo)
                                       .toString(Qt::ISODateWithMs)
                                       .toUtf8();
        sqlite3_bind_text(insert, 1, n.type, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, n.category, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, n.title, -1, SQLITE_TRANSIENT);
        if (n.body)
            sqlite3_bind_text(insert, 4, n.body, -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(insert, 4);
        sqlite3_bind_null(insert, 5);
        sqlite3_bind_null(insert, 6);
        sqlite3_bind_text(insert, 7, created.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// `theme` empty: the stored (default) theme; otherwise pictures of that theme, named with it.
QCoro::Task<int> render(QString outDir, QStringList routes, QString theme, bool flashes,
                        bool peers)
{
    PreferenceStore& prefs = PreferenceStore::instance();
    AppStartup startup(prefs, {});
    StartupResult result = co_await startup.run();
    if (!theme.isEmpty())
        co_await result.settings->setThemeStyle(theme);
    if (result.platformReady) {
        try {
            co_await addSampleBooks();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "sample library: %s\n", e.what());
        }
        if (std::any_of(routes.begin(), routes.end(), [](const QString& r) {
                return r.startsWith(QLatin1String("/notifications"));
            }))
            addSampleNotifications();
    }
    // The pages themselves, not the tour that the first visit of the library would show.
    co_await WizardService::markOnboardingTourSeen(prefs);
    if (routes.isEmpty())
        routes = everyRoute(*result.settings);

    AppLifecycle lifecycle;
    AppRoot::Options options;
    options.lifecycle = &lifecycle;
    AppRoot root(std::move(result), prefs, options);
    root.loadScene();
    co_await root.start();
    QQuickWindow* window = root.window();
    co_await sleepMs(100); // the first frame registers the banners
    if (flashes)
        root.state().flashMessages().markHasBooks();
    if (peers) {
        const char* names[] = {"Maple Street Readers", "Atelier des livres", "Casa del Libro Ana",
                               "Northside Book Club"};
        for (int i = 0; i < 4; ++i) {
            EphemeralPeerFlash flash;
            flash.peerId = i + 1;
            flash.name = QString::fromUtf8(names[i]);
            flash.isPending = true;
            root.state().flashMessages().addEphemeralPeer(flash);
        }
    }
    if (!window) {
        std::fprintf(stderr, "the scene did not load\n");
        co_return 1;
    }
    QDir().mkpath(outDir);
    int failures = 0;
    for (const QString& route : routes) {
        const QStringList parts = route.split('+');
        co_await root.router().go(parts.first());
        for (const QString& name : parts.mid(1)) {
            co_await sleepMs(150);
            QQuickItem* button = findShown(window->contentItem(), name);
            if (!button || !QMetaObject::invokeMethod(button, "clicked")) {
                std::fprintf(stderr, "%s: no button named %s\n", qPrintable(route),
                             qPrintable(name));
                ++failures;
            }
        }
        if (parts.size() > 1)
            co_await sleepMs(900); // the page's own animations
        for (const int width : kWidths) {
            window->resize(width, kHeight);
            co_await sleepMs(150);
            const QImage image = window->grabWindow();
            const QString file =
                QStringLiteral("%1/%2%3%4.png")
                    .arg(outDir, fileNameOf(route), theme.isEmpty() ? QString() : "-" + theme,
                         width == kWidths[0] ? QString() : "-" + QString::number(width));
            if (image.isNull() || !image.save(file)) {
                std::fprintf(stderr, "could not render %s\n", qPrintable(route));
                ++failures;
            } else {
                std::printf("%s -> %s\n", qPrintable(root.router().location()), qPrintable(file));
            }
        }
    }
    co_return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName("Vellumora");
    QGuiApplication::setOrganizationName("Vellumora");
    QGuiApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: vellumora_screens <output folder> [--theme=<id>] [route…]\n");
        return 2;
    }
    QStringList routes = args.mid(2);
    QString theme;
    bool flashes = false;
    bool peers = false;
    for (auto it = routes.begin(); it != routes.end();) {
        if (*it == QLatin1String("--flashes") || *it == QLatin1String("--peers")) {
            (*it == QLatin1String("--flashes") ? flashes : peers) = true;
            it = routes.erase(it);
        } else if (it->startsWith(QLatin1String("--theme="))) {
            theme = it->mid(8);
            it = routes.erase(it);
        } else {
            ++it;
        }
    }
    int code = 1;
    runDetached([](QString out, QStringList routes, QString theme, bool flashes, bool peers,
                   int& result) -> QCoro::Task<void> {
        result = co_await render(std::move(out), std::move(routes), std::move(theme), flashes,
                                 peers);
        QCoreApplication::exit(0);
    }(args[1], routes, theme, flashes, peers, code));
    QGuiApplication::exec();
    return code;
}
