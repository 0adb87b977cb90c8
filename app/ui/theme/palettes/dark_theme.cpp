/*
 * Fills the interface values of the dark theme from a few named colours. buildTheme() first
 * generates a scheme from the accent, then overwrites single roles, then sets the widget styles
 * and text roles by hand. The values are built anew on each call and do not depend on the banner
 * colour. The preview colours come from the same constants, so the swatch follows when a constant
 * changes.
 */
#include "ui/theme/palettes/dark_theme.h"

namespace vellumora {

namespace {
// Serves both as the page colour and as the text on cyan areas, so changing it affects contrast in
// two places.
constexpr Argb kNight = 0xFF0F172A;
constexpr Argb kSlate = 0xFF1E293B;
constexpr Argb kEdge = 0xFF334155;
constexpr Argb kCyan = 0xFF06B6D4;
constexpr Argb kSnow = 0xFFF8FAFC;
constexpr Argb kMist = 0xFF94A3B8;
constexpr Argb kHint = 0xFF8896AB;
} // namespace

Argb DarkTheme::previewBackgroundColor() const
{
    return kNight;
}

Argb DarkTheme::previewAccentColor() const
{
    return kCyan;
}

ThemeValues DarkTheme::buildTheme(Argb) const
{
    ThemeValues v;
    v.id = id();
    v.dark = true;
    // Must come before the single roles below, since it assigns the whole scheme. Roles not
    // overwritten keep their generated tone: primaryContainer is tone 30 of the cyan's hue, and
    // scheme.background is tone 10 of the neutral palette, not kNight.
    v.scheme = ColorScheme::fromSeed(kCyan, true);
    v.scheme.primary = kCyan;
    v.scheme.secondary = 0xFF0891B2;
    v.scheme.surface = kSlate;
    v.scheme.onPrimary = kNight;
    v.scheme.onSecondary = kSnow;
    v.scheme.onSurface = kSnow;
    v.scheme.outline = kEdge;
    v.scheme.error = 0xFFEF4444;
    v.primary = kCyan;
    v.pageBackground = kNight;
    // The bundled font, as in the other themes: the toolkit's own here is a wider face whose
    // navigation labels and titles no longer fit.
    v.fontFamily = QStringLiteral("Inter");

    // Same colour as the page and no elevation, so the bar blends into it.
    v.topBar.background = kNight;
    v.topBar.foreground = kSnow;
    v.topBar.elevation = 0;
    v.topBar.flatWhenScrolledUnder = true;
    v.topBar.iconSize = 22;
    v.topBar.iconColor = kCyan;
    v.topBar.title = {kSnow, 18, 600, -0.3, {}};
    v.topBar.centerTitle = false;

    v.card.background = kSlate;
    v.card.elevation = 0;
    v.card.radius = 10;
    v.card.borderWidth = 1;
    v.card.borderColor = kEdge;
    v.card.bottomMargin = 12;

    v.filledButton.background = kCyan;
    v.filledButton.foreground = kNight;
    v.filledButton.elevation = 0;
    v.filledButton.noShadow = true;
    v.filledButton.radius = 8;
    v.filledButton.paddingH = 20;
    v.filledButton.paddingV = 12;
    v.filledButton.text = {{}, 14, 600, {}, {}};

    // Built as a local and copied in by the assignment at the end, so its fields have to be set
    // before that. `background` is not set and keeps its default.
    BoxStyle outlined;
    outlined.foreground = kCyan;
    outlined.borderWidth = 1;
    outlined.borderColor = kEdge;
    outlined.radius = 8;
    outlined.paddingH = 20;
    outlined.paddingV = 12;
    outlined.text = {{}, 14, 500, {}, {}};
    v.outlinedButton = outlined;

    BoxStyle text;
    text.foreground = kCyan;
    text.text = {{}, 14, 500, {}, {}};
    v.textButton = text;

    v.input.fill = kSlate;
    v.input.radius = 8;
    v.input.borderWidth = 1;
    v.input.borderColor = kEdge;
    v.input.focusedWidth = 1.5;
    v.input.focusedColor = kCyan;
    v.input.errorWidth = 1;
    // Repeats the literal of scheme.error; the two have to change together to stay equal.
    v.input.errorColor = 0xFFEF4444;
    v.input.label = {kMist, {}, {}, {}, {}};
    v.input.floatingLabel = {kCyan, {}, {}, {}, {}};
    v.input.hint = {kHint, {}, {}, {}, {}};
    v.input.paddingH = 14;
    v.input.paddingV = 12;

    BoxStyle chip;
    chip.background = kSlate;
    chip.borderWidth = 1;
    chip.borderColor = kEdge;
    chip.radius = 6;
    chip.paddingH = 8;
    chip.paddingV = 4;
    chip.text = {kSnow, 12, 500, {}, {}};
    v.chip = chip;

    v.fab.foreground = kNight;
    v.fab.background = kCyan;
    v.fab.elevation = 0;
    v.fab.radius = 12;

    BoxStyle dialog;
    dialog.background = kSlate;
    dialog.elevation = 8;
    dialog.radius = 14;
    dialog.borderWidth = 1;
    dialog.borderColor = withOpacity(kEdge, 0.5);
    dialog.title = {kSnow, 20, 600, {}, {}};
    dialog.text = {kMist, 15, {}, {}, {}};
    v.dialog = dialog;

    BoxStyle sheet;
    sheet.background = kSlate;
    sheet.elevation = 8;
    sheet.radius = 16; // the top corners
    sheet.borderWidth = 1;
    sheet.borderColor = withOpacity(kEdge, 0.5);
    v.bottomSheet = sheet;

    // Filled by position, like the styles below: reordering the fields of a style type could move
    // these values to other fields without an error, since several are plain colours.
    v.switches = {kCyan, kHint, withOpacity(kCyan, 0.3), kEdge, 0x00000000, kHint};
    v.checkBox = CheckBoxStyle{kCyan, kNight, 3, 1.5, kEdge};
    v.listTile = ListTileStyle{true, 16, 4, 28, kCyan, kSnow};
    v.icons = IconStyle{22, kCyan};
    v.bottomNav = BottomNavStyle{kNight, 0, kCyan, kHint, 11, 600, true};
    v.divider = DividerStyle{kEdge, 1, 1};

    // The quieter kMist goes to titleSmall, bodySmall and labelMedium; the other roles set here
    // use kSnow. Empty braces leave a slot at its default.
    v.textRole(TextRole::displayLarge) = {kSnow, 32, 700, -1, 1.1};
    v.textRole(TextRole::displayMedium) = {kSnow, 24, 700, -0.5, 1.2};
    v.textRole(TextRole::headlineLarge) = {kSnow, 22, 600, -0.3, {}};
    v.textRole(TextRole::headlineMedium) = {kSnow, 20, 600, -0.2, {}};
    v.textRole(TextRole::titleLarge) = {kSnow, 18, 600, -0.2, {}};
    v.textRole(TextRole::titleMedium) = {kSnow, 16, 600, {}, {}};
    v.textRole(TextRole::titleSmall) = {kMist, 14, 500, {}, {}};
    v.textRole(TextRole::bodyLarge) = {kSnow, 16, {}, {}, 1.5};
    v.textRole(TextRole::bodyMedium) = {kSnow, 14, {}, {}, 1.5};
    v.textRole(TextRole::bodySmall) = {kMist, 12, {}, {}, 1.4};
    v.textRole(TextRole::labelLarge) = {kSnow, 14, 600, {}, {}};
    v.textRole(TextRole::labelMedium) = {kMist, 12, 500, {}, {}};
    return v;
}

} // namespace vellumora
