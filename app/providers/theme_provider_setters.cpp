// The settings store's setters, the module list and the reset.

#include "providers/theme_provider.h"

#include "providers/settings_link.h"
#include "providers/theme_provider_keys.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/preference_store.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QDebug>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vellumora {

using namespace settings_keys;

namespace {

using vellumora::logging::log;

using ffi_policy::errorText;

// A stored value put back as it was, or removed when there was none.
void restore(PreferenceStore& prefs, const QString& key, const std::optional<PreferenceValue>& was)
{
    // Removing the key, rather than writing the old switch value, keeps "never stored" distinct
    // from "stored as off". setCommerceEnabled relies on that difference through contains().
    if (was)
        prefs.set(key, *was);
    else
        prefs.remove(key);
}

// The accepted sizes in megabytes. setPeerCoverCacheCapMb ignores any other number, so a new
// choice has to be added here first.
constexpr int kCoverCacheCaps[] = {50, 100, 200, 500};

// The release of the peer listener, its failure only logged.
QCoro::Task<void> releaseListenerQuietly(QCoro::Task<void> release)
{
    // This task runs detached, so nobody awaits it to receive an exception: a failure has to end
    // here. The task is taken by value, which keeps it alive in this coroutine's frame until the
    // release is over.
    try {
        co_await std::move(release);
    } catch (...) {
        log(QStringLiteral("Error releasing the peer listener: ") +
            errorText(std::current_exception()));
    }
}

} // namespace

// Walks a table that pairs the core's module names with members of Switches and keeps the names
// whose switch is on, in table order. With only audio and collections on, the result is
// collections, audio. A switch without a row here, such as canLendBooks, is not reported to the
// core through this list, so passing it to setSwitch with a Sync other than None would send a list
// that says nothing about it.
QStringList ThemeProvider::enabledModules() const
{
    // The order the core's profile expects.
    const std::pair<const char*, bool Switches::*> modules[] = {
        {"network", &Switches::networkDiscoveryEnabled},
        {"gamification", &Switches::gamificationEnabled},
        {"collections", &Switches::collectionsEnabled},
        {"quotes", &Switches::quotesEnabled},
        {"digital_formats", &Switches::digitalFormatsEnabled},
        {"audio", &Switches::audioEnabled},
        {"mcp", &Switches::mcpEnabled},
        {"peer_offline_caching", &Switches::peerOfflineCachingEnabled},
        {"allow_library_caching", &Switches::allowLibraryCaching},
        {"connection_validation", &Switches::connectionValidationEnabled},
        {"auto_approve_loans", &Switches::autoApproveLoanRequests},
        {"commerce", &Switches::commerceEnabled},
        {"games", &Switches::gamesEnabled},
        {"memory_game", &Switches::memoryGameEnabled},
        {"sliding_puzzle", &Switches::slidingPuzzleEnabled},
        {"hangman", &Switches::hangmanEnabled},
        {"network_gamification", &Switches::networkGamificationEnabled},
        {"share_gamification_stats", &Switches::shareGamificationStats},
        {"operation_log_viewer", &Switches::operationLogViewerEnabled},
        {"sync_safety", &Switches::syncSafetyEnabled},
        {"allow_private_books", &Switches::allowPrivateBooks},
    };
    QStringList names;
    for (const auto& [name, member] : modules) {
        if (switches_.*member)
            names.append(QString::fromLatin1(name));
    }
    return names;
}

// Sends the whole list each time, not a difference, so a later successful send also makes up for
// an earlier one that failed. A failure is logged in both modes; strict also passes it on, for
// callers that undo their change. Switches must hold their new values before the call.
QCoro::Task<void> ThemeProvider::sendEnabledModules(bool strict)
{
    // The list is taken before the first suspension, and no member is used after the await, so the
    // log shows exactly what was sent even if a switch has changed meanwhile.
    const QStringList modules = enabledModules();
    try {
        co_await link_->sendEnabledModules(modules);
        log(QStringLiteral("✅ Synced enabled modules: [") + modules.join(QStringLiteral(", ")) +
            QLatin1Char(']'));
    } catch (...) {
        log(QStringLiteral("Error syncing enabled modules: ") +
            errorText(std::current_exception()));
        if (strict)
            throw;
    }
}

// The lenient variant: the caller does not learn of a failed send.
QCoro::Task<void> ThemeProvider::syncEnabledModulesToBackend()
{
    co_await sendEnabledModules(false);
}

