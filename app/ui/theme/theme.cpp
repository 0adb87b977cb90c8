/*
 * Turns the theme chosen in the settings into values that QML can bind to. On each settings change
 * refresh() asks the registry for the theme, builds its ThemeValues and writes the results into
 * long-lived text role objects and property maps, so bindings stay attached. The make functions
 * fill what a theme leaves open from the toolkit's defaults and the colour scheme. The last
 * functions adjust colours until they reach a contrast ratio. setInstance() must run before
 * create(), which hands that one object to QML.
 */
#include "ui/theme/theme.h"

#include "providers/theme_provider.h"
#include "ui/theme/app_design.h"
#include "ui/theme/images/gradient_image_provider.h"
#include "ui/theme/images/shadow_image_provider.h"
#include "ui/theme/theme_registry.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace vellumora {

namespace {

// Returned by reference so that setInstance() and the destructor can assign it. The pointer is not
// owned and is null until setInstance() is called.
Theme*& currentTheme()
{
    static Theme* theme = nullptr;
    return theme;
}

// The toolkit's type scale: size, weight, letter spacing and line height of each role.
const TextStyle& toolkitText(TextRole role)
{
    // In the order of `TextRole`, three roles to a row.
    // clang-format off
    static const TextStyle scale[kTextRoleCount] = {
        {{}, 57, 400, -0.25, 64.0 / 57}, {{}, 45, 400, 0, 52.0 / 45},    {{}, 32, 400, 0, 1.25},
        {{}, 28, 400, 0, 36.0 / 28},     {{}, 22, 400, 0, 28.0 / 22},    {{}, 16, 500, 0.15, 1.5},
        {{}, 14, 500, 0.1, 20.0 / 14},   {{}, 16, 400, 0.5, 1.5},        {{}, 14, 400, 0.25, 20.0 / 14},
        {{}, 12, 400, 0.4, 16.0 / 12},   {{}, 14, 500, 0.1, 20.0 / 14},  {{}, 12, 500, 0.5, 16.0 / 12},
    };
    // clang-format on
    return scale[static_cast<int>(role)];
}

// fromRgba() keeps the alpha byte, which the plain QColor(QRgb) constructor would drop.
QVariantMap gradientMap(const Gradient& g)
{
    return {{"from", QColor::fromRgba(g.from)},
            {"to", QColor::fromRgba(g.to)},
            {"diagonal", g.diagonal}};
}

QVariantMap shadowMap(const Shadow& s)
{
    return {{"color", QColor::fromRgba(s.color)},
            {"offsetX", s.offsetX},
            {"offsetY", s.offsetY},
            {"blur", s.blur},
            {"spread", s.spread}};
}

template <class T> T pick(const std::optional<T>& value, T fallback)
{
    return value.value_or(fallback);
}

} // namespace

// The maps and the text roles must exist before refresh() writes into them. The maps are children
// of this object and are not replaced later, only updated. A new group needs its name here as well
// as an update() line in refresh().
Theme::Theme(const ThemeProvider& settings, QObject* parent) : QObject(parent), settings_(settings)
{
    for (const char* name :
         {"topBar", "card", "filledButton", "outlinedButton", "textButton", "input", "chip", "fab",
          "dialog", "bottomSheet", "switches", "checkBox", "listTile", "icons", "bottomNav", "rail",
          "divider", "design"})
        groups_.insert(QLatin1String(name), new QQmlPropertyMap(this));
    text_ = new ThemeTextRoles(this);
    refresh();
    connect(&settings, &ThemeProvider::changed, this, &Theme::refresh);
}

Theme::~Theme()
{
    // Clears the pointer only if it still refers to this object, so destroying an older theme does
    // not unregister a newer one.
    if (currentTheme() == this)
        currentTheme() = nullptr;
}

void Theme::setInstance(Theme* theme)
{
    currentTheme() = theme;
}

