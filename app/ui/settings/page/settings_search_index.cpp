/*
 * Matches what is typed in the settings search against the translated texts of each group's keys
 * and decides which groups stay visible. The static functions supply the group table for the mode,
 * and the table does not change afterwards. setQuery and setLanguage set what matches works with,
 * and groupShown applies matches to a group's whole key list. Between them, loweredText keeps the
 * lower-cased texts per language, so a key is translated only when it is first needed in a
 * language.
 */
#include "ui/settings/page/settings_search_index.h"

#include "ui/settings/modules/module_rows.h"

#include <utility>

namespace vellumora {

SettingsSearchIndex::SettingsSearchIndex(std::vector<Group> groups) : groups_(std::move(groups)) {}

// Starts with the group's own title key, then follows moduleRows(). Headings and titles give only
// their title key. removeDuplicates keeps the first occurrence, so the order remains that of the
// rows.
QStringList SettingsSearchIndex::moduleSearchKeys()
{
    // Every row's own keys, headings included, so that whatever finds a row shows its group.
    QStringList keys{QStringLiteral("modules")};
    for (const ModuleRow& row : moduleRows()) {
        if (row.kind == ModuleRow::Kind::Heading || row.kind == ModuleRow::Kind::Title)
            keys << QString::fromLatin1(row.titleKey);
        else
            keys << row.searchKeys();
    }
    keys.removeDuplicates();
    return keys;
}

// Gives four keys in bridge mode and six in HTTP mode, the two extra ones standing between the
// password and the recovery code.
QStringList SettingsSearchIndex::accountSearchKeys(bool httpMode)
{
    QStringList keys{QStringLiteral("account"), QStringLiteral("password")};
    // The two-factor row exists only with a server: in bridge mode nothing may lead to it.
    if (httpMode)
        keys << QStringLiteral("two_factor_auth") << QStringLiteral("settings_words_two_factor");
    keys << QStringLiteral("recovery_code_title") << QStringLiteral("settings_words_account");
    return keys;
}

// Each entry fills Group by position: id, titleKey, icon, searchKeys, built. A row added to a
// group needs its keys here too: groupShown looks only at this list, so a text found in the new
// row alone would leave the group hidden. The modules entry needs no such care, as its keys are
// drawn from moduleRows().
std::vector<SettingsSearchIndex::Group> SettingsSearchIndex::pageGroups(bool httpMode)
{
    const auto keys = [](std::initializer_list<const char*> list) {
        QStringList out;
        for (const char* key : list)
            out << QString::fromLatin1(key);
        return out;
    };
    // Each group by the labels and descriptions of its settings, and by the other words a user
    // may type for them ("settings_words_…", a list of words in each language).
    return {
        {"content", "content", "inventory_2",
         keys({"content", "migration_card_csv_title", "migration_card_csv_subtitle",
               "migration_card_shelves_title", "migration_card_shelves_subtitle",
               "settings_words_content"}),
         true},
        {"backup", "backup_section_title", "backup",
         keys({"backup_section_title", "backup_export_catalog_title",
               "backup_export_catalog_subtitle", "backup_full_title", "backup_full_subtitle",
               "backup_restore_title", "backup_restore_subtitle", "backup_restore_full_title",
               "backup_restore_full_subtitle", "backup_rollback_title", "settings_words_backup"}),
         true},
        {"account", "account", "person_outline", accountSearchKeys(httpMode), true},
        {"theme", "theme_title", "palette",
         keys({"theme_title", "theme_default", "theme_minimal", "theme_dark", "text_size",
               "text_size_small", "text_size_default", "text_size_large", "nav_style_label",
               "nav_style_desc", "nav_style_side_menu", "nav_style_bottom_bar",
               "settings_words_theme"}),
         true},
        {"languages", "languages_section", "translate",
         keys({"languages_section", "languages_reading", "languages_reading_desc", "languages_ui",
               "languages_ui_desc", "settings_country", "settings_share_city",
               "settings_share_city_desc", "settings_words_languages"}),
         true},
        {"modules", "modules", "extension", moduleSearchKeys(), true},
        {"network", "settings_network_title", "wifi",
         keys({"settings_network_title",
               "settings_network_discovery",
               "settings_network_discovery_desc",
               "settings_sharing_modes_title",
               "settings_mode_wifi_title",
               "settings_mode_wifi_desc",
               "settings_mode_invite_title",
               "settings_mode_invite_desc",
               "settings_mode_directory_title",
               "settings_mode_directory_desc",
               "settings_network_privacy",
               "show_view_count",
               "show_view_count_desc",
               "connection_validation",
               "connection_validation_desc",
               "allow_library_caching",
               "allow_library_caching_desc",
               "peer_offline_caching",
               "peer_offline_caching_desc",
               "settings_peer_covers_section",
               "peer_cover_display_enabled",
               "peer_cover_display_enabled_desc",
               "peer_cover_cache_cap",
               "peer_cover_cache_cap_desc",
               "settings_remote_reachable",
               "settings_remote_reachable_desc",
               "hub_coming_soon_toggle",
               "hub_coming_soon_desc",
               "directory_settings_title",
               "directory_listed_title",
               "directory_listed_desc",
               "directory_requires_approval_title",
               "directory_requires_approval_desc",
               "hub_allow_borrowing",
               "hub_allow_borrowing_desc",
               "settings_words_network"}),
         true},
        {"search_sources", "search_sources", "saved_search",
         keys({"search_sources", "source_inventaire_desc", "source_bnf_desc",
               "source_openlibrary_desc", "source_google_desc", "google_api_key_label",
               "settings_words_search_sources"}),
         true},
    };
}

// Null for an unknown id. The pointer goes into groups_, which no method changes after
// construction, so it holds as long as the index itself.
const SettingsSearchIndex::Group* SettingsSearchIndex::group(const QString& id) const
{
    for (const Group& g : groups_)
        if (g.id == id)
            return &g;
    return nullptr;
}

// Cached texts are not dropped: a new translator for a language already used affects only the keys
// not yet looked up in it.
void SettingsSearchIndex::setLanguage(const QString& language, Translate translate)
{
    language_ = language;
    translate_ = std::move(translate);
}

// The state is read before the text is replaced, so only a change between empty and non-empty
// counts: from empty to "p" gives true, "p" to "pr" false, "pr" to empty true.
bool SettingsSearchIndex::setQuery(const QString& query)
{
    const bool was = searching();
    query_ = query;
    loweredQuery_ = query.toLower();
    return was != searching();
}

// Fills the cache from a const method, hence the mutable table. Without a translator the key's own
// text is stored. The reference points into the hash, so use it before the next lookup, which may
// insert and move entries.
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

// An unknown id gives false even while nothing is searched.
bool SettingsSearchIndex::groupShown(const QString& id) const
{
    const Group* g = group(id);
    return g && g->built && matches(g->searchKeys);
}

} // namespace vellumora
