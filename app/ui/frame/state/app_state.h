#pragma once

#include "platform/audio/audio_player.h"
#include "services/auth_service.h"
#include "ui/frame/startup/app_startup.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace vellumora {

class ApiService;
class AudioProvider;
class BackupActions;
class BookNoteProvider;
class BookRefreshNotifier;
class CelebrationService;
class BookRepository;
class Camera;
class CollectionRepository;
class ContactRepository;
class DeviceSyncProvider;
class OperationLogProvider;
class AvatarSyncService;
class FlashMessageProvider;
class HangmanProvider;
class MemoryGameProvider;
class SlidingPuzzleProvider;
class HubCatalogSync;
class HubDirectoryProvider;
class ImportActions;
class LibraryChangeFeed;
class CopyRepository;
class LoanRepository;
class NotificationProvider;
struct NetworkLists;
class PeerCatalogueMemory;
class PeerAddressFollower;
class PendingPeersProvider;
class RestoreService;
struct RestoreServiceParts;
class SheetHost;
class SnackBarHost;
class SpeechRecognizer;
class PreferenceStore;
class SortPreferenceProvider;
class SyncService;
class TagRepository;
class ThemeProvider;
class ViewPrompts;

// The shared objects of the interface, made by the application root and handed to the screens
// that use them. Objects marked "first use" are made when first asked for; tests may put their
// own in place before that.
class AppState : public QObject
{
    Q_OBJECT

public:
    AppState(StartupResult startup, PreferenceStore& prefs, QObject* parent = nullptr);
    ~AppState() override;

    ThemeProvider& settings() const { return *settings_; }
    bool platformReady() const { return platformReady_; }
    const QMap<QString, QString>& environment() const { return environment_; }
    BackupSchedulerService& backupScheduler() const { return *scheduler_; }
    PreferenceStore& prefs() const { return prefs_; }
    int serverPort() const { return serverPort_; }

    AuthService auth() const { return AuthService(); }
    ApiService& api() const { return *api_; }
    BookRefreshNotifier& bookRefresh() const { return *bookRefresh_; }
    // The core's reports of catalogue changes made elsewhere (bridge mode; quiet otherwise),
    // subscribed on first use.
    LibraryChangeFeed& libraryChanges();
    BookRepository& books() const { return *books_; }
    TagRepository& tags() const { return *tags_; }
    ContactRepository& contacts() const { return *contacts_; }
    CollectionRepository& collections() const { return *collections_; }
    CopyRepository& copies() const { return *copies_; }
    LoanRepository& loans() const { return *loans_; }

    // First use: made with author / ascending, then loaded without waiting.
    SortPreferenceProvider& sortPreference();
    void replaceSortPreference(std::unique_ptr<SortPreferenceProvider> provider);

    // First use: the notification state (its start-up sequence started without waiting) and the
    // pending-peers state (its first refresh started). The snack-bar host outlives every page.
    NotificationProvider& notifications();
    void replaceNotifications(std::unique_ptr<NotificationProvider> provider);
    PendingPeersProvider& pendingPeers();
    void replacePendingPeers(std::unique_ptr<PendingPeersProvider> provider);
    SnackBarHost& snackBars() const { return *snackBars_; }
    // First use: the banners above the pages (book-adding flows mark that books exist, the data
    // reset resets it).
    FlashMessageProvider& flashMessages();
    void replaceFlashMessages(std::unique_ptr<FlashMessageProvider> provider);
    // First use: this library in the hub directory, with its switch, contact text and custom
    // follow names loaded.
    HubDirectoryProvider& hubDirectory();
    // What catalogue screens mark when they change what the directory shows.
    HubCatalogSync& hubCatalog();
    // The directory state when something already made it; the hub is not reached for it.
    HubDirectoryProvider* existingHubDirectory() const { return hubDirectory_.get(); }
    // First use: the notes of the book shown last, shared by the details page and the notes
    // screen.
    BookNoteProvider& bookNotes();
    // First use: the one synchronisation with every saved peer (its back-off lives as long as
    // the run); the direct LAN exchange follows the network switch of the settings.
    SyncService& sync();
    // First use: linked-device sync and the operations from linked devices that wait for review,
    // shared by the pairing and review pages.
    DeviceSyncProvider& deviceSync();
    // First use: the page of the operation log with its filters, kept while the run lasts.
    OperationLogProvider& operationLog();
    // First use: the service that keeps connected libraries' avatars current for the run.
    AvatarSyncService& avatarSync();
    // First use: saved libraries follow their announcements on the local network for the run.
    PeerAddressFollower& addressFollower();
    // The lists the my-network tab loaded last, shown at once by the next tab made in the run.
    NetworkLists& networkLists();
    // The catalogues of the last other libraries whose page was open, shown at once when the
    // user comes back to them.
    PeerCatalogueMemory& peerCatalogues();
    // The sheet opened over the current page from outside any view.
    SheetHost& sheets() const { return *sheets_; }
    // First use: the system's camera for cover photos (its viewfinder opens as a sheet) and the
    // speech recogniser of the notes' dictation, one for the whole run.
    Camera& camera();
    void replaceCamera(std::unique_ptr<Camera> camera);
    SpeechRecognizer& speech();
    void replaceSpeech(std::unique_ptr<SpeechRecognizer> speech);
    // First use: the audiobooks of the run (searches and what they found), following the audio
    // switch and the connection; and the players the audiobook blocks make (the system's).
    AudioProvider& audio();
    void replaceAudio(std::unique_ptr<AudioProvider> audio);
    const AudioPlayerFactory& audioPlayers();
    void replaceAudioPlayers(AudioPlayerFactory factory) { audioPlayers_ = std::move(factory); }

