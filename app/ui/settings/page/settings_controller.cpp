/*
 * Builds the settings page's child controllers, feeds them from one page load and answers which
 * groups the current search leaves visible. start() launches the loads, while refresh() repeats
 * only the page load, whose coroutine hands its replies to the account, search-source and network
 * children. Store changes arrive in onSettingsChanged(), which renews texts and rows before
 * signalling the view; setQuery() keeps the same order. The page load can outlast the controller,
 * so it tests a QPointer after each wait before touching members.
 */
#include "ui/settings/page/settings_controller.h"

#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/translation_service.h"
#include "ui/backup/settings_group/backup_group_controller.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/settings/account/account_settings_controller.h"
#include "ui/settings/appearance/language_settings_controller.h"
#include "ui/settings/modules/loan_settings_editor.h"
#include "ui/settings/modules/module_rows_model.h"
#include "ui/settings/modules/search_sources_editor.h"
#include "ui/settings/network/directory_settings_controller.h"
#include "ui/settings/network/network_settings_controller.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"
#include "utils/locale/label_text.h"

#include <QTimer>

namespace vellumora {

using nlohmann::ordered_json;

// Reading s_ in the initialiser list works because s_ is declared before search_ and is already
// filled, while the services parameter has been moved from.
SettingsController::SettingsController(Services services, QObject* parent)
    : QObject(parent), s_(std::move(services)),
      search_(SettingsSearchIndex::pageGroups(!s_.api.useFfi()))
{
    const ThemeProvider& settings = s_.settings;
    search_.setLanguage(settings.localeTag(), [&settings](const QString& key) {
        return TranslationService::translate(settings.locale(), key);
    });
    loans_ = new LoanSettingsEditor(
        s_.ffi,
        [&settings](const QString& key, qint64 count) {
            return TranslationService::plural(settings.locale(), key, count);
        },
        [this](const QString& error) { reportError(error); }, this);
    sources_ = new SearchSourcesEditor(
        SearchSourcesEditor::Services{
            s_.api,
            s_.prefs,
            s_.launcher,
            [this](const QString& error) { reportError(error); },
            [this] { s_.snackBars.info(text(QStringLiteral("api_key_saved"))); },
            [&settings] { return settings.locale().languageCode == QLatin1String("fr"); },
        },
        this);
    // The model gets callbacks instead of values, so each call sees the present state; a missing
    // hasScreen or flag pointer counts as false.
    ModuleRowsModel::Context context{
        [this] { return loans_->loaded(); },
        [this] { return s_.hasScreen && s_.hasScreen(QStringLiteral("DevicePairingScreen")); },
        [this] { return s_.hasScreen && s_.hasScreen(QStringLiteral("LinkDeviceScreen")); },
        [this] { return s_.hasScreen && s_.hasScreen(QStringLiteral("OperationLogScreen")); },
        [this] { return s_.hierarchicalTags && *s_.hierarchicalTags; },
    };
    modules_ = new ModuleRowsModel(settings, search_, std::move(context), this);
    // Must exist before the network, directory and account controllers, which each receive a
    // reference to it.
    prompts_ = new ViewPrompts(this);
    languages_ =
        new LanguageSettingsController(s_.settings, s_.directory, s_.cities, s_.snackBars, this);
    network_ = new NetworkSettingsController(
        NetworkSettingsController::Services{
            s_.settings, s_.api, s_.directory, s_.prefs, s_.snackBars, *prompts_, {}, {}, {}},
        this);
    directory_ = new DirectorySettingsController(
        DirectorySettingsController::Services{
            s_.settings, s_.directory, s_.ffi, s_.snackBars, *prompts_, {}},
        this);
    // Without a sheet host account_ stays null, so later uses test it first.
    if (s_.sheets) {
        account_ = new AccountSettingsController(
            AccountSettingsController::Services{
                .directory = s_.directory,
                .sheets = *s_.sheets,
                .snackBars = s_.snackBars,
                .prompts = *prompts_,
                .translate = [this](const QString& key) { return text(key); },
                .httpMode = !s_.api.useFfi(),
                .libraryUuid = {},
                .setClipboard = s_.setClipboard,
                .go = s_.go,
                .api = &s_.api,
                .reload = [this] { refresh(); },
                .openReset =
                    [this] {
                        // backup_ is assigned only after this lambda is made. It is read through
                        // this when the reset is opened, so the later value is seen, and null does
                        // nothing.
                        if (backup_)
                            backup_->reset();
                    },
            },
            this);
    }
    backup_ = s_.backup;
    // Parenting hands ownership to this object, which deletes the group along with its other
    // children.
    if (backup_)
        backup_->setParent(this);
    // Inserts every id up front, because setGroupExpanded() ignores ids absent from this table.
    for (const SettingsSearchIndex::Group& group : search_.groups())
        expanded_.insert(group.id, false);
    // Connected last, since the slot dereferences modules_ and loans_.
    connect(&s_.settings, &ThemeProvider::changed, this, &SettingsController::onSettingsChanged);
    connect(loans_, &LoanSettingsEditor::changed, modules_, &ModuleRowsModel::refresh);
}

SettingsController::~SettingsController() = default;

QString SettingsController::text(const QString& key) const
{
    return TranslationService::translate(s_.settings.locale(), key);
}

void SettingsController::reportError(const QString& error)
{
    s_.snackBars.error(
        LabelText::join(text(LabelText::kKey), text(QStringLiteral("error_update")), error));
}

void SettingsController::onSettingsChanged()
{
    // The interface language may have changed: the search reads that language's texts.
    const ThemeProvider& settings = s_.settings;
    search_.setLanguage(settings.localeTag(), [&settings](const QString& key) {
        return TranslationService::translate(settings.locale(), key);
    });
    modules_->refresh();
    loans_->retranslate();
    emit settingsChanged();
    // A new language can change which groups match an unchanged query, so the properties tied to
    // the search are announced as well.
    emit searchChanged();
}

QVariantMap SettingsController::groupShown() const
{
    QVariantMap shown;
    for (const SettingsSearchIndex::Group& group : search_.groups())
        shown.insert(group.id, groupShownNow(group.id));
    return shown;
}

// The missing account controller overrides a match in the search. nothingFound() goes through here
// too, so a query found only in a hidden account group counts as finding nothing.
bool SettingsController::groupShownNow(const QString& id) const
{
    if (id == QLatin1String("account") && !account_)
        return false;
    return search_.groupShown(id);
}

bool SettingsController::resetShown() const
{
    return search_.matches({QStringLiteral("system_reset_title"),
                            QStringLiteral("system_reset_subtitle"),
                            QStringLiteral("settings_words_reset")});
}

QVariantMap SettingsController::groupExpanded() const
{
    QVariantMap open;
    for (auto it = expanded_.begin(); it != expanded_.end(); ++it)
        open.insert(it.key(), it.value());
    return open;
}

QVariantMap SettingsController::groupInfo(const QString& id) const
{
    const SettingsSearchIndex::Group* group = search_.group(id);
    if (!group)
        return {};
    return {{QStringLiteral("id"), group->id},
            {QStringLiteral("titleKey"), group->titleKey},
            {QStringLiteral("icon"), group->icon}};
}

bool SettingsController::nothingFound() const
{
    for (const SettingsSearchIndex::Group& group : search_.groups())
        if (groupShownNow(group.id))
            return false;
    return true;
}

QString SettingsController::footer() const
{
    return s_.version.isEmpty() ? QString() : QStringLiteral("Vellumora v") + s_.version;
}

void SettingsController::setQuery(const QString& query)
{
    if (query == search_.query())
        return;
    // The result tells whether searching began or ended. Going from empty to "loan" opens every
    // group, typing on to "loans" leaves the table as the user set it, and clearing the text
    // closes every group.
    const bool flipped = search_.setQuery(query);
    if (flipped) {
        for (auto it = expanded_.begin(); it != expanded_.end(); ++it)
            it.value() = search_.searching();
    }
    modules_->refresh();
    emit searchChanged();
    if (flipped)
        emit groupsChanged();
}

void SettingsController::setGroupExpanded(const QString& id, bool expanded)
{
    // An unknown id or an unchanged value returns before the signal, so the view is not told of a
    // change that did not happen.
    const auto it = expanded_.find(id);
    if (it == expanded_.end() || it.value() == expanded)
        return;
    it.value() = expanded;
    emit groupsChanged();
}

// The detached loads are not awaited, so they may end in any order. directory_ is the timer's
// context object: if it is deleted first, Qt drops the pending call.
void SettingsController::start()
{
    runDetached(fetchSettings());
    runDetached(loans_->load());
    network_->refreshCoverUsage();
    if (account_)
        account_->start();
    // The directory's loads wait until the page has shown its first frame.
    QTimer::singleShot(0, directory_, &DirectorySettingsController::start);
}

void SettingsController::refresh()
{
    runDetached(fetchSettings());
}

QCoro::Task<void> SettingsController::fetchSettings()
{
    QPointer self(this);
    ApiService& api = s_.api;
    FfiService& ffi = s_.ffi;
    // Numbers this load. If refresh() starts load 2 while load 1 waits, fetches_ becomes 2, so
    // load 1 ends silently with serial 1, and load 2 clears loading_ and emits fetched().
    const int serial = ++fetches_;
    loading_ = true;
    emit loadingChanged();
    const auto finish = [&] {
        // An older load that ends after a newer one started leaves the spinner to the newer.
        if (serial != fetches_)
            return;
        loading_ = false;
        emit loadingChanged();
        emit fetched();
    };
    try {
        const ApiResponse me = co_await api.getMe();
        if (!self)
            co_return;
        // Another status does not stop the load: currentUser_ keeps its earlier value and the user
        // status is still requested.
        if (me.hasStatus(200)) {
            currentUser_ = me.data;
            // A missing or non-boolean value counts as off.
            if (account_) {
                const auto mfa = currentUser_.is_object() ? currentUser_.find("mfa_enabled")
                                                          : currentUser_.end();
                account_->setMfaEnabled(mfa != currentUser_.end() && mfa->is_boolean() &&
                                        mfa->get<bool>());
            }
        }
        const ApiResponse status = co_await api.getUserStatus();
        if (!self)
            co_return;
        if (status.hasStatus(200) && !status.data.is_null())
            sources_->applyUserStatus(status.data);
    } catch (...) {
        // A throw in this block ends the load before the core settings and the relay are read, yet
        // finish() still runs so that the spinner can stop.
        logging::log(QStringLiteral("Error fetching settings: ") +
                     ffi_policy::errorText(std::current_exception()));
        if (self)
            finish();
        co_return;
    }
    // Has its own try block so that a failing bridge call is logged and the relay is still read.
    if (api.useFfi()) {
        try {
            const protocol::CoreSearchSettings settings = co_await ffi.getSearchSettings();
            if (!self)
                co_return;
            sources_->applyCoreSettings(settings);
        } catch (...) {
            logging::log(QStringLiteral("FFI getSearchSettings failed: ") +
                         ffi_policy::errorText(std::current_exception()));
            if (!self)
                co_return;
        }
    }
    NetworkSettingsController* network = network_;
    // Awaited before finish(), so listeners to fetched() find the relay configuration already
    // read.
    co_await network->readRelayConfig();
    if (!self)
        co_return;
    finish();
}

bool SettingsController::relayConnected() const
{
    return network_->relayConnected();
}

const QString& SettingsController::relayUrl() const
{
    return network_->relayUrl();
}

} // namespace vellumora