// Returns null when no instance has been set. The provider checks keep a repeated call on one
// engine from installing a second copy.
Theme* Theme::create(QQmlEngine* engine, QJSEngine*)
{
    // The theme's shadows are drawn by a picture provider: every engine that shows them has it.
    if (engine && !engine->imageProvider(QString::fromLatin1(ShadowImageProvider::kName)))
        ShadowImageProvider::install(*engine);
    // So are the software renderer's generated covers.
    if (engine && !engine->imageProvider(QString::fromLatin1(GradientImageProvider::kName)))
        GradientImageProvider::install(*engine);
    Theme* theme = currentTheme();
    // The object is only borrowed from C++, so the QML engine must not delete it.
    if (theme)
        QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void Theme::loadFonts()
{
    // The static initialiser runs the loop once per process; later calls do nothing, even if a
    // font failed. addApplicationFont() returns -1 on failure, which is logged and skipped, so
    // text then falls back to another family.
    static const bool loaded = [] {
        for (const char* file :
             {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf",
              "Inter-ExtraBold.otf", "MaterialIcons-Regular.ttf"}) {
            if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") +
                                                  QLatin1String(file)) < 0)
                qDebug().noquote()
                    << QStringLiteral("Theme: font not bundled: ") + QLatin1String(file);
        }
        return true;
    }();
    Q_UNUSED(loaded);
}

ThemeValues Theme::themeData(const ThemeProvider& settings)
{
    // The resolved theme is dereferenced at once, so resolve() has to return a theme for every
    // style string, unknown ones included.
    return ThemeRegistry::resolve(settings.themeStyle())
        ->buildTheme(static_cast<Argb>(settings.bannerColor()));
}

double Theme::effectiveTextScale(double setting, double system)
{
    // 1.0 leaves the system's own scale alone; anything else multiplies it.
    return setting == 1.0 ? system : setting * system;
}

// Rebuilds everything when the style, banner or text scale differs from the last build; other
// settings changes end at the early return and emit nothing.
void Theme::refresh()
{
    const double scale = effectiveTextScale(settings_.textScaleFactor());
    const auto banner = static_cast<Argb>(settings_.bannerColor());
    // The resolved theme's id is compared, not the raw setting, because values_.id holds the id
    // that the theme itself wrote.
    const QString style = ThemeRegistry::resolve(settings_.themeStyle())->id();
    // An empty id means that nothing has been built yet, so the first call goes on. A theme that
    // left its id empty would be rebuilt on every settings change.
    if (!values_.id.isEmpty() && style == values_.id && banner == banner_ && scale == textScale_)
        return;
    // These three must be set before the styles below are made: textStyle() and the make functions
    // read the scheme, the font family and the scale from them.
    values_ = themeData(settings_);
    banner_ = banner;
    textScale_ = scale;
    for (int i = 0; i < kTextRoleCount; ++i) {
        const auto role = static_cast<TextRole>(i);
        const QVariantMap style = textStyle(values_.textRole(role), role);
        text_->role(role)->set(style.value(QStringLiteral("font")).value<QFont>(),
                               style.value(QStringLiteral("color")).value<QColor>(),
                               style.value(QStringLiteral("lineHeight")).toDouble());
    }
    // The general font is that of bodyMedium, so it has to be taken after the loop.
    font_ = text_->bodyMedium()->font();
    update(*group("topBar"), makeTopBar());
    update(*group("card"), makeCard());
    update(*group("filledButton"), makeFilledButton());
    update(*group("outlinedButton"), makeOutlinedButton());
    update(*group("textButton"), makeTextButton());
    update(*group("input"), makeInput());
    update(*group("chip"), makeChip());
    update(*group("fab"), makeFab());
    update(*group("dialog"), makeDialog());
    update(*group("bottomSheet"), makeBottomSheet());
    update(*group("switches"), makeSwitches());
    update(*group("checkBox"), makeCheckBox());
    update(*group("listTile"), makeListTile());
    update(*group("icons"), makeIcons());
    update(*group("bottomNav"), makeBottomNav());
    update(*group("rail"), makeRail());
    update(*group("divider"), makeDivider());
    update(*group("design"), makeDesign());
    // Emitted last, when the text roles and all groups hold the new values.
    emit changed();
}

