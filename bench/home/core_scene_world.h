#pragma once

// What a benchmark needs to show a screen over the real core: a library file of its own filled
// by the benchmark, opened by the core of this build in bridge mode with its local server on a
// free loopback port, the API client over it, the translations, the settings loaded, the fonts
// and a view scene (the test tree's).

#include "app/ui/support/view_scene.h"
#include "fixtures/no_settings_link.h"
#include "fixtures/run_to_end.h"

#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "src/native/api/core_system.h"
#include "ui/theme/theme.h"

#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <memory>

namespace vellumora::bench {

class CoreSceneWorld
{
public:
    explicit CoreSceneWorld(const std::function<void(const std::filesystem::path&)>& fill)
        : prefs(dir.filePath("preferences.json")),
          settings(prefs, AppLocale{"en", "US"}, std::make_unique<NoSettingsLink>())
    {
        runToEnd([]() -> QCoro::Task<bool> {
            co_await TranslationService::loadTranslations();
            co_return true;
        }());
        const std::filesystem::path file = dir.filePath("vellumora.db").toStdString();
        fill(file);
        runToEnd(native::initBackend(file.string()));
        const int port = runToEnd(FfiService::instance().startServer(0)).value_or(0);
        ApiService::setHttpPort(port);
        api = std::make_unique<ApiService>(AuthService(),
                                           QString::fromLatin1(ApiService::kFfiBaseUrl), true);
        runToEnd([](ThemeProvider& s) -> QCoro::Task<bool> {
            co_await s.loadSettings();
            co_return true;
        }(settings));
        Theme::loadFonts();
        scene = std::make_unique<testing::ViewScene>(settings);
    }
    CoreSceneWorld(const CoreSceneWorld&) = delete;
    CoreSceneWorld& operator=(const CoreSceneWorld&) = delete;

    // A file of the world's own folder (scene names, for example).
    QUrl url(const char* name) const { return QUrl::fromLocalFile(dir.filePath(name)); }

    QTemporaryDir dir;
    PreferenceStore prefs;
    ThemeProvider settings;
    std::unique_ptr<ApiService> api;
    // Destroy the shown views first; the scene then goes before the settings it follows.
    std::unique_ptr<testing::ViewScene> scene;
};

} // namespace vellumora::bench
