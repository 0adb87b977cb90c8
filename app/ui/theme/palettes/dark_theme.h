#pragma once

#include "ui/theme/app_theme.h"

namespace vellumora {

// Dark slate theme with a cyan accent; ignores the banner colour.
class DarkTheme : public AppTheme
{
public:
    QString id() const override { return QStringLiteral("dark"); }
    ThemeValues buildTheme(Argb bannerColor) const override;
    Argb previewBackgroundColor() const override;
    Argb previewAccentColor() const override;
};

} // namespace vellumora
