// The settings page in the real root, offscreen: the search, the presets, a module switch, a
// theme tile and the backup actions, driven through their object names.

#include "app/ui/frame/app_scene_fixture.h"

#include "providers/theme_provider.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class SettingsScene : public AppScene
{
protected:
    void type(const QString& text)
    {
        QQuickItem* field = shown("settingsSearchField");
        ASSERT_NE(field, nullptr);
        field->setProperty("text", text);
        settle();
    }
};

TEST_F(SettingsScene, SearchOpensWhatItFindsAndTheRowsChangeTheSettings)
{
    startRoot();
    awaitTask(root_->router().go("/settings"));
    ASSERT_TRUE(waitUntil([&] { return shown("settingsScreen") && !shown("settingsLoading"); }));
    ASSERT_NE(shown("settingsPresets"), nullptr);
    EXPECT_NE(shown("settingsFooter"), nullptr);
    // Closed groups show their headers only.
    EXPECT_NE(shown("settingsGroupHeader_modules"), nullptr);
    EXPECT_EQ(shown("moduleSwitch_quotes_module"), nullptr);

    // A search that finds nothing says so; the presets step aside while searching.
    type("zzzz");
    EXPECT_EQ(shown("settingsPresets"), nullptr);
    EXPECT_EQ(shown("settingsGroup_modules"), nullptr);
    EXPECT_NE(shown("settingsNothingFound"), nullptr);

    // A hit on the MCP description alone opens the modules group on the MCP card only.
    type("read and manage");
    ASSERT_NE(shown("mcpCard"), nullptr);
    EXPECT_EQ(shown("moduleSwitch_quotes_module"), nullptr);
    EXPECT_EQ(shown("settingsGroup_theme"), nullptr);

    // Cleared: the presets are back and every group closed again.
    click("settingsSearchClear");
    ASSERT_NE(shown("settingsPresets"), nullptr);
    EXPECT_EQ(shown("mcpCard"), nullptr);

    click("settingsGroupHeader_modules");
    ASSERT_NE(shown("moduleSwitch_quotes_module"), nullptr);
    ThemeProvider& settings = root_->state().settings();
    const bool quotes = settings.quotesEnabled();
    click("moduleSwitch_quotes_module");
    EXPECT_TRUE(waitUntil([&] { return settings.quotesEnabled() != quotes; }));

    click("settingsGroupHeader_theme");
    click("themeTile_dark");
    EXPECT_TRUE(waitUntil([&] { return settings.themeStyle() == "dark"; }));

    click("settingsGroupHeader_backup");
    EXPECT_NE(shown("settingsFullBackup"), nullptr);
    EXPECT_NE(shown("settingsReset"), nullptr);
}

} // namespace
