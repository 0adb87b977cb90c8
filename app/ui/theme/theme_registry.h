#pragma once

#include "ui/theme/app_theme.h"

#include <QString>

#include <memory>
#include <vector>

namespace vellumora {

// The themes the user can pick, in registration order. Process-wide; filled on first use with
// "default", "minimal" and "dark".
class ThemeRegistry
{
public:
    ThemeRegistry() = delete;

    // Registers the three built-in themes once per process; later calls do nothing.
    static void initialize();
    // Adds `theme` under its id; a theme already there under that id is replaced in place.
    static void registerTheme(std::shared_ptr<const AppTheme> theme);
    // The theme with `id`, or nullptr.
    static std::shared_ptr<const AppTheme> get(const QString& id);
    static std::vector<std::shared_ptr<const AppTheme>> all();
    // "default", or the first registered theme when there is none (initialises if needed).
    static std::shared_ptr<const AppTheme> defaultTheme();
    // The theme with `id`, or the default theme for an id no theme has.
    static std::shared_ptr<const AppTheme> resolve(const QString& id);

    // Tests: an empty, uninitialised registry.
    static void resetForTests();
};

} // namespace vellumora
