#pragma once

#include "ui/theme/palettes/color_scheme.h"

#include <QString>

namespace vellumora {

// A two-colour gradient; `diagonal` runs from the top-left to the bottom-right corner, otherwise
// from top to bottom.
struct Gradient
{
    Argb from = 0;
    Argb to = 0;
    bool diagonal = false;

    bool operator==(const Gradient&) const = default;
};

struct Shadow
{
    Argb color = 0;
    double offsetX = 0;
    double offsetY = 0;
    double blur = 0;
    double spread = 0;

    bool operator==(const Shadow&) const = default;
};

// A translucent panel: fill, corner radius and border.
struct GlassDecoration
{
    Argb fill = 0;
    double radius = 0;
    Argb borderColor = 0;
    double borderWidth = 0;
};

// Decorations the themes share: page and header gradients, shadows and the translucent panel.
class AppDesign
{
public:
    AppDesign() = delete;

    // Top bar, drawer header, popover header and pinned page headers.
    static Gradient headerGradient(const QString& themeStyle);
    static Gradient pageGradientForTheme(const QString& themeId);
    static Shadow cardShadow();
    static Shadow subtleShadow();
    static Shadow elevatedShadow();
    static Shadow glowShadow(Argb color);
    static GlassDecoration glassDecoration();
};

} // namespace vellumora
