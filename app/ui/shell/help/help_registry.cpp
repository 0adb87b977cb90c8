/*
 * Holds the fixed tables of help texts and answers lookups in them. The helpers listed(),
 * setting() and tip() build the entries from short arguments, so that translation keys and
 * defaults are set in one place. all() and pageHelpSets() each build their table at the first call
 * and return the same one afterwards; getAllForUser() and findById() read the first, pageHelp()
 * the second. Entries carry translation keys, not translated texts, and toMap() turns them into
 * maps for the views.
 */
#include "ui/shell/help/help_registry.h"

#include "providers/theme_provider.h"

namespace vellumora {

namespace {

// Fills shared by several topics. Those with a third argument run across, the others diagonally.
// They are globals that all() copies at its first call, so that call must not come from another
// file's static initializer, which could run before these are set.
const HelpGradient kA{QColor(0xFF10B981), QColor(0xFF059669)};
const HelpGradient kB{QColor(0xFFF59E0B), QColor(0xFFD97706)};
const HelpGradient kC{QColor(0xFF6366F1), QColor(0xFF8B5CF6)};
const HelpGradient kD{QColor(0xFF0EA5E9), QColor(0xFF0284C7)};
const HelpGradient kE{QColor(0xFFEC4899), QColor(0xFFDB2777)};
const HelpGradient kF{QColor(0xFF1E293B), QColor(0xFF0F172A)};
const HelpGradient kG{QColor(0xFF7C3AED), QColor(0xFFA78BFA), true};
const HelpGradient kH{QColor(0xFF2563EB), QColor(0xFF60A5FA), true};
const HelpGradient kJ{QColor(0xFFEA580C), QColor(0xFFFB923C), true};

// Builds a topic for the help page. Title and description keys follow from the id: "scan" gives
// "help_topic_scan" and "help_desc_scan", so renaming an id also means renaming its two texts.
// Without a gate the topic is listed whatever the settings are.
HelpRegistry::GatedTopic listed(const char* id, const char* icon, int codePoint,
                                HelpGradient gradient, const char* ctaLabel, const char* route,
                                HelpRegistry::Gate gate = {})
{
    const QString name = QString::fromLatin1(id);
    HelpTopic t{name,
                QString::fromLatin1(icon),
                codePoint,
                QStringLiteral("help_topic_") + name,
                QStringLiteral("help_desc_") + name,
                gradient,
                QString::fromLatin1(ctaLabel),
                QString::fromLatin1(route),
                true};
    return {t, std::move(gate)};
}

// Builds a topic for the help button of one setting. Both text keys are passed in full because
// they follow no common pattern: "password_setting" uses "password" and "settings_password_help".
// The false at the end keeps the topic off the help page, so it is reached through findById(); it
// has no call to action and no gate.
HelpRegistry::GatedTopic setting(const char* id, const char* titleKey, const char* descriptionKey)
{
    HelpTopic t{QString::fromLatin1(id),
                QStringLiteral("info_outline"),
                0,
                QString::fromLatin1(titleKey),
                QString::fromLatin1(descriptionKey),
                kC,
                std::nullopt,
                std::nullopt,
                false};
    return {t, {}};
}

// The description key is the title key with "_desc" added: "help_ctx_library_tip_add" needs a
// second text, "help_ctx_library_tip_add_desc".
HelpTip tip(const char* icon, QRgb color, const char* titleKey)
{
    const QString key = QString::fromLatin1(titleKey);
    return {QString::fromLatin1(icon), QColor::fromRgb(color), key, key + QStringLiteral("_desc")};
}

} // namespace

// HelpController reads "id" and "ctaRoute" back from this map by name and compares whole maps to
// detect a changed list, so a renamed key has to be changed there too.
QVariantMap HelpTopic::toMap() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("codePoint"), codePoint},
            {QStringLiteral("titleKey"), titleKey},
            {QStringLiteral("descriptionKey"), descriptionKey},
            {QStringLiteral("from"), gradient.from},
            {QStringLiteral("to"), gradient.to},
            {QStringLiteral("horizontal"), gradient.horizontal},
            {QStringLiteral("ctaLabelKey"), ctaLabelKey.value_or(QString())},
            {QStringLiteral("ctaRoute"), ctaRoute.value_or(QString())},
            {QStringLiteral("showInHelpScreen"), showInHelpScreen}};
}

QVariantMap HelpTip::toMap() const
{
    return {{QStringLiteral("icon"), icon},
            {QStringLiteral("color"), color},
            {QStringLiteral("titleKey"), titleKey},
            {QStringLiteral("descriptionKey"), descriptionKey}};
}

