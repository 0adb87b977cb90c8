#pragma once

#include "app/support/await_task.h"

#include "providers/theme_provider.h"

#include <memory>

namespace vellumora::testing {

// The application's settings over `prefs` in the system's language, already loaded.
inline std::unique_ptr<ThemeProvider> loadedSettings(PreferenceStore& prefs)
{
    auto settings = std::make_unique<ThemeProvider>(prefs);
    awaitTask(settings->loadSettings());
    return settings;
}

} // namespace vellumora::testing