QString Theme::fontFamily() const
{
    return values_.fontFamily.isEmpty() ? QGuiApplication::font().family() : values_.fontFamily;
}

QFont Theme::font() const
{
    return font_;
}

// Writes only values that differ, so unchanged bindings are not evaluated again. Keys are never
// removed, so each make function has to return the same keys for every theme; a key left out would
// keep the previous theme's value.
void Theme::update(QQmlPropertyMap& map, const QVariantMap& values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (map.value(it.key()) != it.value())
            map.insert(it.key(), it.value());
    }
}

QVariantMap Theme::textStyle(const TextStyle& style, TextRole role) const
{
    return textStyle(style, toolkitText(role));
}

// Each field is resolved by itself: the style's value, then the fallback's, then a fixed default
// (14 px, weight 400, no spacing, line height 1.0, on-surface colour). Size and letter spacing
// grow with the text scale; the line height is a multiple of the font and does not.
QVariantMap Theme::textStyle(const TextStyle& style, const TextStyle& fallback) const
{
    QFont font(fontFamily());
    const double size = style.size.value_or(fallback.size.value_or(14));
    // Qt needs a whole pixel size above 0. For example 13 at a scale of 1.3 is 16.9 and becomes
    // 17, while a tiny scale stops at 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * textScale_))));
    font.setWeight(
        static_cast<QFont::Weight>(style.weight.value_or(fallback.weight.value_or(400))));
    // Set explicitly so that the style's upper-case buttons do not show through.
    font.setCapitalization(QFont::MixedCase);
    font.setLetterSpacing(QFont::AbsoluteSpacing,
                          style.letterSpacing.value_or(fallback.letterSpacing.value_or(0)) *
                              textScale_);
    return {
        {"font", font},
        {"color", color(style.color.value_or(fallback.color.value_or(values_.scheme.onSurface)))},
        {"lineHeight", style.lineHeight.value_or(fallback.lineHeight.value_or(1.0))},
        {"pixelSize", font.pixelSize()}};
}

// Merges a theme's box style with the defaults in d, field by field; what both leave empty becomes
// 0, which for a colour is fully transparent. The text colour comes from the theme's text style if
// it has one, otherwise from the foreground. A shadow needs an elevation above 0 after merging and
// noShadow unset in s; the flag is not read from d.
QVariantMap Theme::box(const BoxStyle& s, const BoxStyle& d) const
{
    const auto text = textStyle(s.text, d.text);
    const auto title = textStyle(s.title, d.title);
    return {
        {"background", color(pick(s.background, d.background.value_or(0)))},
        {"foreground", color(pick(s.foreground, d.foreground.value_or(values_.scheme.onSurface)))},
        {"elevation", pick(s.elevation, d.elevation.value_or(0.0))},
        {"radius", pick(s.radius, d.radius.value_or(0.0))},
        {"borderWidth", pick(s.borderWidth, d.borderWidth.value_or(0.0))},
        {"borderColor", color(pick(s.borderColor, d.borderColor.value_or(0)))},
        {"paddingH", pick(s.paddingH, d.paddingH.value_or(0.0))},
        {"paddingV", pick(s.paddingV, d.paddingV.value_or(0.0))},
        {"minHeight", pick(s.minHeight, d.minHeight.value_or(0.0))},
        {"bottomMargin", pick(s.bottomMargin, d.bottomMargin.value_or(0.0))},
        {"shadow", !s.noShadow && pick(s.elevation, d.elevation.value_or(0.0)) > 0},
        {"font", text.value("font")},
        {"textColor",
         s.text.color ? text.value("color")
                      : color(pick(s.foreground, d.foreground.value_or(values_.scheme.onSurface)))},
        {"titleFont", title.value("font")},
        {"titleColor", title.value("color")}};
}

