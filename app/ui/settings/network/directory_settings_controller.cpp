/*
 * Drives the directory part of the settings page: the switches are read from HubDirectoryProvider,
 * while the two text fields are kept here. load fills the fields and fetches the registration;
 * toggleListing and updateConfig change it. Both collect current library data through gather,
 * build a complete HubRegistration from it and the stored configuration, and pass that to
 * registerLibrary, so flipping one switch also resends the other values. busy_ spans each such run
 * and, through registering, turns away a second one.
 */
#include "ui/settings/network/directory_settings_controller.h"

#include "providers/hub_directory_provider.h"
#include "providers/theme_provider.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/settings/page/confirm_destructive.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QPointer>

namespace vellumora {

namespace {

QCoro::Task<QString> credentialStoreLibraryUuid()
{
    // The service lives in this coroutine's frame and so outlasts the awaited call; returning the
    // inner task directly would destroy the service first.
    AuthService auth;
    QString uuid = co_await auth.getOrCreateLibraryUuid();
    co_return uuid;
}

} // namespace

DirectorySettingsController::DirectorySettingsController(Services services, QObject* parent)
    : QObject(parent), s_(std::move(services))
{
    // Filled in once here, so toggleListing can call it without testing for an empty function.
    if (!s_.libraryUuid)
        s_.libraryUuid = [] { return credentialStoreLibraryUuid(); };
    connect(&s_.directory, &HubDirectoryProvider::changed, this,
            &DirectorySettingsController::changed);
}

bool DirectorySettingsController::hubEnabled() const
{
    return s_.directory.hubEnabled();
}

bool DirectorySettingsController::listed() const
{
    return s_.directory.config() && s_.directory.config()->isListed();
}

bool DirectorySettingsController::registering() const
{
    // busy_ also covers the steps before the provider's request, such as counting books and
    // fetching the UUID.
    return busy_ || s_.directory.isLoading();
}

bool DirectorySettingsController::requiresApproval() const
{
    return s_.directory.config() && s_.directory.config()->requiresApproval();
}

bool DirectorySettingsController::allowBorrowing() const
{
    return s_.directory.config() && s_.directory.config()->allowBorrowing();
}

bool DirectorySettingsController::websiteRejected() const
{
    // An empty or blank field is no rejection, just no website.
    return !website_.trimmed().isEmpty() && !HubDirectoryProvider::publishableWebsite(website_);
}

void DirectorySettingsController::setBusy(bool busy)
{
    busy_ = busy;
    emit changed();
}

// --- Loads ---

void DirectorySettingsController::start()
{
    runDetached(load());
}

QCoro::Task<void> DirectorySettingsController::load()
{
    QPointer self(this);
    HubDirectoryProvider& directory = s_.directory;
    // These values are read and announced before the first wait, so the fields are filled while
    // loadConfig is still running.
    directory.loadHubEnabled();
    directory.loadShareCity();
    directory.loadLocalCityId();
    directory.loadContactInfo();
    directory.loadWebsite();
    // What the user typed before the load ended stays.
    if (contact_.isEmpty())
        contact_ = directory.contactInfo();
    if (website_.isEmpty())
        website_ = directory.website();
    emit fieldsChanged();
    emit changed();
    const QString name = s_.settings.libraryName();
    co_await directory.loadConfig();
    if (!self)
        co_return;
    co_await directory.ensureKeysPublished(name);
}

// --- Switches ---

void DirectorySettingsController::setHubEnabled(bool on)
{
    s_.directory.setHubEnabled(on);
    if (on)
        runDetached(s_.directory.initAndSyncCatalog());
}

QCoro::Task<DirectorySettingsController::Gathered> DirectorySettingsController::gather()
{
    Gathered out;
    out.displayName = s_.settings.libraryName();
    // A name of blanks counts as missing, yet a name with text is sent untrimmed.
    if (out.displayName.trimmed().isEmpty())
        out.displayName = s_.settings.buildDefaultLibraryName();
    // The references are taken before the first co_await, and past it nothing here touches `this`:
    // the controller may be gone when gather resumes, and its callers test their own QPointer.
    FfiService& ffi = s_.ffi;
    HubDirectoryProvider& directory = s_.directory;
    const std::int64_t count = co_await ffi.countBooks();
    out.bookCount = count;
    // A key that cannot be read does not stop the registration, which then goes out without one.
    // An exception from countBooks does, and ends in the caller's catch.
    try {
        std::optional<QString> key = co_await ffi.getLocalX25519PublicKey();
        out.publicKey = std::move(key);
    } catch (...) {
        out.publicKey.reset();
    }
    // Taken from the directory's text, which editWebsite updates, and not from website_; one that
    // cannot be published leaves this without a value.
    out.website = HubDirectoryProvider::publishableWebsite(directory.website());
    co_return out;
}

void DirectorySettingsController::reportRegistrationFailure()
{
    const std::optional<QString>& error = s_.directory.error();
    s_.snackBars.error(
        error && !error->isEmpty()
            ? *error
            : TranslationService::translate(s_.settings.locale(), QStringLiteral("error_network")));
}

void DirectorySettingsController::setListed(bool listed)
{
    runDetached(toggleListing(listed));
}

QCoro::Task<void> DirectorySettingsController::toggleListing(bool listed)
{
    if (registering())
        co_return;
    QPointer self(this);
    HubDirectoryProvider& directory = s_.directory;
    ThemeProvider& settings = s_.settings;
    if (!listed) {
        const bool confirmed = co_await confirmDestructiveAction(
            s_.prompts, QStringLiteral("confirm_directory_unlist_action"),
            QStringLiteral("confirm_directory_unlist_body"),
            QStringLiteral("confirm_directory_unlist_title"));
        if (!self)
            co_return;
        // registering() is asked again because another change can start while the dialog is open.
        if (!confirmed || registering()) {
            // The switch shows the registration's value again.
            emit changed();
            co_return;
        }
    }
    setBusy(true);
    // Stays false when something throws before the registration's answer, so the end of the
    // function reports a failure.
    bool registered = false;
    try {
        const Gathered values = co_await gather();
        if (!self)
            co_return;
        HubRegistration registration;
        // A copy, so the values below stay consistent if the provider's configuration changes
        // during the awaits.
        const std::optional<DirectoryConfig> current = directory.config();
        if (current) {
            registration.nodeId = current->nodeId();
        } else {
            // Without a registration the library's UUID becomes the node id; with one, the id
            // already registered is reused.
            const QString uuid = co_await s_.libraryUuid();
            if (!self)
                co_return;
            registration.nodeId = uuid;
        }
        registration.acceptFrom = current ? current->acceptFrom() : QStringLiteral("everyone");
        // A first listing opens borrowing.
        registration.allowBorrowing = current ? current->allowBorrowing() : true;
        registration.requiresApproval = current ? current->requiresApproval() : false;
        registration.bookCount = values.bookCount;
        registration.displayName = values.displayName;
        registration.isListed = listed;
        registration.locationCountry = settings.country();
        registration.x25519PublicKey = values.publicKey;
        registration.website = values.website;
        registered = co_await directory.registerLibrary(std::move(registration));
        if (!self)
            co_return;
        // Listing also sends the catalogue and turns on both caching switches where they are off;
        // unlisting leaves them alone. registered is already true here, so a syncCatalog that
        // throws is logged without an error snack.
        if (registered && listed) {
            co_await directory.syncCatalog();
            if (!self)
                co_return;
            if (!settings.peerOfflineCachingEnabled())
                runDetached(settings.setPeerOfflineCachingEnabled(true));
            if (!settings.allowLibraryCaching())
                runDetached(settings.setAllowLibraryCaching(true));
        }
    } catch (...) {
        logging::log(QStringLiteral("Directory listing change failed: ") +
                     ffi_policy::errorText(std::current_exception()));
        if (!self)
            co_return;
    }
    // Lowering the flag emits changed, which makes the switches read the stored registration
    // again: after a refusal, that is the old value.
    setBusy(false);
    if (!registered)
        reportRegistrationFailure();
}

void DirectorySettingsController::setRequiresApproval(bool on)
{
    runDetached(updateConfig(std::nullopt, on));
}

void DirectorySettingsController::setAllowBorrowing(bool on)
{
    runDetached(updateConfig(on, std::nullopt));
}

// An empty optional means "keep the stored value", while false is a real choice.
// setAllowBorrowing(false) arrives as (false, nullopt): borrowing goes out as false, approval as
// it is stored.
QCoro::Task<void> DirectorySettingsController::updateConfig(std::optional<bool> allowBorrowing,
                                                            std::optional<bool> requiresApproval)
{
    const std::optional<DirectoryConfig> current = s_.directory.config();
    // Without a registration there is nothing to alter; the signal sets the flipped switch back.
    if (!current || registering()) {
        emit changed();
        co_return;
    }
    QPointer self(this);
    HubDirectoryProvider& directory = s_.directory;
    setBusy(true);
    bool registered = false;
    try {
        const Gathered values = co_await gather();
        if (!self)
            co_return;
        HubRegistration registration;
        registration.acceptFrom = current->acceptFrom();
        registration.allowBorrowing = allowBorrowing.value_or(current->allowBorrowing());
        registration.requiresApproval = requiresApproval.value_or(current->requiresApproval());
        registration.isListed = current->isListed();
        registration.nodeId = current->nodeId();
        registration.locationCountry = s_.settings.country();
        registration.displayName = values.displayName;
        registration.bookCount = values.bookCount;
        registration.x25519PublicKey = values.publicKey;
        registration.website = values.website;
        registered = co_await directory.registerLibrary(std::move(registration));
        if (!self)
            co_return;
    } catch (...) {
        logging::log(QStringLiteral("Directory settings change failed: ") +
                     ffi_policy::errorText(std::current_exception()));
        if (!self)
            co_return;
    }
    setBusy(false);
    if (!registered)
        reportRegistrationFailure();
}

// --- Public texts ---

void DirectorySettingsController::editContact(const QString& text)
{
    // A field that echoes the text it was just given stops here, with no second store and no
    // signal.
    if (text == contact_)
        return;
    contact_ = text;
    s_.directory.setContactInfo(text);
    emit fieldsChanged();
}

void DirectorySettingsController::editWebsite(const QString& text)
{
    if (text == website_)
        return;
    // Kept as typed even when websiteRejected is true, so a half-typed address is not lost; gather
    // filters it when a registration is sent.
    website_ = text;
    s_.directory.setWebsite(text);
    emit fieldsChanged();
}

} // namespace vellumora
