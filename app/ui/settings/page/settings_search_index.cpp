#include "ui/settings/page/settings_search_index.h"

#include <utility>

namespace vellumora {

SettingsSearchIndex::SettingsSearchIndex(std::vector<Group> groups) : groups_(std::move(groups)) {}

QStringList SettingsSearchIndex::moduleSearchKeys()
{
    return {QStringLiteral("modules"),
            QStringLiteral("quotes_module"),
            QStringLiteral("quotes_module_desc"),
            QStringLiteral("gamification_module"),
            QStringLiteral("gamification_desc"),
            QStringLiteral("games_module"),
            QStringLiteral("games_module_desc"),
            QStringLiteral("memory_game_module"),
            QStringLiteral("memory_game_module_desc"),
            QStringLiteral("sliding_puzzle_module"),
            QStringLiteral("sliding_puzzle_module_desc"),
            QStringLiteral("hangman_module"),
            QStringLiteral("hangman_module_desc"),
            QStringLiteral("network_gamification"),
            QStringLiteral("network_gamification_desc"),
            QStringLiteral("share_gamification_stats"),
            QStringLiteral("share_gamification_stats_desc"),
            QStringLiteral("collections_module"),
            QStringLiteral("collections_module_desc"),
            QStringLiteral("group_by_collections_title"),
            QStringLiteral("group_by_collections_desc"),
            QStringLiteral("carousel_own_lib_title"),
            QStringLiteral("carousel_own_lib_desc"),
            QStringLiteral("carousel_peer_lib_title"),
            QStringLiteral("carousel_peer_lib_desc"),
            QStringLiteral("commerce_module"),
            QStringLiteral("commerce_module_desc"),
            QStringLiteral("audio_module"),
            QStringLiteral("audio_module_desc"),
            QStringLiteral("speech_to_text_setting"),
            QStringLiteral("speech_to_text_setting_desc"),
            QStringLiteral("auto_approve_loans_title"),
            QStringLiteral("auto_approve_loans_desc"),
            QStringLiteral("loan_duration_settings_title"),
            QStringLiteral("loan_duration_default_label"),
            QStringLiteral("loan_duration_per_book_toggle"),
            QStringLiteral("loan_reminder_days_label"),
            QStringLiteral("enable_borrowing_module"),
            QStringLiteral("borrowing_module_desc"),
            QStringLiteral("enable_lending_module"),
            QStringLiteral("lending_module_desc"),
            QStringLiteral("settings_allow_private_books"),
            QStringLiteral("settings_allow_private_books_desc"),
            QStringLiteral("module_digital_formats"),
            QStringLiteral("module_digital_formats_desc"),
            QStringLiteral("mcp_integration"),
            QStringLiteral("mcp_description"),
            QStringLiteral("settings_linked_devices"),
            QStringLiteral("settings_linked_devices_desc"),
            QStringLiteral("settings_auto_backup"),
            QStringLiteral("settings_auto_backup_desc"),
            QStringLiteral("settings_notif_enabled"),
            QStringLiteral("settings_notif_enabled_desc"),
            QStringLiteral("settings_notif_connections"),
            QStringLiteral("settings_notif_connections_desc"),
            QStringLiteral("settings_notif_loans"),
            QStringLiteral("settings_notif_loans_desc"),
            QStringLiteral("settings_notif_discoveries"),
            QStringLiteral("settings_notif_discoveries_desc"),
            QStringLiteral("module_operation_log_viewer"),
            QStringLiteral("module_operation_log_desc"),
            QStringLiteral("enable_taxonomy"),
            QStringLiteral("settings_notifications"),
            QStringLiteral("settings_developer_tools")};
}

std::vector<SettingsSearchIndex::Group> SettingsSearchIndex::pageGroups()
{
    const auto keys = [](std::initializer_list<const char*> list) {
        QStringList out;
        for (const char* key : list)
            out << QString::fromLatin1(key);
        return out;
    };
    return {
        {"content", "content", "inventory_2",
         keys({"content", "migration_card_csv_title", "migration_card_shelves_title"}), true},
        {"backup", "backup_section_title", "backup",
         keys({"backup_section_title", "backup_export_catalog_title", "backup_full_title",
               "backup_restore_title"}),
         true},
        {"account", "account", "person_outline",
         keys({"account", "password", "two_factor_auth", "recovery_code_title"}), true},
        {"theme", "theme_title", "palette",
         keys({"theme_title", "nav_style_label", "nav_style_side_menu", "nav_style_bottom_bar"}),
         true},
        {"languages", "languages_section", "translate",
         keys({"languages_section", "languages_reading", "languages_ui", "settings_country"}),
         true},
        {"modules", "modules", "extension", moduleSearchKeys(), true},
        {"network", "settings_network_title", "wifi",
         keys({"settings_network_title", "settings_remote_reachable",
               "settings_remote_reachable_desc", "hub_coming_soon_toggle",
               "directory_settings_title", "directory_listed_title"}),
         true},
        {"search_sources", "search_sources", "saved_search", keys({"search_sources"}), true},
    };
}

const SettingsSearchIndex::Group* SettingsSearchIndex::group(const QString& id) const
{
    for (const Group& g : groups_)
        if (g.id == id)
            return &g;
    return nullptr;
}

void SettingsSearchIndex::setLanguage(const QString& language, Translate translate)
{
    language_ = language;
    translate_ = std::move(translate);
}

bool SettingsSearchIndex::setQuery(const QString& query)
{
    const bool was = searching();
    query_ = query;
    loweredQuery_ = query.toLower();
    return was != searching();
}

const QString& SettingsSearchIndex::loweredText(const QString& key) const
{
    QHash<QString, QString>& texts = texts_[language_];
    auto it = texts.find(key);
    if (it == texts.end())
        it = texts.insert(key, (translate_ ? translate_(key) : key).toLower());
    return *it;
}

bool SettingsSearchIndex::matches(const QStringList& keys) const
{
    if (query_.isEmpty())
        return true;
    for (const QString& key : keys)
        if (loweredText(key).contains(loweredQuery_))
            return true;
    return false;
}

bool SettingsSearchIndex::groupShown(const QString& id) const
{
    const Group* g = group(id);
    return g && g->built && matches(g->searchKeys);
}

} // namespace vellumora
