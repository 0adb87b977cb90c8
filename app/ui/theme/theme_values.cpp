#include "ui/theme/theme_values.h"

#include <algorithm>
#include <cmath>

namespace vellumora {

namespace {

double linearChannel(Argb color, int shift)
{
    const double c = ((color >> shift) & 0xFF) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(Argb color)
{
    return 0.2126 * linearChannel(color, 16) + 0.7152 * linearChannel(color, 8) +
           0.0722 * linearChannel(color, 0);
}

double contrastRatio(Argb a, Argb b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Argb blendOver(Argb color, double opacity, Argb under)
{
    const auto channel = [&](int shift) {
        const double top = (color >> shift) & 0xFF;
        const double bottom = (under >> shift) & 0xFF;
        return static_cast<Argb>(std::lround(top * opacity + bottom * (1.0 - opacity))) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

Argb readableInk(Argb background, Argb darkInk)
{
    const Argb white = 0xFFFFFFFFu;
    const Argb black = 0xFF000000u;
    const Argb best =
        contrastRatio(white, background) >= contrastRatio(darkInk, background) ? white : darkInk;
    // Mid-tones (luminance near 0.18) pass with white or black only just: a tinted ink falls short.
    if (contrastRatio(best, background) < 4.5 &&
        contrastRatio(black, background) > contrastRatio(best, background))
        return black;
    return best;
}

bool isEstimatedDark(Argb color)
{
    const double luminance = relativeLuminance(color);
    const double contrast = (luminance + 0.05) * (luminance + 0.05);
    return contrast <= 0.15;
}

Argb withOpacity(Argb color, double opacity)
{
    const auto alpha = static_cast<Argb>(std::lround(opacity * 255.0));
    return (color & 0x00FFFFFFu) | alpha << 24;
}

} // namespace vellumora
