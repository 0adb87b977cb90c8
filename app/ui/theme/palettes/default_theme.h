#pragma once

#include "ui/theme/app_theme.h"

namespace vellumora {

// Warm light theme coloured by the banner colour.
class DefaultTheme : public AppTheme
{
public:
    QString id() const override { return QStringLiteral("default"); }
    ThemeValues buildTheme(Argb bannerColor) const override;
    Argb previewBackgroundColor() const override;
    Argb previewAccentColor() const override;
};

} // namespace vellumora
