#include "ui/frame/app_root.h"

#include "platform/share_sheet.h"
#include "providers/hub_catalog_sync.h"
#include "providers/network/invite_link.h"
#include "providers/network/peer_address_follower.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/backup/backup_scheduler_service.h"
#include "services/backup/linked_device_backup_push.h"
#include "services/catalogue/catalogue_thread.h"
#include "services/covers/cover_image_loader.h"
#include "services/peers/avatar_sync_service.h"
#include "services/peers/sync_service.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "ui/acquisition/scan_screens.h"
#include "ui/backup/backup_screens.h"
#include "ui/backup/settings_group/backup_actions.h"
#include "ui/backup/settings_group/import_actions.h"
#include "ui/catalogue/book_details_screens.h"
#include "ui/catalogue/book_notes_screens.h"
#include "ui/catalogue/catalogue_add_screens.h"
#include "ui/catalogue/edit_book_screens.h"
#include "ui/catalogue/external_search_screens.h"
#include "ui/catalogue/library_screens.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/collections/collection_screens.h"
#include "ui/devices/device_screens.h"
#include "ui/elements/sheets/file_share_sheet_controller.h"
#include "ui/elements/sheets/sheet_host.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/login/login_controller.h"
#include "ui/frame/startup/app_lifecycle.h"
#include "ui/frame/startup/incubation_pacer.h"
#include "ui/frame/texts.h"
#include "ui/games/games_screens.h"
#include "ui/gamification/badges/badge_image_provider.h"
#include "ui/gamification/celebrations/celebration_service.h"
#include "ui/gamification/gamification_screens.h"
#include "ui/home/home_screens.h"
#include "ui/loans/loans_screens.h"
#include "ui/network/invite_screens.h"
#include "ui/network/location_screens.h"
#include "ui/network/network_screens.h"
#include "ui/network/notifications_screens.h"
#include "ui/network/search/network_search_screens.h"
#include "ui/profile/profile_screens.h"
#include "ui/settings/settings_screens.h"
#include "ui/shell/flash/flash_bar_controller.h"
#include "ui/shell/navigation/shell_controller.h"
#include "ui/shell/shell_screens.h"
#include "ui/shelves/shelves_screens.h"
#include "ui/theme/text/locale_binding.h"
#include "ui/theme/theme.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace vellumora {

namespace {

using vellumora::logging::log;

// The longest slice of interface-thread time that asynchronous QML creation takes per turn of
// the event loop: well under a stall a user would feel.
constexpr int kIncubationSliceMs = 12;

} // namespace

AppRoot::AppRoot(StartupResult startup, PreferenceStore& prefs, Options options, QObject* parent)
    : QObject(parent), options_(std::move(options))
{
    state_ = std::make_unique<AppState>(std::move(startup), prefs);
    state_->prefetchCatalogue();
    state_->startBackgroundTasks();

    AppLifecycle* lifecycle =
        options_.lifecycle ? options_.lifecycle : AppLifecycle::forApplication(this);
    connect(lifecycle, &AppLifecycle::resumed, this, [this] { runDetached(onResumed()); });
    BackupSchedulerService* scheduler = &state_->backupScheduler();
    connect(lifecycle, &AppLifecycle::resumed, scheduler, &BackupSchedulerService::onResumed);
    connect(scheduler, &BackupSchedulerService::lowDiskSpace, this, [this] {
        state_->snackBars().warning(
            TranslationService::translate(state_->settings().locale(),
                                          QStringLiteral("backup_low_disk_space")),
            SnackBarHost::kErrorMs);
    });

    gate_ = std::make_unique<LoginGate>(state_->settings(), prefs, options_.deviceName);
    RouteTable table;
    registerFrameRoutes(table, state_->settings());
    registerLocationRoutes(table);
    registerCollectionRoutes(table, state_->collections());
    ScreenRegistry screens;
    registerScreens(screens);
    router_ = std::make_unique<AppRouter>(
        std::move(table), std::move(screens),
        [gate = gate_.get()](QUrl location) { return gate->redirect(std::move(location)); });
    AppRouter::setActive(router_.get());
    state_->setNavigation([router = QPointer<AppRouter>(router_.get())](QString location) {
        if (router)
            runDetached(router->go(std::move(location)));
    });
    // Every change of a setting re-runs the redirects: a module switched off leaves its page.
    connect(&state_->settings(), &ThemeProvider::changed, router_.get(), &AppRouter::refresh);
    // A sheet belongs to the page it was opened over.
    connect(router_.get(), &AppRouter::locationChanged, &state_->sheets(), &SheetHost::dismiss);

    deepLinks_ = std::make_unique<DeepLinkHandler>([this](const QVariantMap& payload) {
        runDetached(router_->go(QStringLiteral("/invite"), payload));
    });
    if (options_.receiver) {
        // A second start hands over its link, or nothing: either way the user wants this window.
        connect(options_.receiver, &DeepLinkReceiver::linkReceived, this, [this](const QUrl& link) {
            log("Deep link: received " + InviteLink::redactedLink(link));
            bringToFront();
            deepLinks_->handle(link);
        });
        connect(options_.receiver, &DeepLinkReceiver::activationRequested, this,
                &AppRoot::bringToFront);
    }
    // The desktop's share sheet asks what to do with a shared file over the current page.
    DesktopShareSheet::setChooser([sheets = &state_->sheets()](QString fileName, QString subject) {
        return FileShareSheetController::ask(*sheets, std::move(fileName), std::move(subject));
    });
    texts_ = std::make_unique<Texts>(state_->settings());
    theme_ = std::make_unique<Theme>(state_->settings());
    locale_ = std::make_unique<LocaleBinding>(state_->settings());
}

