// Renaming the library from the top bar over the real core and a real hub process: the name is
// stored, and the hub directory answers the new name for this library.

#include "app/providers/hub_directory_support.h"
#include "app/support/process_state.h"

#include "models/avatar_config.h"
#include "services/translation_service.h"
#include "services/wizard_service.h"
#include "ui/frame/app_lifecycle.h"
#include "ui/frame/app_root.h"
#include "ui/shell/shell_controller.h"

#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Starts a whole AppRoot against a hub and follows one rename from the shell controller to the
// hub's answer. SetUp prepares the preferences, translations and login token; the test then builds
// the root from a StartupResult and waits for the registration that its start sets off. A separate
// reader asks the hub for the node's entry, so the name is checked there as well as in the local
// settings.
class TopBarRename : public HubProviderTest
{
protected:
    void SetUp() override
    {
        HubProviderTest::SetUp();
        // Whatever reads the process-wide preferences reads a store of this test.
        ASSERT_TRUE(instanceDir_.isValid());
        PreferenceStore::setInstance(
            std::make_unique<PreferenceStore>(instanceDir_.filePath("preferences.json")));
        AvatarConfig::setImageServiceBaseUrl(QStringLiteral("http://127.0.0.1:9"));
        awaitTask(TranslationService::loadTranslations());
        // Both flags and the token must be stored before the root is built, since the test expects
        // the shell as the top root page.
        prefs_->set("isSetupComplete", true);
        prefs_->set(WizardService::kSeenKey, true);
        awaitTask(AuthService().saveToken(AuthService::newAutoLoginToken()));
    }
    void TearDown() override
    {
        // The root works on *prefs_, so it goes before the base fixture is torn down; the process
        // state is reset last.
        root.reset();
        HubProviderTest::TearDown();
        resetProcessState();
    }

    QTemporaryDir instanceDir_;
    AppLifecycle lifecycle;
    std::unique_ptr<AppRoot> root;
};

} // namespace

TEST_F(TopBarRename, TheHubDirectoryAnswersTheNewName)
{
    StartupResult startup;
    startup.settings = std::make_unique<ThemeProvider>(*prefs_);
    awaitTask(startup.settings->loadSettings());
    startup.platformReady = true;
    AppRoot::Options options;
    options.lifecycle = &lifecycle;
    options.deviceName = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    root = std::make_unique<AppRoot>(std::move(startup), *prefs_, options);
    awaitTask(root->start());
    // The start registers the library silently.
    HubDirectoryProvider* directory = root->state().existingHubDirectory();
    ASSERT_NE(directory, nullptr);
    // Registration may still be running when start() has finished, so it is polled before the node
    // id is read.
    QTRY_VERIFY_WITH_TIMEOUT(directory->isRegistered(), 15000);
    const std::string node = directory->config()->nodeId().toStdString();
    auto reader = other("reader", 1);
    EXPECT_EQ(reader.get("/api/directory/nodes/" + node)["display_name"], "Moulin des Livres");

    auto* shell = qobject_cast<ShellController*>(root->router().rootPages()->top()->controller());
    ASSERT_NE(shell, nullptr);
    // The outer spaces are dropped: "  Moulin neuf " is stored and published as "Moulin neuf".
    EXPECT_TRUE(shell->renameLibrary("  Moulin neuf "));
    QTRY_COMPARE_WITH_TIMEOUT(
        QString::fromStdString(reader.get("/api/directory/nodes/" + node)["display_name"]),
        QStringLiteral("Moulin neuf"), 15000);
    EXPECT_EQ(root->state().settings().libraryName(), "Moulin neuf");
    EXPECT_TRUE(root->state().settings().libraryNameCustomized());
    EXPECT_FALSE(prefs_->contains("hub_pending_display_name"));
}