// The common path of the simple switches: change the value in memory, store it, tell the core if
// asked, then signal. For example, turning allowLibraryCaching on with Sync::Strict sets and
// stores true; if the core refuses the list, memory and preference go back to what they were, the
// exception reaches the caller and changed() is not emitted. With Sync::Logged the failed send is
// swallowed in sendEnabledModules, so the new value stays.
QCoro::Task<void> ThemeProvider::setSwitch(bool Switches::*member, bool on, Sync sync)
{
    const QString key = keyOf(member);
    const bool previous = switches_.*member;
    // The stored value is kept apart from the one in memory because the key may be absent while
    // the switch shows its default. It has to be read before setBool overwrites it.
    const std::optional<PreferenceValue> stored = prefs_.get(key);
    switches_.*member = on;
    try {
        prefs_.setBool(key, on);
    } catch (...) {
        // The write failed, so memory returns to the old value; otherwise the session would show a
        // setting that the next start does not find.
        switches_.*member = previous;
        throw;
    }
    if (sync != Sync::None) {
        // The store may go away (its window closed) while the core is being told.
        const QPointer self(this);
        try {
            co_await sendEnabledModules(sync == Sync::Strict);
        } catch (...) {
            // With the store gone, its members may no longer be touched, so the exception is
            // dropped here instead of leading to the rollback below.
            if (!self)
                co_return;
            // The core still works with the old value: so does the store.
            switches_.*member = previous;
            restore(prefs_, key, stored);
            throw;
        }
        if (!self)
            co_return;
    }
    emit changed();
}

// Turns on a switch that another one depends on. It neither signals nor sends the module list, so
// the caller must emit changed() afterwards. A switch that is already on is left alone, without a
// write to the preferences.
void ThemeProvider::forceOn(bool Switches::*member)
{
    if (switches_.*member)
        return;
    switches_.*member = true;
    prefs_.setBool(keyOf(member), true);
}

QCoro::Task<void> ThemeProvider::setThemeStyle(QString style)
{
    themeStyle_ = style;
    prefs_.setString(kThemeStyle, style);
    emit changed();
    co_return;
}

QCoro::Task<void> ThemeProvider::setTextScaleFactor(double factor)
{
    // Memory and preference both get the clamped value, so a factor above kMaxTextScale is kept as
    // kMaxTextScale and not as the number passed in.
    const double clamped = std::clamp(factor, kMinTextScale, kMaxTextScale);
    textScaleFactor_ = clamped;
    prefs_.setDouble(kTextScaleFactor, clamped);
    emit changed();
    co_return;
}

QCoro::Task<void> ThemeProvider::setLocale(AppLocale locale)
{
    locale_ = std::move(locale);
    // The tag is made from the member, since the parameter has just been moved from.
    prefs_.setString(kLanguageCode, localeToTag(locale_));
    emit changed();
    co_return;
}

QCoro::Task<void> ThemeProvider::setUserLanguages(QStringList tags)
{
    // An empty list is ignored without a signal, so this setter cannot leave the user without a
    // language.
    if (tags.isEmpty())
        co_return;
    userLanguages_ = withoutDuplicates(tags);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString& tag : userLanguages_)
        list.push_back(tag.toStdString());
    // The list is stored as the text of a JSON array, in order: fr, en, fr becomes ["fr","en"].
    // Whatever reads this key must parse it as such.
    prefs_.setString(kUserLanguages, QString::fromStdString(list.dump()));
    // Called once userLanguages_ holds the new list, and before changed(), so that listeners see
    // the languages and the interface locale together.
    enforceUiLocale();
    emit changed();
}

QCoro::Task<void> ThemeProvider::setCountry(QString country)
{
    // The upper-cased form is what is kept and stored: fr becomes FR. Comparisons with country_
    // must use capitals.
    country_ = country.toUpper();
    prefs_.setString(kCountry, country_);
    emit changed();
    co_return;
}

