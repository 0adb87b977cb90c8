// Renders routes of the application offscreen to PNG files, for reviewing the interface: the real
// root over a fresh profile and a core holding a small sample library. Test tooling only.
//
//   vellumora_screens <output folder> [route…]     (no route: every route)
//
// A route may be followed by "+name" parts: the buttons with those object names are clicked in
// turn before the picture is taken ("/onboarding+onboardingNextButton" shows the second slide).
// "+page:Name" pushes the page of that screen name, "+sheet:invite" opens the invite sheet.

#include "providers/theme_provider.h"
#include "services/auth_service.h"
#include "services/ffi_service.h"
#include "services/preference_store.h"
#include "services/wizard_service.h"
#include "ui/frame/app_lifecycle.h"
#include "ui/frame/app_root.h"
#include "services/api_service.h"
#include "ui/frame/app_startup.h"
#include "ui/network/invite_share_sheet.h"
#include "utils/detached.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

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
    name.truncate(80); // a long query would make too long a file name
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

// `theme` empty: the stored (default) theme; otherwise pictures of that theme, named with it.
QCoro::Task<int> render(QString outDir, QStringList routes, QString theme)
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
            if (name.startsWith(QLatin1String("page:"))) {
                runDetached(root.router().pushPage(name.mid(5)));
                continue;
            }
            if (name == QLatin1String("sheet:invite")) {
                // Other libraries reach this one on its peer listener.
                co_await root.state().api().startPeerListener(0);
                showInviteShareSheet(root.state());
                continue;
            }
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
    for (auto it = routes.begin(); it != routes.end();) {
        if (it->startsWith(QLatin1String("--theme="))) {
            theme = it->mid(8);
            it = routes.erase(it);
        } else {
            ++it;
        }
    }
    int code = 1;
    runDetached([](QString out, QStringList routes, QString theme, int& result) -> QCoro::Task<void> {
        result = co_await render(std::move(out), std::move(routes), std::move(theme));
        QCoreApplication::exit(0);
    }(args[1], routes, theme, code));
    QGuiApplication::exec();
    return code;
}
