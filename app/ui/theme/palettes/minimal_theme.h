#pragma once

#include "ui/theme/app_theme.h"

namespace vellumora {

// Plain light theme in black, white and one blue; ignores the banner colour.
class MinimalTheme : public AppTheme
{
public:
    QString id() const override { return QStringLiteral("minimal"); }
    ThemeValues buildTheme(Argb bannerColor) const override;
    Argb previewBackgroundColor() const override;
    Argb previewAccentColor() const override;
};

} // namespace vellumora
