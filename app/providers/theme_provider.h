#pragma once

#include "models/gamification/avatar_config.h"
#include "utils/locale/language_tags.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>
#include <utility>

namespace vellumora {

class ApiService;
class PreferenceStore;
class SettingsLink;

// The application's one settings store: user settings, feature-module switches, the UI and
// reading languages, the library's name and tag, the avatar and the appearance. Each setting is
// kept in memory and persisted under a fixed preference key; listeners hear changed() after every
// change.
class ThemeProvider : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* kTagAlphabet = "ABCDEFGHJKMNPQRSTVWXYZ23456789";
    static constexpr int kTagLength = 4;
    // The name older installations stored before the default name carried the library tag.
    static constexpr const char* kLegacyDefaultLibraryName = "My Library";
    // The range the text scale setter keeps to.
    static constexpr double kMinTextScale = 0.85;
    static constexpr double kMaxTextScale = 1.4;

    // `prefs` must outlive the provider; `system` is the operating system's preferred locale;
    // `link` reaches the core, discovery and the cover cache (the core link when none is given).
    explicit ThemeProvider(PreferenceStore& prefs, AppLocale system = systemLocale(),
                           QObject* parent = nullptr);
    ThemeProvider(PreferenceStore& prefs, AppLocale system, std::unique_ptr<SettingsLink> link,
                  QObject* parent = nullptr);
    // Over the process-wide preference store and the system locale.
    explicit ThemeProvider(QObject* parent = nullptr);
    ~ThemeProvider() override;

    // Reads every setting from the preference store, then notifies once.
    QCoro::Task<void> loadSettings();
    // First-launch defaults; does nothing once setup is complete.
    QCoro::Task<void> initializeDefaults();
    // Marks the library name as chosen by the user (written, not notified).
    QCoro::Task<void> markLibraryNameCustomized();

    // The default library name in the UI language: "library_of_device" with the device name, or
    // "my_library_title" without one, followed by " #" and the library tag when there is one.
    QString buildDefaultLibraryName(const QString& deviceName = {}) const;
    // A new library tag: four characters of kTagAlphabet.
    static QString generateTag();

    // Appearance and language.
    qint64 bannerColor() const { return bannerColor_; }
    bool isSetupComplete() const { return isSetupComplete_; }
    const QString& themeStyle() const { return themeStyle_; }
    double textScaleFactor() const { return textScaleFactor_; }
    const AppLocale& locale() const { return locale_; }
    QString localeTag() const { return localeToTag(locale_); }
    QStringList userLanguages() const { return userLanguages_; }
    const QString& currency() const { return currency_; }
    const QString& country() const { return country_; }

    // Lending, inventory and privacy.
    bool canBorrowBooks() const { return switches_.canBorrowBooks; }
    bool canLendBooks() const { return switches_.canLendBooks; }
    bool inventoryStatusesEnabled() const { return switches_.inventoryStatusesEnabled; }
    bool allowPrivateBooks() const { return switches_.allowPrivateBooks; }
    bool commerceEnabled() const { return switches_.commerceEnabled; }

    // Network.
    bool networkDiscoveryEnabled() const { return switches_.networkDiscoveryEnabled; }
    bool autoBackupEnabled() const { return switches_.autoBackupEnabled; }
    bool peerOfflineCachingEnabled() const { return switches_.peerOfflineCachingEnabled; }
    bool allowLibraryCaching() const { return switches_.allowLibraryCaching; }
    bool peerCoverDisplayEnabled() const { return switches_.peerCoverDisplayEnabled; }
    int peerCoverCacheCapMb() const { return peerCoverCacheCapMb_; }
    bool remoteReachableEnabled() const { return switches_.remoteReachableEnabled; }
    bool connectionValidationEnabled() const { return switches_.connectionValidationEnabled; }
    bool autoApproveLoanRequests() const { return switches_.autoApproveLoanRequests; }
    bool networkGamificationEnabled() const { return switches_.networkGamificationEnabled; }
    bool shareGamificationStats() const { return switches_.shareGamificationStats; }

    // Library screens.
    bool carouselHiddenOwnLib() const { return switches_.carouselHiddenOwnLib; }
    bool carouselHiddenPeerLib() const { return switches_.carouselHiddenPeerLib; }
    bool carouselCollapsedOwnLib() const { return carouselCollapsedOwnLib_; }
    bool carouselCollapsedPeerLib() const { return carouselCollapsedPeerLib_; }
    bool showViewCount() const { return switches_.showViewCount; }