// Four topics are drawn with icons of our own choosing: the font we bundle places other glyphs
// at the code points those icons have elsewhere.
const std::vector<HelpRegistry::GatedTopic>& HelpRegistry::all()
{
    // Built once and never altered, which keeps the pointers from findById() valid. The order of
    // the rows is the order of the cards on the help page. Ids must be unique, since a lookup
    // stops at the first match. The gates capture nothing and read the settings at each call, so
    // switching a module needs no rebuild of the table.
    static const std::vector<GatedTopic> topics{
        listed("add_book", "add_circle_outline", 0, kA, "help_cta_go_to_library", "/books"),
        listed("scan", "qr_code_scanner", 0, kB, "help_cta_scan", "/scan"),
        listed("external_search", "search", 0, kD, "help_cta_search_catalogs", "/search/external"),
        listed("organize_shelf", "sort", 0, kE, "help_cta_manage_shelves", "/shelves-management"),
        listed("reading_progress", "auto_stories", 0, kC, "help_cta_go_to_library", "/books"),
        listed("connect", "qr_code", 0, kD, "help_cta_go_to_network", "/network"),
        listed("lend", "import_contacts", 0, kA, "help_cta_go_to_library", "/books"),
        listed("requests", "swap_horiz", 0, kB, "help_cta_view_requests", "/requests"),
        listed("collections", "inventory_2", 0, kC, "help_cta_go_to_collections", "/collections",
               [](const ThemeProvider& s) { return s.collectionsEnabled(); }),
        listed("audio", "headphones", 0, kE, "help_cta_go_to_profile", "/profile",
               [](const ThemeProvider& s) { return s.audioEnabled(); }),
        listed("memory_game", "style", 0, kJ, "help_cta_play_memory", "/memory-game",
               [](const ThemeProvider& s) { return s.memoryGameEnabled(); }),
        listed("sliding_puzzle", "grid_view", 0, kH, "help_cta_play_puzzle", "/sliding-puzzle",
               [](const ThemeProvider& s) { return s.slidingPuzzleEnabled(); }),
        listed("hangman", "text_fields", 0, kG, "help_cta_play_hangman", "/hangman",
               [](const ThemeProvider& s) { return s.hangmanEnabled(); }),
        listed("device_sync", "devices", 0, kD, "help_cta_open_device_sync", "/device-pairing"),
        listed("import", "move_to_inbox", 0, kE, "help_cta_import", "/settings/migration-wizard"),
        listed("statistics", "bar_chart", 0, kG, "help_cta_go_to_stats", "/statistics"),
        listed("profile", "person_outline", 0, kF, "help_cta_profile", "/profile"),
        listed("data_privacy", "lock", 0, kF, "help_cta_go_to_profile", "/profile"),
        setting("quotes_module", "quotes_module", "quotes_module_help"),
        setting("gamification_module", "gamification_module", "gamification_module_help"),
        setting("games_module", "games_module", "games_module_help"),
        setting("network_gamification", "network_gamification", "network_gamification_help"),
        setting("share_gamification_stats", "share_gamification_stats",
                "share_gamification_stats_help"),
        setting("group_by_collections", "group_by_collections_title", "group_by_collections_help"),
        setting("commerce_module", "commerce_module", "commerce_module_help"),
        setting("speech_to_text", "speech_to_text_setting", "speech_to_text_setting_help"),
        setting("auto_approve_loans", "auto_approve_loans_title", "auto_approve_loans_help"),
        setting("enable_borrowing", "enable_borrowing_module", "enable_borrowing_module_help"),
        setting("allow_private_books", "settings_allow_private_books",
                "settings_allow_private_books_help"),
        setting("digital_formats", "module_digital_formats", "module_digital_formats_help"),
        setting("backup_export_catalog", "backup_export_catalog_title",
                "backup_export_catalog_help"),
        setting("backup_full", "backup_full_title", "backup_full_help"),
        setting("backup_restore_full", "backup_restore_full_title", "backup_restore_full_help"),
        setting("backup_restore_json", "backup_restore_title", "backup_restore_help"),
        setting("auto_backup", "settings_auto_backup", "settings_auto_backup_help"),
        setting("search_sources", "search_sources", "search_sources_help"),
        setting("password_setting", "password", "settings_password_help"),
        setting("two_factor_auth_setting", "two_factor_auth", "two_factor_auth_help"),
        setting("notif_enabled", "settings_notif_enabled", "notif_enabled_help"),
        setting("notif_connections", "settings_notif_connections", "notif_connections_help"),
        setting("notif_loans", "settings_notif_loans", "notif_loans_help"),
        setting("notif_discoveries", "settings_notif_discoveries", "notif_discoveries_help"),
    };
    return topics;
}

