// The settings' backup group, its dialogs and the migration wizard in the real root, offscreen.

#include "app/services/api/api_service_fixture.h"
#include "app/ui/frame/app_scene_fixture.h"

#include "services/api/api_service.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Works the settings' backup dialogs and the migration wizard through object names in the
// offscreen root. Each test starts the root, goes to a route, waits for an item to appear, then
// clicks it and reads properties of what is shown. Waits are asserted, so a test stops there
// instead of clicking an item that never came. The loopback server lives as long as the fixture
// and answers with an empty library; the migration test alone points the API at it.
class BackupScenes : public AppScene
{
protected:
    BackupScenes()
        : server_([](httplib::Server& s) {
              // The two replies differ in shape: books come as an object around an array, tags as
              // a bare array.
              s.Get("/api/books", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content(R"({"books": []})", "application/json");
              });
              s.Get("/api/books/tags", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content("[]", "application/json");
              });
          })
    {
    }
    // Sets the property instead of typing keys, then settles so that bindings have caught up
    // before the next expectation. A failed assertion returns from this helper, not from the test.
    void setText(const char* name, const QString& text)
    {
        QQuickItem* field = shown(name);
        ASSERT_NE(field, nullptr) << name;
        field->setProperty("text", text);
        settle();
    }
    // An item that is not shown counts as disabled, so a false result means something only after a
    // wait has found the item.
    bool enabled(const char* name) const
    {
        QQuickItem* item = shown(name);
        return item && item->isEnabled();
    }

    LoopbackServer server_;
};

TEST_F(BackupScenes, MigrationWizardOffersTheImportAndTheShelfManager)
{
    startRoot();
    // Set before the route opens, so that requests from the page go to the loopback server.
    root_->state().api().setBaseUrl(server_.base());
    awaitTask(root_->router().go("/settings/migration-wizard"));
    ASSERT_TRUE(waitUntil([&] { return shown("migrationCsvCard") != nullptr; }));
    click("migrationShelvesCard");
    ASSERT_TRUE(waitUntil([&] { return root_->router().location() == "/shelves-management"; }));
}

TEST_F(BackupScenes, FullBackupDialogWantsTheSecretTwiceAndForgetsIt)
{
    startRoot();
    awaitTask(root_->router().go("/settings"));
    ASSERT_TRUE(waitUntil([&] { return shown("settingsGroupHeader_backup") != nullptr; }));
    click("settingsGroupHeader_backup");
    ASSERT_TRUE(waitUntil([&] { return shown("settingsFullBackup") != nullptr; }));
    click("settingsFullBackup");
    ASSERT_TRUE(waitUntil([&] { return shown("fullBackupExport") != nullptr; }));
    EXPECT_FALSE(enabled("fullBackupExport"));

    // Both fields hold the same five characters, so a difference between them cannot be what keeps
    // the export off here.
    setText("fullBackupSecretInput", "short");
    setText("fullBackupConfirmInput", "short");
    EXPECT_FALSE(enabled("fullBackupExport"));
    ASSERT_NE(shown("fullBackupProblem"), nullptr);

    setText("fullBackupSecretInput", "correct horse");
    EXPECT_FALSE(enabled("fullBackupExport")); // the confirmation differs
    setText("fullBackupConfirmInput", "correct horse");
    EXPECT_TRUE(enabled("fullBackupExport"));

    click("fullBackupCancel");
    // The closed dialog must be gone first, or the wait after reopening could find the old input
    // field.
    ASSERT_TRUE(waitUntil([&] { return shown("fullBackupExport") == nullptr; }));
    // Opened again, the dialog starts empty.
    click("settingsFullBackup");
    ASSERT_TRUE(waitUntil([&] { return shown("fullBackupSecretInput") != nullptr; }));
    EXPECT_EQ(shown("fullBackupSecretInput")->property("text").toString(), QString());
    click("fullBackupCancel");
}

TEST_F(BackupScenes, ResetDialogOffersThreeLevels)
{
    startRoot();
    awaitTask(root_->router().go("/settings"));
    ASSERT_TRUE(waitUntil([&] { return shown("settingsGroupHeader_backup") != nullptr; }));
    click("settingsGroupHeader_backup");
    ASSERT_TRUE(waitUntil([&] { return shown("settingsReset") != nullptr; }));
    click("settingsReset");
    ASSERT_TRUE(waitUntil([&] { return shown("resetOption3") != nullptr; }));
    // Titles are compared with literal French text, so this test depends on the root's language
    // and on the exact wording of the translation.
    EXPECT_EQ(shown("resetOption1")->property("title").toString(),
              QStringLiteral("Supprimer les livres uniquement"));
    EXPECT_EQ(shown("resetOption2")->property("title").toString(),
              QStringLiteral("Supprimer livres, étagères"));
    click("resetChoiceCancel");
    ASSERT_TRUE(waitUntil([&] { return shown("resetOption1") == nullptr; }));
}

} // namespace