    // Feature modules.
    bool collectionsEnabled() const { return switches_.collectionsEnabled; }
    bool groupByCollections() const { return switches_.groupByCollections; }
    bool quotesEnabled() const { return switches_.quotesEnabled; }
    bool digitalFormatsEnabled() const { return switches_.digitalFormatsEnabled; }
    bool audioEnabled() const { return switches_.audioEnabled; }
    bool mcpEnabled() const { return switches_.mcpEnabled; }
    bool gamesEnabled() const { return switches_.gamesEnabled; }
    bool memoryGameEnabled() const { return switches_.memoryGameEnabled; }
    bool slidingPuzzleEnabled() const { return switches_.slidingPuzzleEnabled; }
    bool hangmanEnabled() const { return switches_.hangmanEnabled; }
    bool operationLogViewerEnabled() const { return switches_.operationLogViewerEnabled; }
    bool speechToTextEnabled() const { return switches_.speechToTextEnabled; }
    bool syncSafetyEnabled() const { return switches_.syncSafetyEnabled; }
    bool bottomNavEnabled() const { return switches_.bottomNavEnabled; }
    bool gamificationEnabled() const { return switches_.gamificationEnabled; }

    // Notifications.
    bool notificationsEnabled() const { return switches_.notificationsEnabled; }
    bool notifConnectionsEnabled() const { return switches_.notifConnectionsEnabled; }
    bool notifLoansEnabled() const { return switches_.notifLoansEnabled; }
    bool notifDiscoveriesEnabled() const { return switches_.notifDiscoveriesEnabled; }

    // The user's avatar; none when the stored text could not be decoded.
    const std::optional<AvatarConfig>& avatarConfig() const { return avatarConfig_; }

    // Library identity.
    const std::optional<QString>& libraryTag() const { return libraryTag_; }
    bool libraryNameCustomized() const { return libraryNameCustomized_; }
    // The stored name, or the default name when it is empty; never empty.
    QString libraryName() const;

    // --- Setters. Each writes its key before it notifies; a failed write reaches the caller.
    // The module setters also send the module list to the core: for the switches the core must
    // obey (connection validation, library caching, automatic loan approval) a list the core
    // did not take puts the switch back and the error reaches the caller; for the others the
    // failure is only logged.

    // The id is not checked here: an unknown one shows the default theme.
    QCoro::Task<void> setThemeStyle(QString style);
    // Clamped to 0.85 .. 1.4.
    QCoro::Task<void> setTextScaleFactor(double factor);
    QCoro::Task<void> setLocale(AppLocale locale);
    // An empty list changes nothing; duplicates are dropped, keeping the first.
    QCoro::Task<void> setUserLanguages(QStringList tags);
    QCoro::Task<void> setCountry(QString country);
    QCoro::Task<void> setBottomNavEnabled(bool on);
    QCoro::Task<void> setCanBorrowBooks(bool on);
    QCoro::Task<void> setCanLendBooks(bool on);
    QCoro::Task<void> setInventoryStatusesEnabled(bool on);
    QCoro::Task<void> setAllowPrivateBooks(bool on);
    // Leaves lending, private books and dictation as they are.
    QCoro::Task<void> setCommerceEnabled(bool on);
    QCoro::Task<void> setCollectionsEnabled(bool on);
    QCoro::Task<void> setGroupByCollections(bool on);
    QCoro::Task<void> setQuotesEnabled(bool on);
    QCoro::Task<void> setGamificationEnabled(bool on);
    QCoro::Task<void> setAudioEnabled(bool on);
    QCoro::Task<void> setDigitalFormatsEnabled(bool on);
    QCoro::Task<void> setMcpEnabled(bool on);
    QCoro::Task<void> setOperationLogViewerEnabled(bool on);
    QCoro::Task<void> setAutoApproveLoanRequests(bool on);
    QCoro::Task<void> setShareGamificationStats(bool on);
    QCoro::Task<void> setNetworkGamificationEnabled(bool on);
    // Also switches the three games to the same value.
    QCoro::Task<void> setGamesEnabled(bool on);
    QCoro::Task<void> setMemoryGameEnabled(bool on);
    QCoro::Task<void> setSlidingPuzzleEnabled(bool on);
    QCoro::Task<void> setHangmanEnabled(bool on);
    QCoro::Task<void> setSpeechToTextEnabled(bool on);
    QCoro::Task<void> setNotificationsEnabled(bool on);
    QCoro::Task<void> setNotifConnectionsEnabled(bool on);
    QCoro::Task<void> setNotifLoansEnabled(bool on);
    QCoro::Task<void> setNotifDiscoveriesEnabled(bool on);
    QCoro::Task<void> setAutoBackupEnabled(bool on);
    QCoro::Task<void> setCarouselHiddenOwnLib(bool on);
    QCoro::Task<void> setCarouselHiddenPeerLib(bool on);
    // For this run only: nothing is written.
    void setCarouselCollapsedOwnLib(bool on);
    void setCarouselCollapsedPeerLib(bool on);
    QCoro::Task<void> setPeerCoverDisplayEnabled(bool on);
    QCoro::Task<void> setShowViewCount(bool on);
    QCoro::Task<void> setPeerOfflineCachingEnabled(bool on);
    QCoro::Task<void> setAllowLibraryCaching(bool on);
    // Only 50, 100, 200 or 500 different from the current cap; resizes the peer cover cache.
    QCoro::Task<void> setPeerCoverCacheCapMb(int capMb);
    // Off approves every peer waiting on the local core; a failed approval is logged, the switch
    // stays off and the error reaches the caller.
    // Off approves the peers waiting for review: answers the names of those that could not be
    // reached to be told so.
    QCoro::Task<QStringList> setConnectionValidationEnabled(bool on);
    // On also turns peer offline caching and library caching on.
    QCoro::Task<void> setRemoteReachableEnabled(bool on);
    // On also turns the two caching switches on, then announces the library and looks for peers
    // (only with both `libraryId` and `port`); off stops discovery. Discovery failures are logged.
    QCoro::Task<void> setNetworkDiscoveryEnabled(bool on, std::optional<QString> libraryId = {},
                                                 std::optional<qint64> port = {});
    // The network module: discovery with the library's UUID and the core's server port, then
    // the module list.
    QCoro::Task<void> setNetworkEnabled(bool on);
    // An unchanged name does nothing; the core is told the new name (a failure is logged).
    QCoro::Task<void> setLibraryName(QString name, bool userInitiated = false);
    // Stores and notifies, then hands the avatar to the core's profile through `api` (a failure
    // is logged). `api` must live until the task completes.
    QCoro::Task<void> setAvatarConfig(AvatarConfig config, ApiService& api);

