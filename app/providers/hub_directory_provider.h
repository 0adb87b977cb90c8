#pragma once

#include "models/gamification/avatar_config.h"
#include "models/network/city_record.h"
#include "models/network/directory_config.h"
#include "models/network/hub_follow.h"
#include "models/network/hub_profile.h"
#include "protocol/records/hub_records.h"
#include "protocol/records/relay_records.h"
#include "services/auth_service.h"
#include "src/native/core_stream.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vellumora {

class ApiService;
class DeviceService;
class FfiService;
class PreferenceStore;

// Everything a registration sends; the first eight are always given by the caller.
struct HubRegistration
{
    QString acceptFrom;
    bool allowBorrowing = false;
    std::int64_t bookCount = 0;
    QString displayName;
    bool isListed = false;
    std::optional<QString> locationCountry;
    QString nodeId;
    bool requiresApproval = false;
    // Filled from the device when not given.
    std::optional<QString> appVersion;
    std::optional<QString> deviceFingerprint;
    std::optional<QString> deviceModel;
    std::optional<std::int64_t> locationCityId;
    std::optional<QString> relayUrl;
    std::optional<QString> relayMailboxId;
    std::optional<QString> relayWriteToken;
    std::optional<QString> website;
    std::optional<QString> x25519PublicKey;
};

// This library's mailbox on the relay, as the core reports it; all absent when it has none.
struct RelayCredentials
{
    std::optional<QString> mailboxId;
    std::optional<QString> relayUrl;
    std::optional<QString> writeToken;
};

// What the directory provider is given besides the API client, the core and the preferences;
// each absent one takes the application's own (tests give their own).
struct HubDirectoryDependencies
{
    using Clock = std::function<QDateTime()>;
    using CityLookup =
        std::function<QCoro::Task<std::optional<CityRecord>>(std::int64_t, std::optional<QString>)>;
    // The local relay set-up; true when a mailbox was made.
    using RelaySetup = std::function<QCoro::Task<bool>()>;
    // A directory profile, failing with the core's text (which names "Hub error 404").
    using ProfileLookup = std::function<QCoro::Task<protocol::CoreHubProfile>(QString nodeId)>;

    std::shared_ptr<DeviceService> device;
    CityLookup cityLookup;
    Clock clock;
    RelaySetup relaySetup;
    ProfileLookup profileLookup;
    // Waits between relay publication attempts, and the catalogue and contact debounces.
    int relayRetryDelayMs = 5000;
    int catalogDebounceMs = 5000;
    int contactDebounceMs = 3000;
};

// The listing filters of a directory load; a filter not given keeps its previous value.
struct HubDirectoryFilter
{
    std::optional<QString> search;
    std::optional<QString> country;
    std::optional<std::int64_t> cityId;
    bool clearLocationFilter = false;
};

// This library in the hub directory: its registration (silent or listed) with recovery from
// refused credentials, the relay mailbox and key it publishes, the catalogue pushed after
// changes, the paged directory listing, follows and hub borrow requests, and the public profile
// fields kept in step with the settings (values that could not be pushed wait as pending values).
// One instance lives for the whole run; every change that screens see is followed by changed().
// The write token and the recovery code pass only between the core and the credential store.
class HubDirectoryProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hubEnabled READ hubEnabled NOTIFY changed)
    Q_PROPERTY(bool isRegistered READ isRegistered NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)

