/*
 * Builds the services, providers and repositories that the screens share and hands them out by
 * reference. The constructor makes the API client first, because the repositories are given it,
 * and api_->useFfi() decides whether the book repository also gets direct reads from the core.
 * Objects not needed at once are built by their accessor: it tests the member for null, builds on
 * the first call and returns the same object afterwards. The replace functions fill those same
 * members, so a later accessor call finds a pointer and skips its own set-up. Nothing here locks,
 * so calls belong on one thread. Background work is started as detached coroutines that no caller
 * waits for.
 */
#include "ui/frame/state/app_state.h"

#include "services/wizard_service.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/collection_repository_impl.h"
#include "data/repositories_impl/contact_repository_impl.h"
#include "data/repositories_impl/copy_repository_impl.h"
#include "data/repositories_impl/loan_repository_impl.h"
#include "data/repositories_impl/tag_repository_impl.h"
#include "platform/camera/camera.h"
#include "platform/speech/speech_recognizer.h"
#include "platform/timer_scheduler.h"
#include "providers/audio_provider.h"
#include "providers/book_refresh_notifier.h"
#include "providers/devices/device_sync_provider.h"
#include "providers/devices/operation_log_provider.h"
#include "providers/flash_message_provider.h"
#include "providers/games/hangman_provider.h"
#include "providers/games/memory_game_provider.h"
#include "providers/games/sliding_puzzle_provider.h"
#include "providers/hub_catalog_sync.h"
#include "providers/hub_directory_provider.h"
#include "providers/library_change_feed.h"
#include "providers/network/peer_address_follower.h"
#include "providers/network/peer_catalogue_memory.h"
#include "providers/network/relation_merger.h"
#include "providers/notification_provider.h"
#include "providers/pending_peers_provider.h"
#include "providers/sort_preference_provider.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/backup/restore_service.h"
#include "services/bridge/ffi_service.h"
#include "services/covers/cover_image_loader.h"
#include "services/peers/avatar_sync_service.h"
#include "services/peers/sync_service.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "src/native/api/core_gamification.h"
#include "src/native/api/core_system.h"
#include "ui/backup/settings_group/backup_actions.h"
#include "ui/backup/settings_group/import_actions.h"
#include "ui/catalogue/copies_notes/book_notes_provider.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/sheet_host.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/gamification/celebrations/celebration_service.h"
#include "utils/async/detached.h"

#include <QDebug>
#include <QNetworkInformation>

namespace vellumora {

namespace {

// The notifier comes as a QPointer kept in the coroutine's own frame, because the object may be
// destroyed while the request is pending; the pointer then reads as null and the refresh is
// skipped.
QCoro::Task<void> fillMissingCovers(ApiService& api, QPointer<BookRefreshNotifier> notifier)
{
    const std::int64_t filled = co_await api.enrichMissingCovers();
    // Refreshing only when something was filled spares the book lists a reload: a result of 0 ends
    // here quietly, 3 logs the count and refreshes once.
    if (filled > 0 && notifier) {
        qDebug().noquote() << QStringLiteral("Enriched %1 book covers").arg(filled);
        notifier->refresh();
    }
}

// A metered or unknown connection asks the core to spare the network.
bool constrainedNetwork()
{
    // instance() stays null until a backend is loaded, so the first call loads one. Where no
    // backend offers the transport medium, the connection counts as constrained.
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::load(QNetworkInformation::Feature::TransportMedium))
        return true;
    // Only Ethernet and Wi-Fi count as unconstrained. Cellular, Bluetooth and Unknown all give
    // true, so an undetected medium errs towards less traffic.
    const auto medium = QNetworkInformation::instance()->transportMedium();
    return medium != QNetworkInformation::TransportMedium::Ethernet &&
           medium != QNetworkInformation::TransportMedium::WiFi;
}

QCoro::Task<void> prewarmLeaderboards()
{
    // Warming up is optional and nobody awaits this task, so a standard exception ends here as a
    // debug line instead of leaving the coroutine.
    try {
        co_await native::refreshAllLeaderboards(constrainedNetwork());
    } catch (const std::exception& e) {
        qDebug().noquote() << "Leaderboard pre-warm failed (non-fatal): " +
                                  QString::fromStdString(e.what());
    }
}

} // namespace