// Plain switches: stored and notified.
QCoro::Task<void> ThemeProvider::setBottomNavEnabled(bool on)
{
    // The setters of this kind are not coroutines themselves: they hand back the task of
    // setSwitch, and the caller awaits that. The arguments travel by value, so nothing in the task
    // refers to this finished call.
    return setSwitch(&Switches::bottomNavEnabled, on, Sync::None);
}
QCoro::Task<void> ThemeProvider::setCanBorrowBooks(bool on)
{
    return setSwitch(&Switches::canBorrowBooks, on, Sync::None);
}
QCoro::Task<void> ThemeProvider::setCanLendBooks(bool on)
{
    return setSwitch(&Switches::canLendBooks, on, Sync::None);
}
QCoro::Task<void> ThemeProvider::setInventoryStatusesEnabled(bool on)
{
    return setSwitch(&Switches::inventoryStatusesEnabled, on, Sync::None);
}
QCoro::Task<void> ThemeProvider::setGroupByCollections(bool on)
{
    return setSwitch(&Switches::groupByCollections, on, Sync::None);
}
QCoro::Task<void> ThemeProvider::setSpeechToTextEnabled(bool on)
{
    return setSwitch(&Switches::speechToTextEnabled, on, Sync::None);
}
QCoro::Task<void> ThemeProvider::setNotificationsEnabled(bool on)
{
    return setSwitch(&Switches::notificationsEnabled, on, Sync::None);
}
QCoro::Task<void> ThemeProvider::setNotifConnectionsEnabled(bool on)
{
    return setSwitch(&Switches::notifConnectionsEnabled, on, Sync::None);
}
QCoro::Task<void> ThemeProvider::setNotifLoansEnabled(bool on)
{
    return setSwitch(&Switches::notifLoansEnabled, on, Sync::None);
}
QCoro::Task<void> ThemeProvider::setNotifDiscoveriesEnabled(bool on)
{
    return setSwitch(&Switches::notifDiscoveriesEnabled, on, Sync::None);
}
QCoro::Task<void> ThemeProvider::setAutoBackupEnabled(bool on)
{
    return setSwitch(&Switches::autoBackupEnabled, on, Sync::None);
}
QCoro::Task<void> ThemeProvider::setCarouselHiddenOwnLib(bool on)
{
    return setSwitch(&Switches::carouselHiddenOwnLib, on, Sync::None);
}
QCoro::Task<void> ThemeProvider::setCarouselHiddenPeerLib(bool on)
{
    return setSwitch(&Switches::carouselHiddenPeerLib, on, Sync::None);
}
QCoro::Task<void> ThemeProvider::setPeerCoverDisplayEnabled(bool on)
{
    return setSwitch(&Switches::peerCoverDisplayEnabled, on, Sync::None);
}
QCoro::Task<void> ThemeProvider::setShowViewCount(bool on)
{
    return setSwitch(&Switches::showViewCount, on, Sync::None);
}
// Named in the module list, but its setter does not send it.
QCoro::Task<void> ThemeProvider::setPeerOfflineCachingEnabled(bool on)
{
    return setSwitch(&Switches::peerOfflineCachingEnabled, on, Sync::None);
}