public:
    using Clock = HubDirectoryDependencies::Clock;

    static constexpr int kDirectoryPageSize = 20;
    static constexpr int kSameCityRequestSize = 11;
    static constexpr int kSameCityShown = 10;
    static constexpr int kCatalogDebounceMs = 5000;
    static constexpr int kContactDebounceMs = 3000;
    static constexpr qint64 kRelayRepublishMicros = 90'000'000;
    static constexpr qint64 kNotFoundMicros = 3'600'000'000;
    // Profile look-ups for names run at most this many at a time; the rest wait their turn.
    static constexpr int kMaxNameLookups = 8;

    using Dependencies = HubDirectoryDependencies;
    using DirectoryFilter = HubDirectoryFilter;

    HubDirectoryProvider(ApiService& api, FfiService& ffi, PreferenceStore& prefs,
                         Dependencies deps = {}, QObject* parent = nullptr);
    ~HubDirectoryProvider() override;

    // --- Preferences ---
    void loadHubEnabled();
    void loadContactInfo();
    void loadWebsite();
    void loadShareCity();
    void loadLocalCityId();
    void loadCustomFollowNames();

    // --- Registration ---
    QCoro::Task<void> loadConfig();
    QCoro::Task<bool> registerLibrary(HubRegistration registration);
    QCoro::Task<bool> ensureRegistered();
    QCoro::Task<std::optional<QString>> getRecoveryCode();
    QCoro::Task<bool> recoverWithCode(QString nodeId, QString code);
    static QString formatRecoveryCode(const QString& code);
    bool coolDownRunning() const;

    // --- Relay and keys ---
    QCoro::Task<void> ensureRelayPublished();
    QCoro::Task<void> ensureKeysPublished(QString displayName);
    QCoro::Task<bool> enableAndPublish(QString displayName, std::optional<QString> country = {});

    // --- Switches ---
    void setHubEnabled(bool enabled);
    void markDirectoryOnboardingSeen();
    bool isBusy(const QString& key) const { return busyKeys_.contains(key); }
    void dispose();

    // --- Catalogue and listing ---
    void markCatalogDirty();
    QCoro::Task<void> syncCatalogIfDirty();
    QCoro::Task<int> syncCatalog();
    QCoro::Task<void> initAndSyncCatalog();
    QCoro::Task<void> loadDirectory(DirectoryFilter filter = {});
    QCoro::Task<void> loadMoreDirectory();
    QCoro::Task<void> loadSameCityHighlight();
    bool shouldShowSameCityBanner() const;
    std::optional<int> sameCityCount() const;
    std::optional<QString> sameCityCountryHint() const;
    // A relay nudge arrived.
    void onNudge();

    // --- Follows ---
    QCoro::Task<bool> follow(QString nodeId);
    QCoro::Task<bool> unfollow(QString nodeId);
    QCoro::Task<bool> resolveFollow(std::int64_t followId, QString action,
                                    std::optional<QString> encryptedContact = {});
    QCoro::Task<void> loadFollowing();
    QCoro::Task<void> loadFollowers();
    QCoro::Task<void> loadPendingRequests();
    std::optional<HubFollow> followFor(const QString& nodeId) const;
    std::optional<QString> followStatusFor(const QString& nodeId) const;
    bool hasIncomingFollowRequestFrom(const QString& nodeId) const;

    // --- Names and avatars ---
    std::optional<QString> displayNameFor(const QString& nodeId);
    std::optional<QString> customFollowName(const QString& nodeId) const;
    QCoro::Task<void> refreshName(QString nodeId);
    void invalidateNameCache();
    std::optional<AvatarConfig> avatarConfigFor(const QString& nodeId) const;
    QCoro::Task<std::optional<QString>> openContact(QString sealed);
    // Starts the look-ups of the names not known yet; returns at once.
    void resolveNames(const QStringList& nodeIds);

    // --- Hub borrow requests ---
    QCoro::Task<bool> createBorrowRequest(QString lenderNodeId, QString isbn, QString title);
    QCoro::Task<bool> cancelHubBorrowRequest(std::int64_t requestId);
    // An acceptance lends for `loanDurationDays` (the loan card's default without it).
    QCoro::Task<bool> resolveHubBorrowRequest(std::int64_t requestId, QString status,
                                              std::optional<int> loanDurationDays = {});
    void dismissHubRequest(std::int64_t requestId);
    QCoro::Task<void> loadIncomingHubRequests();
    QCoro::Task<void> loadOutgoingHubRequests();
    std::vector<protocol::CoreHubBorrowRequest> incomingHubRequests() const;
    std::vector<protocol::CoreHubBorrowRequest> outgoingHubRequests() const;

    // --- Profile fields and location ---
    QCoro::Task<bool> syncDisplayName(QString name);
    void setWebsite(const QString& website);
    // The website as a registration may carry it: a trimmed http or https address with a host,
    // at most kMaxWebsiteLength characters; none for anything else (other libraries open it).
    static std::optional<QString> publishableWebsite(const std::optional<QString>& text);
    static constexpr int kMaxWebsiteLength = 200;
    void setContactInfo(const QString& text);
    static QString sanitizeContact(const QString& text);
    QCoro::Task<std::optional<QString>> sealContactFor(QString x25519PublicKey);
    void setShareCity(bool share);
    QCoro::Task<void> setLocalCityId(std::optional<std::int64_t> cityId,
                                     std::optional<QString> country = {});
    QCoro::Task<bool> syncLocationCityId(std::optional<std::int64_t> cityId,
                                         std::optional<QString> country = {});
    QCoro::Task<bool> syncLocationCountry(QString country);
    QCoro::Task<bool> ensureLocationCityCountryConsistency();
    QCoro::Task<void> consumePendingDisplayName();
    QCoro::Task<void> consumePendingLocationCountry();
    QCoro::Task<void> consumePendingLocationCityId();
    QCoro::Task<void> syncContactToFollowers();

    // --- State ---
    bool hubEnabled() const { return hubEnabled_; }
    bool directoryOnboardingSeen() const { return directoryOnboardingSeen_; }
    const std::optional<DirectoryConfig>& config() const { return config_; }
    bool isRegistered() const { return config_.has_value(); }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& error() const { return error_; }
    int registerFailures401() const { return registerFailures401_; }
    bool pendingWriteTokenBackup() const { return pendingWriteTokenBackup_; }
    bool restoredFromSecureStore() const { return restoredFromSecureStore_; }
    bool relayPublished() const { return relayPublished_; }
    bool catalogDirty() const { return catalogDirty_; }
    const std::vector<HubProfile>& directoryEntries() const { return directoryEntries_; }
    bool isLoadingDirectory() const { return isLoadingDirectory_; }
    bool hasMoreDirectory() const { return hasMoreDirectory_; }
    int directoryOffset() const { return directoryOffset_; }
    const std::optional<QString>& directoryError() const { return directoryError_; }
    const std::optional<QString>& directorySearch() const { return directorySearch_; }
    const std::optional<QString>& directoryCountry() const { return directoryCountry_; }
    const std::optional<std::int64_t>& directoryCityId() const { return directoryCityId_; }
    const std::vector<HubProfile>& sameCityEntries() const { return sameCityEntries_; }
    bool sameCityHasMore() const { return sameCityHasMore_; }
    const std::vector<HubFollow>& following() const { return following_; }
    const std::vector<HubFollow>& followers() const { return followers_; }
    const std::vector<HubFollow>& pendingRequests() const { return pendingRequests_; }
    const std::optional<QString>& actionError() const { return actionError_; }
    const QString& contactInfo() const { return contactInfo_; }
    const QString& website() const { return website_; }
    bool shareCity() const { return shareCity_; }
    const std::optional<std::int64_t>& localCityId() const { return localCityId_; }

