// Library set-up, configuration, profile, integration configuration, reset and cover enrichment.

#include "services/api/api_service.h"

#include "services/api/api_service_support.h"
#include "services/bridge/ffi_service.h"
#include "services/translation_service.h"
#include "src/native/api/core_system.h"

namespace vellumora {

using namespace api_support;
using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace {

// One name for both places an old copy may be in: the preference file and the protected store.
constexpr const char* kLegacyApiKeys = "ffi_api_keys";

// Absent becomes JSON null and not 0, since 0 is a real latitude or longitude.
ordered_json orNull(const std::optional<double>& value)
{
    return value ? ordered_json(*value) : ordered_json();
}

// The configuration the local server reported, with the defaults of a fresh library.
void fillFromServer(ordered_json& config, const ordered_json& reply)
{
    // A null counts as missing: a reply with "share_location": null gives false. Values such as
    // false or an empty text are not null and are kept as the server sent them.
    const auto orDefault = [&](const char* key, ordered_json fallback) {
        ordered_json value = valueOf(reply, key);
        return value.is_null() ? fallback : value;
    };
    // The name is stored under both "library_name" and "name", so readers of either key see the
    // same value.
    const ordered_json name = orDefault("name", utf8(fallbackLibraryName()));
    config["library_name"] = name;
    config["name"] = name;
    config["description"] = orDefault("description", "");
    config["show_borrowed_books"] = orDefault("show_borrowed_books", true);
    config["share_location"] = orDefault("share_location", false);
    config["profile_type"] = orDefault("profile_type", "individual");
    // These have no default: a missing one is written as null, so the key is present in the
    // configuration either way.
    for (const char* key : {"latitude", "longitude", "relay_url", "mailbox_id", "relay_write_token",
                            "ed25519_public_key", "x25519_public_key"})
        config[key] = valueOf(reply, key);
    // Overwrites just when the server gave a uuid; otherwise the one getLibraryConfig took from
    // the preferences stays.
    if (const ordered_json uuid = valueOf(reply, "library_uuid"); !uuid.is_null())
        config["library_uuid"] = uuid;
}

// The configuration as this installation last stored it, when the server cannot be asked.
void fillFromPreferences(ordered_json& config)
{
    // Tried in order: ffi_library_name, then the libraryName preference, then the translated
    // default title.
    const ordered_json name =
        utf8(stringPreference(QStringLiteral("ffi_library_name")).value_or(fallbackLibraryName()));
    config["library_name"] = name;
    config["name"] = name;
    config["description"] =
        utf8(stringPreference(QStringLiteral("ffi_library_description")).value_or(QString()));
    // The fallbacks true, false and "individual" match those in fillFromServer. Change them in
    // both places, or a fresh library will look different when its server is down.
    config["show_borrowed_books"] =
        boolPreference(QStringLiteral("ffi_show_borrowed_books")).value_or(true);
    config["share_location"] = boolPreference(QStringLiteral("ffi_share_location")).value_or(false);
    config["profile_type"] = utf8(stringPreference(QStringLiteral("ffi_profile_type"))
                                      .value_or(QStringLiteral("individual")));
    // realPreference also takes a stored integer, so 48 is read as 48.0. The relay and mailbox
    // fields are not filled on this path.
    config["latitude"] = orNull(realPreference(QStringLiteral("ffi_latitude")));
    config["longitude"] = orNull(realPreference(QStringLiteral("ffi_longitude")));
}

// Holds a reference across a co_await, so the caller must keep config alive until the task is
// done; getLibraryConfig does so by awaiting it at once.
QCoro::Task<void> addPublicKeys(ordered_json& config)
{
    // Keys that the server already reported are kept, and the core is not asked again.
    if (!valueOf(config, "ed25519_public_key").is_null())
        co_return;
    try {
        const std::optional<QString> keys = co_await FfiService::instance().getPublicKeys();
        if (!keys)
            co_return;
        // Parsing throws on malformed text before either key is written, so config is then left as
        // it was.
        const ordered_json parsed = ordered_json::parse(keys->toStdString());
        config["ed25519_public_key"] = valueOf(parsed, "ed25519");
        config["x25519_public_key"] = valueOf(parsed, "x25519");
    } catch (const std::exception&) {
        // The keys are an extra: the configuration is answered without them.
    }
}

// Earlier versions kept a copy of the search-source API keys on this side (in the preference file,
// then in the protected store). The keys now live sealed in the core alone; once a save reached
// the core, those copies go.
QCoro::Task<void> forgetLocalApiKeys()
{
    // Call this after the core has accepted the keys and not before: these copies cannot be read
    // back once removed.
    PreferenceStore::instance().remove(QString::fromLatin1(kLegacyApiKeys));
    co_await AuthService::storage().remove(kLegacyApiKeys);
}

// Keeps the user and library ids of a successful first-run set-up.
QCoro::Task<void> saveSetupIds(AuthService auth, const ApiResponse& reply)
{
    // "success" must be the boolean true; 1 or the text "true" does not pass, and then neither id
    // is saved.
    if (!reply.hasStatus(200) || !reply.data.is_object() || valueOf(reply.data, "success") != true)
        co_return;
    // The ids are checked separately: one that is missing or sent as a text is skipped without
    // holding back the other.
    if (const ordered_json id = valueOf(reply.data, "user_id"); id.is_number_integer())
        co_await auth.saveUserId(id.get<qint64>());
    if (const ordered_json id = valueOf(reply.data, "library_id"); id.is_number_integer())
        co_await auth.saveLibraryId(id.get<qint64>());
}

} // namespace

QCoro::Task<ApiResponse> ApiService::setup(QString libraryName)
{
    // Fields the first-run set-up does not ask for are sent as explicit nulls, so the body has the
    // same keys in both modes.
    const ordered_json body = {{"library_name", utf8(libraryName)},
                               {"library_description", nullptr},
                               {"profile_type", "individual"},
                               {"theme", nullptr},
                               {"latitude", nullptr},
                               {"longitude", nullptr},
                               {"share_location", nullptr}};
    if (!useFfi_) {
        ApiResponse reply = co_await sendMain(HttpRequest::make("POST", "/api/setup", body));
        // Awaited before the reply is handed back, so the ids are stored by the time the caller
        // acts on a successful set-up.
        co_await saveSetupIds(auth_, reply);
        co_return reply;
    }
    // A coroutine lambda that is called on the spot. It captures nothing and takes its values as
    // parameters, because the lambda object is gone at the end of this statement while the
    // coroutine may still be running; parameters live in its own frame, captures would not.
    auto onLocalServer = [](QString name, ordered_json sent,
                            AuthService auth) -> QCoro::Task<ApiResponse> {
        // Written before the server is asked, so the name is there for fillFromPreferences even if
        // the request fails.
        PreferenceStore::instance().setString(QStringLiteral("ffi_library_name"), name);
        PreferenceStore::instance().setString(QStringLiteral("ffi_profile_type"),
                                              QStringLiteral("individual"));
        ApiResponse reply =
            ApiResponse::fromHttp(co_await localServerClient().post("/api/setup", sent));
        co_await saveSetupIds(auth, reply);
        co_return reply;
    }(libraryName, body, auth_);
    // A failure inside the lambda's task comes up here, is logged, and is raised again to the
    // caller.
    co_return co_await rethrowLogged(QStringLiteral("❌ setup error: "), std::move(onLocalServer));
}

QCoro::Task<ApiResponse> ApiService::getLibraryConfig()
{
    const QString path = QStringLiteral("/api/config");
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("GET", path));

