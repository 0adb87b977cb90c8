// What the settings page's rows show and do without a core: the module rows against the store,
// the presets, the appearance choices, hierarchical shelves, the MCP configuration and the entries.

#include "app/ui/settings/settings_page_fixture.h"

#include "ui/settings/appearance/settings_appearance.h"

#include <QCoro/QCoroTimer>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Runs the page's controller against a real settings store and reads the outcome where it lands:
// the module rows, the preferences, the snack bar, the clipboard or the recorded routes. Each test
// of the page calls open() once its settings or server are in place, as the controller is built
// from them there. The row cases start from the defaults below, and each names just the fields
// that matter to it. Tasks are awaited where the controller offers an awaitable call, and polled
// where it starts the work and returns.
struct StoreState
{
    bool games = true;
    bool gamification = true;
    bool discovery = false;
    bool networkGamification = true;
    bool collections = false;
    bool notifications = true;
};

// Writes all six options, including those a case leaves at their default, so that nothing carries
// over from the case before. Each write is awaited, so the rows can be read as soon as this
// returns.
void applyState(ThemeProvider& s, const StoreState& state)
{
    awaitTask(s.setGamesEnabled(state.games));
    awaitTask(s.setGamificationEnabled(state.gamification));
    awaitTask(s.setNetworkDiscoveryEnabled(state.discovery));
    awaitTask(s.setNetworkGamificationEnabled(state.networkGamification));
    awaitTask(s.setCollectionsEnabled(state.collections));
    awaitTask(s.setNotificationsEnabled(state.notifications));
}

TEST_F(SettingsPageTest, ModuleRowsShowByTheStoreAndWriteWhatTheirSwitchMeans)
{
    SettingsController& c = open();
    struct Shown
    {
        StoreState state;
        const char* row;
        bool shown;
    };
    // Rows may depend on more than one option. With discovery on and gamification off,
    // "network_gamification" stays hidden although networkGamification is true by default: it
    // takes both of the first two.
    const std::vector<Shown> shownCases = {
        {{.games = false}, "memory_game_module", false},
        {{.games = false}, "hangman_module", false},
        {{.games = true}, "sliding_puzzle_module", true},
        {{.discovery = false}, "network_gamification", false},
        {{.discovery = true}, "network_gamification", true},
        {{.gamification = false, .discovery = true}, "network_gamification", false},
        {{.discovery = true, .networkGamification = false}, "share_gamification_stats", false},
        {{.discovery = true, .networkGamification = true}, "share_gamification_stats", true},
        {{.discovery = false}, "settings_allow_private_books", false},
        {{.discovery = true}, "settings_allow_private_books", true},
        {{.collections = false}, "group_by_collections_title", false},
        {{.collections = true}, "group_by_collections_title", true},
        {{.notifications = false}, "settings_notif_loans", false},
        {{.notifications = true}, "settings_notif_discoveries", true},
    };
    for (const Shown& k : shownCases) {
        SCOPED_TRACE(k.row);
        applyState(*settings, k.state);
        EXPECT_EQ(c.modules()->shown(k.row), k.shown);
    }

    struct Toggle
    {
        const char* row;
        bool switchTo;
        // The preferences expected after the switch, by key. They are listed apart from shownValue
        // because a row may store the opposite of what it shows, or write several keys.
        std::vector<std::pair<const char*, bool>> stored;
        bool shownValue;
    };
    // Back to the defaults, then one game off while games as a whole are on. The "games_module"
    // case that switches on must therefore change hangman too, not just the main option.
    applyState(*settings, {});
    awaitTask(settings->setHangmanEnabled(false));
    const std::vector<Toggle> toggles = {
        // The carousels' switches show "not hidden" and store the opposite.
        {"carousel_own_lib_title", false, {{"carousel_hidden_own_lib", true}}, false},
        {"carousel_peer_lib_title", false, {{"carousel_hidden_peer_lib", true}}, false},
        {"carousel_peer_lib_title", true, {{"carousel_hidden_peer_lib", false}}, true},
        // Games switch all three games, whatever each was.
        {"games_module",
         true,
         {{"gamesEnabled", true},
          {"memoryGameEnabled", true},
          {"slidingPuzzleEnabled", true},
          {"hangmanEnabled", true}},
         true},
        {"games_module",
         false,
         {{"gamesEnabled", false},
          {"memoryGameEnabled", false},
          {"slidingPuzzleEnabled", false},
          {"hangmanEnabled", false}},
         false},
        {"quotes_module", false, {{"quotesEnabled", false}}, false},
        {"settings_notif_loans", false, {{"notifLoansEnabled", false}}, false},
        {"mcp_integration", true, {{"mcpEnabled", true}}, true},
    };
    // The cases share one store and run in order, so each starts from what the last one left. The
    // peer carousel is hidden by one case and shown again by the next.
    for (const Toggle& k : toggles) {
        SCOPED_TRACE(std::string(k.row) + (k.switchTo ? " on" : " off"));
        awaitTask(c.toggleModuleNow(k.row, k.switchTo));
        for (const auto& [key, value] : k.stored)
            EXPECT_EQ(prefs().getBool(key), value) << key;
        EXPECT_EQ(c.modules()->value(k.row), k.shownValue);
    }
    // What the sequence leaves behind: games were last switched off, which hides the row of a
    // single game, and the MCP switch was last turned on.
    EXPECT_FALSE(c.modules()->shown("memory_game_module"));
    EXPECT_TRUE(c.mcpEnabled());
}

