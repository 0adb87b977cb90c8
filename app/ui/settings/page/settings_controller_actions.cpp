// What the settings page's rows do: presets, module switches, hierarchical shelves, the MCP
// configuration, the entries to other pages and the appearance choices.

#include "ui/settings/page/settings_controller.h"

#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/app_exception.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/preference_store.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/settings/appearance/settings_appearance.h"
#include "ui/settings/modules/module_rows.h"
#include "ui/settings/modules/module_rows_model.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"
#include "utils/locale/label_text.h"

#include <QColor>

namespace vellumora {

namespace {

using nlohmann::ordered_json;

// One preset as the page shows it. The strings are read with fromLatin1, so they must stay plain
// ASCII. The name is also the identifier handed to ThemeProvider::applyPreset, while labelKey is a
// translation key and not a text.
struct PresetInfo
{
    const char* name;
    const char* labelKey;
    const char* icon;
    const char* color;
};

constexpr PresetInfo kPresets[] = {
    {"reader", "preset_reader", "menu_book", "#009688"},
    {"librarian", "preset_librarian", "local_library", "#3F51B5"},
    {"bookseller", "preset_bookseller", "storefront", "#FF9800"},
};

constexpr int kPresetSnackMs = 2000;

} // namespace

QVariantList SettingsController::presets() const
{
    QVariantList out;
    for (const PresetInfo& preset : kPresets)
        out.append(QVariantMap{{QStringLiteral("name"), QString::fromLatin1(preset.name)},
                               {QStringLiteral("labelKey"), QString::fromLatin1(preset.labelKey)},
                               {QStringLiteral("icon"), QString::fromLatin1(preset.icon)},
                               {QStringLiteral("color"), QColor(preset.color)}});
    return out;
}

void SettingsController::applyPreset(const QString& name)
{
    runDetached(applyPresetNow(name));
}

// Takes the name by value because the coroutine can outlive the caller's string. A call made while
// a preset is being applied and a call with an unknown name both end without a message.
QCoro::Task<void> SettingsController::applyPresetNow(QString name)
{
    // The presets' setters would interleave.
    if (presetRunning_)
        co_return;
    const PresetInfo* preset = nullptr;
    for (const PresetInfo& p : kPresets)
        if (name == QLatin1String(p.name))
            preset = &p;
    if (!preset)
        co_return;
    QPointer self(this);
    ThemeProvider& settings = s_.settings;
    presetRunning_ = true;
    emit presetRunningChanged();
    // Stays empty on success. Carrying the text out of the handler lets the code below clear the
    // running flag on both outcomes; a flag left set would block later presets.
    QString failure;
    try {
        co_await settings.applyPreset(name);
    } catch (...) {
        failure = ffi_policy::errorText(std::current_exception());
        logging::log(QStringLiteral("Error applying preset ") + name + QStringLiteral(": ") +
                     failure);
    }
    if (!self)
        co_return;
    presetRunning_ = false;
    emit presetRunningChanged();
    if (!failure.isEmpty()) {
        reportError(failure);
        co_return;
    }
    s_.snackBars.info(LabelText::join(text(LabelText::kKey),
                                      text(QStringLiteral("settings_preset_applied")),
                                      text(QString::fromLatin1(preset->labelKey))),
                      kPresetSnackMs);
}

void SettingsController::toggleModule(const QString& rowId, bool on)
{
    runDetached(toggleModuleNow(rowId, on));
}

// A row that is unknown or has no setter is ignored. Otherwise the row supplies both the
// ThemeProvider member to call and, through storedValue, the value to pass for this switch
// position. Only a failure refreshes the rows and shows a message here.
QCoro::Task<void> SettingsController::toggleModuleNow(QString rowId, bool on)
{
    const ModuleRow* row = findModuleRow(rowId);
    if (!row || !row->setter)
        co_return;
    QPointer self(this);
    ThemeProvider& settings = s_.settings;
    QString failure;
    try {
        co_await (settings.*(row->setter))(row->storedValue(on));
    } catch (...) {
        failure = ffi_policy::errorText(std::current_exception());
        logging::log(QStringLiteral("Error updating module ") + rowId + QStringLiteral(": ") +
                     failure);
    }
    if (!self || failure.isEmpty())
        co_return;
    // The store put the switch back (or never moved it).
    modules_->refresh();
    reportError(failure);
}

void SettingsController::setHierarchicalTags(bool on)
{
    if (!s_.hierarchicalTags)
        return;
    *s_.hierarchicalTags = on;
    modules_->refresh();
    s_.prefs.setBool(QStringLiteral("enableHierarchicalTags"), on);
    s_.snackBars.info(text(QStringLiteral("restart_required_for_changes")));
}

bool SettingsController::mcpEnabled() const
{
    return s_.settings.mcpEnabled();
}

void SettingsController::copyMcpConfig()
{
    runDetached(copyMcpConfigNow());
}

// Only a 200 whose body is not null counts as an answer; anything else is thrown and handled with
// the request's own failures. The log line is written even when the page is gone, the snack bar
// only while it lives.
QCoro::Task<void> SettingsController::copyMcpConfigNow()
{
    QPointer self(this);
    ApiService& api = s_.api;
    try {
        const ApiResponse reply = co_await api.getMcpConfig();
        if (!reply.hasStatus(200) || reply.data.is_null())
            throw AppException(QStringLiteral("Failed to fetch MCP config"));
        const auto config =
            reply.data.is_object() ? reply.data.find("config_json") : reply.data.end();
        // A body that is not an object, a missing config_json and one that is not a string all end
        // with this default: for a config_json of 5 the clipboard gets {} and the success message
        // still appears.
        QString json = QStringLiteral("{}");
        if (config != reply.data.end() && config->is_string())
            json = QString::fromStdString(config->get<std::string>());
        if (!self)
            co_return;
        if (s_.setClipboard)
            s_.setClipboard(json);
        s_.snackBars.success(text(QStringLiteral("mcp_config_copied")));
    } catch (...) {
        const QString failure = ffi_policy::errorText(std::current_exception());
        logging::log(QStringLiteral("Error fetching MCP config: ") + failure);
        if (self)
            s_.snackBars.error(LabelText::join(text(LabelText::kKey),
                                               text(QStringLiteral("error_fetching_configuration")),
                                               failure));
    }
}

void SettingsController::openLinkedDevices()
{
    if (s_.push)
        s_.push(QStringLiteral("/device-pairing"));
}

void SettingsController::openLinkDevice()
{
    if (s_.push)
        s_.push(QStringLiteral("/profile/link-device"));
}

// Uses go where the two entries above use push: settings_screens.cpp builds go as the replacing
// navigation. As with those, an unset callback makes the row do nothing.
void SettingsController::openOperationLog()
{
    if (s_.go)
        s_.go(QStringLiteral("/operation-log"));
}

QVariantList SettingsController::themeTiles() const
{
    return settings_appearance::themeTiles(s_.settings.themeStyle());
}

// The current factor need not be one of the steps, so the nearest is taken. The label and the
// preview both start from this step and thus agree even when the factor lies between two steps.
int SettingsController::textSizeStep() const
{
    return settings_appearance::nearestTextSizeStep(s_.settings.textScaleFactor());
}

QString SettingsController::textSizeLabelKey() const
{
    return settings_appearance::textSizeLabelKey(textSizeStep());
}

double SettingsController::textSizePreview() const
{
    return settings_appearance::textSizeOfStep(textSizeStep());
}

bool SettingsController::bottomNavEnabled() const
{
    return s_.settings.bottomNavEnabled();
}

void SettingsController::chooseTheme(const QString& id)
{
    runDetached(s_.settings.setThemeStyle(id));
}

// Stores the factor of the step, not its number, which is why textSizeStep has to find the step
// again when reading.
void SettingsController::chooseTextSizeStep(int step)
{
    runDetached(s_.settings.setTextScaleFactor(settings_appearance::textSizeOfStep(step)));
}

void SettingsController::chooseBottomNav(bool on)
{
    runDetached(s_.settings.setBottomNavEnabled(on));
}

} // namespace vellumora
