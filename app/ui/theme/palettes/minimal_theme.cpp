/*
 * Builds a flat light palette from five constants and a few literal greys and reds, so the result
 * is the same whatever banner is passed in. Depth comes from thin borders instead of shadows. Most
 * optional styles are filled in, which replaces Theme's larger fallbacks; dialog, bottom sheet and
 * rail stay unset and take those fallbacks, coloured from this scheme.
 */
#include "ui/theme/palettes/minimal_theme.h"

namespace vellumora {

namespace {
constexpr Argb kInk = 0xFF1A1A1A;
constexpr Argb kMuted = 0xFF565C66;
constexpr Argb kLine = 0xFFE5E5E5;
constexpr Argb kBlue = 0xFF2563EB;
constexpr Argb kWhite = 0xFFFFFFFF;
} // namespace

Argb MinimalTheme::previewBackgroundColor() const
{
    return kWhite;
}

Argb MinimalTheme::previewAccentColor() const
{
    return kBlue;
}

ThemeValues MinimalTheme::buildTheme(Argb) const
{
    ThemeValues v;
    v.id = id();
    v.dark = false;
    // The scheme matters beyond the styles set below: Theme reads it wherever a style or one of
    // its colours is left empty.
    v.scheme = ColorScheme::fixed(false, kBlue, kWhite, kBlue, kWhite, 0xFFB00020, kWhite,
                                  0xFFFAFAFA, kInk, kLine, kWhite, 0xFF000000);
    v.primary = kBlue;
    v.pageBackground = kWhite;
    v.fontFamily = QStringLiteral("Inter");

    v.topBar.background = kWhite;
    v.topBar.foreground = kInk;
    v.topBar.elevation = 0;
    v.topBar.flatWhenScrolledUnder = true;
    v.topBar.iconSize = 20;
    v.topBar.iconColor = kInk;
    v.topBar.title = {kInk, 16, 600, -0.3, {}};

    v.card.background = 0xFFFAFAFA;
    // Theme draws a box shadow only when noShadow is false and the elevation is above 0, so both
    // settings rule it out here.
    v.card.noShadow = true;
    v.card.elevation = 0;
    v.card.radius = 4;
    v.card.borderWidth = 1;
    v.card.borderColor = kLine;
    v.card.bottomMargin = 12;

    v.filledButton.background = kInk;
    v.filledButton.foreground = kWhite;
    v.filledButton.elevation = 0;
    v.filledButton.noShadow = true;
    v.filledButton.radius = 4;
    v.filledButton.paddingH = 16;
    v.filledButton.paddingV = 10;
    v.filledButton.minHeight = 36;
    // The explicit 0 overrides Theme's fallback letter spacing of 0.1; the empty fields in the two
    // button styles below keep that 0.1. The empty colour makes the label follow the foreground.
    v.filledButton.text = {{}, 13, 500, 0, {}};

    // No background is set, which Theme turns into 0, fully transparent, so the page shows
    // through.
    BoxStyle outlined;
    outlined.foreground = kInk;
    outlined.borderWidth = 1;
    outlined.borderColor = kLine;
    outlined.radius = 4;
    outlined.paddingH = 16;
    outlined.paddingV = 10;
    outlined.minHeight = 36;
    outlined.text = {{}, 13, 500, {}, {}};
    v.outlinedButton = outlined;

    // Radius and minimum height are left to Theme, which gives 20 and 40, unlike the 4 and 36 of
    // the other buttons.
    BoxStyle text;
    text.foreground = kBlue;
    text.paddingH = 12;
    text.paddingV = 8;
    text.text = {{}, 13, 500, {}, {}};
    v.textButton = text;

    v.input.fill = kWhite;
    v.input.radius = 4;
    v.input.borderWidth = 1;
    v.input.borderColor = kLine;
    v.input.focusedWidth = 1.5;
    v.input.focusedColor = kInk;
    v.input.errorWidth = 1;
    v.input.errorColor = 0xFFDC2626;
    v.input.label = {kMuted, 13, 500, {}, {}};
    v.input.floatingLabel = {kInk, 14, 500, {}, {}};
    v.input.hint = {kMuted, 14, {}, {}, {}};
    v.input.paddingH = 12;
    v.input.paddingV = 10;

    BoxStyle chip;
    chip.background = 0xFFFAFAFA;
    chip.borderWidth = 1;
    chip.borderColor = kLine;
    chip.radius = 4;
    chip.paddingH = 8;
    chip.paddingV = 4;
    chip.text = {kInk, 12, 500, {}, {}};
    v.chip = chip;

    v.fab.foreground = kWhite;
    v.fab.background = kInk;
    v.fab.elevation = 0;
    v.fab.radius = 8;

    v.switches = {kBlue, 0xFFF5F5F5, withOpacity(kBlue, 0.5), kLine, 0x00000000, 0xFFBDBDBD};
    // The empty check colour becomes the scheme's on-primary colour in Theme.
    v.checkBox = CheckBoxStyle{kBlue, {}, 2, 1.5, kLine};
    // The two empty colours, for icon and text, fall back to the scheme's on-surface-variant and
    // on-surface colours.
    v.listTile = ListTileStyle{true, 16, 4, 24, {}, {}};
    v.icons = IconStyle{20, kInk};
    v.bottomNav = BottomNavStyle{kWhite, 0, kInk, kMuted, 11, 500, true};
    v.divider = DividerStyle{kLine, 1, 1};

    // All twelve roles are set, but empty fields still come from the toolkit scale: headlineLarge
    // gets its line height of 1.25 there.
    v.textRole(TextRole::displayLarge) = {kInk, 32, 700, -1, 1.1};
    v.textRole(TextRole::displayMedium) = {kInk, 24, 700, -0.5, 1.2};
    v.textRole(TextRole::headlineLarge) = {kInk, 20, 600, -0.3, {}};
    v.textRole(TextRole::headlineMedium) = {kInk, 18, 600, -0.2, {}};
    v.textRole(TextRole::titleLarge) = {kInk, 16, 600, -0.2, {}};
    v.textRole(TextRole::titleMedium) = {kInk, 14, 600, {}, {}};
    v.textRole(TextRole::titleSmall) = {kMuted, 12, 500, 0.5, {}};
    v.textRole(TextRole::bodyLarge) = {kInk, 15, {}, {}, 1.5};
    v.textRole(TextRole::bodyMedium) = {kInk, 14, {}, {}, 1.5};
    v.textRole(TextRole::bodySmall) = {kMuted, 12, {}, {}, 1.4};
    v.textRole(TextRole::labelLarge) = {kInk, 13, 500, {}, {}};
    v.textRole(TextRole::labelMedium) = {kMuted, 11, 500, 0.5, {}};
    return v;
}

} // namespace vellumora