// Members are initialised in the order the header declares them. catalogueBegun_ is read from
// startup.catalogue here, before the body resets or moves that pointer, so it still records that
// start-up began a read.
AppState::AppState(StartupResult startup, PreferenceStore& prefs, QObject* parent)
    : QObject(parent), settings_(std::move(startup.settings)),
      platformReady_(startup.platformReady), environment_(std::move(startup.environment)),
      scheduler_(std::move(startup.scheduler)), serverPort_(startup.serverPort),
      databasePath_(std::move(startup.databasePath)), prefs_(prefs),
      catalogueBegun_(startup.catalogue != nullptr)
{
    // Start-up may hand over no settings or no scheduler; both get a default here, since
    // settings() and backupScheduler() dereference them without a check.
    if (!settings_)
        settings_ = std::make_unique<ThemeProvider>(prefs_);
    if (!scheduler_)
        scheduler_ = BackupSchedulerService::production(AuthService(), prefs_);
    api_ = ApiService::forApplication(AuthService(), platformReady_);
    bookRefresh_ = std::make_unique<BookRefreshNotifier>();
    // In bridge mode the core's change watermark lets stacked pages share one catalogue list.
    BookRepositoryImpl::Watermark watermark;
    BookRepositoryImpl::CatalogueRead catalogue;
    // Outside bridge mode both functions stay empty, and the repository is left with the API
    // alone.
    if (api_->useFfi()) {
        watermark = [] { return native::latestUserDataChangeAtFfi(); };
        catalogue = [] { return FfiService::instance().getLibraryCatalogue(); };
    }
    // The read start-up began is the core's: it only serves a repository over the core.
    if (!api_->useFfi())
        startup.catalogue.reset();
    // The notifier is passed as a raw pointer. bookRefresh_ and api_ are declared before books_,
    // so they are destroyed after it; keep that order when moving members.
    books_ =
        std::make_unique<BookRepositoryImpl>(*api_, bookRefresh_.get(), std::move(watermark),
                                             std::move(catalogue), std::move(startup.catalogue));
    tags_ = std::make_unique<TagRepositoryImpl>(*api_);
    contacts_ = std::make_unique<ContactRepositoryImpl>(*api_);
    collections_ = std::make_unique<CollectionRepositoryImpl>(FfiService::instance(), api_.get());
    copies_ = std::make_unique<CopyRepositoryImpl>(*api_);
    loans_ = std::make_unique<LoanRepositoryImpl>(*api_);
    snackBars_ = std::make_unique<SnackBarHost>();
    sheets_ = std::make_unique<SheetHost>();
    windowPrompts_ = std::make_unique<ViewPrompts>();
}

AppState::~AppState()
{
    // The shared cover loader asks this state's API for its address: not once the API is gone
    // (a later root in the same process sets its own).
    CoverImageLoader::instance().setApiBaseUrl(nullptr);
    // The actions go before the prompts they may still be waiting on.
    backupActions_.reset();
    // These resets run while the other members still exist. Left to the declaration order,
    // restoreService_ would go first and backupActions_ last.
    importActions_.reset();
    restoreService_.reset();
}

// Both callbacks hold the settings pointer rather than a locale, so a changed language applies
// from the next text on. The pointer stays valid because settings_ is declared first and therefore
// destroyed last.
CelebrationService& AppState::celebrations()
{
    if (!celebrations_) {
        celebrations_ = std::make_unique<CelebrationService>(
            TimerScheduler::system(), [settings = settings_.get()](const QString& key) {
                return TranslationService::translate(settings->locale(), key);
            });
        celebrations_->setCounter([settings = settings_.get()](const QString& key, qint64 count) {
            return TranslationService::plural(settings->locale(), key, count);
        });
    }
    return *celebrations_;
}

