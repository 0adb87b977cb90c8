#pragma once

// A and B for real (TwoLibraries), with A's application root over A's core: signed in, the tour
// seen, the top bar's avatar picture from a closed port so that nothing reaches out.

#include "app/services/peers/two_libraries_fixture.h"
#include "app/ui/frame/test_root.h"

#include "models/gamification/avatar_config.h"
#include "services/translation_service.h"
#include "services/wizard_service.h"
#include "ui/frame/app_root.h"
#include "ui/frame/startup/app_lifecycle.h"

#include <memory>

namespace vellumora::testing {

class TwoLibrariesScene : public TwoLibraries
{
protected:
    void SetUp() override
    {
        TwoLibraries::SetUp();
        AvatarConfig::setImageServiceBaseUrl(QStringLiteral("http://127.0.0.1:9"));
        awaitTask(TranslationService::loadTranslations());
        prefs().set("isSetupComplete", true);
        prefs().set(WizardService::kSeenKey, true);
        store->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
    }
    void TearDown() override
    {
        root.reset();
        TwoLibraries::TearDown();
    }

    // The application over A's core, at the library page, without its scene yet.
    void startRoot()
    {
        StartupResult startup;
        startup.settings = std::make_unique<ThemeProvider>(prefs());
        startup.platformReady = true;
        root = makeTestRoot(std::move(startup), prefs(), lifecycle);
        awaitTask(root->start());
    }

    AppLifecycle lifecycle;
    std::unique_ptr<AppRoot> root;
};

} // namespace vellumora::testing