// A link whose module list takes a while to reach the core, as a preset's setters wait on it.
struct SlowModulesLink : QuietSettingsLink
{
    // Sleeping hands control back to the event loop, so a preset is still under way when
    // applyPreset() returns and the test can see it running.
    QCoro::Task<void> sendEnabledModules(QStringList) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
};

TEST_F(SettingsPageTest, APresetRunsAloneThenSaysSo)
{
    // Replaces the fixture's settings before open(), which hands *settings to the controller.
    // Replacing them later would leave the controller with a destroyed object.
    settings = std::make_unique<ThemeProvider>(prefs(), AppLocale{"en", "US"},
                                               std::make_unique<SlowModulesLink>());
    awaitTask(settings->loadSettings());
    SettingsController& c = open();

    c.applyPreset("librarian");
    EXPECT_TRUE(c.presetRunning());
    c.applyPreset("reader"); // a second tap meanwhile does nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.presetRunning(); }, 5000));
    // Leaves time for a second preset to write its values, had the tap on "reader" been queued
    // rather than dropped. The checks below would then see values other than the librarian's.
    QTest::qWait(50);
    EXPECT_FALSE(settings->gamificationEnabled());
    EXPECT_FALSE(settings->quotesEnabled());
    EXPECT_TRUE(settings->collectionsEnabled());
    EXPECT_TRUE(settings->inventoryStatusesEnabled());
    EXPECT_FALSE(settings->canBorrowBooks());
    EXPECT_EQ(snacks.message(), tr("settings_preset_applied") + ": " + tr("preset_librarian"));
    // The message has at most two seconds left to show; the wait above can only shorten that.
    EXPECT_LE(snacks.deadline() - QDateTime::currentMSecsSinceEpoch(), 2000);

    // An unknown name changes nothing and says nothing.
    snacks.hide();
    awaitTask(c.applyPresetNow("collector"));
    EXPECT_FALSE(snacks.showing());
}

TEST(SettingsAppearance, TheTextSizeShownIsTheNearestStepTiesGoingToTheSmaller)
{
    const std::vector<std::pair<double, int>> cases = {
        {0.5, 0}, {0.85, 0}, {0.925, 0}, {0.95, 1}, {1.0, 1},  {1.05, 1}, {1.075, 1},
        {1.1, 2}, {1.15, 2}, {1.225, 2}, {1.3, 3},  {1.35, 3}, {1.4, 4},  {2.0, 4},
    };
    for (const auto& [factor, step] : cases)
        EXPECT_EQ(settings_appearance::nearestTextSizeStep(factor), step) << factor;
    EXPECT_EQ(settings_appearance::textSizeLabelKey(0), "text_size_small");
    EXPECT_EQ(settings_appearance::textSizeLabelKey(1), "text_size_default");
    EXPECT_EQ(settings_appearance::textSizeLabelKey(3), "text_size_large");
}

