#pragma once

#include "app/ui/support/view_scene.h"
#include "app/ui/theme/quiet_settings_link.h"

#include <memory>

namespace vellumora::testing {

// A view scene over English (US) settings on `prefs` with a quiet link, already loaded; the scene
// goes before its settings.
struct QuietViewScene
{
    explicit QuietViewScene(PreferenceStore& prefs)
        : settings(loadedQuietSettings(prefs)), scene(*settings)
    {
    }

    std::unique_ptr<ThemeProvider> settings;
    ViewScene scene;
};

} // namespace vellumora::testing