// Cache cleanup and cover filling start on each call; the leaderboards and the hub wait for
// platformReady_. Call this once per state, as a second call would connect the catalogue signal
// again.
void AppState::startBackgroundTasks()
{
    runDetached(api_->cleanupStalePeerBooksCache());
    runDetached(fillMissingCovers(*api_, bookRefresh_.get()));
    if (platformReady_) {
        runDetached(prewarmLeaderboards());
        // Registers silently (or loads the registration), publishes the relay mailbox, replays
        // pending profile values and pushes the catalogue; every later change of the catalogue
        // pushes it again once the changes pause.
        HubDirectoryProvider& directory = hubDirectory();
        // Asking for the directory creates it, so existingHubDirectory() is non-null from here on.
        // With the directory as the connection's receiver, Qt drops the connection when it is
        // destroyed.
        runDetached(directory.initAndSyncCatalog());
        connect(bookRefresh_.get(), &BookRefreshNotifier::changed, &directory,
                &HubDirectoryProvider::markCatalogDirty);
    }
}

void AppState::prefetchCatalogue()
{
    // The read starts only if start-up has not begun one, the core is in use and the seen flag is
    // stored as true. On a fresh profile the flag is missing, value_or gives false and nothing is
    // read.
    if (catalogueBegun_ || !api_->useFfi() ||
        !prefs_.getBool(QString::fromLatin1(WizardService::kSeenKey)).value_or(false))
        return;
    // The page that asks next shares this read; a failure is the page's to report.
    runDetached([](BookRepository& books) -> QCoro::Task<void> {
        // The repository arrives as a parameter, not a capture: the lambda object is a temporary
        // that is gone after the call, while parameters live on in the coroutine frame across the
        // suspension.
        try {
            co_await books.getBooks();
        } catch (const std::exception&) {
        }
    }(*books_));
}

SortPreferenceProvider& AppState::sortPreference()
{
    if (!sortPreference_) {
        // The caller gets the provider at once, possibly before load() has finished, so it may
        // first see the default order.
        sortPreference_ = std::make_unique<SortPreferenceProvider>(prefs_);
        runDetached(sortPreference_->load());
    }
    return *sortPreference_;
}

// Destroys any earlier provider, so references already handed out become invalid; call it before
// first use. load() is not started for the new one, and passing null makes the next
// sortPreference() build its own.
void AppState::replaceSortPreference(std::unique_ptr<SortPreferenceProvider> provider)
{
    sortPreference_ = std::move(provider);
}

HubDirectoryProvider& AppState::hubDirectory()
{
    if (!hubDirectory_) {
        hubDirectory_ =
            std::make_unique<HubDirectoryProvider>(*api_, FfiService::instance(), prefs_);
        // These three loads come before the reference is returned, so no caller receives a
        // directory on which they have not been called.
        hubDirectory_->loadHubEnabled();
        hubDirectory_->loadContactInfo();
        hubDirectory_->loadCustomFollowNames();
    }
    return *hubDirectory_;
}

// Takes a function instead of the directory itself, so making this object does not yet create the
// directory; that happens when the function is first called.
HubCatalogSync& AppState::hubCatalog()
{
    if (!hubCatalog_)
        hubCatalog_ = std::make_unique<DirectoryHubCatalogSync>(
            [this]() -> HubDirectoryProvider& { return hubDirectory(); });
    return *hubCatalog_;
}

BookNoteProvider& AppState::bookNotes()
{
    if (!bookNotes_)
        bookNotes_ = std::make_unique<BookNoteProvider>(FfiService::instance());
    return *bookNotes_;
}