AppRoot::~AppRoot()
{
    DesktopShareSheet::setChooser({});
    // The loader outlives this window; it must not ask the client that goes with it.
    CoverImageLoader::instance().setApiBaseUrl({});
    // Views let go of (a page left, a row removed) wait for the event loop to delete them, still
    // holding their bindings and animations: they go now, while the engine that made them is here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    engine_.reset();
    if (AppRouter::active() == router_.get())
        AppRouter::setActive(nullptr);
}

void AppRoot::registerScreens(ScreenRegistry& screens)
{
    screens.add(QStringLiteral("LoginScreen"), ScreenRegistry::frameView("login/LoginScreen.qml"),
                [this](const RoutePage::Contents&) -> QObject* {
                    return new LoginController(state_->settings(), state_->api(), *gate_, *router_);
                });
    // The frame around the main pages (its view is the shell page's own).
    screens.add(
        QStringLiteral("ScaffoldWithNav"), {}, [this](const RoutePage::Contents&) -> QObject* {
            auto* shell = new ShellController(state_->settings(), *router_, state_->notifications(),
                                              state_->pendingPeers(), state_->snackBars());
            attachShellParts(*shell, *state_, *router_);
            return shell;
        });
    registerShellScreens(screens, *state_, router_);
    registerAddBookScreens(screens, *state_, router_);
    registerLibraryScreens(screens, *state_, router_);
    registerBookDetailsScreens(screens, *state_, router_);
    registerEditBookScreens(screens, *state_, router_);
    registerBookNotesScreens(screens, *state_, router_);
    registerNotificationsScreens(screens, *state_, router_);
    registerInviteScreens(screens, *state_, router_);
    registerNetworkScreens(screens, *state_, router_);
    registerNetworkSearchScreens(screens, *state_);
    registerDeviceScreens(screens, *state_, router_);
    registerScanScreens(screens, *state_, router_);
    registerShelvesScreens(screens, *state_, router_);
    registerExternalSearchScreens(screens, *state_, router_);
    registerCollectionScreens(screens, *state_, router_);
    registerLoansScreens(screens, *state_, router_);
    registerHomeScreens(screens, *state_, router_);
    registerProfileScreens(screens, *state_, router_);
    registerBackupScreens(screens, *state_, router_);
    registerGamificationScreens(screens, *state_);
    registerGamesScreens(screens, *state_, router_);
    registerSettingsScreens(screens, *state_, router_);
    if (options_.extraScreens)
        options_.extraScreens(screens, *state_);
}

QCoro::Task<void> AppRoot::start()
{
    QPointer self(this);
    co_await router_->go(QString::fromLatin1(kFirstLocation));
    if (!self)
        co_return;
    const QString initial =
        options_.initialLink ? InviteLink::redactedLink(*options_.initialLink) : "null";
    log("Deep link: initial link " + initial);
    if (options_.initialLink)
        deepLinks_->handle(*options_.initialLink);
}