    // The names of the enabled modules, in the core's order.
    QStringList enabledModules() const;
    // Sends the module list now; never fails (a failure is logged).
    QCoro::Task<void> syncEnabledModulesToBackend();
    // "reader", "librarian" or "bookseller"; any other name changes nothing. Notifies at the end.
    QCoro::Task<void> applyPreset(QString name);
    // Clears every stored preference, gives the library a new tag and puts the module switches
    // back to their defaults in memory; the next start loads from the empty store.
    QCoro::Task<void> resetSetup();

signals:
    void changed();

private:
    // Boolean switches, with the defaults that apply before loading.
    struct Switches
    {
        bool canBorrowBooks = true;
        bool canLendBooks = true;
        bool inventoryStatusesEnabled = false;
        bool allowPrivateBooks = true;
        bool commerceEnabled = false;
        bool networkDiscoveryEnabled = false;
        bool autoBackupEnabled = false;
        bool peerOfflineCachingEnabled = true;
        bool allowLibraryCaching = true;
        bool peerCoverDisplayEnabled = true;
        bool remoteReachableEnabled = true;
        bool connectionValidationEnabled = false;
        bool autoApproveLoanRequests = false;
        bool networkGamificationEnabled = true;
        bool shareGamificationStats = false;
        bool carouselHiddenOwnLib = false;
        bool carouselHiddenPeerLib = false;
        bool showViewCount = true;
        bool collectionsEnabled = false;
        bool groupByCollections = true;
        bool quotesEnabled = true;
        bool digitalFormatsEnabled = false;
        bool audioEnabled = false;
        bool mcpEnabled = false;
        bool gamesEnabled = true;
        bool memoryGameEnabled = true;
        bool slidingPuzzleEnabled = true;
        bool hangmanEnabled = true;
        bool operationLogViewerEnabled = false;
        bool speechToTextEnabled = true;
        bool syncSafetyEnabled = true;
        bool bottomNavEnabled = true;
        bool notificationsEnabled = true;
        bool notifConnectionsEnabled = true;
        bool notifLoansEnabled = true;
        bool notifDiscoveriesEnabled = true;
        bool gamificationEnabled = true;
    };

    // One Boolean setting: set, write, and (module) send the list; `strict` puts the switch back
    // and rethrows when the core did not take the list.
    enum class Sync { None, Logged, Strict };
    using SwitchKey = std::pair<const char*, bool Switches::*>;
    // Every Boolean switch with its preference key.
    static std::span<const SwitchKey> switchKeys();
    static QString keyOf(bool Switches::*member);
    QCoro::Task<void> setSwitch(bool Switches::*member, bool on, Sync sync);
    // Sends the module list; a failure is logged, and rethrown when `strict`.
    QCoro::Task<void> sendEnabledModules(bool strict);
    // Writes `on` under the switch's key unless it is on already.
    void forceOn(bool Switches::*member);
    void loadCountryAndCurrency();
    void enforceUiLocale();
    void loadLocale();
    void loadUserLanguages();
    void loadSwitches();
    void loadAvatarConfig();
    void ensureLibraryTag();
    bool isUiLanguage(const AppLocale& locale) const;

    PreferenceStore& prefs_;
    AppLocale systemLocale_;
    std::unique_ptr<SettingsLink> link_;

    qint64 bannerColor_ = 0xFF2196F3;
    bool isSetupComplete_ = false;
    QString themeStyle_ = QStringLiteral("default");
    double textScaleFactor_ = 1.05;
    AppLocale locale_{QStringLiteral("en"), {}};
    QStringList userLanguages_;
    QString currency_ = QStringLiteral("EUR");
    QString country_;
    Switches switches_;
    int peerCoverCacheCapMb_ = 100;
    bool carouselCollapsedOwnLib_ = false;
    bool carouselCollapsedPeerLib_ = false;
    std::optional<AvatarConfig> avatarConfig_;
    std::optional<QString> libraryTag_;
    bool libraryNameCustomized_ = false;
    QString libraryName_;
};

} // namespace vellumora