// Module switches: the list is sent; a failure is only logged.
QCoro::Task<void> ThemeProvider::setAllowPrivateBooks(bool on)
{
    return setSwitch(&Switches::allowPrivateBooks, on, Sync::Logged);
}
QCoro::Task<void> ThemeProvider::setCommerceEnabled(bool on)
{
    // Lending, private books and dictation take the commerce switch's opposite only as the
    // defaults of a store that never held them. Their values of now are written first: else the
    // next start (after a restore, say) would switch off what this session still shows on.
    for (bool Switches::*companion :
         {&Switches::canLendBooks, &Switches::allowPrivateBooks, &Switches::speechToTextEnabled}) {
        // A key that exists is left untouched, as it already records a choice. If lending was
        // never stored and shows on, true is written now, and turning commerce on no longer
        // affects it at the next start. This has to happen before commerceEnabled itself is
        // stored.
        const QString key = keyOf(companion);
        if (!prefs_.contains(key))
            prefs_.setBool(key, switches_.*companion);
    }
    return setSwitch(&Switches::commerceEnabled, on, Sync::Logged);
}
QCoro::Task<void> ThemeProvider::setCollectionsEnabled(bool on)
{
    return setSwitch(&Switches::collectionsEnabled, on, Sync::Logged);
}
QCoro::Task<void> ThemeProvider::setQuotesEnabled(bool on)
{
    return setSwitch(&Switches::quotesEnabled, on, Sync::Logged);
}
QCoro::Task<void> ThemeProvider::setGamificationEnabled(bool on)
{
    return setSwitch(&Switches::gamificationEnabled, on, Sync::Logged);
}
QCoro::Task<void> ThemeProvider::setAudioEnabled(bool on)
{
    return setSwitch(&Switches::audioEnabled, on, Sync::Logged);
}
QCoro::Task<void> ThemeProvider::setDigitalFormatsEnabled(bool on)
{
    return setSwitch(&Switches::digitalFormatsEnabled, on, Sync::Logged);
}
QCoro::Task<void> ThemeProvider::setMcpEnabled(bool on)
{
    return setSwitch(&Switches::mcpEnabled, on, Sync::Logged);
}
QCoro::Task<void> ThemeProvider::setOperationLogViewerEnabled(bool on)
{
    return setSwitch(&Switches::operationLogViewerEnabled, on, Sync::Logged);
}
QCoro::Task<void> ThemeProvider::setShareGamificationStats(bool on)
{
    return setSwitch(&Switches::shareGamificationStats, on, Sync::Logged);
}
QCoro::Task<void> ThemeProvider::setNetworkGamificationEnabled(bool on)
{
    return setSwitch(&Switches::networkGamificationEnabled, on, Sync::Logged);
}
QCoro::Task<void> ThemeProvider::setMemoryGameEnabled(bool on)
{
    return setSwitch(&Switches::memoryGameEnabled, on, Sync::Logged);
}
QCoro::Task<void> ThemeProvider::setSlidingPuzzleEnabled(bool on)
{
    return setSwitch(&Switches::slidingPuzzleEnabled, on, Sync::Logged);
}
QCoro::Task<void> ThemeProvider::setHangmanEnabled(bool on)
{
    return setSwitch(&Switches::hangmanEnabled, on, Sync::Logged);
}

// Switches the core acts on: a list it did not take undoes the change.
QCoro::Task<void> ThemeProvider::setAutoApproveLoanRequests(bool on)
{
    return setSwitch(&Switches::autoApproveLoanRequests, on, Sync::Strict);
}
QCoro::Task<void> ThemeProvider::setAllowLibraryCaching(bool on)
{
    return setSwitch(&Switches::allowLibraryCaching, on, Sync::Strict);
}

// Switches the games module and its three games together, then sends one list and emits one
// signal, where four calls of setSwitch would send and signal four times. Individual choices are
// overwritten: with hangman off beforehand, turning the games on turns hangman on too. A failed
// send is only logged, so nothing is rolled back.
QCoro::Task<void> ThemeProvider::setGamesEnabled(bool on)
{
    for (bool Switches::*game : {&Switches::gamesEnabled, &Switches::memoryGameEnabled,
                                 &Switches::slidingPuzzleEnabled, &Switches::hangmanEnabled}) {
        switches_.*game = on;
        prefs_.setBool(keyOf(game), on);
    }
    // The store may be destroyed during the send; the signal is emitted only if it still exists.
    const QPointer self(this);
    co_await sendEnabledModules(false);
    if (self)
        emit changed();
}

// Held in memory only: no preference is written and the core is not told. An unchanged value
// returns early, so listeners are not woken for nothing.
void ThemeProvider::setCarouselCollapsedOwnLib(bool on)
{
    if (carouselCollapsedOwnLib_ == on)
        return;
    carouselCollapsedOwnLib_ = on;
    emit changed();
}

void ThemeProvider::setCarouselCollapsedPeerLib(bool on)
{
    if (carouselCollapsedPeerLib_ == on)
        return;
    carouselCollapsedPeerLib_ = on;
    emit changed();
}

QCoro::Task<void> ThemeProvider::setPeerCoverCacheCapMb(int capMb)
{
    // Both a size outside the table and the present size end the call without a write or a signal:
    // 150 is ignored, and so is 200 when 200 is already set.
    if (std::find(std::begin(kCoverCacheCaps), std::end(kCoverCacheCaps), capMb) ==
            std::end(kCoverCacheCaps) ||
        capMb == peerCoverCacheCapMb_)
        co_return;
    peerCoverCacheCapMb_ = capMb;
    prefs_.setInt(kPeerCoverCacheCapMb, capMb);
    co_await link_->configurePeerCoverCache(capMb);
    emit changed();
}

