/*
 * Sets up the hub directory provider, loads and stores its preferences, and publishes the
 * library's key and relay mailbox by registering with the hub. The load methods copy stored values
 * into members, which the publishing coroutines combine with config_, the registration held so
 * far. ensureRelayPublished() and ensureKeysPublished() do nothing without config_, while
 * enableAndPublish() can make the first registration. These coroutines hold a QPointer to the
 * provider and test it after an await before using members, since the object may be gone by then.
 */
#include "providers/hub_directory_provider.h"

#include "providers/relay_nudge_subscription.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/hub/city_repository.h"
#include "services/hub/device_service.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "src/native/api/core_hub.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace vellumora {

namespace {

using vellumora::logging::log;

// A mailbox was made when the set-up answers 200 with its id.
bool relaySetUp(const ApiResponse& answer)
{
    // A missing or null id counts as no mailbox even with status 200. The tests run in this order
    // because operator[] on a const JSON object needs the key to be present.
    return answer.hasStatus(200) && answer.data.is_object() &&
           answer.data.contains("mailbox_uuid") && !answer.data["mailbox_uuid"].is_null();
}

} // namespace

HubDirectoryProvider::HubDirectoryProvider(ApiService& api, FfiService& ffi, PreferenceStore& prefs,
                                           Dependencies deps, QObject* parent)
    : QObject(parent), api_(api), ffi_(ffi), prefs_(prefs), deps_(std::move(deps))
{
    // Each dependency left empty is filled here, so the other methods can call them without
    // testing for null.
    if (!deps_.device)
        deps_.device = std::make_shared<DeviceService>();
    if (!deps_.cityLookup)
        deps_.cityLookup = [](std::int64_t id, std::optional<QString> country) {
            return CityRepository::shared().lookupById(id, std::move(country));
        };
    if (!deps_.clock)
        deps_.clock = [] { return QDateTime::currentDateTime(); };
    if (!deps_.profileLookup)
        deps_.profileLookup = [](QString nodeId) {
            return native::hubDirectoryGetProfile(nodeId.toStdString());
        };
    if (!deps_.relaySetup)
        deps_.relaySetup = [this]() -> QCoro::Task<bool> {
            const ApiResponse answer = co_await api_.setupRelay(ApiService::hubUrl());
            const bool made = relaySetUp(answer);
            log(QStringLiteral("HubDirectory: local relay auto-setup ") +
                (made ? QStringLiteral("succeeded")
                      : QStringLiteral("non-OK status=%1").arg(answer.statusCode.value_or(0))));
            co_return made;
        };
    // Starting a running single-shot QTimer again moves its deadline back, so a burst of changes
    // that each restart it ends in one sync.
    catalogSyncTimer_.setSingleShot(true);
    catalogSyncTimer_.setInterval(deps_.catalogDebounceMs);
    connect(&catalogSyncTimer_, &QTimer::timeout, this,
            [this] { runDetached(syncCatalogIfDirty()); });
    contactSyncTimer_.setSingleShot(true);
    contactSyncTimer_.setInterval(deps_.contactDebounceMs);
    connect(&contactSyncTimer_, &QTimer::timeout, this,
            [this] { runDetached(syncContactToFollowers()); });
}

HubDirectoryProvider::~HubDirectoryProvider()
{
    dispose();
}

QDateTime HubDirectoryProvider::now() const
{
    return deps_.clock();
}

void HubDirectoryProvider::dispose()
{
    // May run twice, once by an explicit call and again from the destructor: resetting an empty
    // optional and stopping an idle timer do nothing.
    nudges_.reset();
    catalogSyncTimer_.stop();
    contactSyncTimer_.stop();
}

// --- Preferences ---

void HubDirectoryProvider::loadHubEnabled()
{
    hubEnabled_ = prefs_.getBool("hub_directory_enabled").value_or(false);
    // The member starts as true, so the onboarding reads as seen until this load finds no stored
    // flag and turns it to false.
    directoryOnboardingSeen_ = prefs_.getBool("hub_directory_onboarding_seen").value_or(false);
    notify();
}

void HubDirectoryProvider::loadContactInfo()
{
    contactInfo_ = prefs_.getString("hub_contact_info").value_or(QString());
    notify();
}

