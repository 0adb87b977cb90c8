/*
 * Builds a light palette in which the banner colour drives the primary roles (filled button, focus
 * border, switches), while text, borders, top bar and navigation rail keep fixed tones.
 * buildTheme() derives a whole scheme from the banner and then replaces parts of it. Optional
 * styles left unset here, such as chips and dialogs, are filled in by Theme's make functions. The
 * preview colours are constants and do not follow the banner.
 */
#include "ui/theme/palettes/default_theme.h"

namespace vellumora {

namespace {
constexpr Argb kText = 0xFF44403C;
constexpr Argb kBorder = 0xFFE7E5E4;
constexpr Argb kTeal = 0xFF3D8B83;
constexpr Argb kBarBlue = 0xFF3A7186;
constexpr Argb kGrey = 0xFF757575;
} // namespace

Argb DefaultTheme::previewBackgroundColor() const
{
    return 0xFF4CAF50;
}

Argb DefaultTheme::previewAccentColor() const
{
    return 0xFF4CAF50;
}

ThemeValues DefaultTheme::buildTheme(Argb banner) const
{
    ThemeValues v;
    v.id = id();
    v.dark = false;
    v.scheme = ColorScheme::fromSeed(banner, false);
    // These assignments must come after fromSeed(), which replaces the whole scheme; roles not
    // named here keep their seeded values.
    v.scheme.primary = banner;
    v.scheme.secondary = kTeal;
    v.scheme.surface = 0xFFFFFFFF;
    v.scheme.onSurface = kText;
    v.scheme.outline = kBorder;
    v.primary = banner;
    v.pageBackground = 0xFFFDFBF7;
    v.fontFamily = QStringLiteral("Inter");

    v.topBar.background = kBarBlue;
    v.topBar.foreground = 0xFFFFFFFF;
    v.topBar.elevation = 0;
    v.topBar.title = {0xFFFFFFFF, 20, 800, -0.5, {}};

    v.card.background = 0xFFFFFFFF;
    v.card.elevation = 0;
    v.card.radius = 16;
    v.card.borderWidth = 1;
    v.card.borderColor = kBorder;
    v.card.bottomMargin = 16;

    v.filledButton.background = banner;
    // The banner can be light or dark, so the label switches between white and black. The text
    // style stays unset, so Theme draws it at 14 px and weight 500 in this foreground.
    v.filledButton.foreground = isEstimatedDark(banner) ? 0xFFFFFFFF : 0xFF000000;
    v.filledButton.elevation = 2;
    v.filledButton.radius = 12;
    v.filledButton.paddingH = 24;
    v.filledButton.paddingV = 14;

    v.input.fill = 0xFFFFFFFF;
    v.input.radius = 12;
    v.input.borderWidth = 1;
    v.input.borderColor = kBorder;
    v.input.focusedWidth = 2;
    v.input.focusedColor = banner;
    v.input.label = {kText, 14, {}, {}, {}};
    v.input.floatingLabel = {banner, 16, 500, {}, {}};
    // The hint is left to the theme: a warm grey that reads (5.3:1 on the field) and is still
    // plainly lighter than what is typed (10:1).
    v.input.hint = {0xFF6F6A65, {}, {}, {}, {}};
    v.input.paddingH = 16;
    v.input.paddingV = 12;

    v.fab.foreground = 0xFFFFFFFF;
    v.fab.background = banner;
    v.fab.elevation = 4;
    v.fab.radius = 16;

    v.switches = {banner,     0xFFF5F5F5, withOpacity(banner, 128.0 / 255.0),
                  0xFFE0E0E0, 0x00000000, 0xFFBDBDBD};

    RailStyle rail;
    rail.unselectedLabel = {kGrey, 11, 500, {}, {}};
    rail.selectedLabel = {kBarBlue, 12, 600, {}, {}};
    rail.iconSize = 24;
    rail.unselectedIcon = kGrey;
    rail.selectedIcon = kBarBlue;
    rail.indicator = true;
    // 50/255 is about 20 % opacity, so the teal is only a tint.
    rail.indicatorColor = withOpacity(kTeal, 50.0 / 255.0);
    v.rail = rail;

    // Roles not set here take Theme's toolkit scale and the on-surface colour, kText. Empty fields
    // fall back one by one: titleMedium has no line height here and gets the scale's 1.5.
    v.textRole(TextRole::titleLarge) = {kText, 22, 800, -0.5, {}};
    v.textRole(TextRole::titleMedium) = {kText, 16, 700, {}, {}};
    v.textRole(TextRole::bodyLarge) = {kText, 16, {}, {}, 1.5};
    v.textRole(TextRole::bodyMedium) = {kText, 14, {}, {}, 1.5};
    v.textRole(TextRole::bodySmall) = {0xFF696462, 13, 500, {}, 1.4};
    v.textRole(TextRole::labelLarge) = {kText, 14, 600, 0.3, {}};
    return v;
}

} // namespace vellumora