    ordered_json config = ordered_json::object();
    // The stored uuid is the starting value; fillFromServer replaces it if the server reports one.
    const auto uuid = stringPreference(QStringLiteral("library_uuid"));
    config["library_uuid"] = uuid ? ordered_json(utf8(*uuid)) : ordered_json();
    // Set as soon as the server has answered, whatever the body looks like. The stored preferences
    // therefore stand in for a server that gave no answer, and are not mixed into one that did.
    bool reached = false;
    try {
        const HttpResponse reply = co_await localServerClient(LocalHost::Localhost).get(path);
        reached = true;
        if (reply.data.is_object())
            fillFromServer(config, reply.data);
    } catch (const std::exception&) {
    }
    if (!reached)
        fillFromPreferences(config);
    // Has to follow both ways of filling, because it looks at ed25519_public_key to decide whether
    // the core must be asked.
    co_await addPublicKeys(config);
    // The status is 200 for stored values too, so it does not tell whether the server was reached.
    co_return ApiResponse::withData(200, path, std::move(config));
}

QCoro::Task<ApiResponse> ApiService::updateLibraryConfig(QString name)
{
    const QString path = QStringLiteral("/api/library/config");
    // The name is the one value taken from the caller. The other fields are fixed, so
    // share_location and show_borrowed_books go out as false with every call.
    const ordered_json body = {{"name", utf8(name)},      {"description", nullptr},
                               {"profile_type", nullptr}, {"tags", ordered_json::array()},
                               {"latitude", nullptr},     {"longitude", nullptr},
                               {"share_location", false}, {"show_borrowed_books", false}};
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("POST", path, body));

    try {
        // Stored ahead of the request, so getLibraryConfig can still show the new name when the
        // server cannot be asked.
        PreferenceStore::instance().setString(QStringLiteral("ffi_library_name"), name);
        const HttpClient client = co_await getLocalClient();
        co_await client.post(path, body);
    } catch (...) {
        log(QStringLiteral("FFI config sync to DB failed: ") + errorText(std::current_exception()));
    }
    // The answer is built from what was sent, without profile_type and with a message added; the
    // server's own reply is not used.
    ordered_json data = body;
    data.erase("profile_type");
    data["message"] = "Configuration saved locally";
    co_return ApiResponse::withData(200, path, std::move(data));
}