// Works in two stages. The core must first accept the module list; if it does not, the switch and
// its preference are put back, the exception is passed on and no peer is approved. Only then, when
// validation is being turned off, are the waiting peers approved. The result is what
// approveWaitingPeers reports, and it is empty when validation is turned on.
QCoro::Task<QStringList> ThemeProvider::setConnectionValidationEnabled(bool on)
{
    const QString key = keyOf(&Switches::connectionValidationEnabled);
    const bool previous = switches_.connectionValidationEnabled;
    const std::optional<PreferenceValue> stored = prefs_.get(key);
    switches_.connectionValidationEnabled = on;
    prefs_.setBool(key, on);
    try {
        co_await sendEnabledModules(true);
    } catch (...) {
        switches_.connectionValidationEnabled = previous;
        restore(prefs_, key, stored);
        throw;
    }

    // A failed approval is held back instead of thrown at once. The core has already taken the new
    // switch value, so the change stands and listeners must hear of it before the caller receives
    // the exception.
    std::exception_ptr approvalFailure;
    QStringList unreached;
    if (!on) {
        // Peers that were waiting for a review would otherwise wait for good.
        try {
            unreached = co_await link_->approveWaitingPeers();
        } catch (...) {
            approvalFailure = std::current_exception();
            log(QStringLiteral("Error auto-approving peers: ") + errorText(approvalFailure));
        }
    }
    emit changed();
    if (approvalFailure)
        std::rethrow_exception(approvalFailure);
    co_return unreached;
}

// Turning this on also turns on the two caching switches. Turning it off leaves them as they are,
// since forceOn keeps no record of who enabled them. One signal at the end covers all three; the
// module list is not sent from here.
QCoro::Task<void> ThemeProvider::setRemoteReachableEnabled(bool on)
{
    switches_.remoteReachableEnabled = on;
    prefs_.setBool(keyOf(&Switches::remoteReachableEnabled), on);
    if (on) {
        forceOn(&Switches::peerOfflineCachingEnabled);
        forceOn(&Switches::allowLibraryCaching);
    }
    emit changed();
    co_return;
}

// Stores the switch and signals before it touches the network, so the interface follows at once.
// Discovery errors are logged and do not undo the switch: it records what the user wants, not
// whether the announcement is running. The module list is not sent here; setNetworkEnabled does
// that after awaiting this method.
QCoro::Task<void> ThemeProvider::setNetworkDiscoveryEnabled(bool on,
                                                            std::optional<QString> libraryId,
                                                            std::optional<qint64> port)
{
    switches_.networkDiscoveryEnabled = on;
    prefs_.setBool(keyOf(&Switches::networkDiscoveryEnabled), on);
    if (on) {
        forceOn(&Switches::peerOfflineCachingEnabled);
        forceOn(&Switches::allowLibraryCaching);
    }
    emit changed();

    if (on) {
        // Discovery needs both values. Without either one the switch stays on and stored, but
        // nothing is announced.
        if (!libraryId || !port) {
            log(QStringLiteral(
                "Cannot start mDNS: libraryId or port missing in setNetworkDiscoveryEnabled"));
            co_return;
        }
        // The optionals may be dereferenced here because the check above has returned if either
        // was empty.
        try {
            co_await link_->startDiscovery(libraryName(), *port, *libraryId);
        } catch (...) {
            log(QStringLiteral("Error starting mDNS from settings: ") +
                errorText(std::current_exception()));
        }
    } else {
        try {
            co_await link_->stopDiscovery();
        } catch (...) {
            log(QStringLiteral("Error stopping mDNS: ") + errorText(std::current_exception()));
        }
        // Not awaited: the switch is off at once; the core stops the listener when it may.
        runDetached(releaseListenerQuietly(link_->releasePeerListener()));
    }
}

// The module-level switch: it gathers what discovery needs, delegates to
// setNetworkDiscoveryEnabled and then reports to the core. Failing to get the library's id or port
// does not prevent the switch from being turned on.
QCoro::Task<void> ThemeProvider::setNetworkEnabled(bool on)
{
    if (on) {
        // C++ does not allow co_await inside a catch handler, so the handler only leaves this flag
        // false and the fallback runs after it.
        bool started = false;
        try {
            const QString uuid = co_await link_->libraryUuid();
            // Announced is the peer listener's port: the local API answers this machine only.
            const qint64 port = co_await link_->peerListenerPort();
            co_await setNetworkDiscoveryEnabled(true, uuid, port);
            started = true;
        } catch (...) {
            log(QStringLiteral("Error enabling network module: ") +
                errorText(std::current_exception()));
        }
        // The fallback passes neither id nor port: the switch and the caching switches it forces
        // on are still set and stored.
        if (!started)
            co_await setNetworkDiscoveryEnabled(true);
    } else {
        co_await setNetworkDiscoveryEnabled(false);
    }
    // Sent last, when the network switch and the caching switches forced on with it have their new
    // values; an earlier send would report the old ones.
    co_await sendEnabledModules(false);
}

