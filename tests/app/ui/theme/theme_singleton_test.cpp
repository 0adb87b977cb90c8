/*
 * Checks the colours, text sizes and generated pictures that the theme gives to QML, from plain
 * getters up to painted pixels. Settings flow from the preference store through a ThemeProvider
 * into a Theme, and tests that load QML install that Theme as the singleton before building the
 * scene. Colour tests blend translucent layers down to what is seen and then measure contrast,
 * while picture tests draw two versions side by side in one window and compare them pixel by
 * pixel. Work on settings is asynchronous, so it is awaited before anything is checked.
 */
#include "app/services/app_services_fixture.h"
#include "app/ui/theme/quiet_settings_link.h"

#include "providers/theme_provider.h"
#include "ui/frame/texts.h"
#include "ui/theme/images/gradient_image_provider.h"
#include "ui/theme/images/shadow_image_provider.h"
#include "ui/theme/theme.h"

#include <QImage>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class ThemeSingletonTest : public AppServicesTest
{
protected:
    // The base set-up runs first because the provider is built over prefs(). Settings are not
    // loaded yet, which lets a test store preferences beforehand and then call load().
    void SetUp() override
    {
        AppServicesTest::SetUp();
        settings = std::make_unique<ThemeProvider>(prefs(), AppLocale{"en", "US"},
                                                   std::make_unique<QuietSettingsLink>());
    }
    // May be called again after a preference is written straight to the store, to bring a live
    // Theme up to date with it.
    void load() { awaitTask(settings->loadSettings()); }

    // Builds `qml` in `engine` (which finds the interface's module); fails the test when it does
    // not build.
    std::unique_ptr<QObject> create(QQmlEngine& engine, const char* qml)
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // The scene is given a file URL in the test's own folder as its base; the text itself
        // comes from `qml` and no such file is read.
        component.setData(qml, QUrl::fromLocalFile(path("Scene.qml")));
        std::unique_ptr<QObject> root(component.create());
        // A fatal assertion cannot be used in a function that returns a value, so this only
        // records the failure and callers must check the result for null before using it.
        EXPECT_TRUE(root) << component.errorString().toStdString();
        return root;
    }

    std::unique_ptr<ThemeProvider> settings;
};

QColor colorOf(const QQmlPropertyMap* map, const char* key)
{
    // A missing key yields an invalid QColor, so a misspelt name fails the comparison in the test
    // instead of crashing.
    return map->value(QLatin1String(key)).value<QColor>();
}

int pixelSizeOf(const Theme& theme, const char* role)
{
    return theme.textRole(QLatin1String(role))->pixelSize();
}

TEST_F(ThemeSingletonTest, FollowsTheStoredStyleBannerAndScale)
{
    prefs().setString("themeStyle", "sepia");
    // The value is packed as alpha, red, green, blue: 0xFFFFF59D is opaque FF F5 9D, the colour
    // expected as the button's background below.
    prefs().setInt("bannerColor", 0xFFFFF59D);
    load();
    Theme theme(*settings);
    EXPECT_EQ(theme.style(), "default") << "an unknown id shows the default theme";
    EXPECT_EQ(colorOf(theme.style("filledButton"), "background"), QColor(0xFF, 0xF5, 0x9D));
    EXPECT_EQ(colorOf(theme.style("filledButton"), "foreground"), QColor(Qt::black));
    EXPECT_EQ(theme.fontFamily(), "Inter");

    prefs().remove("bannerColor");
    // A second provider over the same store plays the part of a restart: it starts without
    // anything the first one held in memory and sees only what is stored.
    ThemeProvider next(prefs(), AppLocale{"en", "US"}, std::make_unique<QuietSettingsLink>());
    awaitTask(next.loadSettings());
    Theme restarted(next);
    EXPECT_EQ(restarted.primary(), QColor(0x21, 0x96, 0xF3)) << "the banner without a stored key";
    EXPECT_EQ(colorOf(restarted.style("filledButton"), "foreground"), QColor(Qt::white));
    // The default scale of 1.05 always applies.
    EXPECT_EQ(pixelSizeOf(restarted, "titleLarge"), 23);
}