QQmlApplicationEngine& AppRoot::loadScene()
{
    Texts::setInstance(texts_.get());
    Theme::loadFonts();
    Theme::setInstance(theme_.get());
    engine_ = std::make_unique<QQmlApplicationEngine>();
    // Set before the window exists, which would otherwise install its own.
    engine_->setIncubationController(new IncubationPacer(kIncubationSliceMs, this));
    engine_->addImportPath(QStringLiteral("qrc:/"));
    BadgeImageProvider::install(*engine_);
    locale_->setEngine(engine_.get());
    engine_->setInitialProperties(
        {{QStringLiteral("router"), QVariant::fromValue(router_.get())},
         {QStringLiteral("sheets"), QVariant::fromValue(&state_->sheets())},
         {QStringLiteral("snackBars"), QVariant::fromValue(&state_->snackBars())},
         {QStringLiteral("prompts"), QVariant::fromValue(&state_->windowPrompts())},
         {QStringLiteral("backupActions"), QVariant::fromValue(&state_->backupActions())},
         {QStringLiteral("importActions"), QVariant::fromValue(&state_->importActions())},
         {QStringLiteral("celebrations"), QVariant::fromValue(&state_->celebrations())}});
    engine_->load(ScreenRegistry::frameView(QStringLiteral("Main.qml")));
    if (QQuickWindow* w = window()) {
        state_->celebrations().attachWindow(w);
        trimmer_ = std::make_unique<SceneTrimmer>([w = QPointer<QQuickWindow>(w)] {
            if (w)
                w->releaseResources();
            releaseFreedMemoryLater();
        });
        connect(router_.get(), &AppRouter::locationChanged, trimmer_.get(), &SceneTrimmer::changed);
        connect(&state_->settings(), &ThemeProvider::changed, trimmer_.get(),
                &SceneTrimmer::changed);
        connect(w, &QQuickWindow::frameSwapped, this, [this] {
            if (firstFrameSeen_)
                return;
            firstFrameSeen_ = true;
            emit firstFrameDrawn();
            runFirstFrameTasks();
        });
    }
    return *engine_;
}

QQuickWindow* AppRoot::window() const
{
    if (!engine_ || engine_->rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
}

void AppRoot::bringToFront()
{
    QQuickWindow* w = window();
    if (!w)
        return;
    if (w->windowStates() & Qt::WindowMinimized)
        w->setWindowStates(w->windowStates() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->requestActivate();
}

void AppRoot::runFirstFrameTasks()
{
    // Task A. The hub catalogue started with the shared state; with "Automatic backups" on, the
    // latest archive goes to the linked devices found on the local network.
    if (state_->settings().autoBackupEnabled()) {
        BackupSchedulerService* scheduler = &state_->backupScheduler();
        runDetached(LinkedDeviceBackupPush::run(linkedDeviceBackupPushParts(
            [] { return MdnsService::peers(); }, [scheduler] { return scheduler->backupsDir(); },
            scheduler)));
    }
    maybeShowIdentityRecovery();
    // Peers' avatars follow their profile changes for the rest of the run; a remote server over
    // HTTP has no core streams here.
    if (state_->api().useFfi())
        state_->avatarSync().start();
    // A saved library seen elsewhere on the local network is reached there at once, and its
    // catalogue follows.
    PeerAddressFollower& follower = state_->addressFollower();
    QObject::connect(&follower, &PeerAddressFollower::moved, this,
                     [this] { runDetached(state_->sync().syncAllPeers()); });
    follower.start();
    // Task B.
    registerFlashMessages(state_->flashMessages(), state_->settings(), state_->pendingPeers());
}

void AppRoot::maybeShowIdentityRecovery()
{
    auto& pending = FrameGlobals::pendingIdentityRecoveryUuid();
    if (!pending)
        return;
    const QString uuid = *pending;
    pending.reset(); // offered at most once per run
    if (!window()) {
        log("Identity recovery: navigator not yet mounted, skipping dialog");
        return;
    }
    runDetached(router_->pushPage(QStringLiteral("IdentityRecoveryDialog"),
                                  {{QStringLiteral("libraryUuid"), uuid}}));
}

QCoro::Task<void> AppRoot::onResumed()
{
    QCoro::Task<bool> check = ApiService::ensureServerRunning();
    // Changes made while away reach the hub now; the directory lives in the core.
    if (state_->platformReady()) {
        try {
            state_->hubCatalog().syncCatalogIfDirty();
        } catch (const std::exception& e) {
            log("Catalog sync on resume skipped: " + QString::fromUtf8(e.what()));
        }
    }
    const bool running = co_await std::move(check);
    if (!running)
        log("Server unavailable after app resume");
}

} // namespace vellumora
