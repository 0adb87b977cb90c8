// The application root over the real core and a real hub process: renaming the library from the
// top bar reaches the hub directory, and a catalogue changed while the application was in the
// background is pushed as soon as it comes back.

#include "app/providers/hub_directory_support.h"
#include "app/support/process_state.h"
#include "app/ui/frame/test_root.h"

#include "models/gamification/avatar_config.h"
#include "services/translation_service.h"
#include "services/wizard_service.h"
#include "ui/frame/app_root.h"
#include "ui/frame/startup/app_lifecycle.h"
#include "ui/shell/navigation/shell_controller.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class RootWithHub : public HubProviderTest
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
        prefs_->set("isSetupComplete", true);
        prefs_->set(WizardService::kSeenKey, true);
        awaitTask(AuthService().saveToken(AuthService::newAutoLoginToken()));
    }
    void TearDown() override
    {
        root.reset();
        HubProviderTest::TearDown();
        resetProcessState();
    }

    // The root at its first location, registered in the directory; null when it did not
    // register.
    HubDirectoryProvider* startRoot()
    {
        StartupResult startup;
        startup.settings = std::make_unique<ThemeProvider>(*prefs_);
        startup.platformReady = true;
        root = makeTestRoot(std::move(startup), *prefs_, lifecycle);
        awaitTask(root->start());
        // The start registers the library silently and pushes its catalogue.
        HubDirectoryProvider* directory = root->state().existingHubDirectory();
        if (!directory)
            return nullptr;
        QElapsedTimer waited;
        waited.start();
        while ((!directory->isRegistered() || directory->catalogDirty()) &&
               waited.elapsed() < 15000)
            QTest::qWait(20);
        return directory->isRegistered() ? directory : nullptr;
    }

    QTemporaryDir instanceDir_;
    AppLifecycle lifecycle;
    std::unique_ptr<AppRoot> root;
};

} // namespace

TEST_F(RootWithHub, RenamingFromTheTopBarReachesTheDirectory)
{
    HubDirectoryProvider* directory = startRoot();
    ASSERT_NE(directory, nullptr);
    const std::string node = directory->config()->nodeId().toStdString();
    auto reader = other("reader", 1);
    EXPECT_EQ(reader.get("/api/directory/nodes/" + node)["display_name"], "Moulin des Livres");

    auto* shell = qobject_cast<ShellController*>(root->router().rootPages()->top()->controller());
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(shell->renameLibrary("  Moulin neuf "));
    QTRY_COMPARE_WITH_TIMEOUT(
        QString::fromStdString(reader.get("/api/directory/nodes/" + node)["display_name"]),
        QStringLiteral("Moulin neuf"), 15000);
    EXPECT_EQ(root->state().settings().libraryName(), "Moulin neuf");
    EXPECT_TRUE(root->state().settings().libraryNameCustomized());
    EXPECT_FALSE(prefs_->contains("hub_pending_display_name"));
}

TEST_F(RootWithHub, ACatalogueChangedWhileAwayIsPushedOnResume)
{
    HubDirectoryProvider* directory = startRoot();
    ASSERT_NE(directory, nullptr);
    QSignalSpy pushed(directory, &HubDirectoryProvider::catalogPushed);
    // Back in the foreground with nothing changed: nothing is pushed.
    emit lifecycle.resumed();
    QTest::qWait(300);
    EXPECT_EQ(pushed.count(), 0);

    // A change waits for the pause after it (5 s); the return to the foreground pushes at once.
    directory->markCatalogDirty();
    QElapsedTimer sinceResume;
    sinceResume.start();
    emit lifecycle.resumed();
    QTRY_COMPARE_WITH_TIMEOUT(pushed.count(), 1, 4000);
    EXPECT_LT(sinceResume.elapsed(), HubDirectoryProvider::kCatalogDebounceMs);
    EXPECT_FALSE(directory->catalogDirty());
}