void HubDirectoryProvider::loadWebsite()
{
    website_ = prefs_.getString("hub_website").value_or(QString());
    notify();
}

void HubDirectoryProvider::loadShareCity()
{
    shareCity_ = prefs_.getBool("hub_share_city").value_or(false);
    notify();
}

void HubDirectoryProvider::loadLocalCityId()
{
    const auto id = prefs_.getInt("hub_local_location_city_id");
    // Stored ids below 1 read as no city: 0 gives none, 42 stays 42.
    localCityId_ = id && *id >= 1 ? id : std::nullopt;
    notify();
}

void HubDirectoryProvider::loadCustomFollowNames()
{
    // Cleared first, so absent, empty or malformed text leaves no names behind.
    customFollowNames_.clear();
    const auto text = prefs_.getString("hub_follow_custom_names");
    if (!text || text->isEmpty())
        return;
    // With exceptions switched off, bad text yields a discarded value, which the is_object() test
    // turns away.
    const auto json = nlohmann::json::parse(text->toStdString(), nullptr, false);
    if (!json.is_object())
        return;
    for (const auto& [key, value] : json.items())
        if (value.is_string())
            customFollowNames_.insert(QString::fromStdString(key),
                                      QString::fromStdString(value.get<std::string>()));
}

void HubDirectoryProvider::setHubEnabled(bool enabled)
{
    hubEnabled_ = enabled;
    prefs_.setBool("hub_directory_enabled", enabled);
    notify();
}

void HubDirectoryProvider::markDirectoryOnboardingSeen()
{
    directoryOnboardingSeen_ = true;
    prefs_.setBool("hub_directory_onboarding_seen", true);
    notify();
}

QString HubDirectoryProvider::storedLibraryName() const
{
    // A blank name counts as none, but a usable one is returned untrimmed. The fallback is the
    // default title in the stored language, or in English when no language is stored.
    if (const auto name = prefs_.getString("libraryName"); name && !name->trimmed().isEmpty())
        return *name;
    const QString language = prefs_.getString("languageCode").value_or(QStringLiteral("en"));
    return TranslationService::translateByLocale(language, QStringLiteral("my_library_title"));
}

// --- Relay and keys ---

QCoro::Task<bool> HubDirectoryProvider::ensureLocalRelaySetup()
{
    // Only a stored false stops the set-up; a preference that was never stored lets it go on.
    if (prefs_.getBool("remoteReachableEnabled") == std::optional<bool>(false))
        co_return false;
    // A set-up that throws a standard exception ends as false, so the caller handles it like an
    // unsuccessful one.
    try {
        const bool ok = co_await deps_.relaySetup();
        co_return ok;
    } catch (const std::exception& e) {
        log(QStringLiteral("HubDirectory: local relay auto-setup failed: ") +
            QString::fromUtf8(e.what()));
    }
    co_return false;
}

// Publishes the mailbox by registering again, first creating one when the core reports none. It
// gives up quietly when there is no registration or no mailbox can be made.
QCoro::Task<void> HubDirectoryProvider::ensureRelayPublished()
{
    if (!config_)
        co_return;
    QPointer self(this);
    RelayCredentials relay = co_await readRelayCredentials();
    if (!self)
        co_return;
    if (!relay.relayUrl) {
        const bool made = co_await ensureLocalRelaySetup();
        if (!self || !made)
            co_return;
        relay = co_await readRelayCredentials();
        if (!self || !relay.relayUrl)
            co_return;
    }
    // Marks the start of the round, not its success, so a round that fails is stamped too.
    relayPublishedAt_ = now();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // Read afresh for each attempt, so a mailbox that vanished during the wait ends the round.
        const RelayCredentials current = co_await readRelayCredentials();
        if (!self || !current.relayUrl)
            co_return;
        const Location location = co_await currentLocation();
        if (!self)
            co_return;
        const bool ok =
            co_await reRegister(storedLibraryName(), location.country, location.cityId, {});
        if (!self)
            co_return;
        if (ok) {
            relayPublished_ = true;
            log(QStringLiteral("HubDirectory: relay credentials published successfully"));
            co_return;
        }
        // A refused token ends the round at once, without the remaining attempts or their waits.
        if (error_ && isRefusedToken(*error_)) {
            log(QStringLiteral("HubDirectory: relay publish got 401, aborting retries"));
            co_return;
        }
        // There is no wait after the last attempt: with the default 5000 ms, three failures wait
        // twice, 10 seconds in all.
        if (attempt < 3) {
            log(QStringLiteral("HubDirectory: relay publish failed, retrying in 5s..."));
            co_await QCoro::sleepFor(std::chrono::milliseconds(deps_.relayRetryDelayMs));
            if (!self)
                co_return;
        }
    }
    log(QStringLiteral(
        "HubDirectory: relay publish failed after 3 attempts, will retry on next catalog sync"));
}

