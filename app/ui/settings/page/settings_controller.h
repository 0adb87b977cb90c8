#pragma once

#include "ui/settings/page/settings_search_index.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <functional>

namespace vellumora {

class AccountSettingsController;
class ApiService;
class BackupGroupController;
class CityRepository;
class DirectorySettingsController;
class FfiService;
class HubDirectoryProvider;
class LanguageSettingsController;
class LoanSettingsEditor;
class ModuleRowsModel;
class PreferenceStore;
class SearchSourcesEditor;
class SheetHost;
class SnackBarHost;
class ThemeProvider;
class NetworkSettingsController;
class UrlLauncher;
class ViewPrompts;

// The settings page: one scrolling page with a search over every setting, the three presets and
// the groups. The page owns none of the settings: the store's switches change through its
// setters, the loan rules and search sources live in the core.
//
// The search decides which groups show and, inside the modules group, which rows take room; when
// it turns from empty to non-empty or back every group closes (empty) or opens (non-empty),
// while in between the user's own opening and closing stays. Every change of the store reaches
// the page at once.
class SettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString query READ query NOTIFY searchChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchChanged)
    // {id: bool}: which groups show, which are open.
    Q_PROPERTY(QVariantMap groupShown READ groupShown NOTIFY searchChanged)
    Q_PROPERTY(QVariantMap groupExpanded READ groupExpanded NOTIFY groupsChanged)
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY searchChanged)
    // The reset card at the foot of the page, while the search finds it.
    Q_PROPERTY(bool resetShown READ resetShown NOTIFY searchChanged)
    // {name, labelKey, icon, color} of the three presets.
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    Q_PROPERTY(bool presetRunning READ presetRunning NOTIFY presetRunningChanged)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    Q_PROPERTY(vellumora::ModuleRowsModel* modules READ modules CONSTANT)
    Q_PROPERTY(vellumora::LoanSettingsEditor* loans READ loans CONSTANT)
    Q_PROPERTY(vellumora::SearchSourcesEditor* sources READ sources CONSTANT)
    Q_PROPERTY(vellumora::BackupGroupController* backup READ backup CONSTANT)
    Q_PROPERTY(vellumora::LanguageSettingsController* languages READ languages CONSTANT)
    Q_PROPERTY(vellumora::NetworkSettingsController* network READ network CONSTANT)
    Q_PROPERTY(vellumora::DirectorySettingsController* directory READ directory CONSTANT)
    // None while the page has no sheet host (the account group then stays hidden).
    Q_PROPERTY(vellumora::AccountSettingsController* account READ account CONSTANT)
    // The page's dialogs (the confirmations of the network group).
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)
    Q_PROPERTY(bool mcpEnabled READ mcpEnabled NOTIFY settingsChanged)
    // Appearance.
    Q_PROPERTY(QVariantList themeTiles READ themeTiles NOTIFY settingsChanged)
    Q_PROPERTY(int textSizeStep READ textSizeStep NOTIFY settingsChanged)
    Q_PROPERTY(QString textSizeLabelKey READ textSizeLabelKey NOTIFY settingsChanged)
    Q_PROPERTY(double textSizePreview READ textSizePreview NOTIFY settingsChanged)
    Q_PROPERTY(bool bottomNavEnabled READ bottomNavEnabled NOTIFY settingsChanged)