TEST_F(ThemeSingletonTest, NotifiesOnlyWhenTheLookChanges)
{
    load();
    Theme theme(*settings);
    // The spy is attached after the theme is built, so it counts only the signals caused by the
    // setters that follow.
    QSignalSpy changed(&theme, &Theme::changed);
    awaitTask(settings->setCanBorrowBooks(false));
    // This style is already active, and the setter before it concerns nothing visible, so neither
    // may raise the signal. The count is cumulative: the 2 expected further down is one for the
    // style and one for the text scale.
    awaitTask(settings->setThemeStyle("default"));
    EXPECT_EQ(changed.count(), 0);
    awaitTask(settings->setThemeStyle("dark"));
    awaitTask(settings->setTextScaleFactor(1.4));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(theme.dark());
    EXPECT_EQ(pixelSizeOf(theme, "titleLarge"), 25);
    EXPECT_EQ(theme.pageBackground(), QColor(0x0F, 0x17, 0x2A));
}

// Accent colours used as text: unchanged in the light themes; in the dark one lifted, hue kept,
// until they read on its cards (a deep green as a status fell to 2.85:1).
TEST_F(ThemeSingletonTest, InkReadsOnTheDarkCardsAndKeepsItsHue)
{
    load();
    Theme theme(*settings);
    const QColor green(0x2E, 0x7D, 0x32);
    EXPECT_EQ(theme.ink(green), green);
    awaitTask(settings->setThemeStyle("dark"));
    // The third accent is the dark theme's own page colour, so it starts out almost invisible and
    // needs the most lifting.
    for (const QColor accent :
         {green, QColor(0x15, 0x65, 0xC0), QColor(0x0F, 0x17, 0x2A), QColor(0xE5, 0x39, 0x35)}) {
        const QColor shown = theme.ink(accent);
        SCOPED_TRACE(accent.name().toStdString());
        // The card colour is written out as packed ARGB. 4.5 is the usual minimum contrast for
        // normal-sized text.
        EXPECT_GE(contrastRatio(shown.rgba(), 0xFF1E293B), 4.5);
        // Hue means little for colours close to grey, so it is compared only above some
        // saturation. The darkest accent, 0F172A, has (42 - 15) / (42 + 15), about 0.47, and is
        // still checked. The tolerance of 0.02 is a share of the full circle, about 7 degrees.
        if (accent.hslSaturationF() > 0.2f)
            EXPECT_NEAR(shown.hslHueF(), accent.hslHueF(), 0.02);
    }
    const QColor light(0xA5, 0xD6, 0xA7);
    EXPECT_EQ(theme.ink(light), light) << "an accent that reads already stays as it is";
}

// The stock banner blue as text on its own tint (a selected chip, a count pill) read at 2.6:1;
// it is darkened until it passes, and a translucent background counts as drawn over the page.
TEST_F(ThemeSingletonTest, ReadableOnDarkensOrLightensTextUntilItPasses)
{
    load();
    Theme theme(*settings);
    const QColor blue(0x21, 0x96, 0xF3);
    // clang-format off
    const struct { const char* what; QColor text, background; } cases[] = {
        {"on an opaque pale tint", blue, QColor(0xD9, 0xEB, 0xF9)},
        {"on its own tint at 14 %", blue, theme.fade(blue, 0.14)},
        {"on a dark card", QColor(0x15, 0x65, 0xC0), QColor(0x1E, 0x29, 0x3B)},
        {"already readable", QColor(0x1A, 0x1A, 0x1A), QColor(Qt::white)},
        {"a grey at 60 % on a card", theme.fade(QColor(0x44, 0x40, 0x3C), 0.6), QColor(Qt::white)},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The background is passed as it is, translucent or not; the lines below work out
        // independently what the eye would see and measure against that.
        const QColor shown = theme.readableOn(c.text, c.background);
        const Argb under =
            blendOver(c.background.rgba(), c.background.alphaF(), theme.pageBackground().rgba());
        // The text can be translucent too, so it is blended over the finished background before
        // measuring. The grey at 60 % would otherwise be judged as if it were solid and seem to
        // read better than it does.
        EXPECT_GE(contrastRatio(blendOver(shown.rgba(), shown.alphaF(), under), under), 4.5);
        // For a pure grey QColor reports a hue of -1, so the row with 1A1A1A compares -1 with -1
        // as long as the result stays grey.
        EXPECT_NEAR(shown.hslHueF(), c.text.hslHueF(), 0.02);
    }
    EXPECT_EQ(theme.readableOn(QColor(0x1A, 0x1A, 0x1A), QColor(Qt::white)),
              QColor(0x1A, 0x1A, 0x1A))
        << "a text that reads already stays as it is";
    // The tint is built by hand from the primary at 14 % over the page, the same strength as in
    // the second row above.
    const Argb tint = blendOver(theme.primary().rgba(), 0.14, theme.pageBackground().rgba());
    EXPECT_GE(contrastRatio(theme.primaryInk().rgba(), tint), 4.5)
        << "the primary as text reads on its own tint over the page";
}

