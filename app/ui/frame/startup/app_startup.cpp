/*
 * Runs the application's start as one coroutine that awaits its steps in order and gathers what
 * they yield in a StartupResult. Settings are loaded before the core is used, because later steps
 * read the library name and the discovery and remote switches from them; the steps that talk to
 * the core run only once the platform is ready. Work that nothing here waits for, such as the
 * module sync and the scheduler's initialization, is started and left running. The steps for
 * settings, name, server, identity, discovery and relay catch and log standard exceptions, so the
 * next one still runs, with defaults or empty values.
 */
#include "ui/frame/startup/app_startup.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "providers/sort_preference_provider.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/covers/peer_book_cover_cache_manager.h"
#include "services/env_config.h"
#include "services/http/http_client.h"
#include "services/peers/mdns_service.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "services/wizard_service.h"
#include "src/native/api/core_system.h"
#include "ui/catalogue/list/catalogue_order_ahead.h"
#include "ui/frame/login/login_gate.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"
#include "utils/error_text.h"

#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace vellumora {

namespace {

using vellumora::logging::log;

using vellumora::error_text::errorText;

QCoro::Task<void> sleepFor(int ms)
{
    // The timer lives in the coroutine's frame until it fires; the event loop keeps running
    // meanwhile, unlike with a blocking sleep.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

std::optional<QString> textOf(const nlohmann::json& object, const char* key)
{
    // On anything but an object find() answers end(), so a missing key, a value that is not a
    // string and JSON of another shape all give none instead of an exception.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// The relay counts as configured when the local API names a relay address.
QCoro::Task<bool> relayConfigured(HttpClient client)
{
    try {
        const HttpResponse response =
            co_await client.get(QStringLiteral("/api/peers/relay/config"));
        // The order matters: a const JSON object must not be indexed with a key it lacks, so
        // contains() comes before the null check.
        co_return response.statusCode == 200 && response.data.is_object() &&
            response.data.contains("relay_url") && !response.data["relay_url"].is_null();
    } catch (const std::exception&) {
        // A failed request reads as not configured, so setUpRelay goes on to its set-up call or
        // its next read.
        co_return false;
    }
}

} // namespace

std::optional<QString>& FrameGlobals::pendingIdentityRecoveryUuid()
{
    // Created at the first call and shared through the reference; initIdentity fills it.
    static std::optional<QString> uuid;
    return uuid;
}

bool& FrameGlobals::hierarchicalTagsEnabled()
{
    // Nested shelves are on until the settings switch them off.
    static bool enabled = true;
    return enabled;
}

// Keeps a reference to the store, and run() works through the members across its suspensions, so
// the store and this object must both outlive that task.
AppStartup::AppStartup(PreferenceStore& prefs, Options options)
    : prefs_(prefs), options_(std::move(options))
{
}

bool AppStartup::isIdentityDecryptFailure(const QString& error)
{
    // Looks for the code anywhere in the text, so words around it do not hide it.
    return error.contains(QLatin1String("E_IDENTITY_DECRYPT_FAILED"));
}

QCoro::Task<BookCatalogue> AppStartup::readCoreCatalogue(SortBy by, SortDir dir)
{
    // The order is captured by value: this function returns the task at once, and its parameters
    // do not live until the books arrive.
    return FfiService::instance().getLibraryCatalogue(
        [by, dir](const QList<Book>& books) { CatalogueOrderAhead::make(books, by, dir); });
}

QCoro::Task<StartupResult> AppStartup::run()
{
    StartupResult result;

    // 1. Environment.
    result.environment =
        options_.envPath.isEmpty() ? EnvConfig::load() : EnvConfig::load(options_.envPath);

    // 2. Translations.
    co_await TranslationService::loadFromCache();
    if (options_.translationsFolder.isEmpty())
        co_await TranslationService::loadTranslations();
    else
        co_await TranslationService::loadTranslations(options_.translationsFolder);

    // 3. Settings, automatic login.
    result.settings = std::make_unique<ThemeProvider>(prefs_);
    // Awaited before the cover cache is configured, whose cap comes from these settings.
    co_await loadSettings(*result.settings);
    co_await PeerBookCoverCacheManager::configure(result.settings->peerCoverCacheCapMb());

    // 4. Platform.
    PlatformInitializer platform(prefs_, options_.folders);
    result.platformReady = co_await platform.initializePlatform();
    result.databasePath = platform.databasePath();
    // Past the tour the library page comes first: its books are read from now on, beside the
    // remaining steps and the building of the window, instead of once the page asks.
    if (result.platformReady && options_.readCatalogue &&
        prefs_.getBool(QString::fromLatin1(WizardService::kSeenKey)).value_or(false)) {
        SortPreferenceProvider sort(prefs_);
        co_await sort.load();
        // The callback holds copies of the reader and the order because `sort` ends with this
        // block, while the read is not awaited here.
        result.catalogue = BookRepositoryImpl::beginCatalogueRead(
            [read = options_.readCatalogue, by = sort.sortBy(), dir = sort.sortDir()] {
                return read(by, dir);
            });
    }

    if (result.platformReady) {
        // The provider sits on the heap, so this reference, also given to the detached module
        // sync, stays good when the result is moved to the caller.
        ThemeProvider& settings = *result.settings;
        // The name is settled before discovery, which announces it, and the server starts before
        // the relay, which is set up through its port.
        co_await nameLibrary(settings);             // 5.
        result.serverPort = co_await startServer(); // 6.
        if (options_.syncEnabledModules)            // 7.
            runDetached(options_.syncEnabledModules(settings));
        // Stays empty when both switches are off. With only remote access on, the identity is
        // still initialized, though startDiscovery then returns before using it.
        Identity identity; // 8.
        if (settings.networkDiscoveryEnabled() || settings.remoteReachableEnabled())
            identity = co_await initIdentity();
        co_await startDiscovery(settings, identity); // 9.
        if (settings.remoteReachableEnabled())       // 10.
            co_await setUpRelay(result.serverPort);
    }

    // 11. Backup scheduler.
    result.scheduler = BackupSchedulerService::production(AuthService(), prefs_);
    // Without the platform the scheduler is still handed over, but not initialized.
    if (result.platformReady)
        runDetached(result.scheduler->initialize());
    co_return result;
}

QCoro::Task<void> AppStartup::loadSettings(ThemeProvider& settings)
{
    // One try covers the whole step: when loading fails, the login and the tags setting are
    // skipped and the start goes on with the settings as they stand.
    try {
        co_await settings.loadSettings();
        AuthService auth;
        if (settings.isSetupComplete()) {
            const bool loggedIn = co_await auth.isLoggedIn();
            if (!loggedIn) {
                co_await LoginGate::autoLogin(auth);
                log("✅ Existing install: auto-logged in as admin");
            }
        } else {
            co_await settings.initializeDefaults();
            co_await LoginGate::autoLogin(auth);
            log("✅ First launch: auto-logged in as admin");
        }
        if (const auto stored = prefs_.getBool(QStringLiteral("enableHierarchicalTags")))
            FrameGlobals::hierarchicalTagsEnabled() = *stored;
    } catch (const std::exception& e) {
        log("Error loading settings early: " + errorText(e));
    }
}

QCoro::Task<void> AppStartup::nameLibrary(ThemeProvider& settings)
{
    log(QStringLiteral("Library name: customized=%1, current=\"%2\"")
            .arg(settings.libraryNameCustomized() ? "true" : "false", settings.libraryName()));
    if (!settings.libraryNameCustomized()) {
        try {
            // Stays none when no deviceName function was given; none and an empty name both keep
            // the current library name.
            std::optional<QString> device;
            if (options_.deviceName)
                device = co_await options_.deviceName();
            log("Device name result: \"" + device.value_or(QStringLiteral("null")) + "\"");
            if (device && !device->isEmpty()) {
                const QString name = settings.buildDefaultLibraryName(*device);
                co_await settings.setLibraryName(name);
                log("Library name set from device: " + name);
            }
        } catch (const std::exception& e) {
            log("Device name fallback (non-fatal): " + errorText(e));
        }
    }
    // A try of its own, so that the name is sent to the core even after the device lookup failed,
    // customized or not.
    try {
        co_await FfiService::instance().updateLibraryName(settings.libraryName());
    } catch (const std::exception& e) {
        log("Startup library name sync (non-fatal): " + errorText(e));
    }
}

QCoro::Task<int> AppStartup::startServer()
{
    int requested = kRequestedPort;
#ifdef VELLUMORA_DEVELOPMENT_BUILD
    // Benchmarks start the application on a port of their own (0: any free one), so that other
    // programs looking for a local server do not read the benchmark's library.
    if (qEnvironmentVariableIsSet("VELLUMORA_SERVER_PORT"))
        requested = qEnvironmentVariableIntValue("VELLUMORA_SERVER_PORT");
#endif
    try {
        const auto port = co_await FfiService::instance().startServer(requested);
        // The port that counts is the one answered, not the one requested: asked for 0, the core
        // may answer 49321, and ApiService and the caller then both get 49321.
        if (port) {
            ApiService::setHttpPort(*port);
            log("FFI: HTTP server confirmed running on port " + QString::number(*port));
            co_return *port;
        }
    } catch (const std::exception& e) {
        log("FFI: Failed to start HTTP server: " + errorText(e));
    }
    // Reached when the core named no port or threw: the caller gets 8000, and a relay set-up is
    // then tried against that port.
    co_return kRequestedPort;
}

QCoro::Task<AppStartup::Identity> AppStartup::initIdentity()
{
    Identity identity;
    try {
        // Set before the native calls, so that the catch below still has the UUID to keep for the
        // recovery dialog when decryption fails.
        identity.uuid = co_await AuthService().getOrCreateLibraryUuid();
        co_await native::initIdentityFfi(identity.uuid->toStdString());
        const auto keys = nlohmann::json::parse(co_await native::getPublicKeysFfi());
        identity.signingKey = textOf(keys, "ed25519");
        identity.agreementKey = textOf(keys, "x25519");
        log(QStringLiteral("E2EE: Identity initialized (hasKeys=%1)")
                .arg(identity.signingKey ? "true" : "false"));
    } catch (const std::exception& e) {
        const QString error = errorText(e);
        if (isIdentityDecryptFailure(error) && identity.uuid) {
            FrameGlobals::pendingIdentityRecoveryUuid() = identity.uuid;
            log("E2EE: Identity decryption failed; recovery dialog will be shown");
        } else {
            log("E2EE: Identity init failed (non-blocking): " + error);
        }
    }
    // After a decryption failure the result holds the UUID and two empty keys; discovery can still
    // announce the library with that UUID and no keys.
    co_return identity;
}

QCoro::Task<std::optional<int>> AppStartup::startCorePeerListener(int preferredPort)
{
    // The client is a local of this coroutine: awaiting the call here, rather than returning its
    // task, keeps the client alive until the answer is in.
    ApiService api(AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true);
    co_return co_await api.startPeerListener(preferredPort);
}

QCoro::Task<void> AppStartup::keepCorePeerListenerForDevices(int preferredPort)
{
    ApiService api(AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true);
    // The port it answers is dropped, so the stored peerListenerPort stays as it was.
    QCoro::Task<std::optional<int>> starting = api.startPeerListener(preferredPort, false);
    co_await std::move(starting);
}

QCoro::Task<void> AppStartup::startDiscovery(ThemeProvider& settings, Identity identity)
{
    if (!settings.networkDiscoveryEnabled()) {
        log("mDNS: Disabled by user preference");
        // Linked devices still sync with this installation: the core keeps the listener for them.
        try {
            co_await options_.keepPeerListenerForDevices(
                static_cast<int>(prefs_.getInt(QStringLiteral("peerListenerPort")).value_or(0)));
        } catch (const std::exception& e) {
            log("P2P: the peer listener could not be set up (non-blocking): " + errorText(e));
        }
        co_return;
    }
    try {
        // Missing here only when initIdentity could not get the UUID; a second failure ends in the
        // catch, with neither announcing nor discovery started.
        if (!identity.uuid)
            identity.uuid = co_await AuthService().getOrCreateLibraryUuid();
        // Other libraries reach this one on the core's peer listener (the local API answers this
        // machine only): it keeps the port it had last time when that port is free.
        const QString portKey = QStringLiteral("peerListenerPort");
        const std::optional<int> listener = co_await options_.startPeerListener(
            static_cast<int>(prefs_.getInt(portKey).value_or(0)));
        if (listener) {
            // Stored before announcing, so the next start asks for this port again even if the
            // announcement fails.
            prefs_.setInt(portKey, *listener);
            co_await MdnsService::startAnnouncing(settings.libraryName(), *listener, identity.uuid,
                                                  identity.signingKey, identity.agreementKey);
        } else {
            // Any other port is the local API, which answers this machine only: announcing it
            // would send other libraries to a door that stays shut.
            log("mDNS: The peer listener did not start; this library is not announced");
        }
        // Runs with or without the announcement, so an unannounced library can still look for
        // others.
        co_await MdnsService::startDiscovery();
    } catch (const std::exception& e) {
        log("mDNS: Init failed (non-blocking): " + errorText(e));
    }
}

QCoro::Task<void> AppStartup::setUpRelay(int port)
{
    HttpClient client(QStringLiteral("http://localhost:%1").arg(port));
    try {
        const bool configuredBefore = co_await relayConfigured(client);
        if (configuredBefore)
            co_return;
        nlohmann::ordered_json body;
        body["relay_url"] = ApiService::hubUrl().toStdString();
        const HttpResponse setup =
            co_await client.post(QStringLiteral("/api/peers/relay/setup"), std::move(body));
        // Sends a refused set-up to the catch, which logs it, and skips the reads below.
        if (!setup.isSuccess())
            throw std::runtime_error("relay set-up answered " + std::to_string(setup.statusCode));
        // Up to three reads with 300 ms between them and no wait after the last, so at most 600 ms
        // of waiting; the start goes on whether or not an address showed up.
        for (int attempt = 1; attempt <= kRelayConfigReads; ++attempt) {
            const bool configured = co_await relayConfigured(client);
            if (configured)
                co_return;
            if (attempt < kRelayConfigReads)
                co_await sleepFor(kRelayReadIntervalMs);
        }
    } catch (const std::exception& e) {
        log("Relay: Auto-setup failed (non-blocking): " + errorText(e));
    }
}

} // namespace vellumora