// The local name is changed first and the core is told last. A failed update is only logged, so
// the new name stays in memory and in the preferences.
QCoro::Task<void> ThemeProvider::setLibraryName(QString name, bool userInitiated)
{
    if (name == libraryName_)
        co_return;
    libraryName_ = name;
    prefs_.setString(kLibraryName, name);
    // Awaited before changed(), so listeners find the new name and its customized mark together. A
    // name set by the program itself skips the mark.
    if (userInitiated)
        co_await markLibraryNameCustomized();
    emit changed();
    try {
        co_await link_->updateLibraryName(name);
    } catch (...) {
        log(QStringLiteral("Error syncing library name to backend: ") +
            errorText(std::current_exception()));
    }
}

QCoro::Task<void> ThemeProvider::setAvatarConfig(AvatarConfig config, ApiService& api)
{
    // Built before config is moved into the member, and used twice: as text for the preference and
    // as a value for the profile request.
    const nlohmann::ordered_json json = config.toJson();
    avatarConfig_ = std::move(config);
    prefs_.setString(kAvatarConfig, QString::fromStdString(json.dump()));
    emit changed();
    try {
        nlohmann::ordered_json profile = nlohmann::ordered_json::object();
        profile["avatar_config"] = json;
        const ApiResponse response = co_await api.updateProfile(std::move(profile));
        // A refusal by the server arrives as a normal response, so it is turned into an exception
        // to share the log line with transport errors. A response without a status code is logged
        // as status 0. The local avatar is kept in either case.
        if (!response.isSuccess())
            throw std::runtime_error("status " + std::to_string(response.statusCode.value_or(0)));
    } catch (...) {
        log(QStringLiteral("Error syncing avatar config: ") + errorText(std::current_exception()));
    }
}

// Empties the preferences and gives the running session a fresh identity without a restart. The
// order matters: the new tag must be written after clear(), which would wipe it, and changed()
// comes last so that listeners see the finished state.
QCoro::Task<void> ThemeProvider::resetSetup()
{
    isSetupComplete_ = false;
    libraryNameCustomized_ = false;
    prefs_.clear();

    const QString tag = generateTag();
    prefs_.setString(kLibraryTag, tag);
    libraryTag_ = tag;
    // The default name is held in memory only; kLibraryName stays absent from the cleared store.
    libraryName_ = buildDefaultLibraryName();

    // The module switches as a start with an empty store gives them; nothing is written.
    const Switches defaults;
    // The values come from a default-constructed Switches, so the defaults are defined in one
    // place. The list is explicit: a new switch that should follow the reset has to be added here.
    for (bool Switches::*member : {&Switches::gamificationEnabled,
                                   &Switches::quotesEnabled,
                                   &Switches::collectionsEnabled,
                                   &Switches::groupByCollections,
                                   &Switches::gamesEnabled,
                                   &Switches::memoryGameEnabled,
                                   &Switches::slidingPuzzleEnabled,
                                   &Switches::hangmanEnabled,
                                   &Switches::commerceEnabled,
                                   &Switches::audioEnabled,
                                   &Switches::networkDiscoveryEnabled,
                                   &Switches::autoBackupEnabled,
                                   &Switches::networkGamificationEnabled,
                                   &Switches::canBorrowBooks,
                                   &Switches::allowPrivateBooks,
                                   &Switches::syncSafetyEnabled,
                                   &Switches::notificationsEnabled,
                                   &Switches::notifConnectionsEnabled,
                                   &Switches::notifLoansEnabled,
                                   &Switches::notifDiscoveriesEnabled,
                                   &Switches::operationLogViewerEnabled,
                                   &Switches::speechToTextEnabled,
                                   &Switches::bottomNavEnabled})
        switches_.*member = defaults.*member;
    emit changed();
    co_return;
}

} // namespace vellumora
