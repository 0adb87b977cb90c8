#pragma once

#include "ui/theme/palettes/color_scheme.h"

#include <QString>

#include <array>
#include <optional>

namespace vellumora {

// A text role's look; an absent value is the toolkit's own.
struct TextStyle
{
    std::optional<Argb> color;
    std::optional<double> size;
    std::optional<int> weight;
    std::optional<double> letterSpacing;
    // A multiple of the size.
    std::optional<double> lineHeight;

    bool operator==(const TextStyle&) const = default;
};

enum class TextRole {
    displayLarge,
    displayMedium,
    headlineLarge,
    headlineMedium,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
};
inline constexpr int kTextRoleCount = 12;

// A box-shaped control: cards, buttons, chips, the floating button, dialogs, sheets.
struct BoxStyle
{
    std::optional<Argb> background;
    std::optional<Argb> foreground;
    std::optional<double> elevation;
    std::optional<double> radius;
    std::optional<double> borderWidth;
    std::optional<Argb> borderColor;
    std::optional<double> paddingH;
    std::optional<double> paddingV;
    std::optional<double> minHeight;
    std::optional<double> bottomMargin;
    // No shadow even where the toolkit would draw one.
    bool noShadow = false;
    TextStyle text;
    // Dialogs: the title; `text` is then the content.
    TextStyle title;

    bool operator==(const BoxStyle&) const = default;
};

struct TopBarStyle
{
    Argb background = 0;
    Argb foreground = 0;
    double elevation = 0;
    // The bar keeps its elevation and colour when content scrolls under it.
    bool flatWhenScrolledUnder = false;
    std::optional<double> iconSize;
    std::optional<Argb> iconColor;
    TextStyle title;
    std::optional<bool> centerTitle;
};

struct InputStyle
{
    Argb fill = 0;
    double radius = 0;
    double borderWidth = 1;
    Argb borderColor = 0;
    double focusedWidth = 1;
    Argb focusedColor = 0;
    std::optional<double> errorWidth;
    std::optional<Argb> errorColor;
    TextStyle label;
    TextStyle floatingLabel;
    TextStyle hint;
    double paddingH = 0;
    double paddingV = 0;
};

struct SwitchStyle
{
    Argb thumbOn = 0;
    Argb thumbOff = 0;
    Argb trackOn = 0;
    Argb trackOff = 0;
    Argb outlineOn = 0;
    Argb outlineOff = 0;
};

struct CheckBoxStyle
{
    Argb fillChecked = 0;
    std::optional<Argb> checkColor;
    double radius = 0;
    double borderWidth = 0;
    Argb borderColor = 0;
};

struct ListTileStyle
{
    bool dense = false;
    double paddingH = 16;
    double paddingV = 4;
    double minLeadingWidth = 0;
    std::optional<Argb> iconColor;
    std::optional<Argb> textColor;
};

struct IconStyle
{
    double size = 24;
    Argb color = 0;
};

struct BottomNavStyle
{
    Argb background = 0;
    double elevation = 0;
    Argb selected = 0;
    Argb unselected = 0;
    double labelSize = 11;
    int selectedWeight = 500;
    bool fixedLayout = true;
};

struct RailStyle
{
    TextStyle unselectedLabel;
    TextStyle selectedLabel;
    double iconSize = 24;
    Argb unselectedIcon = 0;
    Argb selectedIcon = 0;
    bool indicator = true;
    Argb indicatorColor = 0;
};

struct DividerStyle
{
    Argb color = 0;
    double thickness = 1;
    double space = 1;
};

// Everything a theme decides about the interface. Optional values left empty are the toolkit's.
struct ThemeValues
{
    QString id;
    bool dark = false;
    ColorScheme scheme;
    Argb primary = 0;
    Argb pageBackground = 0;
    // Empty: the toolkit's font.
    QString fontFamily;
    TopBarStyle topBar;
    BoxStyle card;
    BoxStyle filledButton;
    std::optional<BoxStyle> outlinedButton;
    std::optional<BoxStyle> textButton;
    InputStyle input;
    std::optional<BoxStyle> chip;
    BoxStyle fab;
    std::optional<BoxStyle> dialog;
    std::optional<BoxStyle> bottomSheet;
    SwitchStyle switches;
    std::optional<CheckBoxStyle> checkBox;
    std::optional<ListTileStyle> listTile;
    std::optional<IconStyle> icons;
    std::optional<BottomNavStyle> bottomNav;
    std::optional<RailStyle> rail;
    std::optional<DividerStyle> divider;
    std::array<TextStyle, kTextRoleCount> text{};

    const TextStyle& textRole(TextRole role) const { return text[static_cast<int>(role)]; }
    TextStyle& textRole(TextRole role) { return text[static_cast<int>(role)]; }
};

// Relative luminance of the colour's red, green and blue (alpha ignored), 0 for black to 1 for
// white, and the contrast ratio of two opaque colours by it (1 to 21; text needs 4.5, large text
// 3).
double relativeLuminance(Argb color);
double contrastRatio(Argb a, Argb b);
// `color` drawn at `opacity` (0..1) over the opaque `under`: the opaque colour a reader sees.
Argb blendOver(Argb color, double opacity, Argb under);
// The text colour for `background`: white or `darkInk`, whichever contrasts more with it; black
// where neither reaches 4.5 and black does better.
Argb readableInk(Argb background, Argb darkInk = 0xFF0F172Au);

// True when text on `color` reads better in white: the colour's relative luminance L gives
// (L + 0.05)² of at most 0.15.
bool isEstimatedDark(Argb color);
// `color` with its alpha replaced by `opacity` (0..1) of 255, rounded.
Argb withOpacity(Argb color, double opacity);

} // namespace vellumora