// Returns copies, so the caller may keep or change them. Of the 18 listed topics five have a gate:
// with all five modules off the result has 13 entries, with all on 18. The setting topics are left
// out in either case.
std::vector<HelpTopic> HelpRegistry::getAllForUser(const ThemeProvider& settings)
{
    std::vector<HelpTopic> shown;
    // The test for a missing gate must come before the call, as calling an empty std::function
    // throws std::bad_function_call.
    for (const GatedTopic& entry : all())
        if (entry.topic.showInHelpScreen && (!entry.gate || entry.gate(settings)))
            shown.push_back(entry.topic);
    return shown;
}

// Compares ids exactly, including case. The result points into the static table: the caller must
// not delete it, and gets null for an unknown id.
const HelpTopic* HelpRegistry::findById(const QString& id)
{
    for (const GatedTopic& entry : all())
        if (entry.topic.id == id)
            return &entry.topic;
    return nullptr;
}

// The name identifies a set, not the route: "network" and "discover" share the path "/network" and
// differ only in the query, so code that matches by route has to take the query into account.
const std::vector<HelpRegistry::PageHelpSet>& HelpRegistry::pageHelpSets()
{
    constexpr QRgb blue = 0xFF2196F3, green = 0xFF4CAF50, orange = 0xFFFF9800,
                   deepPurple = 0xFF673AB7;
    // Takes the tips by value and moves them into the set, so that the list built for each call is
    // not copied again here.
    auto set = [](const char* name, const char* route, const char* title, const char* content,
                  std::vector<HelpTip> tips) {
        return PageHelpSet{QString::fromLatin1(name), QString::fromLatin1(route),
                           QString::fromLatin1(title), QString::fromLatin1(content),
                           std::move(tips)};
    };
    // The last set borrows the texts that listed() derives from the id "add_book"; if that id
    // changes, the two keys here must follow. Its empty tip list is valid.
    static const std::vector<PageHelpSet> sets{
        set("dashboard", "/dashboard", "help_ctx_dashboard_title", "help_ctx_dashboard_content",
            {tip("insights", blue, "help_ctx_dashboard_tip_stats"),
             tip("menu_book", green, "help_ctx_dashboard_tip_reading")}),
        set("library", "/books", "help_ctx_library_title", "help_ctx_library_content",
            {tip("add_circle", blue, "help_ctx_library_tip_add"),
             tip("collections_bookmark", green, "help_ctx_library_tip_shelves"),
             tip("search", orange, "help_ctx_library_tip_search")}),
        set("settings", "/settings", "help_ctx_settings_title", "help_ctx_settings_content",
            {tip("toggle_on", blue, "help_ctx_settings_tip_modules"),
             tip("backup", green, "help_ctx_settings_tip_backup"),
             tip("search", orange, "help_ctx_settings_tip_sources")}),
        set("network", "/network", "help_ctx_network_title", "help_ctx_network_content",
            {tip("person_add", blue, "help_ctx_network_tip_add"),
             tip("library_books", green, "help_ctx_network_tip_browse"),
             tip("bookmark_add", orange, "help_ctx_network_tip_request")}),
        set("discover", "/network?tab=discover", "help_ctx_discover_title",
            "help_ctx_discover_content",
            {tip("swap_horiz", deepPurple, "help_ctx_discover_tip_unidirectional"),
             tip("library_books", green, "help_ctx_discover_tip_follow")}),
        // The add form explains itself with the help page's own topic.
        set("add_book", "/books/add", "help_topic_add_book", "help_desc_add_book", {}),
    };
    return sets;
}

// Looks a set up by name, not by route: "library" gives its texts and three tips, while "/books"
// gives an empty map. "add_book" gives a filled map whose tips are empty, so a caller can tell a
// page without tips from an unknown one. Name and route are not part of the result.
QVariantMap HelpRegistry::pageHelp(const QString& page)
{
    for (const PageHelpSet& entry : pageHelpSets()) {
        if (entry.name != page)
            continue;
        QVariantList tips;
        for (const HelpTip& t : entry.tips)
            tips << t.toMap();
        return {{QStringLiteral("titleKey"), entry.titleKey},
                {QStringLiteral("contentKey"), entry.contentKey},
                {QStringLiteral("tips"), tips}};
    }
    return {};
}

} // namespace vellumora