// Icons without their own colour take the bar's foreground, but a title without one takes the
// scheme's on-surface colour.
QVariantMap Theme::makeTopBar() const
{
    const TopBarStyle& b = values_.topBar;
    const auto title = textStyle(b.title, TextStyle{{}, 22, 400, 0, {}});
    return {{"background", color(b.background)},
            {"foreground", color(b.foreground)},
            {"elevation", b.elevation},
            {"flatWhenScrolledUnder", b.flatWhenScrolledUnder},
            {"iconSize", b.iconSize.value_or(24)},
            {"iconColor", color(b.iconColor.value_or(b.foreground))},
            {"titleFont", title.value("font")},
            {"titleColor", title.value("color")},
            {"centerTitle", b.centerTitle.value_or(false)}};
}

QVariantMap Theme::makeCard() const
{
    // With empty defaults, anything the theme leaves out is 0 or transparent.
    return box(values_.card, {});
}

// Only text and radius have defaults here; background, elevation and padding have to come from the
// theme.
QVariantMap Theme::makeFilledButton() const
{
    BoxStyle d;
    d.text = {{}, 14, 500, 0.1, {}};
    d.radius = 20;
    return box(values_.filledButton, d);
}

QVariantMap Theme::makeOutlinedButton() const
{
    const ColorScheme& c = values_.scheme;
    BoxStyle d;
    // The toolkit's primary, deepened where it would not read as text (the stock blue banner).
    d.foreground = primaryInk().rgba();
    d.borderWidth = 1;
    // Left to the theme: the scheme's outline is a divider's tone (1.2:1 on the page), the
    // on-surface colour at 70 % over the surface sets the button apart, 3:1 also on the darkest
    // end of the page gradient (3.5:1 there, 4.3:1 on a card).
    d.borderColor = blendOver(c.onSurface, 0.7, c.surface);
    d.radius = 20;
    d.paddingH = 24;
    d.paddingV = 10;
    d.minHeight = 40;
    d.text = {{}, 14, 500, 0.1, {}};
    // A theme without this style passes an empty one, so every default above applies. The minimal
    // theme sets a minimum height of 36, which wins over the 40 here.
    return box(values_.outlinedButton.value_or(BoxStyle{}), d);
}

// No border, background or elevation is given, so by default only the label shows.
QVariantMap Theme::makeTextButton() const
{
    BoxStyle d;
    d.foreground = primaryInk().rgba();
    d.radius = 20;
    d.paddingH = 12;
    d.paddingV = 8;
    d.minHeight = 40;
    d.text = {{}, 14, 500, 0.1, {}};
    return box(values_.textButton.value_or(BoxStyle{}), d);
}

// Label, floating label and hint are nested maps, each with font, colour, line height and pixel
// size. They share one fallback: the default theme's label sets 14 px, while its hint sets only a
// colour and becomes 16 px.
QVariantMap Theme::makeInput() const
{
    const InputStyle& i = values_.input;
    const ColorScheme& c = values_.scheme;
    const TextStyle body{c.onSurfaceVariant, 16, 400, {}, {}};
    return {{"fill", color(i.fill)},
            {"radius", i.radius},
            {"borderWidth", i.borderWidth},
            {"borderColor", color(i.borderColor)},
            {"focusedWidth", i.focusedWidth},
            {"focusedColor", color(i.focusedColor)},
            {"errorWidth", i.errorWidth.value_or(1.0)},
            {"errorColor", color(i.errorColor.value_or(c.error))},
            {"label", textStyle(i.label, body)},
            {"floatingLabel", textStyle(i.floatingLabel, body)},
            {"hint", textStyle(i.hint, body)},
            {"paddingH", i.paddingH},
            {"paddingV", i.paddingV}};
}

