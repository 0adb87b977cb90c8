#include "ui/frame/startup/application.h"

#include "platform/device_info.h"
#include "services/preference_store.h"
#include "ui/frame/app_root.h"
#include "ui/frame/routing/deep_links.h"
#include "ui/frame/startup/app_startup.h"
#include "ui/frame/startup/library_import_probe.h"
#include "ui/frame/startup/library_open_probe.h"
#include "ui/frame/startup/library_scroll_probe.h"
#include "ui/frame/startup/soak_probe.h"
#include "utils/async/detached.h"

#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <sys/resource.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <memory>

namespace vellumora {

namespace {

// Decoded images are kept up to 75 MiB.
constexpr int kImageCacheKib = 78'643'200 / 1024;

// The link the application was started with: the first argument that is not an option.
std::optional<QUrl> linkArgument(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].startsWith('-'))
            return QUrl(arguments[i]);
    }
    return std::nullopt;
}

QCoro::Task<void> start(std::unique_ptr<AppRoot>& root, DeepLinkReceiver* receiver,
                        std::optional<QUrl> link, QElapsedTimer clock)
{
    AppStartup startup(PreferenceStore::instance(), {});
    StartupResult result = co_await startup.run();
    AppRoot::Options options;
    options.receiver = receiver;
    options.initialLink = std::move(link);
    root = std::make_unique<AppRoot>(std::move(result), PreferenceStore::instance(),
                                     std::move(options));
#ifdef VELLUMORA_DEVELOPMENT_BUILD
    // For the start-up benchmark and the process tests: report the first frame and end.
    if (qEnvironmentVariableIsSet("VELLUMORA_EXIT_AFTER_FIRST_FRAME")) {
        QObject::connect(root.get(), &AppRoot::firstFrameDrawn, root.get(), [clock] {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            qDebug().noquote() << QStringLiteral("First frame drawn after %1 ms, peak RSS %2 KiB, "
                                                 "now anonymous %3 KiB, file-backed %4 KiB")
                                      .arg(clock.elapsed())
                                      .arg(usage.ru_maxrss)
                                      .arg(LibraryOpenProbe::statusKib("RssAnon:"))
                                      .arg(LibraryOpenProbe::statusKib("RssFile:"));
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        });
    }
#endif
    root->loadScene();
#ifdef VELLUMORA_DEVELOPMENT_BUILD
    // For the library opening benchmark: the value is how long to wait, once idle, before
    // reading the steady resident size.
    if (qEnvironmentVariableIsSet("VELLUMORA_LIBRARY_OPEN_PROBE") && root->window()) {
        auto* probe = new LibraryOpenProbe(
            *root->window(), qEnvironmentVariableIntValue("VELLUMORA_LIBRARY_OPEN_PROBE"),
            root.get());
        QObject::connect(root.get(), &AppRoot::firstFrameDrawn, probe,
                         [probe] { probe->firstFrameDrawn(); });
    }
    // For the library scrolling benchmark: the value is how long to wait, once the grid's first
    // view has been drawn, before scrolling.
    if (qEnvironmentVariableIsSet("VELLUMORA_LIBRARY_SCROLL_PROBE") && root->window()) {
        auto* probe = new LibraryScrollProbe(
            *root->window(), qEnvironmentVariableIntValue("VELLUMORA_LIBRARY_SCROLL_PROBE"),
            root.get());
        QObject::connect(root.get(), &AppRoot::firstFrameDrawn, probe,
                         [probe] { probe->firstFrameDrawn(); });
    }
    // For the import memory benchmark: the value names the book list file to import; the
    // resident size is read VELLUMORA_LIBRARY_IMPORT_SETTLE_MS (60000 by default) after the
    // library shows the books.
    if (qEnvironmentVariableIsSet("VELLUMORA_LIBRARY_IMPORT_PROBE") && root->window()) {
        const QByteArray settle = qgetenv("VELLUMORA_LIBRARY_IMPORT_SETTLE_MS");
        auto* probe =
            new LibraryImportProbe(*root->window(), root->state(), root->router(),
                                   qEnvironmentVariable("VELLUMORA_LIBRARY_IMPORT_PROBE"),
                                   settle.isEmpty() ? 60'000 : settle.toInt(), root.get());
        QObject::connect(root.get(), &AppRoot::firstFrameDrawn, probe,
                         [probe] { probe->firstFrameDrawn(); });
    }
    // For the soak benchmark: the value is how many minutes of scripted use to run once the
    // library shows.
    if (qEnvironmentVariableIsSet("VELLUMORA_SOAK_PROBE") && root->window()) {
        auto* probe =
            new SoakProbe(*root->window(), root->state(), root->router(),
                          qEnvironmentVariableIntValue("VELLUMORA_SOAK_PROBE"), root.get());
        QObject::connect(root.get(), &AppRoot::firstFrameDrawn, probe,
                         [probe] { probe->firstFrameDrawn(); });
    }
#endif
    co_await root->start();
}

} // namespace

int runApplication(int argc, char** argv)
{
#if defined(__GLIBC__)
    // By default every thread that allocates may get an arena of its own (up to eight per
    // processor), and what one frees stays in it: after an import the core's workers, the HTTP
    // threads and the catalogue thread each kept tens of megabytes. A few shared arenas reuse
    // that memory (8 MiB less a minute after a 100k-book import) at no cost measured in speed.
    mallopt(M_ARENA_MAX, 4);
#endif
    QElapsedTimer clock;
    clock.start();
    // A widgets application: the statistics' charts draw through Graphics View.
    QApplication app(argc, argv);
    QGuiApplication::setApplicationName("Vellumora");
    QGuiApplication::setOrganizationName("Vellumora");
    // The package's version, reported with feedback.
    QGuiApplication::setApplicationVersion(QStringLiteral(VELLUMORA_VERSION));
    app.setProperty(DeviceInfo::kBuildNumberProperty, QStringLiteral(VELLUMORA_BUILD_NUMBER));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QPixmapCache::setCacheLimit(kImageCacheKib);

    const std::optional<QUrl> link = linkArgument(QCoreApplication::arguments());
    auto receiver = std::make_unique<DeepLinkReceiver>();
    if (!receiver->listen()) {
        if (DeepLinkReceiver::forwardToRunningInstance(receiver->serverName(),
                                                       link ? link->toString() : QString())) {
            qDebug().noquote() << "Handed over to the running instance";
            return 0;
        }
        qDebug().noquote() << "Single instance: could not reach the running instance; starting";
    }

    std::unique_ptr<AppRoot> root;
    runDetached(start(root, receiver.get(), link, clock));
    const int code = QGuiApplication::exec();
    root.reset();
    return code;
}

} // namespace vellumora
