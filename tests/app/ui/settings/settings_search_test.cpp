// The settings page's search: which groups a typed text finds in the interface language, when
// the groups open and close, and which rows of the modules group take room.

#include "app/ui/settings/settings_page_fixture.h"

#include "ui/elements/sheets/sheet_host.h"
#include "ui/settings/modules/loan_settings_editor.h"
#include "ui/settings/modules/module_rows.h"
#include "ui/settings/page/settings_search_index.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The ids of the modules group's rows that take room, in page order.
QStringList shownModuleRows(const SettingsController& c)
{
    QStringList out;
    for (const ModuleRow& row : moduleRows())
        if (c.modules()->shown(QString::fromLatin1(row.id)))
            out << QString::fromLatin1(row.id);
    return out;
}

const QStringList kHeadings = {"modules_group_reading_fun", "modules_group_content",
                               "modules_group_lending",     "modules_group_advanced",
                               "settings_linked_devices",   "settings_notifications",
                               "settings_developer_tools"};

TEST_F(SettingsPageTest, SearchFindsGroupsByTheirTextsInTheInterfaceLanguage)
{
    struct Case
    {
        const char* language;
        QString query;
        QStringList shown;
    };
    // The account group needs the application's sheets, which this page has none of.
    const QStringList built = {"content", "backup",  "theme",         "languages",
                               "modules", "network", "search_sources"};
    const std::vector<Case> cases = {
        {"fr", "", built},
        {"en", "", built},
        // One letter: only the groups holding it.
        {"fr", "j", {"backup", "languages", "modules", "network"}},
        {"en", "x", {"content", "backup", "theme", "network"}},
        // Spaces are searched as typed: one finds every text of two words, three find none.
        {"fr", " ", built},
        {"fr", "   ", {}},
        {"en", "   ", {}},
        // Accents count and case does not; the other language's words find nothing.
        {"fr", "jeu", {"modules"}},
        {"fr", "prêt", {"backup", "modules"}},
        {"fr", "PRÊT", {"backup", "modules"}},
        {"fr", "pret", {}},
        {"en", "prêt", {}},
        {"en", "read and manage", {"modules"}},
        // The languages and network groups by their headings' texts.
        {"fr", "pays", {"languages", "network"}},
        {"fr", "annuaire", {"languages", "network"}},
        {"en", "mailbox", {"network"}},
        // Every setting by its own words, and by the other words people type for it.
        {"en", "dark", {"theme"}},
        {"en", "theme", {"theme"}},
        {"en", "text size", {"theme"}},
        {"fr", "sombre", {"theme"}},
        {"fr", "taille du texte", {"theme"}},
        {"en", "collection", {"modules"}},
        {"en", "excel", {"content"}},
        {"en", "isbn", {"search_sources"}},
    };
    SettingsController& c = open();
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.language) + " \"" + k.query.toStdString() + "\"");
        if (QLatin1String(k.language) == QLatin1String("fr"))
            french();
        else
            awaitTask(settings->setLocale(AppLocale{QStringLiteral("en"), {}}));
        c.setQuery(k.query);
        EXPECT_EQ(shownGroups(), k.shown);
        EXPECT_EQ(c.searching(), !k.query.isEmpty()) << "the presets show only without a search";
        EXPECT_EQ(c.nothingFound(), k.shown.isEmpty());
        for (const QString& id : k.shown)
            EXPECT_EQ(c.groupExpanded().value(id).toBool(), !k.query.isEmpty()) << id.toStdString();
        c.setQuery(QString());
    }
}

TEST_F(SettingsPageTest, TheAccountGroupIsFoundOnlyByTheRowsItShowsInTheMode)
{
    // The two-factor row is shown only with a server: in bridge mode its words lead nowhere.
    struct Case
    {
        const char* language;
        QString query;
        bool http;
        bool bridge;
    };
    const std::vector<Case> cases = {
        {"en", "2fa", true, false},         {"en", "two-factor", true, false},
        {"en", "authenticat", true, false}, {"fr", "double authentification", true, false},
        {"en", "password", true, true},     {"fr", "mot de passe", true, true},
        {"en", "recovery", true, true},
    };
    SheetHost pageSheets;
    sheets = &pageSheets;
    for (const bool bridge : {false, true}) {
        bridgeMode = bridge;
        SettingsController& c = open();
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(bridge ? "bridge " : "http ") + k.language + " \"" +
                         k.query.toStdString() + "\"");
            if (QLatin1String(k.language) == QLatin1String("fr"))
                french();
            else
                awaitTask(settings->setLocale(AppLocale{QStringLiteral("en"), {}}));
            c.setQuery(k.query);
            EXPECT_EQ(shownGroups().contains("account"), bridge ? k.bridge : k.http);
            c.setQuery(QString());
        }
        // The two-factor row's own title, in the interface language.
        c.setQuery(tr("two_factor_auth").toLower());
        EXPECT_EQ(shownGroups().contains("account"), !bridge);
        c.setQuery(QString());
        controller.reset();
    }
}