QVariantMap Theme::makeChip() const
{
    const ColorScheme& c = values_.scheme;
    BoxStyle d;
    d.background = c.surface;
    d.borderWidth = 1;
    d.borderColor = c.outline;
    d.radius = 8;
    d.paddingH = 8;
    d.paddingV = 4;
    d.text = {c.onSurfaceVariant, 14, 500, 0.1, {}};
    return box(values_.chip.value_or(BoxStyle{}), d);
}

QVariantMap Theme::makeFab() const
{
    return box(values_.fab, {});
}

QVariantMap Theme::makeDialog() const
{
    const ColorScheme& c = values_.scheme;
    BoxStyle d;
    d.background = c.surface;
    d.elevation = 6;
    d.radius = 28;
    // The title defaults belong to dialogs; the other boxes get a title font from the general
    // defaults.
    d.title = {c.onSurface, 24, 400, {}, {}};
    d.text = {c.onSurfaceVariant, 14, 400, 0.25, {}};
    return box(values_.dialog.value_or(BoxStyle{}), d);
}

QVariantMap Theme::makeBottomSheet() const
{
    BoxStyle d;
    d.background = values_.scheme.surface;
    d.elevation = 1;
    d.radius = 28;
    return box(values_.bottomSheet.value_or(BoxStyle{}), d);
}

QVariantMap Theme::makeSwitches() const
{
    const SwitchStyle& s = values_.switches;
    return {{"thumbOn", color(s.thumbOn)},     {"thumbOff", color(s.thumbOff)},
            {"trackOn", color(s.trackOn)},     {"trackOff", color(s.trackOff)},
            {"outlineOn", color(s.outlineOn)}, {"outlineOff", color(s.outlineOff)}};
}

// Unlike box(), this takes the theme's style as a whole or not at all. Only an empty check colour
// is filled in afterwards.
QVariantMap Theme::makeCheckBox() const
{
    const ColorScheme& c = values_.scheme;
    const CheckBoxStyle s =
        values_.checkBox.value_or(CheckBoxStyle{c.primary, c.onPrimary, 2, 2, c.onSurfaceVariant});
    return {{"fillChecked", color(s.fillChecked)},
            {"checkColor", color(s.checkColor.value_or(c.onPrimary))},
            {"radius", s.radius},
            {"borderWidth", s.borderWidth},
            {"borderColor", color(s.borderColor)}};
}

// The fallback tile applies only when the theme has none; within a theme's own tile just the two
// colours can be left empty.
QVariantMap Theme::makeListTile() const
{
    const ColorScheme& c = values_.scheme;
    const ListTileStyle s = values_.listTile.value_or(ListTileStyle{false, 16, 8, 40, {}, {}});
    return {{"dense", s.dense},
            {"paddingH", s.paddingH},
            {"paddingV", s.paddingV},
            {"minLeadingWidth", s.minLeadingWidth},
            {"iconColor", color(s.iconColor.value_or(c.onSurfaceVariant))},
            {"textColor", color(s.textColor.value_or(c.onSurface))}};
}

QVariantMap Theme::makeIcons() const
{
    const IconStyle s = values_.icons.value_or(IconStyle{24, values_.scheme.onSurface});
    return {{"size", s.size}, {"color", color(s.color)}};
}

QVariantMap Theme::makeBottomNav() const
{
    const ColorScheme& c = values_.scheme;
    const BottomNavStyle s = values_.bottomNav.value_or(
        BottomNavStyle{c.surface, 3, c.primary, c.onSurfaceVariant, 12, 500, true});
    // The label size is passed on as a number and does not go through textStyle(), so it is scaled
    // here and not rounded: 11 at 1.5 gives 16.5.
    return {{"background", color(s.background)},     {"elevation", s.elevation},
            {"selected", color(s.selected)},         {"unselected", color(s.unselected)},
            {"labelSize", s.labelSize * textScale_}, {"selectedWeight", s.selectedWeight},
            {"fixedLayout", s.fixedLayout}};
}

