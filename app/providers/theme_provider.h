#pragma once

#include "models/avatar_config.h"
#include "utils/language_tags.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumora {

class PreferenceStore;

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

    // `prefs` must outlive the provider; `system` is the operating system's preferred locale.
    explicit ThemeProvider(PreferenceStore& prefs, AppLocale system = systemLocale(),
                           QObject* parent = nullptr);
    // Over the process-wide preference store and the system locale.
    explicit ThemeProvider(QObject* parent = nullptr);

    // Reads every setting from the preference store, then notifies once.
    QCoro::Task<void> loadSettings();
    // First-launch defaults; does nothing once setup is complete.
    QCoro::Task<void> initializeDefaults();
    // Stores a new library name (nothing for the stored name), notifies, then tells the core; a
    // failure of the core is only logged.
    QCoro::Task<void> setLibraryName(QString name, bool userInitiated = false);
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

    void loadLocale();
    void loadUserLanguages();
    void loadSwitches();
    void loadAvatarConfig();
    void ensureLibraryTag();
    bool isUiLanguage(const AppLocale& locale) const;

    PreferenceStore& prefs_;
    AppLocale systemLocale_;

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
