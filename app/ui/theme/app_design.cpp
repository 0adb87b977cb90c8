/*
 * Builds the gradients, shadows and glass panel values from constants and the given argument
 * alone, so the functions share no state and need no order of calls. A theme key without a branch
 * of its own gets the last return.
 */
#include "ui/theme/app_design.h"

#include "ui/theme/theme_values.h"

namespace vellumora {

Gradient AppDesign::headerGradient(const QString& themeStyle)
{
    if (themeStyle == QLatin1String("dark"))
        return {0xFF0F172A, 0xFF1E293B, true};
    if (themeStyle == QLatin1String("minimal"))
        return {0xFF2563EB, 0xFF1D4ED8, true};
    return {0xFF3D8B83, 0xFF3A7186, true};
}

Gradient AppDesign::pageGradientForTheme(const QString& themeId)
{
    if (themeId == QLatin1String("dark"))
        return {0xFF0F172A, 0xFF1E293B, false};
    return {0xFFF8FAFC, 0xFFE2E8F0, false};
}

Shadow AppDesign::cardShadow()
{
    return {withOpacity(0xFF000000, 0.08), 0, 4, 16, 0};
}

Shadow AppDesign::subtleShadow()
{
    // Half the opacity, drop and blur of cardShadow(), which makes it a weaker step of the same
    // shadow.
    return {withOpacity(0xFF000000, 0.04), 0, 2, 8, 0};
}

Shadow AppDesign::elevatedShadow()
{
    return {withOpacity(0xFF000000, 0.12), 0, 8, 24, 4};
}

Shadow AppDesign::glowShadow(Argb color)
{
    return {withOpacity(color, 0.4), 0, 4, 16, 2};
}

GlassDecoration AppDesign::glassDecoration()
{
    return {withOpacity(0xFFFFFFFF, 0.1), 16, withOpacity(0xFFFFFFFF, 0.2), 1.5};
}

} // namespace vellumora
