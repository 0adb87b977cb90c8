#pragma once

#include <QtGlobal>

namespace vellumora {

// A colour as 32-bit ARGB (alpha in the top byte).
using Argb = quint32;

// The tones of one hue and chroma: tone 0 is black, 100 white, and every tone in between has the
// lightness L* of its number, so that two roles a fixed number of tones apart always contrast
// alike whatever the hue.
class TonalPalette
{
public:
    TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}
    // The palette of a colour's own hue and chroma.
    static TonalPalette of(Argb color);

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }
    // The colour of `tone` (0..100): the palette's hue at its chroma, or at the highest chroma
    // the sRGB gamut allows at that lightness.
    Argb tone(double tone) const;

private:
    double hue_;
    double chroma_;
};

// The colour roles of the interface: each base colour with the colour of what sits on it, and
// the container variants that snack bars, chips and badges use.
struct ColorScheme
{
    bool dark = false;
    Argb primary = 0, onPrimary = 0, primaryContainer = 0, onPrimaryContainer = 0;
    Argb secondary = 0, onSecondary = 0, secondaryContainer = 0, onSecondaryContainer = 0;
    Argb tertiary = 0, onTertiary = 0, tertiaryContainer = 0, onTertiaryContainer = 0;
    Argb error = 0, onError = 0, errorContainer = 0, onErrorContainer = 0;
    Argb background = 0, onBackground = 0;
    Argb surface = 0, onSurface = 0, surfaceVariant = 0, onSurfaceVariant = 0;
    Argb outline = 0, outlineVariant = 0;
    Argb shadow = 0, scrim = 0;
    Argb inverseSurface = 0, onInverseSurface = 0, inversePrimary = 0;

    bool operator==(const ColorScheme&) const = default;

    // The scheme made from a seed: a primary palette at the seed's hue (at least chroma 48), a
    // quiet secondary (16) and neutrals (4, 8) of the same hue, a tertiary 60° further (24) and a
    // red error palette; light schemes take tones 40/100/90/10 for base, on, container and
    // on-container, dark ones 80/20/30/90.
    static ColorScheme fromSeed(Argb seed, bool dark);
    // A scheme given by its base colours: containers and their text take the base colours, as
    // the toolkit does for roles that are not given.
    static ColorScheme fixed(bool dark, Argb primary, Argb onPrimary, Argb secondary,
                             Argb onSecondary, Argb error, Argb onError, Argb surface,
                             Argb onSurface, Argb outline, Argb background, Argb onBackground);
};

} // namespace vellumora