TEST_F(SettingsPageTest, GroupsOpenWhenASearchStartsAndCloseWhenItEnds)
{
    french();
    SettingsController& c = open();
    EXPECT_TRUE(openGroups().isEmpty());

    c.setGroupExpanded("theme", true);
    EXPECT_EQ(openGroups(), QStringList{"theme"});

    // Typing opens every group; what the user closes then stays closed while the search goes on.
    c.setQuery("j");
    EXPECT_EQ(openGroups().size(), int(c.search().groups().size()));
    c.setGroupExpanded("modules", false);
    c.setQuery("je");
    c.setQuery("jeu");
    EXPECT_FALSE(c.groupExpanded().value("modules").toBool());

    // Clearing closes them all, the next search opens them all again.
    c.setQuery("");
    EXPECT_TRUE(openGroups().isEmpty());
    c.setQuery("jeu");
    EXPECT_TRUE(c.groupExpanded().value("modules").toBool());
}

TEST_F(SettingsPageTest, RowsOfTheModulesGroupTakeRoomOnlyWhenTheSearchFindsThem)
{
    awaitTask(settings->setOperationLogViewerEnabled(true));
    SettingsController& c = open();
    awaitTask(c.loans()->load()); // fails without a core, and counts as loaded
    ASSERT_TRUE(c.loans()->loaded());

    // Nothing searched: every row whose rule holds (network rows need discovery, which is off).
    QStringList all;
    for (const ModuleRow& row : moduleRows())
        all << QString::fromLatin1(row.id);
    for (const char* hidden : {"network_gamification", "share_gamification_stats",
                               "group_by_collections_title", "settings_allow_private_books"})
        all.removeAll(QString::fromLatin1(hidden));
    EXPECT_EQ(shownModuleRows(c), all);

    // A hit on the MCP description alone: the headings, the entries, the hierarchical switch and
    // the MCP card; every module switch and the loan card give up their room.
    c.setQuery("read and manage");
    const QStringList mcpOnly =
        kHeadings.mid(0, 4) + QStringList{"mcp_integration",        "settings_linked_devices",
                                          "linked_devices",         "link_device",
                                          "settings_notifications", "settings_developer_tools",
                                          "operation_log",          "enable_taxonomy"};
    EXPECT_EQ(shownModuleRows(c), mcpOnly);

    // The entries show only once the application has their screens.
    screensBuilt = false;
    c.setQuery("");
    EXPECT_FALSE(c.modules()->shown("linked_devices"));
    EXPECT_FALSE(c.modules()->shown("link_device"));
    EXPECT_FALSE(c.modules()->shown("operation_log"));

    // French "jeu": the games and the memory game; with games off, the memory game goes too.
    french();
    c.setQuery("jeu");
    QStringList found = shownModuleRows(c);
    for (const QString& heading : kHeadings)
        found.removeAll(heading);
    found.removeAll("enable_taxonomy");
    EXPECT_EQ(found, (QStringList{"games_module", "memory_game_module"}));
    awaitTask(settings->setGamesEnabled(false));
    EXPECT_FALSE(c.modules()->shown("memory_game_module"));
    EXPECT_TRUE(c.modules()->shown("games_module"));

    // "prêt" finds the lending rows and the loan card.
    c.setQuery("prêt");
    EXPECT_TRUE(c.modules()->shown("loan_settings"));
    EXPECT_TRUE(c.modules()->shown("enable_lending_module"));
    EXPECT_FALSE(c.modules()->shown("quotes_module"));
}

TEST(SettingsSearchIndex, UntranslatedKeysMatchTheirOwnTextAndTextsAreReadOncePerLanguage)
{
    std::map<QString, int> reads;
    const auto table = [&reads](const char* language) {
        return [&reads, language](const QString& key) {
            ++reads[QString::fromLatin1(language)];
            if (key == QLatin1String("greeting"))
                return QString::fromLatin1(language == std::string("fr") ? "Bonjour" : "Hello");
            return key; // no translation
        };
    };
    SettingsSearchIndex index({{"g", "greeting", "icon", {"greeting", "zz_unknown_setting"}, true},
                               {"later", "later", "icon", {"greeting"}, false}});
    index.setLanguage("fr", table("fr"));
    index.setQuery("bonj");
    EXPECT_TRUE(index.groupShown("g"));
    EXPECT_FALSE(index.groupShown("later")) << "a group still to come never shows";
    index.setQuery("unknown_set");
    EXPECT_TRUE(index.groupShown("g"));
    index.setQuery("hello");
    EXPECT_FALSE(index.groupShown("g"));
    EXPECT_EQ(reads["fr"], 2);

    index.setLanguage("en", table("en"));
    EXPECT_TRUE(index.groupShown("g"));
    index.setLanguage("fr", table("fr"));
    index.setQuery("bonj");
    EXPECT_TRUE(index.groupShown("g"));
    EXPECT_EQ(reads["fr"], 2) << "French was read already";
    EXPECT_EQ(reads["en"], 1);
}

} // namespace