// White on the stock banner blue read at 3.1:1 (the quick-actions pill), its faded subtitle on an
// accent card at 1.8:1; the fill is deepened, hue kept, until white at that strength reads where
// the fill shows at its own opacity over white.
TEST_F(ThemeSingletonTest, FillUnderWhiteDeepensUntilWhiteReads)
{
    load();
    Theme theme(*settings);
    const QColor blue(0x21, 0x96, 0xF3), cyan(0x06, 0xB6, 0xD4), yellow(0xFF, 0xF5, 0x9D);
    // clang-format off
    const struct { const char* what; QColor fill; double text, opacity; } cases[] = {
        {"white on the stock blue", blue, 1.0, 1.0},
        {"white on the blue at 85 %", blue, 1.0, 0.85},
        {"white at 56 % on the blue", blue, 0.56, 1.0},
        {"white on the dark theme's cyan", cyan, 1.0, 1.0},
        {"white on a pale yellow banner", yellow, 1.0, 1.0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QColor fill = theme.fillUnderWhite(c.fill, c.text, c.opacity);
        // The layers are rebuilt in painting order: the fill at its opacity over white, then white
        // text at its own strength over that. At 85 % the visible fill is 15 % white, so the fill
        // has to be deeper than in the opaque case to reach the same contrast.
        const Argb shown = blendOver(fill.rgba(), c.opacity, 0xFFFFFFFFu);
        EXPECT_GE(contrastRatio(blendOver(0xFFFFFFFFu, c.text, shown), shown), 4.5);
        EXPECT_NEAR(fill.hslHueF(), c.fill.hslHueF(), 0.02);
    }
    const QColor navy(0x1E, 0x3A, 0x8A);
    // Compared as packed 8-bit values because QColor's own equality also looks at the colour
    // model, so an RGB and an HSL colour that look the same would count as different.
    EXPECT_EQ(theme.fillUnderWhite(navy).rgba(), navy.rgba())
        << "a fill white reads on already stays as it is";
}

// The tones the themes leave to us read in each of them: the primary as text on the page and the
// cards, white on the primary as a fill, and the default theme's outlined buttons (outline 3:1,
// text 4.5:1) across the whole page gradient, where the stock blue's own tones fell to 2.8:1.
TEST_F(ThemeSingletonTest, OurOwnTonesReadInEveryTheme)
{
    load();
    Theme theme(*settings);
    for (const char* style : {"default", "minimal", "dark"}) {
        SCOPED_TRACE(style);
        awaitTask(settings->setThemeStyle(style));
        // Read inside the loop, after the style is set, because one Theme serves all three styles
        // and its values change with each switch.
        const Argb card = theme.style("card")->value("background").value<QColor>().rgba();
        const Argb page = theme.pageBackground().rgba();
        EXPECT_GE(contrastRatio(theme.primaryInk().rgba(), page), 4.5);
        EXPECT_GE(contrastRatio(theme.primaryInk().rgba(), card), 4.5);
        const QColor fill = theme.fillUnderWhite(theme.primary());
        EXPECT_GE(contrastRatio(0xFFFFFFFFu, fill.rgba()), 4.5);
        // The outline checks below apply to the default style alone; the other two have finished
        // their turn here.
        if (theme.style() != QLatin1String("default"))
            continue;
        const QQmlPropertyMap* outlined = theme.style("outlinedButton");
        const QQmlPropertyMap* design = theme.style("design");
        const QVariantMap gradient = design->value("pageGradient").toMap();
        // The two ends stand for the gradient between them, and the card is added as a third
        // surface the button can lie on.
        for (const QColor under : {gradient.value("from").value<QColor>(),
                                   gradient.value("to").value<QColor>(), QColor::fromRgba(card)}) {
            SCOPED_TRACE(under.name().toStdString());
            EXPECT_GE(
                contrastRatio(outlined->value("borderColor").value<QColor>().rgba(), under.rgba()),
                3.0);
            EXPECT_GE(
                contrastRatio(outlined->value("foreground").value<QColor>().rgba(), under.rgba()),
                4.5);
        }
    }
}

// The filled button's text follows how dark the banner is: white on the stock blue, black on a
// pale yellow; the other kinds take their own colours, which read on the page.
TEST_F(ThemeSingletonTest, ThemedButtonsTakeTheirTextColourFromTheBanner)
{
    load();
    Theme theme(*settings);
    // The scene's colours come from this instance, so it has to be in place before the engine
    // builds the scene.
    Theme::setInstance(&theme);
    QQmlEngine engine;
    const auto root = create(engine, R"(
        import QtQuick
        import Vellumora.Ui
        Column {
            ThemedButton { objectName: "filled"; text: "Save" }
            ThemedButton { objectName: "outlined"; kind: "outlined"; text: "Cancel" }
        })");
    ASSERT_TRUE(root);
    // Looks the label up and reads its colour afresh on each call, so the checks after a settings
    // change see what the live binding gives now, on buttons that were built only once.
    const auto textColour = [&](const char* button) {
        return root->findChild<QObject*>(button)
            ->findChild<QObject*>("buttonText")
            ->property("color")
            .value<QColor>();
    };
    EXPECT_EQ(textColour("filled"), QColor(Qt::white));

    prefs().setInt("bannerColor", 0xFFFFF59D);
    // Loading again makes the provider pick up the banner written to the store; the buttons stay
    // the same objects and must change colour through their bindings.
    load();
    EXPECT_EQ(textColour("filled"), QColor(Qt::black));
    EXPECT_EQ(textColour("outlined").rgba(), theme.primaryInk().rgba())
        << "the toolkit's outlined text: the primary, deepened until it reads";
    EXPECT_GE(contrastRatio(textColour("outlined").rgba(), theme.pageBackground().rgba()), 4.5);

    // The yellow banner is still stored here, yet the dark style is expected to show colours of
    // its own, so the filled text is neither the black nor the white seen before.
    awaitTask(settings->setThemeStyle("dark"));
    EXPECT_EQ(textColour("filled"), QColor(0x0F, 0x17, 0x2A));
    EXPECT_EQ(textColour("outlined"), QColor(0x06, 0xB6, 0xD4));
    Theme::setInstance(nullptr);
}

// A button given less room than its label (a long German label at the largest text size, a
// narrow window) breaks the label between words and grows taller; given room, it keeps one line.
TEST_F(ThemeSingletonTest, AThemedButtonNarrowerThanItsLabelWrapsItBetweenWords)
{
    load();
    Theme theme(*settings);
    Theme::setInstance(&theme);
    QQmlEngine engine;
    const auto root = create(engine, R"(
        import QtQuick
        import Vellumora.Ui
        Column {
            ThemedButton {
                objectName: "wide"; iconName: "menu_book"
                text: "Ein Buch von diesem Kontakt ausleihen"
            }
            ThemedButton {
                objectName: "narrow"; width: 200; iconName: "menu_book"
                text: "Ein Buch von diesem Kontakt ausleihen"
            }
        })");
    ASSERT_TRUE(root);
    const auto button = [&](const char* name) { return root->findChild<QQuickItem*>(name); };
    const auto label = [&](const char* name) {
        return button(name)->findChild<QQuickItem*>("buttonText");
    };
    EXPECT_EQ(label("wide")->property("lineCount").toInt(), 1);
    EXPECT_GT(label("narrow")->property("lineCount").toInt(), 1);
    const QQuickItem* content = button("narrow")->property("contentItem").value<QQuickItem*>();
    // The label's right edge is mapped into the content item's coordinates, because the label may
    // sit inside a row next to the icon. Half a pixel of slack allows for fractional layout
    // widths.
    EXPECT_LE(label("narrow")->mapToItem(content, {label("narrow")->width(), 0}).x(),
              content->width() + 0.5)
        << "the text stays within the button";
    // Implicit heights are compared since neither button is given a height; the wide one also has
    // no width and so takes the room its label asks for.
    EXPECT_GT(button("narrow")->implicitHeight(), button("wide")->implicitHeight());
    Theme::setInstance(nullptr);
}

TEST(ThemeScaleTest, SettingMultipliesTheSystemScaleExceptAtOne)
{
    // The columns are setting, system scale and expected result. Each expected value equals the
    // plain product: 1.2 × 1.5 = 1.8, and a setting of 1.0 leaves the system's 1.5.
    const std::vector<std::tuple<double, double, double>> rows = {
        {1.0, 1.5, 1.5}, {1.2, 1.5, 1.8}, {1.05, 1.0, 1.05}, {0.85, 1.0, 0.85}};
    for (const auto& [setting, system, expected] : rows)
        EXPECT_DOUBLE_EQ(Theme::effectiveTextScale(setting, system), expected);
}

// A shown page re-binds to a new theme and text scale in place: same page, new colours and sizes,
// painted pixels included.
TEST_F(ThemeSingletonTest, AShownPageRebindsWithoutBeingRebuilt)
{
    load();
    Theme::loadFonts();
    Theme theme(*settings);
    Texts texts(*settings);
    Theme::setInstance(&theme);
    Texts::setInstance(&texts);
    {
        // The inner block makes the window and then its engine go away before the two singletons
        // are withdrawn below.
        QQmlEngine engine;
        const auto root = create(engine, R"(
            import QtQuick
            import QtQuick.Controls
            import QtQuick.Controls.Material
            import Vellumora.Ui
            ApplicationWindow {
                width: 360; height: 240; visible: true
                color: Theme.pageBackground
                font: Theme.font
                Material.theme: Theme.dark ? Material.Dark : Material.Light
                Page {
                    objectName: "page"
                    anchors.fill: parent
                    property int builds: 0
                    Component.onCompleted: builds += 1
                    background: null
                    HeaderGradient { x: 0; y: 200; width: 200; height: 40 }
                    ThemeShadow { x: 250; y: 20; width: 60; height: 40; kind: "elevatedShadow" }
                    ThemeCard { x: 250; y: 20; width: 60; height: 40 }
                    Column {
                        ThemedLabel { objectName: "title"; role: "titleLarge"; text: "Library" }
                        Label { objectName: "plain"; text: "Plain text" }
                        MaterialIcon { objectName: "icon"; name: "home" }
                    }
                }
            })");
        ASSERT_TRUE(root);
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        // A QPointer turns null when its object is destroyed, so it reveals whether the page was
        // replaced.
        QPointer<QObject> page = root->findChild<QObject*>("page");
        QObject* title = root->findChild<QObject*>("title");
        QObject* plain = root->findChild<QObject*>("plain");
        ASSERT_TRUE(page && title && plain);
        const auto pixelSize = [](QObject* o) {
            return o->property("font").value<QFont>().pixelSize();
        };
        // The point lies right of the header, which ends at x = 200, and below the card and its
        // shadow. The page has no background of its own, so this is the window's colour. Each call
        // grabs a new frame.
        const auto pageColour = [&] { return window->grabWindow().pixelColor(350, 230); };
        // The header's top-left corner is its gradient's first colour, give or take the blend.
        const auto headerCorner = [&](QColor expected) {
            const QColor c = window->grabWindow().pixelColor(0, 200);
            return std::abs(c.red() - expected.red()) + std::abs(c.green() - expected.green()) +
                       std::abs(c.blue() - expected.blue()) <
                   12;
        };

        EXPECT_EQ(title->property("color").value<QColor>(), QColor(0x44, 0x40, 0x3C));
        EXPECT_EQ(pixelSize(title), 23);
        EXPECT_EQ(pixelSize(plain), 15);
        EXPECT_EQ(pageColour(), QColor(0xFD, 0xFB, 0xF7));
        EXPECT_TRUE(headerCorner(QColor(0x3D, 0x8B, 0x83)));
        // Below the card its shadow darkens the page.
        EXPECT_LT(window->grabWindow().pixelColor(280, 66).lightness(), pageColour().lightness());

        awaitTask(settings->setThemeStyle("dark"));
        awaitTask(settings->setTextScaleFactor(1.4));
        EXPECT_EQ(title->property("color").value<QColor>(), QColor(0xF8, 0xFA, 0xFC));
        EXPECT_EQ(pixelSize(title), 25);
        // The plain sizes fit a base of 14 pixels: 14 × 1.05 = 14.7 gives 15, and 14 × 1.4 = 19.6
        // gives 20. The title goes only from 23 to 25, so it does not grow in proportion.
        EXPECT_EQ(pixelSize(plain), 20) << "stock controls grow with the window font";
        EXPECT_EQ(pageColour(), QColor(0x0F, 0x17, 0x2A));
        EXPECT_TRUE(headerCorner(QColor(0x0F, 0x17, 0x2A)));
        ASSERT_TRUE(page);
        // The counter belongs to the page, so a new page would also read 1. The live QPointer
        // above and the unchanged title pointer below are what prove that nothing was replaced.
        EXPECT_EQ(page->property("builds").toInt(), 1);
        EXPECT_EQ(root->findChild<QObject*>("title"), title);

        // The request is below the allowed range: 14 × 0.85 = 11.9 gives the 12 expected, where an
        // unlimited 0.5 would give 7.
        awaitTask(settings->setTextScaleFactor(0.5));
        EXPECT_EQ(pixelSize(plain), 12) << "the smallest scale is 0.85";
    }
    Theme::setInstance(nullptr);
    Texts::setInstance(nullptr);
}

// One box to draw with its shadow, in pixels; `layers` is the number of translucent rings the
// shadow is made of.
struct ShadowCase
{
    // Used both as the kind of the ThemeShadow and as the key into Theme.design, so it has to be
    // valid for both.
    const char* kind;
    int width;
    int height;
    int cornerRadius;
    int layers;
};

// Side by side on a white window: the shadow as the views place it, and the same translucent
// rings drawn one by one (how the shadow looked before it was one picture).
QByteArray sideBySideShadows(const ShadowCase& c)
{
    // Each half is the box plus 40 pixels of margin on either side, so a point and its twin lie
    // width + 80 apart. Ring i grows by the spread plus blur × (i + 1) / (2 × layers): with a blur
    // of 8 and 6 layers, from about 0.67 to 4 pixels. Each ring carries an equal share of the
    // tint's alpha, so they add up towards the box.
    return QStringLiteral(R"(
        import QtQuick
        import Vellumora.Ui
        Window {
            width: 2 * %2 + 160; height: %3 + 80; visible: true; color: "white"
            ThemeShadow {
                x: 40; y: 40; width: %2; height: %3
                kind: "%1"; cornerRadius: %4; layers: %5
            }
            Item {
                id: rings
                readonly property var shadow: Theme.design["%1"]
                readonly property color tint: "%1" === "glowShadow"
                                              ? Theme.fade(Theme.primary, 0.4) : shadow.color
                x: %2 + 120; y: 40; width: %2; height: %3
                Repeater {
                    model: %5
                    Rectangle {
                        required property int index
                        readonly property real grow: rings.shadow.spread
                                                     + rings.shadow.blur * (index + 1) / (2 * %5)
                        x: rings.shadow.offsetX - grow
                        y: rings.shadow.offsetY - grow
                        width: rings.width + 2 * grow
                        height: rings.height + 2 * grow
                        radius: %4 + grow
                        color: Theme.fade(rings.tint, rings.tint.a / %5)
                    }
                }
            }
        })")
        .arg(QLatin1String(c.kind))
        .arg(c.width)
        .arg(c.height)
        .arg(c.cornerRadius)
        .arg(c.layers)
        .toUtf8();
}

int channelDistance(QRgb a, QRgb b)
{
    // The largest single-channel difference is used, so a shift in one colour is not averaged away
    // by the other two. Alpha is ignored.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// The one-picture shadow paints what its rings painted, corners and stretched sides alike, for
// every kind, for round and square corners, and for boxes too small for the picture's corners
// (which draw the rings themselves).
TEST_F(ThemeSingletonTest, OneShadowPicturePaintsWhatTheRingsPainted)
{
    load();
    Theme theme(*settings);
    Theme::setInstance(&theme);
    const std::vector<ShadowCase> cases = {
        {"subtleShadow", 130, 200, 8, 6},  {"cardShadow", 300, 90, 16, 6},
        {"elevatedShadow", 60, 40, 0, 6},  {"glowShadow", 120, 48, 24, 6},
        {"subtleShadow", 200, 100, 18, 3}, {"cardShadow", 20, 20, 12, 6}};
    for (const ShadowCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height) + " radius " + std::to_string(c.cornerRadius));
        QQmlEngine engine;
        const auto root = create(engine, sideBySideShadows(c).constData());
        ASSERT_TRUE(root);
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        // This format reports every pixel as opaque, which is what makes the comparison with
        // qRgb's opaque white valid.
        const QImage shot = window->grabWindow().convertToFormat(QImage::Format_RGB32);
        int worst = 0;
        // Guards against an empty result: two blank halves would match perfectly and leave `worst`
        // at 0.
        bool shaded = false;
        for (int y = 0; y < c.height + 80; ++y) {
            for (int x = 0; x < c.width + 80; ++x) {
                const QRgb picture = shot.pixel(x, y);
                // For the first case, 130 wide, x runs over 0 to 209 and is compared with x + 210,
                // which covers the margins as well as the box.
                worst = std::max(worst, channelDistance(picture, shot.pixel(x + c.width + 80, y)));
                shaded = shaded || picture != qRgb(255, 255, 255);
            }
        }
        EXPECT_TRUE(shaded) << "the shadow painted nothing";
        // Each ring rounds to whole pixels and 8-bit colour where the renderer draws it alone.
        EXPECT_LE(worst, 3);
    }
    Theme::setInstance(nullptr);
}

