#include "ui/theme/theme_values.h"

#include <cmath>

namespace vellumora {

namespace {

double linearChannel(Argb color, int shift)
{
    const double c = ((color >> shift) & 0xFF) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

bool isEstimatedDark(Argb color)
{
    const double luminance = 0.2126 * linearChannel(color, 16) + 0.7152 * linearChannel(color, 8) +
                             0.0722 * linearChannel(color, 0);
    const double contrast = (luminance + 0.05) * (luminance + 0.05);
    return contrast <= 0.15;
}

Argb withOpacity(Argb color, double opacity)
{
    const auto alpha = static_cast<Argb>(std::lround(opacity * 255.0));
    return (color & 0x00FFFFFFu) | alpha << 24;
}

} // namespace vellumora
