/*
 * Derives a set of colour roles from one seed colour, or spreads a few given colours over the
 * roles. A seed goes from sRGB through linear light and XYZ to L*a*b*, where its hue and chroma
 * are read; tone() takes the way back for a wanted lightness, lowering the chroma until the colour
 * fits sRGB. fromSeed() reads its roles off such palettes by tone number. The conversion helpers
 * come in pairs, so a constant or threshold changed in one must change in its inverse.
 */
#include "ui/theme/palettes/color_scheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vellumora {

namespace {

// D65 white point of the sRGB space, in XYZ with Y = 100.
constexpr double kD65White[3] = {95.047, 100.0, 108.883};

double linearized(int channel)
{
    // Channels up to 10 take the straight segment (10 / 255 is about 0.039), higher ones the power
    // curve. The result runs from 0 to 100, the scale of kD65White.
    const double c = channel / 255.0;
    return 100.0 * (c <= 0.040449936 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

// A linear channel (0..100) back to 0..255, or -1 when it lies outside the gamut.
double delinearized(double linear)
{
    // Nothing is clamped: a negative or too large result passes through, and inGamut() relies on
    // seeing it.
    const double c = linear / 100.0;
    const double encoded = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return encoded * 255.0;
}

double labF(double t)
{
    // Both pieces give 24/116 at t = 216/24389, so the curve has no jump there. The straight piece
    // avoids the endless steepness of the cube root at 0.
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

double labInvF(double ft)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    // The cube equals t on the cube-root piece, so comparing it with the same threshold picks the
    // piece labF() used.
    const double cube = ft * ft * ft;
    return cube > e ? cube : (116.0 * ft - 16.0) / kappa;
}

std::array<double, 3> labOf(Argb color)
{
    // The alpha byte is dropped, so a translucent colour is read as if it were opaque.
    const double r = linearized((color >> 16) & 0xFF);
    const double g = linearized((color >> 8) & 0xFF);
    const double b = linearized(color & 0xFF);
    const double x = 0.41233895 * r + 0.35762064 * g + 0.18051042 * b;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = 0.01932141 * r + 0.11916382 * g + 0.95034478 * b;
    const double fx = labF(x / kD65White[0]);
    const double fy = labF(y / kD65White[1]);
    const double fz = labF(z / kD65White[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// The sRGB channels (0..255, unrounded) of L*, a*, b*; outside 0..255 when out of gamut.
std::array<double, 3> rgbOfLab(double l, double a, double b)
{
    const double fy = (l + 16.0) / 116.0;
    const double fx = fy + a / 500.0;
    const double fz = fy - b / 200.0;
    const double x = labInvF(fx) * kD65White[0];
    const double y = labInvF(fy) * kD65White[1];
    const double z = labInvF(fz) * kD65White[2];
    const double lr = 3.2413774792388685 * x - 1.5376652402851851 * y - 0.49885366846268053 * z;
    const double lg = -0.9691452513005321 * x + 1.8758853451067872 * y + 0.04156585616912061 * z;
    const double lb = 0.05562093689691305 * x - 0.20395524564742123 * y + 1.0571799111220335 * z;
    return {delinearized(lr), delinearized(lg), delinearized(lb)};
}

bool inGamut(const std::array<double, 3>& rgb)
{
    constexpr double slack = 0.5; // rounding to whole channels
    return std::all_of(rgb.begin(), rgb.end(),
                       [](double c) { return c >= -slack && c <= 255.0 + slack; });
}

Argb argbOf(const std::array<double, 3>& rgb)
{
    const auto channel = [](double c) {
        // The slack of inGamut() lets 255.5 through, which rounds to 256; without the clamp that
        // would spill into the neighbouring channel's bits.
        return static_cast<Argb>(std::clamp(static_cast<int>(std::lround(c)), 0, 255));
    };
    return 0xFF000000u | channel(rgb[0]) << 16 | channel(rgb[1]) << 8 | channel(rgb[2]);
}

} // namespace

TonalPalette TonalPalette::of(Argb color)
{
    const auto lab = labOf(color);
    // atan2 gives -180 to 180 degrees; a negative angle moves up a full turn, so -90 becomes 270.
    double hue = std::atan2(lab[2], lab[1]) * 180.0 / std::numbers::pi;
    if (hue < 0)
        hue += 360.0;
    return TonalPalette(hue, std::hypot(lab[1], lab[2]));
}

Argb TonalPalette::tone(double tone) const
{
    if (tone <= 0)
        return 0xFF000000u;
    if (tone >= 100)
        return 0xFFFFFFFFu;
    const double radians = hue_ * std::numbers::pi / 180.0;
    const auto at = [&](double chroma) {
        return rgbOfLab(tone, chroma * std::cos(radians), chroma * std::sin(radians));
    };
    if (inGamut(at(chroma_)))
        return argbOf(at(chroma_));
    // The highest chroma the gamut holds at this lightness and hue.
    double low = 0, high = chroma_;
    // Bisection with `low` kept inside the gamut and `high` outside; it can start at 0 because a
    // grey of this lightness fits. Forty halvings narrow a chroma of 84 to a gap below 1e-10, and
    // returning `low` rather than `high` keeps the result inside.
    for (int step = 0; step < 40; ++step) {
        const double mid = (low + high) / 2;
        (inGamut(at(mid)) ? low : high) = mid;
    }
    return argbOf(at(low));
}

ColorScheme ColorScheme::fromSeed(Argb seed, bool dark)
{
    const TonalPalette source = TonalPalette::of(seed);
    const double hue = source.hue();
    // A dull seed is lifted: chroma 20 becomes 48, while 70 stays 70.
    const TonalPalette p(hue, std::max(48.0, source.chroma()));
    const TonalPalette s(hue, 16);
    // fmod keeps the hue within one turn: 330 + 60 gives 30.
    const TonalPalette t(std::fmod(hue + 60.0, 360.0), 24);
    const TonalPalette n(hue, 4);
    const TonalPalette nv(hue, 8);
    const TonalPalette e(25, 84);

    // base, on, container, on-container
    const std::array<int, 4> roles =
        dark ? std::array{80, 20, 30, 90} : std::array{40, 100, 90, 10};
    ColorScheme c;
    c.dark = dark;
    const auto fill = [&](const TonalPalette& palette, Argb& base, Argb& on, Argb& container,
                          Argb& onContainer) {
        base = palette.tone(roles[0]);
        on = palette.tone(roles[1]);
        container = palette.tone(roles[2]);
        onContainer = palette.tone(roles[3]);
    };
    fill(p, c.primary, c.onPrimary, c.primaryContainer, c.onPrimaryContainer);
    fill(s, c.secondary, c.onSecondary, c.secondaryContainer, c.onSecondaryContainer);
    fill(t, c.tertiary, c.onTertiary, c.tertiaryContainer, c.onTertiaryContainer);
    fill(e, c.error, c.onError, c.errorContainer, c.onErrorContainer);
    c.background = c.surface = n.tone(dark ? 10 : 99);
    c.onBackground = c.onSurface = n.tone(dark ? 90 : 10);
    c.surfaceVariant = nv.tone(dark ? 30 : 90);
    c.onSurfaceVariant = nv.tone(dark ? 80 : 30);
    c.outline = nv.tone(dark ? 60 : 50);
    c.outlineVariant = nv.tone(dark ? 30 : 80);
    c.shadow = c.scrim = 0xFF000000u;
    c.inverseSurface = n.tone(dark ? 90 : 20);
    c.onInverseSurface = n.tone(dark ? 20 : 95);
    // Takes the tone that primary has in the opposite scheme: 40 is the light base, 80 the dark
    // one.
    c.inversePrimary = p.tone(dark ? 40 : 80);
    return c;
}

ColorScheme ColorScheme::fixed(bool dark, Argb primary, Argb onPrimary, Argb secondary,
                               Argb onSecondary, Argb error, Argb onError, Argb surface,
                               Argb onSurface, Argb outline, Argb background, Argb onBackground)
{
    ColorScheme c;
    c.dark = dark;
    // Tertiary has no parameter of its own, so it shares the primary pair.
    c.primary = c.primaryContainer = c.tertiary = c.tertiaryContainer = primary;
    c.onPrimary = c.onPrimaryContainer = c.onTertiary = c.onTertiaryContainer = onPrimary;
    c.secondary = c.secondaryContainer = secondary;
    c.onSecondary = c.onSecondaryContainer = onSecondary;
    c.error = c.errorContainer = error;
    c.onError = c.onErrorContainer = onError;
    c.surface = c.surfaceVariant = surface;
    c.onSurface = c.onSurfaceVariant = onSurface;
    c.outline = c.outlineVariant = outline;
    c.background = background;
    c.onBackground = onBackground;
    c.shadow = c.scrim = 0xFF000000u;
    // The inverse pair is the surface pair swapped, which keeps its contrast.
    c.inverseSurface = onSurface;
    c.onInverseSurface = surface;
    c.inversePrimary = onPrimary;
    return c;
}

} // namespace vellumora