TEST_F(SettingsPageTest, AppearanceChoicesApplyAtOnce)
{
    // Written straight to the preferences because no step has this factor. It is halfway between
    // 1.0 and 1.15, so step 1 is shown while the stored 1.075 stays as it was.
    prefs().setDouble("textScaleFactor", 1.075);
    awaitTask(settings->loadSettings());
    SettingsController& c = open();
    EXPECT_EQ(c.textSizeStep(), 1);
    EXPECT_EQ(c.textSizeLabelKey(), "text_size_default");
    EXPECT_EQ(settings->textScaleFactor(), 1.075) << "showing a step stores nothing";

    // Choosing a step, unlike showing one, stores its exact factor. Step 4 has the same label as
    // step 3.
    c.chooseTextSizeStep(4);
    EXPECT_EQ(prefs().getDouble("textScaleFactor"), 1.4);
    EXPECT_EQ(c.textSizeLabelKey(), "text_size_large");

    c.chooseTheme("dark");
    EXPECT_EQ(prefs().getString("themeStyle"), "dark");
    // Gathers every selected tile, so the check fails on a second selected tile as well as on a
    // wrong one.
    QStringList selected;
    for (const QVariant& tile : c.themeTiles())
        if (tile.toMap()["selected"].toBool())
            selected << tile.toMap()["id"].toString();
    EXPECT_EQ(selected, QStringList{"dark"});
    c.chooseTheme("sepia"); // no such theme: no tile is selected
    for (const QVariant& tile : c.themeTiles())
        EXPECT_FALSE(tile.toMap()["selected"].toBool());

    c.chooseBottomNav(false);
    EXPECT_EQ(prefs().getBool("bottomNavEnabled"), false);
    EXPECT_FALSE(c.bottomNavEnabled());
}

TEST_F(SettingsPageTest, HierarchicalShelvesAskForARestartEachTime)
{
    SettingsController& c = open();
    for (const bool on : {true, false}) {
        snacks.hide();
        c.setHierarchicalTags(on);
        // This is the fixture's own flag, whose address open() gave the controller. The choice
        // must reach it, the preference and the row alike, in both directions.
        EXPECT_EQ(hierarchicalTags, on);
        EXPECT_EQ(prefs().getBool("enableHierarchicalTags"), on);
        EXPECT_EQ(c.modules()->value("enable_taxonomy"), on);
        EXPECT_EQ(snacks.message(), tr("restart_required_for_changes"));
    }
}

TEST_F(SettingsPageTest, TheMcpConfigurationGoesToTheClipboard)
{
    // The handler captures both by reference, so the test changes the next reply by assigning to
    // them. They are declared before the server and so outlive it.
    int status = 200;
    std::string body = "{}";
    LoopbackServer server([&](httplib::Server& s) {
        s.Get("/api/integrations/mcp-config", [&](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
    });
    SettingsController& c = open(server.base());

    // Without "config_json": an empty configuration.
    awaitTask(c.copyMcpConfigNow());
    EXPECT_EQ(clipboard, "{}");
    EXPECT_EQ(snacks.kind(), "success");
    EXPECT_EQ(snacks.message(), tr("mcp_config_copied"));

    // The value of "config_json" is itself JSON text inside a string. The clipboard gets that text
    // with the escapes resolved, not the object around it.
    body = R"({"config_json": "{\"mcpServers\": {}}"})";
    awaitTask(c.copyMcpConfigNow());
    EXPECT_EQ(clipboard, R"({"mcpServers": {}})");

    // A marker that shows whether a failed request touches the clipboard: it must still be there
    // after the 500.
    clipboard = "kept";
    status = 500;
    LogCapture log;
    awaitTask(c.copyMcpConfigNow());
    EXPECT_EQ(clipboard, "kept");
    EXPECT_EQ(snacks.kind(), "error");
    EXPECT_TRUE(snacks.message().startsWith("Error fetching configuration: "))
        << snacks.message().toStdString();
    EXPECT_EQ(log.startingWith("Error fetching MCP config: ").size(), 1);
}

TEST_F(SettingsPageTest, EntriesOpenTheirPagesAndTheFooterNamesTheBuild)
{
    SettingsController& c = open();
    c.openLinkedDevices();
    c.openLinkDevice();
    c.openOperationLog();
    // The recorded lists tell the two ways of navigating apart: the device pages are pushed in
    // call order, whereas the operation log is reached through the other callback.
    EXPECT_EQ(pushed, (QStringList{"/device-pairing", "/profile/link-device"}));
    EXPECT_EQ(went, QStringList{"/operation-log"});
    // The footer puts the name and a "v" before the version text that open() passed in.
    EXPECT_EQ(c.footer(), "Vellumora v2.3.1 (45)");
}

} // namespace
