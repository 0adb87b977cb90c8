#pragma once

#include "ui/theme/text/theme_text_roles.h"
#include "ui/theme/theme_values.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QQmlPropertyMap>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vellumora {

class ThemeProvider;

// The active theme for views. Every property notifies through changed(), so a new theme style,
// banner colour or text scale re-binds every view at once while the pages stay where they are.
// Values a theme leaves to the toolkit are filled with the toolkit's own defaults here, so views
// always find a value.
//
// Views read colour roles directly (`Theme.primary`), text roles with "font", "color",
// "lineHeight" and "pixelSize" (`Theme.text.titleLarge.font`) and component styles by name
// (`Theme.card.radius`). Each group is a property map that keeps its identity: a switch changes
// the values in place, so views hold no stale copies and only bindings whose value moved re-run.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString style READ style NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(double textScale READ textScale NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY changed)
    // The font of plain text (body medium), which stock controls inherit from the window.
    Q_PROPERTY(QFont font READ font NOTIFY changed)
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY changed)

    // Colour roles of the scheme.
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    // The primary colour as text on the page, a card or a light tint of itself (readableOn).
    Q_PROPERTY(QColor primaryInk READ primaryInk NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY changed)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY changed)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor onError READ onError NOTIFY changed)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY changed)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor onBackground READ onBackground NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor surfaceVariant READ surfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY changed)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY changed)
    Q_PROPERTY(QColor onInverseSurface READ onInverseSurface NOTIFY changed)
    Q_PROPERTY(QColor inversePrimary READ inversePrimary NOTIFY changed)

    Q_PROPERTY(vellumora::ThemeTextRoles* text READ text CONSTANT)
    Q_PROPERTY(QVariant topBar READ topBar CONSTANT)
    Q_PROPERTY(QVariant card READ card CONSTANT)
    Q_PROPERTY(QVariant filledButton READ filledButton CONSTANT)
    Q_PROPERTY(QVariant outlinedButton READ outlinedButton CONSTANT)
    Q_PROPERTY(QVariant textButton READ textButton CONSTANT)
    Q_PROPERTY(QVariant input READ input CONSTANT)
    Q_PROPERTY(QVariant chip READ chip CONSTANT)
    Q_PROPERTY(QVariant fab READ fab CONSTANT)
    Q_PROPERTY(QVariant dialog READ dialog CONSTANT)
    Q_PROPERTY(QVariant bottomSheet READ bottomSheet CONSTANT)
    Q_PROPERTY(QVariant switches READ switches CONSTANT)
    Q_PROPERTY(QVariant checkBox READ checkBox CONSTANT)
    Q_PROPERTY(QVariant listTile READ listTile CONSTANT)
    Q_PROPERTY(QVariant icons READ icons CONSTANT)
    Q_PROPERTY(QVariant bottomNav READ bottomNav CONSTANT)
    Q_PROPERTY(QVariant rail READ rail CONSTANT)
    Q_PROPERTY(QVariant divider READ divider CONSTANT)
    // Shared decorations: "headerGradient", "pageGradient" ({from, to, diagonal}), the shadows
    // "cardShadow", "subtleShadow", "elevatedShadow" ({color, offsetX, offsetY, blur, spread})
    // and "glass" ({fill, radius, borderColor, borderWidth}).
    Q_PROPERTY(QVariant design READ design CONSTANT)