QVariantMap Theme::makeRail() const
{
    const ColorScheme& c = values_.scheme;
    RailStyle d;
    d.unselectedLabel = {c.onSurfaceVariant, 12, 500, {}, {}};
    d.selectedLabel = {c.onSurface, 12, 500, {}, {}};
    d.unselectedIcon = c.onSurfaceVariant;
    d.selectedIcon = c.onSecondaryContainer;
    d.indicatorColor = c.secondaryContainer;
    // A theme's rail replaces d completely, but its labels are still merged with those of d, so a
    // label may leave fields such as letter spacing empty.
    const RailStyle s = values_.rail.value_or(d);
    return {{"unselectedLabel", textStyle(s.unselectedLabel, d.unselectedLabel)},
            {"selectedLabel", textStyle(s.selectedLabel, d.selectedLabel)},
            {"iconSize", s.iconSize},
            {"unselectedIcon", color(s.unselectedIcon)},
            {"selectedIcon", color(s.selectedIcon)},
            {"indicator", s.indicator},
            {"indicatorColor", color(s.indicatorColor)}};
}

QVariantMap Theme::makeDivider() const
{
    const DividerStyle s =
        values_.divider.value_or(DividerStyle{values_.scheme.outlineVariant, 1, 16});
    return {{"color", color(s.color)}, {"thickness", s.thickness}, {"space", s.space}};
}

// The gradients are looked up by theme id and the glow follows the primary colour; the other
// shadows and the glass take nothing from the theme.
QVariantMap Theme::makeDesign() const
{
    const GlassDecoration glass = AppDesign::glassDecoration();
    return {{"headerGradient", gradientMap(AppDesign::headerGradient(values_.id))},
            {"pageGradient", gradientMap(AppDesign::pageGradientForTheme(values_.id))},
            {"cardShadow", shadowMap(AppDesign::cardShadow())},
            {"subtleShadow", shadowMap(AppDesign::subtleShadow())},
            {"elevatedShadow", shadowMap(AppDesign::elevatedShadow())},
            {"glowShadow", shadowMap(AppDesign::glowShadow(values_.primary))},
            {"glass", QVariantMap{{"fill", color(glass.fill)},
                                  {"radius", glass.radius},
                                  {"borderColor", color(glass.borderColor)},
                                  {"borderWidth", glass.borderWidth}}}};
}

// Replaces the alpha and does not multiply it: a colour already at 50 % faded with 0.5 stays at 50
// %. The opacity must lie between 0 and 1.
QColor Theme::fade(const QColor& c, double opacity) const
{
    QColor out = c;
    out.setAlphaF(static_cast<float>(opacity));
    return out;
}

// Makes an accent legible on a dark theme's cards; a light theme returns it unchanged. Lightness
// below 0.25 jumps to 0.78 with saturation cut to 60 %. From 0.25 to 0.35 the colour is brightened
// to 170 %: 1A237E has lightness 0.30, and its blue goes from 126 to about 214. The loop then adds
// what contrast is still lacking.
QColor Theme::ink(const QColor& accent) const
{
    if (!dark())
        return accent;
    const float lightness = accent.lightnessF();
    QColor shown = accent;
    if (lightness < 0.25f)
        shown = QColor::fromHslF(accent.hslHueF() < 0 ? 0 : accent.hslHueF(),
                                 accent.hslSaturationF() * 0.6f, 0.78f);
    else if (lightness < 0.35f)
        shown = accent.lighter(170);
    // Lighter still until it reads as text on the cards (a deep green or blue does not at
    // 170 %); the hue stays.
    const Argb card = values_.card.background.value_or(values_.scheme.surface);
    // Qt reports a hue of -1 for greys. Using 0 does not tint them, since their saturation is 0.
    const float hue = shown.hslHueF() < 0 ? 0 : shown.hslHueF();
    // Rises in steps of 0.04 until the contrast is 4.5:1 or the lightness reaches 0.95. That cap
    // ends the loop even if the contrast is still lower; from 0.78 it takes at most five steps.
    for (float l = shown.lightnessF(); contrastRatio(shown.rgba(), card) < 4.5 && l < 0.95f;) {
        l = std::min(0.95f, l + 0.04f);
        shown = QColor::fromHslF(hue, shown.hslSaturationF(), l);
    }
    return shown;
}