QCoro::Task<ApiResponse> ApiService::updateProfile(nlohmann::ordered_json profile)
{
    const QString path = QStringLiteral("/api/profile");
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("PUT", path, profile));

    // Captures path by reference, which holds because the lambda is used just within this
    // coroutine, where path lives. The notSaved lambda below relies on the same.
    const auto saved = [&](const char* message) {
        return ApiResponse::withData(200, path, {{"message", message}});
    };
    try {
        // Kept as JSON text under a single key. A null or missing value leaves the stored text as
        // it is.
        if (const ordered_json prefs = valueOf(profile, "fallback_preferences"); !prefs.is_null())
            PreferenceStore::instance().setString(QStringLiteral("ffi_fallback_preferences"),
                                                  QString::fromStdString(prefs.dump()));
    } catch (...) {
        // Kept going: the server below receives the same settings.
        log(QStringLiteral("❌ updateProfile: local settings not stored: ") +
            errorText(std::current_exception()));
    }

    // The module list, the avatar, the search sources and the API keys live only in the core (the
    // keys sealed there), which reads them for its own work: an answer that says "saved" when
    // they never reached it would hide the failure from the caller.
    const bool withKeys = profile.contains("api_keys");
    // The test is for the key, not its value. With the server down, a profile containing
    // avatar_config is answered with 503, while one with none of these four keys is answered with
    // 200 and a "saved locally" message.
    const bool coreOnly = withKeys || profile.contains("enabled_modules") ||
                          profile.contains("avatar_config") ||
                          profile.contains("fallback_preferences");
    const auto notSaved = [&](const QString& why) {
        return ApiResponse::withError(503, path, QStringLiteral("Profile not saved: ") + why);
    };
    // Asked first so that a stopped server gets its own answer, without waiting for a request to
    // time out.
    const bool serverRunning = co_await ensureServerRunning();
    if (!serverRunning) {
        log(QStringLiteral("❌ updateProfile: embedded HTTP server not available"));
        if (coreOnly)
            co_return notSaved(QStringLiteral("the core's local server is not available"));
        co_return saved("Profile saved locally (server unavailable)");
    }
    try {
        const HttpResponse reply =
            co_await localServerClient(LocalHost::Loopback, 5s, 5s).put(path, profile);
        // Reached when the PUT has returned without an exception. A refused or failed save skips
        // it, and the old local copies stay.
        if (withKeys)
            co_await forgetLocalApiKeys();
        co_return ApiResponse::fromHttp(reply);
    } catch (const ApiRequestError& error) {
        using Kind = ApiRequestError::Kind;
        // Just these two kinds say something about the server itself; an error status such as 400
        // came from a server that is running, so it must not be marked unhealthy.
        if (error.kind() == Kind::ConnectionError || error.kind() == Kind::ConnectionTimeout)
            markServerUnhealthy();
        log(QStringLiteral("❌ updateProfile request error (") +
            ApiRequestError::kindName(error.kind()) + QStringLiteral("): ") + error.message());
        if (coreOnly)
            co_return notSaved(error.message());
        co_return saved("Profile saved locally (server error)");
    } catch (...) {
        log(QStringLiteral("❌ updateProfile local error: ") + errorText(std::current_exception()));
        if (coreOnly)
            co_return notSaved(errorText(std::current_exception()));
    }
    // Reached from the last handler alone, for a profile without core-only fields; the other paths
    // have returned by now.
    co_return saved("Profile saved locally");
}

QCoro::Task<ApiResponse> ApiService::getMcpConfig()
{
    const QString path = QStringLiteral("/api/integrations/mcp-config");
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("GET", path));
    co_return ApiResponse::fromHttp(co_await localServerClient().get(path));
}

// Bridge mode calls the core directly, without the local server. A failure is returned as a 500
// with the same "success" and "message" keys as a success, so callers read one shape.
QCoro::Task<ApiResponse> ApiService::resetApp()
{
    const QString path = QStringLiteral("/api/reset");
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("POST", path));
    try {
        const std::string message = co_await native::resetApp();
        co_return ApiResponse::withData(200, path, {{"success", true}, {"message", message}});
    } catch (...) {
        // Returning from inside a handler is allowed in a coroutine, but a co_await here would not
        // compile.
        co_return ApiResponse::withData(
            500, path,
            {{"success", false}, {"message", utf8(errorText(std::current_exception()))}});
    }
}

// In HTTP mode nothing is asked and the result is 0, which a caller cannot tell from a bridge-mode
// result of 0.
QCoro::Task<std::int64_t> ApiService::enrichMissingCovers()
{
    if (!useFfi_)
        co_return 0;
    co_return co_await FfiService::instance().enrichMissingCovers();
}

} // namespace vellumora