TEST(ShadowImageProviderTest, AnswersOnlyWellFormedShadows)
{
    // An id has five parts split by slashes: an eight-digit hexadecimal colour with alpha first,
    // then four numbers. Two corners of 13 and one middle column give the width of 27.
    const QImage subtle = ShadowImageProvider::image("02000000/8/0/6/8");
    EXPECT_EQ(subtle.size(), QSize(27, 26 + ShadowImageProvider::kMiddleRows))
        << "corners of 4 + 8 + 1 pixels and a middle one pixel wide";
    // The first two points are the last corner row and column before the middle, so stretching the
    // middle leaves no visible seam. The third lies 63 rows further down in the same column.
    for (const QPoint at : {QPoint(13, 12), QPoint(12, 13), QPoint(13, 13 + 63)})
        EXPECT_EQ(subtle.pixel(13, 13), subtle.pixel(at)) << "the middle is plain";
    EXPECT_EQ(qAlpha(subtle.pixel(0, 0)), 0) << "outside the outer ring";
    // In turn: empty, a part missing, a colour of seven digits, a colour that is not hexadecimal,
    // a zero in the fourth part, a huge number and a negative one. A zero in the third part is
    // fine, as the valid id shows.
    for (const char* bad : {"", "02000000/8/0/6", "0200000/8/0/6/8", "zz000000/8/0/6/8",
                            "02000000/8/0/0/8", "02000000/1e9/0/6/8", "02000000/8/0/6/-1"})
        EXPECT_TRUE(ShadowImageProvider::image(bad).isNull()) << bad;
}