    // First use: the hangman game of the run (a game in progress and its clock outlive the
    // screen).
    HangmanProvider& hangman();
    void replaceHangman(std::unique_ptr<HangmanProvider> hangman);
    MemoryGameProvider& memoryGame();
    void replaceMemoryGame(std::unique_ptr<MemoryGameProvider> memory);
    SlidingPuzzleProvider& slidingPuzzle();
    void replaceSlidingPuzzle(std::unique_ptr<SlidingPuzzleProvider> puzzle);

    // The dialogs and file pickers of the window, for actions that outlive the page that
    // started them; Main.qml answers them.
    ViewPrompts& windowPrompts() const { return *windowPrompts_; }
    // First use: the backup, export, restore and reset actions, and the book list import. They
    // live with the window; `go` is where the full reset lands (set by the root's router).
    BackupActions& backupActions();
    ImportActions& importActions();
    // The database file the core opened at start (empty without the core): restores and
    // rollbacks replace exactly this one.
    const QString& databasePath() const { return databasePath_; }
    // First use: restores of backup archives and the database rollback. They outlive the page
    // that started them; after either one the application ends through exitProcess().
    RestoreService& restoreService();
    void replaceRestoreService(std::unique_ptr<RestoreService> service);
    // What restoreService() is made with: the core over this run's database, the window's
    // restart notice, exitProcess(). Tests change a part and make their own.
    RestoreServiceParts restoreParts();
    // Ends the process with `code` one turn of the event loop later (after a restore or a
    // rollback the running application must not go on); tests record the code instead.
    void exitProcess(int code);
    void replaceExit(std::function<void(int code)> exit) { exit_ = std::move(exit); }
    // First use: the celebration overlays of the window (its frames drive them once the scene
    // is loaded).
    CelebrationService& celebrations();
    void setNavigation(std::function<void(QString location)> go) { go_ = std::move(go); }

    // The background work of the catalogue started with the root: peer catalogues cached for
    // peers that are gone dropped, covers filled in by the core (the book lists reload once when
    // any were) and the leaderboards warmed up.
    void startBackgroundTasks();
    // A user past the tour lands on the book list: in bridge mode (where a finished read is
    // reused while nothing changed) its catalogue is read while the window builds the page.
    // Nothing to do when start-up already began that read.
    void prefetchCatalogue();

private:
    std::unique_ptr<ThemeProvider> settings_;
    bool platformReady_;
    QMap<QString, QString> environment_;
    std::unique_ptr<BackupSchedulerService> scheduler_;
    int serverPort_;
    QString databasePath_;
    PreferenceStore& prefs_;
    bool catalogueBegun_ = false;
    std::unique_ptr<ApiService> api_;
    std::unique_ptr<BookRefreshNotifier> bookRefresh_;
    std::unique_ptr<LibraryChangeFeed> libraryChanges_;
    std::unique_ptr<BookRepository> books_;
    std::unique_ptr<TagRepository> tags_;
    std::unique_ptr<ContactRepository> contacts_;
    std::unique_ptr<CollectionRepository> collections_;
    std::unique_ptr<CopyRepository> copies_;
    std::unique_ptr<LoanRepository> loans_;
    std::unique_ptr<SortPreferenceProvider> sortPreference_;
    std::unique_ptr<NotificationProvider> notifications_;
    std::unique_ptr<PendingPeersProvider> pendingPeers_;
    std::unique_ptr<SnackBarHost> snackBars_;
    std::unique_ptr<FlashMessageProvider> flashMessages_;
    std::unique_ptr<HubDirectoryProvider> hubDirectory_;
    std::unique_ptr<HubCatalogSync> hubCatalog_;
    std::unique_ptr<SheetHost> sheets_;
    std::unique_ptr<BookNoteProvider> bookNotes_;
    std::unique_ptr<Camera> camera_;
    std::unique_ptr<SpeechRecognizer> speech_;
    std::unique_ptr<SyncService> sync_;
    std::unique_ptr<DeviceSyncProvider> deviceSync_;
    std::unique_ptr<OperationLogProvider> operationLog_;
    std::unique_ptr<AvatarSyncService> avatarSync_;
    std::unique_ptr<PeerAddressFollower> addressFollower_;
    std::unique_ptr<AudioProvider> audio_;
    std::unique_ptr<HangmanProvider> hangman_;
    std::unique_ptr<MemoryGameProvider> memoryGame_;
    std::unique_ptr<SlidingPuzzleProvider> slidingPuzzle_;
    AudioPlayerFactory audioPlayers_;
    std::unique_ptr<NetworkLists> networkLists_;
    std::unique_ptr<PeerCatalogueMemory> peerCatalogues_;
    std::unique_ptr<ViewPrompts> windowPrompts_;
    std::unique_ptr<BackupActions> backupActions_;
    std::unique_ptr<ImportActions> importActions_;
    std::unique_ptr<RestoreService> restoreService_;
    std::function<void(int)> exit_;
    std::unique_ptr<CelebrationService> celebrations_;
    std::function<void(QString)> go_;
};

} // namespace vellumora
