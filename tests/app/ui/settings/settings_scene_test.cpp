// The settings page in the real root, offscreen: the search, the presets, a module switch, a
// theme tile and the backup actions, driven through their object names.

#include "app/ui/frame/app_scene_fixture.h"

#include "providers/theme_provider.h"
#include "services/auth_service.h"
#include "services/translation_service.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class SettingsScene : public AppScene
{
protected:
    QString tr(const char* key) const
    {
        return TranslationService::translate(root_->state().settings().locale(),
                                             QString::fromLatin1(key));
    }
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

namespace {

TEST_F(SettingsScene, AccountAndBackupGroupsSetAPasswordAndOfferEachAction)
{
    startRoot();
    awaitTask(root_->router().go("/settings"));
    ASSERT_TRUE(waitUntil([&] { return shown("settingsScreen") && !shown("settingsLoading"); }));
    EXPECT_EQ(shown("settingsLogout"), nullptr) << "no password, no logout";
    EXPECT_NE(shown("settingsReset"), nullptr);

    click("settingsGroupHeader_backup");
    for (const char* row : {"settingsExportCatalog", "settingsFullBackup", "settingsRestoreArchive",
                            "settingsRestoreCatalog"})
        EXPECT_NE(shown(row), nullptr) << row;
    EXPECT_EQ(shown("settingsRollback"), nullptr) << "no restore, no rollback point";
    click("settingsGroupHeader_content");
    EXPECT_NE(shown("settingsImportBookList"), nullptr);
    click("settingsShelfManagement");
    EXPECT_TRUE(waitUntil([&] { return root_->router().location() == "/shelves-management"; }));
    // Once a password is set, the next route change asks for it: the shelves come first.
    awaitTask(root_->router().go("/settings"));
    ASSERT_TRUE(waitUntil([&] { return shown("settingsScreen") && !shown("settingsLoading"); }));

    click("settingsGroupHeader_account");
    QQuickItem* state = shown("settingsPasswordState");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->property("text").toString(), tr("not_set"));
    // Without a core the page talks HTTP: the server's hint and its two-factor row, off.
    EXPECT_EQ(shown("settingsPasswordHint")->property("text").toString(),
              tr("password_hint_server"));
    QQuickItem* twoFactor = shown("settingsTwoFactorRow");
    ASSERT_NE(twoFactor, nullptr);
    EXPECT_EQ(twoFactor->property("subtitle").toString(), tr("disabled"));
    ASSERT_NE(shown("settingsRecoveryRow"), nullptr);

    click("settingsPasswordChange");
    // (The dialog is a popup: its fields say whether it shows.)
    ASSERT_TRUE(waitUntil([&] { return shown("passwordNew") != nullptr; }));
    EXPECT_EQ(shown("passwordCurrent"), nullptr) << "no current password to ask for";
    shown("passwordNewInput")->setProperty("text", "abc");
    shown("passwordConfirmInput")->setProperty("text", "abc");
    click("passwordSave");
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* error = shown("passwordError");
        return error && error->property("text").toString() == tr("password_too_short");
    }));
    shown("passwordNewInput")->setProperty("text", "abcd");
    shown("passwordConfirmInput")->setProperty("text", "abcd");
    click("passwordSave");
    ASSERT_TRUE(waitUntil([&] { return shown("passwordNew") == nullptr; }));
    EXPECT_TRUE(waitUntil(
        [&] { return shown("settingsPasswordState")->property("text").toString() == "********"; }));
    EXPECT_NE(shown("settingsLogout"), nullptr);
    EXPECT_TRUE(awaitTask(AuthService().verifyPassword(QStringLiteral("abcd"))));

    // Opened again, the dialog asks for the current password and has emptied its fields.
    click("settingsPasswordChange");
    ASSERT_TRUE(waitUntil([&] { return shown("passwordCurrent") != nullptr; }));
    EXPECT_TRUE(shown("passwordNewInput")->property("text").toString().isEmpty());
    EXPECT_NE(shown("passwordRemove"), nullptr);
    click("passwordCancel");
    ASSERT_TRUE(waitUntil([&] { return shown("passwordNew") == nullptr; }));
}

} // namespace
