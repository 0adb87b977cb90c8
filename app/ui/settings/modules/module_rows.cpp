/*
 * Holds the constant table that defines the modules group and the functions that read it. Each row
 * carries its text keys as plain strings and, where it has a switch, pointers to the ThemeProvider
 * members that read and write the setting. Rules are plain functions over the same provider, so a
 * row's visibility follows the settings at the moment it is asked. Callers walk the table through
 * moduleRows() or look up one row by id, then use switchValue() and searchKeys() on it. The table
 * itself never changes at run time.
 */
#include "ui/settings/modules/module_rows.h"

#include "providers/theme_provider.h"

#include <array>
#include <string_view>
#include <utility>

namespace vellumora {

namespace {

using Kind = ModuleRow::Kind;
using TP = ThemeProvider;

// Shared by the memory, puzzle and hangman rows. A rule only reads the settings, so a row it hides
// keeps its own stored value.
bool whileGames(const TP& s)
{
    return s.gamesEnabled();
}
// Both settings are needed: with gamification on but network discovery off, the network
// gamification row stays hidden.
bool whileNetworkGamificationPossible(const TP& s)
{
    return s.gamificationEnabled() && s.networkDiscoveryEnabled();
}
// Repeats the parent row's own rule because the stored parent value can still be true while that
// row is hidden. Without it, turning discovery off would hide the parent switch but leave the
// sharing row beneath it on the page.
bool whileNetworkGamification(const TP& s)
{
    return s.networkGamificationEnabled() && whileNetworkGamificationPossible(s);
}
bool whileCollections(const TP& s)
{
    return s.collectionsEnabled();
}
// Used for the private books row, which has no indent although it depends on another setting.
bool whileDiscovery(const TP& s)
{
    return s.networkDiscoveryEnabled();
}
bool whileNotifications(const TP& s)
{
    return s.notificationsEnabled();
}
// Ties the operation log entry to the viewer switch placed just above it in the table.
bool whileOperationLogViewer(const TP& s)
{
    return s.operationLogViewerEnabled();
}

// The other words a user may type for a row (a translated list of words), where the row's own
// texts miss the usual ones.
const char* moduleWordsKey(const char* id)
{
    // Keyed by row id, not by title key; the two are the same text for switches but differ for
    // some of the other rows. After renaming an id in the row table, rename it here too, or the
    // row silently loses its extra search words.
    static constexpr std::pair<const char*, const char*> kWords[] = {
        {"collections_module", "settings_words_collections"},
        {"enable_lending_module", "settings_words_lending"},
        {"enable_borrowing_module", "settings_words_borrowing"},
        {"games_module", "settings_words_games"},
        {"settings_notif_enabled", "settings_words_notifications"},
        {"settings_auto_backup", "settings_words_auto_backup"},
        {"commerce_module", "settings_words_commerce"},
        {"speech_to_text_setting", "settings_words_dictation"},
    };
    // Comparing through string_view compares the characters; two const char pointers would compare
    // addresses, which need not match for equal literals. The id must not be null.
    for (const auto& [row, words] : kWords)
        if (std::string_view(row) == id)
            return words;
    return nullptr;
}

// One key serves as both id and title, so findModuleRow() can find headings too. The remaining
// fields keep their defaults, which leaves a heading without a rule and outside the search filter.
constexpr ModuleRow moduleHeading(const char* key)
{
    return {Kind::Heading, key, key};
}
constexpr ModuleRow moduleTitle(const char* key)
{
    return {Kind::Title, key, key};
}
// The title doubles as the row's id, so changing a title key also changes what lookups and the
// words table must use. The defaults describe a plain switch: no rule, no indent, value shown as
// stored.
constexpr ModuleRow moduleSwitch(const char* title, const char* desc, const char* icon,
                                 const char* help, ModuleRow::Getter get, ModuleRow::Setter set,
                                 ModuleRow::Rule rule = nullptr, int indent = 0,
                                 bool negated = false)
{
    // The values follow the field order of ModuleRow, where negated comes before rule and indent,
    // unlike in the parameter list. The closing true makes every switch built here subject to the
    // search.
    return {Kind::Switch, title, title, desc, icon, help, get, set, negated, rule, indent, true};
}

// The order here is the order on the page, and ModuleRowsModel uses positions in this table as its
// row numbers. Ids must stay unique, because lookups stop at the first match. An indented row
// belongs under the switch its rule depends on: 16 for a direct child, 32 for the sharing row
// below network gamification. The two carousel rows pass true as their last argument because their
// settings say "hidden" while their switches say "shown". Cards and entries are written with named
// fields, so whatever they leave out, such as a setter or the search filter, takes the struct's
// default.
const std::array kModuleRows = {
    moduleHeading("modules_group_reading_fun"),
    moduleSwitch("quotes_module", "quotes_module_desc", "format_quote", "quotes_module",
                 &TP::quotesEnabled, &TP::setQuotesEnabled),
    moduleSwitch("gamification_module", "gamification_desc", "emoji_events", "gamification_module",
                 &TP::gamificationEnabled, &TP::setGamificationEnabled),
    moduleSwitch("games_module", "games_module_desc", "sports_esports", "games_module",
                 &TP::gamesEnabled, &TP::setGamesEnabled),
    moduleSwitch("memory_game_module", "memory_game_module_desc", "auto_stories", "memory_game",
                 &TP::memoryGameEnabled, &TP::setMemoryGameEnabled, whileGames, 16),
    moduleSwitch("sliding_puzzle_module", "sliding_puzzle_module_desc", "grid_view",
                 "sliding_puzzle", &TP::slidingPuzzleEnabled, &TP::setSlidingPuzzleEnabled,
                 whileGames, 16),
    moduleSwitch("hangman_module", "hangman_module_desc", "text_fields", "hangman",
                 &TP::hangmanEnabled, &TP::setHangmanEnabled, whileGames, 16),
    moduleSwitch("network_gamification", "network_gamification_desc", "leaderboard",
                 "network_gamification", &TP::networkGamificationEnabled,
                 &TP::setNetworkGamificationEnabled, whileNetworkGamificationPossible, 16),
    moduleSwitch("share_gamification_stats", "share_gamification_stats_desc", "share",
                 "share_gamification_stats", &TP::shareGamificationStats,
                 &TP::setShareGamificationStats, whileNetworkGamification, 32),

    moduleHeading("modules_group_content"),
    moduleSwitch("collections_module", "collections_module_desc", "collections_bookmark",
                 "collections", &TP::collectionsEnabled, &TP::setCollectionsEnabled),
    moduleSwitch("group_by_collections_title", "group_by_collections_desc", "auto_stories",
                 "group_by_collections", &TP::groupByCollections, &TP::setGroupByCollections,
                 whileCollections),
    moduleSwitch("carousel_own_lib_title", "carousel_own_lib_desc", "new_releases", nullptr,
                 &TP::carouselHiddenOwnLib, &TP::setCarouselHiddenOwnLib, nullptr, 0, true),
    moduleSwitch("carousel_peer_lib_title", "carousel_peer_lib_desc", "new_releases", nullptr,
                 &TP::carouselHiddenPeerLib, &TP::setCarouselHiddenPeerLib, nullptr, 0, true),
    moduleSwitch("commerce_module", "commerce_module_desc", "storefront", "commerce_module",
                 &TP::commerceEnabled, &TP::setCommerceEnabled),
    moduleSwitch("audio_module", "audio_module_desc", "headphones", "audio", &TP::audioEnabled,
                 &TP::setAudioEnabled),
    moduleSwitch("speech_to_text_setting", "speech_to_text_setting_desc", "mic", "speech_to_text",
                 &TP::speechToTextEnabled, &TP::setSpeechToTextEnabled),

    moduleHeading("modules_group_lending"),
    moduleSwitch("auto_approve_loans_title", "auto_approve_loans_desc", "auto_awesome",
                 "auto_approve_loans", &TP::autoApproveLoanRequests,
                 &TP::setAutoApproveLoanRequests),
    ModuleRow{.kind = Kind::LoanCard,
              .id = "loan_settings",
              .titleKey = "loan_duration_settings_title",
              .icon = "timer",
              .filtered = true},
    moduleSwitch("enable_borrowing_module", "borrowing_module_desc", "swap_horiz",
                 "enable_borrowing", &TP::canBorrowBooks, &TP::setCanBorrowBooks),
    moduleSwitch("enable_lending_module", "lending_module_desc", "handshake", "enable_lending",
                 &TP::canLendBooks, &TP::setCanLendBooks),
    moduleSwitch("settings_allow_private_books", "settings_allow_private_books_desc",
                 "visibility_off", "allow_private_books", &TP::allowPrivateBooks,
                 &TP::setAllowPrivateBooks, whileDiscovery),
    moduleSwitch("module_digital_formats", "module_digital_formats_desc", "tablet",
                 "digital_formats", &TP::digitalFormatsEnabled, &TP::setDigitalFormatsEnabled),

    moduleHeading("modules_group_advanced"),
    ModuleRow{.kind = Kind::McpCard,
              .id = "mcp_integration",
              .titleKey = "mcp_integration",
              .descKey = "mcp_description",
              .icon = "extension",
              .value = &TP::mcpEnabled,
              .setter = &TP::setMcpEnabled,
              .filtered = true},
    moduleTitle("settings_linked_devices"),
    ModuleRow{.kind = Kind::LinkedDevices,
              .id = "linked_devices",
              .titleKey = "settings_linked_devices",
              .descKey = "settings_linked_devices_desc",
              .icon = "devices",
              .helpTopic = "device_sync"},
    ModuleRow{.kind = Kind::LinkDevice,
              .id = "link_device",
              .titleKey = "link_device_entry_title",
              .descKey = "link_device_entry_desc",
              .icon = "install_desktop"},
    moduleSwitch("settings_auto_backup", "settings_auto_backup_desc", "backup", "auto_backup",
                 &TP::autoBackupEnabled, &TP::setAutoBackupEnabled),
    moduleTitle("settings_notifications"),
    moduleSwitch("settings_notif_enabled", "settings_notif_enabled_desc", "notifications_none",
                 "notif_enabled", &TP::notificationsEnabled, &TP::setNotificationsEnabled),
    moduleSwitch("settings_notif_connections", "settings_notif_connections_desc", "people_outline",
                 "notif_connections", &TP::notifConnectionsEnabled, &TP::setNotifConnectionsEnabled,
                 whileNotifications),
    moduleSwitch("settings_notif_loans", "settings_notif_loans_desc", "menu_book", "notif_loans",
                 &TP::notifLoansEnabled, &TP::setNotifLoansEnabled, whileNotifications),
    moduleSwitch("settings_notif_discoveries", "settings_notif_discoveries_desc", "explore",
                 "notif_discoveries", &TP::notifDiscoveriesEnabled, &TP::setNotifDiscoveriesEnabled,
                 whileNotifications),
    moduleTitle("settings_developer_tools"),
    moduleSwitch("module_operation_log_viewer", "module_operation_log_desc", "receipt_long",
                 nullptr, &TP::operationLogViewerEnabled, &TP::setOperationLogViewerEnabled),
    ModuleRow{.kind = Kind::OperationLog,
              .id = "operation_log",
              .titleKey = "admin_operation_log_title",
              .icon = "terminal",
              .rule = whileOperationLogViewer,
              .indent = 16},
    ModuleRow{.kind = Kind::Taxonomy,
              .id = "enable_taxonomy",
              .titleKey = "enable_taxonomy",
              .descKey = "enable_taxonomy_desc",
              .icon = "account_tree"},
};

} // namespace

QStringList ModuleRow::searchKeys() const
{
    // The card stands for several controls, so it lists the labels of each of them plus the
    // lending words; a search for the reminder label finds the card although that text is not its
    // title.
    if (kind == Kind::LoanCard)
        return {QStringLiteral("loan_duration_settings_title"),
                QStringLiteral("loan_duration_default_label"),
                QStringLiteral("loan_duration_per_book_toggle"),
                QStringLiteral("loan_reminder_days_label"),
                QStringLiteral("settings_words_lending")};
    // The title key is required here, while the description and the extra words are optional. For
    // games_module the result is games_module, games_module_desc and settings_words_games; for
    // quotes_module it is just the first two kinds.
    QStringList keys{QString::fromLatin1(titleKey)};
    if (descKey)
        keys << QString::fromLatin1(descKey);
    if (const char* words = moduleWordsKey(id))
        keys << QString::fromLatin1(words);
    return keys;
}

bool ModuleRow::switchValue(const ThemeProvider& settings) const
{
    // Rows without a getter, such as headings and the loan card, report false before negation is
    // considered.
    if (!value)
        return false;
    const bool stored = (settings.*value)();
    // For a carousel row, a stored "hidden" of true shows the switch as off. storedValue() applies
    // the same inversion on the way back, so the two must be changed together.
    return negated ? !stored : stored;
}

std::span<const ModuleRow> moduleRows()
{
    // The span refers to a table with static storage, so it and pointers into it stay valid while
    // the program runs.
    return kModuleRows;
}

const ModuleRow* findModuleRow(const QString& id)
{
    // Compares the whole id, case included. The loop variable must stay a reference, since the
    // address of a copy would dangle after the return.
    for (const ModuleRow& row : kModuleRows)
        if (id == QLatin1String(row.id))
            return &row;
    return nullptr;
}

} // namespace vellumora