public:
    explicit Theme(const ThemeProvider& settings, QObject* parent = nullptr);
    ~Theme() override;

    // The instance the views of the next engine get; the application root sets it.
    static void setInstance(Theme* theme);
    static Theme* create(QQmlEngine*, QJSEngine*);
    // Registers the bundled fonts (Inter, Material Icons) once per process.
    static void loadFonts();

    // The values the settings choose: the theme whose id is the theme style (the default theme
    // for an unknown id), built with the banner colour.
    static ThemeValues themeData(const ThemeProvider& settings);
    // The text scale views apply: the setting times the system's own factor.
    static double effectiveTextScale(double setting, double system = 1.0);

    const ThemeValues& values() const { return values_; }
    QString style() const { return values_.id; }
    bool dark() const { return values_.dark; }
    double textScale() const { return textScale_; }
    QString fontFamily() const;
    QFont font() const;
    QColor pageBackground() const { return color(values_.pageBackground); }
    // Colour roles.
    QColor primary() const { return color(values_.scheme.primary); }
    QColor primaryInk() const;
    QColor onPrimary() const { return color(values_.scheme.onPrimary); }
    QColor primaryContainer() const { return color(values_.scheme.primaryContainer); }
    QColor onPrimaryContainer() const { return color(values_.scheme.onPrimaryContainer); }
    QColor secondary() const { return color(values_.scheme.secondary); }
    QColor onSecondary() const { return color(values_.scheme.onSecondary); }
    QColor secondaryContainer() const { return color(values_.scheme.secondaryContainer); }
    QColor onSecondaryContainer() const { return color(values_.scheme.onSecondaryContainer); }
    QColor tertiary() const { return color(values_.scheme.tertiary); }
    QColor onTertiary() const { return color(values_.scheme.onTertiary); }
    QColor tertiaryContainer() const { return color(values_.scheme.tertiaryContainer); }
    QColor onTertiaryContainer() const { return color(values_.scheme.onTertiaryContainer); }
    QColor error() const { return color(values_.scheme.error); }
    QColor onError() const { return color(values_.scheme.onError); }
    QColor errorContainer() const { return color(values_.scheme.errorContainer); }
    QColor onErrorContainer() const { return color(values_.scheme.onErrorContainer); }
    QColor background() const { return color(values_.scheme.background); }
    QColor onBackground() const { return color(values_.scheme.onBackground); }
    QColor surface() const { return color(values_.scheme.surface); }
    QColor onSurface() const { return color(values_.scheme.onSurface); }
    QColor surfaceVariant() const { return color(values_.scheme.surfaceVariant); }
    QColor onSurfaceVariant() const { return color(values_.scheme.onSurfaceVariant); }
    QColor outline() const { return color(values_.scheme.outline); }
    QColor outlineVariant() const { return color(values_.scheme.outlineVariant); }
    QColor inverseSurface() const { return color(values_.scheme.inverseSurface); }
    QColor onInverseSurface() const { return color(values_.scheme.onInverseSurface); }
    QColor inversePrimary() const { return color(values_.scheme.inversePrimary); }

    ThemeTextRoles* text() const { return text_; }
    // One role by name ("titleLarge"); nullptr for an unknown name.
    ThemeTextStyle* textRole(const QString& role) const { return text_->role(role); }
    // Component styles by name, for C++ readers; views read the properties above, which hand
    // them the same maps (typed as values so that the QML tools need not know the map type).
    QQmlPropertyMap* style(const char* name) const { return group(name); }
    QVariant topBar() const { return QVariant::fromValue<QObject*>(group("topBar")); }
    QVariant card() const { return QVariant::fromValue<QObject*>(group("card")); }
    QVariant filledButton() const { return QVariant::fromValue<QObject*>(group("filledButton")); }
    QVariant outlinedButton() const
    {
        return QVariant::fromValue<QObject*>(group("outlinedButton"));
    }
    QVariant textButton() const { return QVariant::fromValue<QObject*>(group("textButton")); }
    QVariant input() const { return QVariant::fromValue<QObject*>(group("input")); }
    QVariant chip() const { return QVariant::fromValue<QObject*>(group("chip")); }
    QVariant fab() const { return QVariant::fromValue<QObject*>(group("fab")); }
    QVariant dialog() const { return QVariant::fromValue<QObject*>(group("dialog")); }
    QVariant bottomSheet() const { return QVariant::fromValue<QObject*>(group("bottomSheet")); }
    QVariant switches() const { return QVariant::fromValue<QObject*>(group("switches")); }
    QVariant checkBox() const { return QVariant::fromValue<QObject*>(group("checkBox")); }
    QVariant listTile() const { return QVariant::fromValue<QObject*>(group("listTile")); }
    QVariant icons() const { return QVariant::fromValue<QObject*>(group("icons")); }
    QVariant bottomNav() const { return QVariant::fromValue<QObject*>(group("bottomNav")); }
    QVariant rail() const { return QVariant::fromValue<QObject*>(group("rail")); }
    QVariant divider() const { return QVariant::fromValue<QObject*>(group("divider")); }
    QVariant design() const { return QVariant::fromValue<QObject*>(group("design")); }

    // A colour with `opacity` (0..1) for views that fade a theme colour.
    Q_INVOKABLE QColor fade(const QColor& color, double opacity) const;
    // An accent colour as text or icons on the theme's cards: on a dark theme a dark accent is
    // lightened, a very dark one (slate, navy) to a light tint of its hue; otherwise unchanged.
    Q_INVOKABLE QColor ink(const QColor& accent) const;
    // Text and icons on a filled `background` that has no on-colour role of its own (a coloured
    // tile, a badge): white or a near-black ink, whichever contrasts more with it.
    Q_INVOKABLE QColor onColor(const QColor& background) const;
    // `color` as text on `background` (a translucent one lies over the page): darkened on a light
    // background, lightened on a dark one, hue kept, until it passes for text (with room: 5:1).
    // A translucent `color` counts as it shows there and comes back opaque when it must change.
    Q_INVOKABLE QColor readableOn(const QColor& color, const QColor& background) const;
    // `fill` as the background of white text (the quick-actions pill, an accent card): darkened,
    // hue kept, until white at `textOpacity` reads on it (4.5:1) where the fill shows at
    // `fillOpacity` over white, its lightest surround.
    Q_INVOKABLE QColor fillUnderWhite(const QColor& fill, double textOpacity = 1.0,
                                      double fillOpacity = 1.0) const;

signals:
    void changed();

private:
    static QColor color(Argb argb) { return QColor::fromRgba(argb); }
    void refresh();
    // A text style with the toolkit default of `role` under what the theme leaves out.
    QVariantMap textStyle(const TextStyle& style, TextRole role) const;
    QVariantMap textStyle(const TextStyle& style, const TextStyle& fallback) const;
    QVariantMap box(const BoxStyle& style, const BoxStyle& fallback) const;
    QVariantMap makeTopBar() const;
    QVariantMap makeCard() const;
    QVariantMap makeFilledButton() const;
    QVariantMap makeOutlinedButton() const;
    QVariantMap makeTextButton() const;
    QVariantMap makeInput() const;
    QVariantMap makeChip() const;
    QVariantMap makeFab() const;
    QVariantMap makeDialog() const;
    QVariantMap makeBottomSheet() const;
    QVariantMap makeSwitches() const;
    QVariantMap makeCheckBox() const;
    QVariantMap makeListTile() const;
    QVariantMap makeIcons() const;
    QVariantMap makeBottomNav() const;
    QVariantMap makeRail() const;
    QVariantMap makeDivider() const;
    QVariantMap makeDesign() const;

    const ThemeProvider& settings_;
    ThemeValues values_;
    double textScale_ = 1.0;
    Argb banner_ = 0;
    // Maps views bind to: updated in place, so a binding re-runs only when its value changed.
    QQmlPropertyMap* group(const char* name) const { return groups_.value(QLatin1String(name)); }
    static void update(QQmlPropertyMap& map, const QVariantMap& values);
    QHash<QString, QQmlPropertyMap*> groups_;
    ThemeTextRoles* text_ = nullptr;
    QFont font_;
};

} // namespace vellumora