// Side by side on a white window, on whole pixels: the generated cover's gradient box filled as
// a path, and the picture the software renderer copies instead.
TEST_F(ThemeSingletonTest, GradientPicturePaintsWhatTheGradientPathPainted)
{
    load();
    Theme theme(*settings);
    Theme::setInstance(&theme);
    struct GradientCase
    {
        double width;
        double height;
        double radius;
    };
    // Fractional heights cover boxes that end inside a pixel; the last two cases add square
    // corners and a radius of 30 on a box only 40 wide, where the arcs would overlap.
    for (const GradientCase c : {GradientCase{142, 218.46, 8}, GradientCase{112, 172.3, 8},
                                 GradientCase{90, 60, 0}, GradientCase{40, 200, 30}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " radius " +
                     std::to_string(c.radius));
        const QString box = QStringLiteral("width: %1; height: %2").arg(c.width).arg(c.height);
        // The start colour has eight digits with alpha first, cc being 204 / 255 = 0.8, and the
        // end colour has six and no alpha; then come width, height and radius.
        const QString id =
            QStringLiteral("cc3a7186/3a7186/%1/%2/%3").arg(c.width).arg(c.height).arg(c.radius);
        QQmlEngine engine;
        GradientImageProvider::install(engine);
        const auto root = create(engine, QStringLiteral(R"(
            import QtQuick
            import Vellumora.Ui
            Window {
                width: 2 * %1 + 60; height: %2 + 40; visible: true; color: "white"
                DiagonalGradient {
                    x: 20; y: 20; %3; radius: %4
                    startColor: "#cc3a7186"; endColor: "#3a7186"
                }
                Image { x: %1 + 40; y: 20; smooth: false; source: "image://gradient/%5" }
            })")
                                             .arg(c.width)
                                             .arg(c.height)
                                             .arg(box)
                                             .arg(c.radius)
                                             .arg(id)
                                             .toUtf8()
                                             .constData());
        ASSERT_TRUE(root);
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        const QImage shot = window->grabWindow().convertToFormat(QImage::Format_RGB32);
        int worst = 0;
        // The path starts at x = 20 and the picture at width + 40, so twins lie width + 20 apart:
        // 162 for the first case.
        const int offset = int(c.width) + 20;
        // The scan starts 2 pixels before the box and ends about 2 after it, so paint spilling
        // over an edge on one side counts as a difference.
        for (int y = 18; y < int(c.height) + 22; ++y)
            for (int x = 18; x < int(c.width) + 22; ++x)
                worst =
                    std::max(worst, channelDistance(shot.pixel(x, y), shot.pixel(x + offset, y)));
        // The centre must not be white, or two empty halves would pass as equal.
        EXPECT_NE(shot.pixel(20 + int(c.width / 2), 20 + int(c.height / 2)), qRgb(255, 255, 255));
        // The corners' arcs are approximated apart; the fill and its bands match.
        EXPECT_LE(worst, 3);
    }
    // In turn: empty, no radius, a five-digit colour, zero width, a huge height and a negative
    // radius.
    for (const char* bad :
         {"", "3a7186/3a7186/10/10", "3a718/3a7186/10/10/0", "3a7186/3a7186/0/10/0",
          "3a7186/3a7186/10/1e9/0", "3a7186/3a7186/10/10/-1"})
        EXPECT_TRUE(GradientImageProvider::image(bad).isNull()) << bad;
    // Fractional sizes are rounded up, 10.2 to 11 and 20.5 to 21, so the partly covered last
    // column and row have pixels to be drawn in.
    EXPECT_EQ(GradientImageProvider::image("3a7186/3a7186/10.2/20.5/2").size(), QSize(11, 21));
    Theme::setInstance(nullptr);
}

} // namespace