signals:
    void changed();
    // A catalogue push finished with this count (−1: failed).
    void catalogPushed(int count);

private:
    QString errorText() const { return error_.value_or(QString()); }
    QDateTime now() const;
    void notify() { emit changed(); }

    // Registration helpers.
    // Whether a failure text says the hub refused this library's write token.
    static bool isRefusedToken(const QString& text);
    QCoro::Task<protocol::CoreRegisterParams> buildParams(HubRegistration registration);
    void resetAfterSuccess(const protocol::CoreDirectoryConfig& config, bool tokenBackedUp);
    QCoro::Task<bool> backupWriteToken();
    QCoro::Task<bool> resendAfterRecovery(protocol::CoreRegisterParams params);
    // Awaits a call that yields a registration and takes it as this library's (credential
    // backups, counters reset); false with `failure` set when the call failed.
    QCoro::Task<bool> adoptRegistration(QCoro::Task<protocol::CoreDirectoryConfig> call,
                                        std::exception_ptr& failure);
    // Ends a registration, configuration load or recovery: the failure text (logged) or none.
    void finishLoading(std::optional<QString> failure = std::nullopt);
    QCoro::Task<void> backupRecoveryCode();
    QCoro::Task<bool> ensureSilentRegistration();
    QCoro::Task<RelayCredentials> readRelayCredentials();
    QCoro::Task<bool> ensureLocalRelaySetup();
    QCoro::Task<std::optional<QString>> ownX25519Key();
    // Puts the own key and the relay mailbox into the registration; answers the mailbox read.
    QCoro::Task<RelayCredentials> fillKeyAndRelay(HubRegistration& registration);
    // Re-registers with the listing of `config` and the given display name, location and website.
    QCoro::Task<bool> reRegister(QString displayName, std::optional<QString> country,
                                 std::optional<std::int64_t> cityId, std::optional<QString> website,
                                 RelayCredentials* relayOut = nullptr);
    QString storedLibraryName() const;
    void subscribeNudges();

    // Listing helpers.
    QCoro::Task<void> fetchNextPage();
    std::vector<HubProfile> withoutOwnNode(const std::vector<protocol::CoreHubProfile>& page) const;

    // Follow helpers.
    void setBusy(const QString& key, bool busy);
    // Answers or cancels a hub borrow request under its busy key; on success reloads the list it
    // belongs to, on failure keeps it and leaves the reason in actionError.
    QCoro::Task<bool> runHubBorrowAction(std::int64_t requestId, QCoro::Task<void> call,
                                         bool incoming, const char* operation);
    QCoro::Task<void> loadHubRequests(QCoro::Task<std::vector<protocol::CoreHubBorrowRequest>> call,
                                      std::vector<protocol::CoreHubBorrowRequest>& list);
    // Replaces `list` with the follows the call yields and looks their followers' names up.
    QCoro::Task<void> loadFollowsTowardsUs(QCoro::Task<std::vector<protocol::CoreHubFollow>> call,
                                           std::vector<HubFollow>& list, const char* operation);
    QCoro::Task<void> lookUpName(QString nodeId);
    void pumpNameLookups();
    void cacheAvatar(const QString& nodeId, const std::optional<QString>& avatarJson);
    bool recentlyNotFound(const QString& nodeId);

    // Profile helpers.
    struct Location
    {
        std::optional<std::int64_t> cityId;
        std::optional<QString> country;
    };
    QCoro::Task<std::optional<QString>> resolveCityCountry(std::optional<std::int64_t> cityId,
                                                           std::optional<QString> country);
    QCoro::Task<Location> currentLocation();
    // Re-registers with this name, the current city and the given country (none: the current).
    QCoro::Task<bool> pushWithCurrentCity(QString displayName, std::optional<QString> country);
    QCoro::Task<bool> pushDisplayName(QString name);
    // Pushes a display name or a country; one that cannot be pushed waits under `pendingKey`.
    QCoro::Task<bool> syncProfileValue(QString value, QString pendingKey, bool country);
    // Pushes a display name or country left pending, and forgets it once the hub has it.
    QCoro::Task<void> replayPendingValue(QString pendingKey, bool country);
    QCoro::Task<bool> pushLocationCountry(QString country);
    QCoro::Task<bool> pushLocationCityId(std::optional<std::int64_t> cityId,
                                         std::optional<QString> country);
    void storePendingCity(std::optional<std::int64_t> cityId,
                          const std::optional<QString>& country);
    void recordLastPushedCity(std::optional<std::int64_t> cityId,
                              const std::optional<QString>& country);
    std::optional<QString> pendingText(const QString& key) const;

    ApiService& api_;
    FfiService& ffi_;
    PreferenceStore& prefs_;
    AuthService auth_;
    Dependencies deps_;

    bool hubEnabled_ = false;
    bool directoryOnboardingSeen_ = true;
    std::optional<DirectoryConfig> config_;
    bool isLoading_ = false;
    std::optional<QString> error_;
    int registerFailures401_ = 0;
    std::optional<QDateTime> last401At_;
    bool pendingWriteTokenBackup_ = false;
    bool restoredFromSecureStore_ = false;
    bool relayPublished_ = false;
    std::optional<QDateTime> relayPublishedAt_;
    bool initRunning_ = false;
    bool catalogDirty_ = true;
    QTimer catalogSyncTimer_;
    std::optional<native::CoreStream<protocol::CoreNudgeEvent>> nudges_;

    std::vector<HubProfile> directoryEntries_;
    bool isLoadingDirectory_ = false;
    bool hasMoreDirectory_ = true;
    int directoryOffset_ = 0;
    std::optional<QString> directoryError_;
    std::optional<QString> directorySearch_;
    std::optional<QString> directoryCountry_;
    std::optional<std::int64_t> directoryCityId_;
    // Bumped by each loadDirectory: a page that arrives for an older listing is dropped.
    quint64 directoryGeneration_ = 0;
    std::vector<HubProfile> sameCityEntries_;
    bool sameCityHasMore_ = false;

    std::vector<HubFollow> following_;
    std::vector<HubFollow> followers_;
    std::vector<HubFollow> pendingRequests_;
    std::vector<protocol::CoreHubBorrowRequest> allIncomingHubRequests_;
    std::vector<protocol::CoreHubBorrowRequest> allOutgoingHubRequests_;
    QSet<std::int64_t> dismissedHubRequestIds_;
    QSet<QString> busyKeys_;
    std::optional<QString> actionError_;
    QHash<QString, QString> customFollowNames_;
    QHash<QString, QString> resolvedNames_;
    std::map<QString, AvatarConfig> avatarCache_;
    QHash<QString, QDateTime> notFoundCache_;
    // Node ids queued or being looked up, the queue, and how many look-ups run.
    QSet<QString> lookupsInFlight_;
    QStringList nameQueue_;
    int namesInFlight_ = 0;

    QString contactInfo_;
    QString website_;
    bool shareCity_ = false;
    std::optional<std::int64_t> localCityId_;
    QTimer contactSyncTimer_;
};

} // namespace vellumora