SyncService& AppState::sync()
{
    // The switch is read through the callback each time it is called, so a change in the settings
    // reaches the existing service without rebuilding it.
    if (!sync_)
        sync_ = std::make_unique<SyncService>(
            *api_, [settings = settings_.get()] { return settings->networkDiscoveryEnabled(); });
    return *sync_;
}

PeerCatalogueMemory& AppState::peerCatalogues()
{
    if (!peerCatalogues_)
        peerCatalogues_ = std::make_unique<PeerCatalogueMemory>();
    return *peerCatalogues_;
}

NetworkLists& AppState::networkLists()
{
    if (!networkLists_)
        networkLists_ = std::make_unique<NetworkLists>();
    return *networkLists_;
}

LibraryChangeFeed& AppState::libraryChanges()
{
    if (!libraryChanges_) {
        LibraryChangeFeed::Subscribe subscribe;
        LibraryChangeFeed::ShownWatermark shown;
        // lastReadWatermark() belongs to the concrete repository, not the interface, hence the
        // cast. With another implementation it yields null and `shown` stays empty.
        auto* books = dynamic_cast<BookRepositoryImpl*>(books_.get());
        if (api_->useFfi()) {
            subscribe = [] { return native::subscribeLibraryChanges(); };
            if (books)
                shown = [books] { return books->lastReadWatermark(); };
        }
        libraryChanges_ =
            std::make_unique<LibraryChangeFeed>(std::move(subscribe), std::move(shown));
        // Started exactly once, on creation. Outside bridge mode the feed is started too, but with
        // both functions empty.
        libraryChanges_->start();
    }
    return *libraryChanges_;
}

NotificationProvider& AppState::notifications()
{
    if (!notifications_) {
        notifications_ = std::make_unique<NotificationProvider>(FfiService::instance(), prefs_);
        // init() runs detached, so the provider is returned possibly before its start-up has
        // finished. A provider set through replaceNotifications() does not get this call.
        runDetached(notifications_->init());
    }
    return *notifications_;
}

void AppState::replaceNotifications(std::unique_ptr<NotificationProvider> provider)
{
    notifications_ = std::move(provider);
}

PendingPeersProvider& AppState::pendingPeers()
{
    if (!pendingPeers_)
        pendingPeers_ =
            std::make_unique<PendingPeersProvider>(PendingPeersProvider::apiSource(*api_));
    return *pendingPeers_;
}

AvatarSyncService& AppState::avatarSync()
{
    if (!avatarSync_)
        avatarSync_ = std::make_unique<AvatarSyncService>();
    return *avatarSync_;
}

PeerAddressFollower& AppState::addressFollower()
{
    // The follower receives a function, so it can ask for the current list of announced peers
    // whenever it needs it instead of keeping one from its creation.
    if (!addressFollower_)
        addressFollower_ =
            std::make_unique<PeerAddressFollower>(*api_, [] { return MdnsService::peers(); });
    return *addressFollower_;
}

OperationLogProvider& AppState::operationLog()
{
    if (!operationLog_)
        operationLog_ = std::make_unique<OperationLogProvider>();
    return *operationLog_;
}

DeviceSyncProvider& AppState::deviceSync()
{
    if (!deviceSync_)
        deviceSync_ = std::make_unique<DeviceSyncProvider>();
    return *deviceSync_;
}

FlashMessageProvider& AppState::flashMessages()
{
    if (!flashMessages_)
        flashMessages_ = std::make_unique<FlashMessageProvider>(prefs_);
    return *flashMessages_;
}

void AppState::replaceFlashMessages(std::unique_ptr<FlashMessageProvider> provider)
{
    flashMessages_ = std::move(provider);
}

// As with the other replacements, the old provider is destroyed here, and a null argument lets the
// next pendingPeers() build one over the API.
void AppState::replacePendingPeers(std::unique_ptr<PendingPeersProvider> provider)
{
    pendingPeers_ = std::move(provider);
}

} // namespace vellumora
