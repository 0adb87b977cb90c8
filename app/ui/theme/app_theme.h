#pragma once

#include "ui/theme/theme_values.h"

#include <QString>

namespace vellumora {

// One visual theme the user can pick.
class AppTheme
{
public:
    virtual ~AppTheme() = default;

    // The theme's key in the registry and the value stored as the theme style.
    virtual QString id() const = 0;
    // Every value of the interface, built fresh; `bannerColor` is the user's banner colour,
    // which only some themes use.
    virtual ThemeValues buildTheme(Argb bannerColor) const = 0;
    // The two halves of the theme's swatch in the theme picker; the accent also marks the
    // selected entry.
    virtual Argb previewBackgroundColor() const = 0;
    virtual Argb previewAccentColor() const = 0;
};

} // namespace vellumora