QColor Theme::onColor(const QColor& background) const
{
    return color(readableInk(background.rgba()));
}

// Gives the primary colour in a tone that reads as text on a light tint of itself; outlined and
// text buttons use it as their default foreground.
QColor Theme::primaryInk() const
{
    // The hardest of those backgrounds: on a light theme its tint over the (darker) page, on a
    // dark one its tint over the (lighter) cards.
    const Argb base =
        dark() ? values_.card.background.value_or(values_.scheme.surface) : values_.pageBackground;
    // On a light theme with a white page, a primary of 2563EB at 14 % gives a background of about
    // E0E9FC, and the text is checked against that.
    return readableOn(primary(),
                      color(blendOver(values_.scheme.primary, dark() ? 0.2 : 0.14, base)));
}

// Darkens a fill until white text on it reaches 4.6:1. Both are judged as shown: the fill at
// fillOpacity over white, the text at textOpacity over that. The result is opaque, so the caller
// applies the fill opacity itself.
QColor Theme::fillUnderWhite(const QColor& fill, double textOpacity, double fillOpacity) const
{
    const auto reads = [&](const QColor& candidate) {
        const Argb shown = blendOver(candidate.rgba(), fillOpacity, 0xFFFFFFFFu);
        return contrastRatio(blendOver(0xFFFFFFFFu, textOpacity, shown), shown) >= 4.6;
    };
    QColor shown = fill.toRgb();
    // The fill's own alpha is dropped; from here only fillOpacity counts.
    shown.setAlpha(255);
    const float hue = shown.hslHueF() < 0 ? 0 : shown.hslHueF();
    const float saturation = shown.hslSaturationF();
    // Ends at black at the latest, even if the ratio is not reached. At a fill opacity of 0.5
    // black shows as mid grey, only about 4:1 against white.
    for (float l = shown.lightnessF(); !reads(shown) && l > 0.0f;) {
        l = std::max(0.0f, l - 0.01f);
        shown = QColor::fromHslF(hue, saturation, l);
    }
    return shown;
}

// Returns the text colour untouched, alpha included, when it already reads on the background;
// otherwise returns an opaque colour of the same hue, moved lighter or darker until it does. A
// translucent background is first blended over the page.
QColor Theme::readableOn(const QColor& text, const QColor& background) const
{
    const Argb under = background.alpha() == 255 ? background.rgba()
                                                 : blendOver(background.rgba(), background.alphaF(),
                                                             values_.pageBackground);
    // A translucent text (the on-surface colour at 60 %) is judged as it shows on the background.
    QColor shown = text.alpha() == 255 ? text : color(blendOver(text.rgba(), text.alphaF(), under));
    // 5 rather than 4.5: the page under a translucent background is a gradient, a little darker
    // than its base colour in places.
    if (contrastRatio(shown.rgba(), under) >= 5.0)
        return text;
    // Near a luminance of 0.18 white and black contrast about equally (1.05/0.23 and 0.23/0.05,
    // both close to 4.6), so below it lightening has more room and above it darkening has.
    const bool lighten = relativeLuminance(under) < 0.18;
    const float hue = shown.hslHueF() < 0 ? 0 : shown.hslHueF();
    const float saturation = shown.hslSaturationF();
    for (float l = shown.lightnessF(); contrastRatio(shown.rgba(), under) < 5.0;) {
        // Around that middle luminance not even pure white or black reaches 5:1, so the loop has
        // to stop at the end of the range and return that extreme.
        if (lighten ? l >= 1.0f : l <= 0.0f)
            break;
        l = lighten ? std::min(1.0f, l + 0.03f) : std::max(0.0f, l - 0.03f);
        shown = QColor::fromHslF(hue, saturation, l);
    }
    return shown;
}

} // namespace vellumora