QCoro::Task<void> HubDirectoryProvider::ensureKeysPublished(QString displayName)
{
    if (!hubEnabled_)
        co_return;
    if (!config_) {
        log(QStringLiteral("[CONTACT-SYNC] ensureKeysPublished: config is null, skip"));
        co_return;
    }
    QPointer self(this);
    const auto key = co_await ownX25519Key();
    if (!self)
        co_return;
    if (!key) {
        log(QStringLiteral("[CONTACT-SYNC] ensureKeysPublished: no local X25519 key, skip"));
        co_return;
    }
    const Location location = co_await currentLocation();
    if (!self)
        co_return;
    RelayCredentials relay;
    // An empty website is passed as absent rather than as empty text.
    const std::optional<QString> site =
        website_.isEmpty() ? std::nullopt : std::optional<QString>(website_);
    co_await reRegister(displayName, location.country, location.cityId, site, &relay);
    if (!self)
        co_return;
    if (relay.relayUrl)
        relayPublished_ = true;
    // Sent only after the registration call has finished, and only when there is contact text to
    // share.
    if (!contactInfo_.isEmpty())
        co_await syncContactToFollowers();
}

QCoro::Task<bool> HubDirectoryProvider::enableAndPublish(QString displayName,
                                                         std::optional<QString> country)
{
    QPointer self(this);
    // Switched on before the first await and not undone below, so the preference stays on even
    // when the registration fails.
    setHubEnabled(true);
    HubRegistration r;
    // A library already registered keeps its node id and its follow and borrowing rules. A new one
    // takes the library UUID and starts open to everyone, with approval required and borrowing
    // off.
    if (config_) {
        r.nodeId = config_->nodeId();
    } else {
        QString uuid = co_await auth_.getOrCreateLibraryUuid();
        if (!self)
            co_return false;
        r.nodeId = std::move(uuid);
    }
    r.acceptFrom = config_ ? config_->acceptFrom() : QStringLiteral("everyone");
    r.allowBorrowing = config_ ? config_->allowBorrowing() : false;
    r.requiresApproval = config_ ? config_->requiresApproval() : true;
    // Set whatever the earlier registration said, so a silent one becomes listed here.
    r.isListed = true;
    r.displayName = displayName;
    r.bookCount = co_await ffi_.countBooks();
    if (!self)
        co_return false;
    const Location location = co_await currentLocation();
    if (!self)
        co_return false;
    // The caller's country wins once trimmed: " FR " is sent as "FR", while blank text falls back
    // to the country of the current location.
    const QString given = country.value_or(QString()).trimmed();
    r.locationCountry = given.isEmpty() ? location.country : std::optional<QString>(given);
    r.locationCityId = location.cityId;
    if (!website_.isEmpty())
        r.website = website_;
    // Writes the key and mailbox into r, so it has to run before r is moved into
    // registerLibrary().
    const RelayCredentials relay = co_await fillKeyAndRelay(r);
    if (!self)
        co_return false;
    const bool ok = co_await registerLibrary(std::move(r));
    if (!self)
        co_return false;
    if (ok) {
        // Counts as published only when the registration succeeded and a mailbox was there to
        // send.
        if (relay.relayUrl)
            relayPublished_ = true;
        // The count it yields is ignored: the result of this method speaks for the registration
        // alone.
        co_await syncCatalog();
        if (!self)
            co_return ok;
        subscribeNudges();
    }
    co_return ok;
}

void HubDirectoryProvider::subscribeNudges()
{
    // nudges_ is passed in to hold the stream, and dispose() drops it; the callback uses this
    // object directly.
    subscribeRelayNudges(nudges_, this, QStringLiteral("HubDirectoryProvider"),
                         [this] { onNudge(); });
}

} // namespace vellumora