public:
    struct Services
    {
        ThemeProvider& settings;
        ApiService& api;
        FfiService& ffi;
        PreferenceStore& prefs;
        SnackBarHost& snackBars;
        UrlLauncher& launcher;
        HubDirectoryProvider& directory;
        CityRepository& cities;
        // The backup and data actions the page shows until their group is built; taken over.
        BackupGroupController* backup = nullptr;
        // Opens a location over the page, or goes there.
        std::function<void(QString location)> push;
        std::function<void(QString location)> go;
        std::function<void(QString text)> setClipboard;
        // Whether the application has a screen of this name (the entries to the linked devices
        // and the operation log show once theirs exist).
        std::function<bool(QString screen)> hasScreen;
        // The process-wide hierarchical-shelves flag (read again at the next start).
        bool* hierarchicalTags = nullptr;
        // "0.1.0 (1)": the version and build number; empty leaves the footer out.
        QString version;
        // The application's sheets (the recovery-code sheets of the account group).
        SheetHost* sheets = nullptr;
    };
    explicit SettingsController(Services services, QObject* parent = nullptr);
    ~SettingsController() override;

    bool loading() const { return loading_; }
    const QString& query() const { return search_.query(); }
    bool searching() const { return search_.searching(); }
    QVariantMap groupShown() const;
    QVariantMap groupExpanded() const;
    // {id, titleKey, icon} of a group.
    Q_INVOKABLE QVariantMap groupInfo(const QString& id) const;
    bool nothingFound() const;
    bool resetShown() const;
    QVariantList presets() const;
    bool presetRunning() const { return presetRunning_; }
    QString footer() const;
    ModuleRowsModel* modules() const { return modules_; }
    LoanSettingsEditor* loans() const { return loans_; }
    SearchSourcesEditor* sources() const { return sources_; }
    BackupGroupController* backup() const { return backup_; }
    LanguageSettingsController* languages() const { return languages_; }
    NetworkSettingsController* network() const { return network_; }
    DirectorySettingsController* directory() const { return directory_; }
    AccountSettingsController* account() const { return account_; }
    ViewPrompts* prompts() const { return prompts_; }
    bool mcpEnabled() const;
    QVariantList themeTiles() const;
    int textSizeStep() const;
    QString textSizeLabelKey() const;
    double textSizePreview() const;
    bool bottomNavEnabled() const;
    const SettingsSearchIndex& search() const { return search_; }

    // The page's loads (the page load, the loan rules, then the directory's); what the view
    // starts when it opens.
    Q_INVOKABLE void start();
    // The page load: the current user, the user status, the core's search settings (bridge
    // mode) and the relay configuration; failures are logged, never shown.
    QCoro::Task<void> fetchSettings();
    Q_INVOKABLE void refresh();

    Q_INVOKABLE void setQuery(const QString& query);
    Q_INVOKABLE void setGroupExpanded(const QString& id, bool expanded);

    // A preset tapped while another runs does nothing.
    Q_INVOKABLE void applyPreset(const QString& name);
    QCoro::Task<void> applyPresetNow(QString name);
    // A module switch moved to `on` (the row's own sense: the carousels store the opposite).
    Q_INVOKABLE void toggleModule(const QString& rowId, bool on);
    QCoro::Task<void> toggleModuleNow(QString rowId, bool on);
    Q_INVOKABLE void setHierarchicalTags(bool on);
    Q_INVOKABLE void copyMcpConfig();
    QCoro::Task<void> copyMcpConfigNow();
    Q_INVOKABLE void openLinkedDevices();
    // Copying this library onto another installation.
    Q_INVOKABLE void openLinkDevice();
    Q_INVOKABLE void openOperationLog();

    Q_INVOKABLE void chooseTheme(const QString& id);
    Q_INVOKABLE void chooseTextSizeStep(int step);
    Q_INVOKABLE void chooseBottomNav(bool on);

    // Tests: the relay state the load read.
    bool relayConnected() const;
    const QString& relayUrl() const;

signals:
    void loadingChanged();
    void searchChanged();
    void groupsChanged();
    void presetRunningChanged();
    void settingsChanged();
    // The page load ended (tests and benchmarks wait for it).
    void fetched();

private:
    QString text(const QString& key) const;
    // The account group needs the application's sheets.
    bool groupShownNow(const QString& id) const;
    void onSettingsChanged();
    void reportError(const QString& error);

    Services s_;
    SettingsSearchIndex search_;
    ModuleRowsModel* modules_ = nullptr;
    LoanSettingsEditor* loans_ = nullptr;
    SearchSourcesEditor* sources_ = nullptr;
    BackupGroupController* backup_ = nullptr;
    ViewPrompts* prompts_ = nullptr;
    LanguageSettingsController* languages_ = nullptr;
    NetworkSettingsController* network_ = nullptr;
    DirectorySettingsController* directory_ = nullptr;
    AccountSettingsController* account_ = nullptr;
    QHash<QString, bool> expanded_;
    bool loading_ = true;
    bool presetRunning_ = false;
    int fetches_ = 0;
    nlohmann::ordered_json currentUser_;
};

} // namespace vellumora
