/*
 * Checks the exact numbers behind the themes, the colour arithmetic and the colour seeds of books.
 * Theme tests go through build(), which looks an id up in ThemeRegistry and has the theme found
 * there make its values from a banner colour; tables of expected rows are then compared field by
 * field. A colour or size changed on purpose in a theme therefore has to be changed in its row
 * here too. ThemeRegistry is static state shared by the tests of the process, so the test that
 * replaces a theme resets it before and after. The remaining tests call colour, design and hash
 * functions directly, with fixed inputs.
 */
#include "app/services/app_services_fixture.h"

#include "models/books/book.h"
#include "ui/theme/app_design.h"
#include "ui/theme/palettes/book_color_seed.h"
#include "ui/theme/palettes/color_scheme.h"
#include "ui/theme/palettes/default_theme.h"
#include "ui/theme/theme_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The banner that build() passes when a test names none. Rows of the default theme that expect
// kBanner prove the colour is taken from the banner; the minimal and dark rows have accents of
// their own.
constexpr Argb kBanner = 0xFF2196F3;

ThemeValues build(const char* id, Argb banner = kBanner)
{
    // resolve() answers an unknown id with the default theme instead of null, so the result can be
    // dereferenced. A mistyped id in a table would thus compare against the default theme's
    // values, not crash.
    return ThemeRegistry::resolve(QString::fromLatin1(id))->buildTheme(banner);
}

std::string hex(Argb c)
{
    // Eight hex digits and the terminator take nine characters, so twelve are enough.
    char text[12];
    // The zero padding keeps the alpha channel visible when it is small: 0x00FFFFFF becomes
    // "00FFFFFF", not "FFFFFF".
    std::snprintf(text, sizeof text, "%08X", c);
    return text;
}

void PrintTo(const TextStyle& s, std::ostream* out)
{
    // An unset field prints as a dash, which keeps it apart from a field that is set to zero.
    const auto opt = [](const auto& v) { return v ? std::to_string(*v) : std::string("-"); };
    *out << "{" << (s.color ? hex(*s.color) : "-") << ", " << opt(s.size) << ", " << opt(s.weight)
         << ", " << opt(s.letterSpacing) << ", " << opt(s.lineHeight) << "}";
}

// Covers twelve roles for each of the three themes, 36 rows in all. The whole TextStyle is
// compared, so a field that a theme sets without the row expecting it fails just as a wrong number
// does.
TEST(ThemeValuesTest, TextRolesOfEachTheme)
{
    struct Row
    {
        const char* theme;
        TextRole role;
        TextStyle expected;
    };
    // stone is the text colour of the default theme, ink and muted belong to minimal, snow and
    // mist to dark. The default bodySmall is the one row with a colour written out.
    constexpr Argb stone = 0xFF44403C, ink = 0xFF1A1A1A, muted = 0xFF565C66, snow = 0xFFF8FAFC,
                   mist = 0xFF94A3B8;
    using R = TextRole;
    // The fields stand in the order colour, size, weight, letter spacing, line height. An inner {}
    // means the theme leaves that field unset, and a row whose style is {} expects a role with
    // nothing set at all.
    const std::vector<Row> rows = {
        {"default", R::displayLarge, {}},
        {"default", R::displayMedium, {}},
        {"default", R::headlineLarge, {}},
        {"default", R::headlineMedium, {}},
        {"default", R::titleLarge, {stone, 22, 800, -0.5, {}}},
        {"default", R::titleMedium, {stone, 16, 700, {}, {}}},
        {"default", R::titleSmall, {}},
        {"default", R::bodyLarge, {stone, 16, {}, {}, 1.5}},
        {"default", R::bodyMedium, {stone, 14, {}, {}, 1.5}},
        {"default", R::bodySmall, {0xFF696462, 13, 500, {}, 1.4}},
        {"default", R::labelLarge, {stone, 14, 600, 0.3, {}}},
        {"default", R::labelMedium, {}},
        {"minimal", R::displayLarge, {ink, 32, 700, -1, 1.1}},
        {"minimal", R::displayMedium, {ink, 24, 700, -0.5, 1.2}},
        {"minimal", R::headlineLarge, {ink, 20, 600, -0.3, {}}},
        {"minimal", R::headlineMedium, {ink, 18, 600, -0.2, {}}},
        {"minimal", R::titleLarge, {ink, 16, 600, -0.2, {}}},
        {"minimal", R::titleMedium, {ink, 14, 600, {}, {}}},
        {"minimal", R::titleSmall, {muted, 12, 500, 0.5, {}}},
        {"minimal", R::bodyLarge, {ink, 15, {}, {}, 1.5}},
        {"minimal", R::bodyMedium, {ink, 14, {}, {}, 1.5}},
        {"minimal", R::bodySmall, {muted, 12, {}, {}, 1.4}},
        {"minimal", R::labelLarge, {ink, 13, 500, {}, {}}},
        {"minimal", R::labelMedium, {muted, 11, 500, 0.5, {}}},
        {"dark", R::displayLarge, {snow, 32, 700, -1, 1.1}},
        {"dark", R::displayMedium, {snow, 24, 700, -0.5, 1.2}},
        {"dark", R::headlineLarge, {snow, 22, 600, -0.3, {}}},
        {"dark", R::headlineMedium, {snow, 20, 600, -0.2, {}}},
        {"dark", R::titleLarge, {snow, 18, 600, -0.2, {}}},
        {"dark", R::titleMedium, {snow, 16, 600, {}, {}}},
        {"dark", R::titleSmall, {mist, 14, 500, {}, {}}},
        {"dark", R::bodyLarge, {snow, 16, {}, {}, 1.5}},
        {"dark", R::bodyMedium, {snow, 14, {}, {}, 1.5}},
        {"dark", R::bodySmall, {mist, 12, {}, {}, 1.4}},
        {"dark", R::labelLarge, {snow, 14, 600, {}, {}}},
        {"dark", R::labelMedium, {mist, 12, 500, {}, {}}},
    };
    for (const Row& row : rows) {
        // The role appears in the trace as its enumerator number, next to the theme id, since the
        // comparison below is the same line for all rows.
        SCOPED_TRACE(std::string(row.theme) + " role " + std::to_string(int(row.role)));
        EXPECT_EQ(build(row.theme).textRole(row.role), row.expected);
    }
}

// A double holds every 32-bit integer exactly, so colours survive the conversion and can be
// compared with EXPECT_EQ; flags become 0 or 1. The two paddings of the filled button share one
// row: 24 * 100 + 14 = 2414. Translucent colours are a base colour with another alpha, as in the
// track 0x802196F3, which is the banner 0xFF2196F3 at alpha 0x80.
TEST(ThemeValuesTest, ColoursShapesAndControlsOfEachTheme)
{
    // Many rows dereference an optional part while the table is being built, so they require the
    // theme to set that part. Where a theme is expected to leave a part out, the row asks
    // has_value() instead and expects false.
    const ThemeValues d = build("default");
    const ThemeValues m = build("minimal");
    const ThemeValues k = build("dark");
    // {what, actual, expected} with colours and sizes alike as numbers.
    const std::vector<std::tuple<const char*, double, double>> rows = {
        {"default dark", d.dark, false},
        {"default primary", d.primary, kBanner},
        {"default scheme primary", d.scheme.primary, kBanner},
        {"default secondary", d.scheme.secondary, 0xFF3D8B83},
        {"default surface", d.scheme.surface, 0xFFFFFFFF},
        {"default on-surface", d.scheme.onSurface, 0xFF44403C},
        {"default outline", d.scheme.outline, 0xFFE7E5E4},
        {"default page", d.pageBackground, 0xFFFDFBF7},
        {"default bar", d.topBar.background, 0xFF3A7186},
        {"default bar title", *d.topBar.title.color, 0xFFFFFFFF},
        {"default bar title size", *d.topBar.title.size, 20},
        {"default bar title weight", *d.topBar.title.weight, 800},
        {"default card radius", *d.card.radius, 16},
        {"default card margin", *d.card.bottomMargin, 16},
        {"default card border", *d.card.borderColor, 0xFFE7E5E4},
        {"default filled", *d.filledButton.background, kBanner},
        {"default filled elevation", *d.filledButton.elevation, 2},
        {"default filled radius", *d.filledButton.radius, 12},
        {"default filled padding", *d.filledButton.paddingH * 100 + *d.filledButton.paddingV, 2414},
        {"default input focus", d.input.focusedColor, kBanner},
        {"default input focus width", d.input.focusedWidth, 2},
        {"default floating label", *d.input.floatingLabel.color, kBanner},
        {"default fab", *d.fab.background, kBanner},
        {"default fab elevation", *d.fab.elevation, 4},
        {"default thumb off", d.switches.thumbOff, 0xFFF5F5F5},
        {"default track on", d.switches.trackOn, 0x802196F3},
        {"default track off", d.switches.trackOff, 0xFFE0E0E0},
        {"default outline off", d.switches.outlineOff, 0xFFBDBDBD},
        {"default rail indicator", d.rail->indicatorColor, 0x323D8B83},
        {"default rail selected", d.rail->selectedIcon, 0xFF3A7186},
        {"default outlined button is the toolkit's", d.outlinedButton.has_value(), false},
        {"minimal dark", m.dark, false},
        {"minimal primary", m.scheme.primary, 0xFF2563EB},
        {"minimal error", m.scheme.error, 0xFFB00020},
        {"minimal surface", m.scheme.surface, 0xFFFAFAFA},
        {"minimal background", m.scheme.background, 0xFFFFFFFF},
        {"minimal on-background", m.scheme.onBackground, 0xFF000000},
        {"minimal page", m.pageBackground, 0xFFFFFFFF},
        {"minimal bar", m.topBar.background, 0xFFFFFFFF},
        {"minimal bar icons", *m.topBar.iconSize, 20},
        {"minimal card", *m.card.background, 0xFFFAFAFA},
        {"minimal card radius", *m.card.radius, 4},
        {"minimal filled", *m.filledButton.background, 0xFF1A1A1A},
        {"minimal filled height", *m.filledButton.minHeight, 36},
        {"minimal text button", *m.textButton->foreground, 0xFF2563EB},
        {"minimal input focus", m.input.focusedWidth, 1.5},
        {"minimal input error", *m.input.errorColor, 0xFFDC2626},
        {"minimal chip radius", *m.chip->radius, 4},
        {"minimal fab radius", *m.fab.radius, 8},
        {"minimal track on", m.switches.trackOn, 0x802563EB},
        {"minimal check radius", m.checkBox->radius, 2},
        {"minimal icons", m.icons->size, 20},
        {"minimal nav unselected", m.bottomNav->unselected, 0xFF565C66},
        {"minimal divider", m.divider->color, 0xFFE5E5E5},
        {"minimal rail is the toolkit's", m.rail.has_value(), false},
        {"dark dark", k.dark, true},
        {"dark primary", k.scheme.primary, 0xFF06B6D4},
        {"dark secondary", k.scheme.secondary, 0xFF0891B2},
        {"dark surface", k.scheme.surface, 0xFF1E293B},
        {"dark on-primary", k.scheme.onPrimary, 0xFF0F172A},
        {"dark on-secondary", k.scheme.onSecondary, 0xFFF8FAFC},
        {"dark outline", k.scheme.outline, 0xFF334155},
        {"dark error", k.scheme.error, 0xFFEF4444},
        {"dark page", k.pageBackground, 0xFF0F172A},
        {"dark bar icons", *k.topBar.iconColor, 0xFF06B6D4},
        {"dark bar not centred", *k.topBar.centerTitle, false},
        {"dark card radius", *k.card.radius, 10},
        {"dark filled text", *k.filledButton.foreground, 0xFF0F172A},
        {"dark input hint", *k.input.hint.color, 0xFF8896AB},
        {"dark dialog radius", *k.dialog->radius, 14},
        {"dark dialog border", *k.dialog->borderColor, 0x80334155},
        {"dark sheet", *k.bottomSheet->background, 0xFF1E293B},
        {"dark thumb off", k.switches.thumbOff, 0xFF8896AB},
        {"dark track on", k.switches.trackOn, 0x4D06B6D4},
        {"dark check mark", *k.checkBox->checkColor, 0xFF0F172A},
        {"dark list leading", k.listTile->minLeadingWidth, 28},
        {"dark nav selected weight", k.bottomNav->selectedWeight, 600},
    };
    // The label matters here because a failing colour is printed as a double, not in hex.
    for (const auto& [what, actual, expected] : rows)
        EXPECT_EQ(actual, expected) << what;
    // Strings do not fit the numeric table, so the font families are compared on their own.
    EXPECT_EQ(d.fontFamily, "Inter");
    EXPECT_EQ(m.fontFamily, "Inter");
    EXPECT_EQ(k.fontFamily, "Inter");
}

// The choice of text colour is not simply the one with the higher contrast. On the mid green
// 0xFF4CAF50 white reaches a ratio of about 2.8 and black about 7.6, yet white is expected.
// Replacing the rule with readableInk() or a plain contrast comparison would change such buttons.
TEST(ThemeValuesTest, FilledButtonTextFollowsHowDarkTheBannerIs)
{
    // Each pair is a banner and the text colour expected on it. Green and orange lie on either
    // side of the switch from white to black, so they hold the threshold in place.
    const std::vector<std::pair<Argb, Argb>> rows = {
        {0xFF2196F3, 0xFFFFFFFF}, // the default banner counts as dark
        {0xFFFFF59D, 0xFF000000}, // pale yellow
        {0xFFFFFFFF, 0xFF000000}, {0xFF000000, 0xFFFFFFFF},
        {0xFF3A7186, 0xFFFFFFFF}, {0xFF4CAF50, 0xFFFFFFFF}, // mid green still counts as dark
        {0xFFFF9800, 0xFF000000},                           // orange does not
    };
    for (const auto& [banner, text] : rows)
        EXPECT_EQ(*build("default", banner).filledButton.foreground, text) << hex(banner);
    // The other themes ignore the banner.
    EXPECT_EQ(*build("minimal", 0xFFFFF59D).filledButton.background, 0xFF1A1A1Au);
}

// The ratio is (lighter + 0.05) / (darker + 0.05) over relative luminance, so it runs from 1 for
// equal colours to 1.05 / 0.05 = 21 for white and black. The tolerance of 0.01 allows for expected
// values written with two decimals.
TEST(ThemeValuesTest, ContrastRatiosBlendsAndTheInkThatReads)
{
    // clang-format off
    const struct { Argb a, b; double ratio; } ratios[] = {
        {0xFFFFFFFF, 0xFF000000, 21.0},
        {0xFF000000, 0xFFFFFFFF, 21.0}, // symmetric
        {0xFF777777, 0xFF777777, 1.0},
        {0xFFFFFFFF, 0xFF767676, 4.54}, // the lightest grey that passes on white
        {0x00FFFFFF, 0xFF000000, 21.0}, // alpha plays no part
    };
    // clang-format on
    for (const auto& r : ratios)
        EXPECT_NEAR(contrastRatio(r.a, r.b), r.ratio, 0.01) << hex(r.a) << " " << hex(r.b);

    // The second argument is the share of the first colour. Half black over white gives 127.5 for
    // each channel, which has to round up to 128, or 0x80; truncating would give 0x7F.
    EXPECT_EQ(blendOver(0xFF000000, 0.5, 0xFFFFFFFF), 0xFF808080u);
    // At the ends of the range one input must come back unchanged: the upper colour at 1.0 and the
    // lower one at 0.0, with no rounding loss.
    EXPECT_EQ(blendOver(0xFF336699, 1.0, 0xFFFFFFFF), 0xFF336699u);
    EXPECT_EQ(blendOver(0xFF336699, 0.0, 0xFF102030), 0xFF102030u);

    EXPECT_EQ(readableInk(0xFFFEE140), 0xFF0F172Au); // yellow: dark ink
    EXPECT_EQ(readableInk(0xFF155E75), 0xFFFFFFFFu); // deep teal: white
    // With a second argument, that colour takes the place of the standard dark ink 0xFF0F172A.
    EXPECT_EQ(readableInk(0xFF43E97B, 0xFF000000), 0xFF000000u);
    // Near the middle either may win, but the one chosen always passes for text.
    for (const Argb mid : {0xFF0891B2u, 0xFF0284C7u, 0xFF667EEAu, 0xFF808080u})
        EXPECT_GE(contrastRatio(readableInk(mid), mid), 4.5) << hex(mid);
}

// Each seed is expanded into a whole scheme, and nine of its roles are compared. The three seeds
// cover a light and a dark scheme and a very pale colour, whose primary must become much darker
// than the seed: 0xFFFFF59D gives 0xFF636100.
TEST(ThemeValuesTest, SeedSchemesMatchIndependentlyComputedTones)
{
    struct Row
    {
        Argb seed;
        bool dark;
        // Keyed by role name, so that the loop can find the matching colour in the computed scheme
        // and a failure can name the role.
        std::map<std::string, Argb> expected;
    };
    // Computed once by a separate implementation of the same colour science.
    const std::vector<Row> rows = {
        {0xFF2196F3,
         false,
         {{"primary", 0xFF0061A3},
          {"onPrimary", 0xFFFFFFFF},
          {"primaryContainer", 0xFFD4E3FF},
          {"onPrimaryContainer", 0xFF001D36},
          {"secondaryContainer", 0xFFD4E3FF},
          {"errorContainer", 0xFFFFDAD8},
          {"onErrorContainer", 0xFF410004},
          {"surface", 0xFFFBFCFF},
          {"outline", 0xFF707784}}},
        {0xFF06B6D4,
         true,
         {{"primary", 0xFF00D9FD},
          {"onPrimary", 0xFF003640},
          {"primaryContainer", 0xFF004E5C},
          {"onPrimaryContainer", 0xFFA9EDFF},
          {"secondaryContainer", 0xFF204D57},
          {"errorContainer", 0xFF920023},
          {"onErrorContainer", 0xFFFFDAD8},
          {"surface", 0xFF151D1F},
          {"outline", 0xFF80949A}}},
        {0xFFFFF59D,
         false,
         {{"primary", 0xFF636100},
          {"onPrimary", 0xFFFFFFFF},
          {"primaryContainer", 0xFFEFE587},
          {"onPrimaryContainer", 0xFF1F1C00},
          {"secondaryContainer", 0xFFE9E3C4},
          {"errorContainer", 0xFFFFDAD8},
          {"onErrorContainer", 0xFF410004},
          {"surface", 0xFFFEFCF5},
          {"outline", 0xFF7A776A}}},
    };
    // A channel may differ by one where the two implementations round a hair apart.
    const auto near = [](Argb a, Argb b) {
        // Walks alpha, red, green and blue separately. Comparing the packed numbers would not do,
        // as a difference of one in red is 0x10000 there. Against 0xFF0061A3, the colour
        // 0xFF0061A4 is accepted and 0xFF0061A5 is not.
        for (int shift : {24, 16, 8, 0}) {
            // Both channels become int before the subtraction, so 0x10 - 0x11 gives -1 and not a
            // huge unsigned number.
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1)
                return false;
        }
        return true;
    };
    for (const Row& row : rows) {
        const ColorScheme s = ColorScheme::fromSeed(row.seed, row.dark);
        // A role added to an expected map has to be added here as well, because at() throws for a
        // name it does not find. A role listed only here is never compared.
        const std::map<std::string, Argb> actual = {{"primary", s.primary},
                                                    {"onPrimary", s.onPrimary},
                                                    {"primaryContainer", s.primaryContainer},
                                                    {"onPrimaryContainer", s.onPrimaryContainer},
                                                    {"secondaryContainer", s.secondaryContainer},
                                                    {"errorContainer", s.errorContainer},
                                                    {"onErrorContainer", s.onErrorContainer},
                                                    {"surface", s.surface},
                                                    {"outline", s.outline}};
        for (const auto& [role, colour] : row.expected)
            EXPECT_TRUE(near(actual.at(role), colour))
                << hex(row.seed) << " " << role << ": " << hex(actual.at(role)) << " vs "
                << hex(colour);
        // The scheme must also remember which mode it was made for.
        EXPECT_EQ(s.dark, row.dark);
    }
}

TEST(ThemeRegistryTest, RegistrationOrderReplacementAndFallback)
{
    // Starts from an empty registry whatever ran before in this process; otherwise initialize()
    // might have nothing left to register and the log counts below would be off.
    ThemeRegistry::resetForTests();
    // Has to exist before initialize() runs, or the messages counted below would be missed.
    LogCapture log;
    ThemeRegistry::initialize();
    // The repeated call is deliberate: it must neither register the themes again nor log again,
    // which the counts of exactly one confirm.
    ThemeRegistry::initialize();
    EXPECT_EQ(log.count("ThemeRegistry: Initialized with 3 themes"), 1);
    EXPECT_EQ(log.count("ThemeRegistry: Registered theme \"minimal\""), 1);

    QStringList ids;
    for (const auto& theme : ThemeRegistry::all())
        ids.append(theme->id());
    // The order of registration is the order in which all() lists the themes.
    EXPECT_EQ(ids, (QStringList{"default", "minimal", "dark"}));
    // The two lookups differ for an unknown id: resolve() falls back to the default theme, while
    // get() returns null and so needs a check by its caller.
    EXPECT_EQ(ThemeRegistry::resolve("sepia")->id(), "default");
    EXPECT_EQ(ThemeRegistry::get("sepia"), nullptr);

    // A theme registered again under its id keeps its place and takes the new one.
    struct RedMinimal : DefaultTheme
    {
        // Taking over an id already in use is what makes this a replacement. Apart from the accent
        // colour below, everything else is inherited from DefaultTheme.
        QString id() const override { return QStringLiteral("minimal"); }
        Argb previewAccentColor() const override { return 0xFFFF0000; }
    };
    ThemeRegistry::registerTheme(std::make_shared<RedMinimal>());
    // Still three, not four. ASSERT stops the test here if the count is wrong, so the index below
    // stays within the list.
    ASSERT_EQ(ThemeRegistry::all().size(), 3u);
    // Position 1 is where "minimal" stood before, and the red accent shows that the new object
    // answers there.
    EXPECT_EQ(ThemeRegistry::all()[1]->previewAccentColor(), 0xFFFF0000u);

    // Drops the red replacement, so that tests running later do not get it when they ask for
    // "minimal".
    ThemeRegistry::resetForTests();
}

TEST(ThemeRegistryTest, PreviewSwatches)
{
    // Each row holds the id, the background and the accent. The default theme shows one colour for
    // both, and a fixed one: its swatch does not follow the banner.
    const std::vector<std::tuple<const char*, Argb, Argb>> rows = {
        {"default", 0xFF4CAF50, 0xFF4CAF50},
        {"minimal", 0xFFFFFFFF, 0xFF2563EB},
        {"dark", 0xFF0F172A, 0xFF06B6D4},
    };
    for (const auto& [id, background, accent] : rows) {
        const auto theme = ThemeRegistry::resolve(id);
        EXPECT_EQ(theme->previewBackgroundColor(), background) << id;
        EXPECT_EQ(theme->previewAccentColor(), accent) << id;
    }
}

// Header and page gradients are looked up by theme id, while the shadows and the glass are the
// same for all themes. The last field of the gradients is true for headers and false for pages.
TEST(AppDesignTest, GradientsShadowsAndGlass)
{
    EXPECT_EQ(AppDesign::headerGradient("dark"), (Gradient{0xFF0F172A, 0xFF1E293B, true}));
    EXPECT_EQ(AppDesign::headerGradient("minimal"), (Gradient{0xFF2563EB, 0xFF1D4ED8, true}));
    // No theme has this id, so the row fixes the fallback. Its two colours are also the secondary
    // colour and the top bar of the default theme.
    EXPECT_EQ(AppDesign::headerGradient("sepia"), (Gradient{0xFF3D8B83, 0xFF3A7186, true}));
    EXPECT_EQ(AppDesign::pageGradientForTheme("dark"), (Gradient{0xFF0F172A, 0xFF1E293B, false}));
    EXPECT_EQ(AppDesign::pageGradientForTheme("minimal"),
              (Gradient{0xFFF8FAFC, 0xFFE2E8F0, false}));

    // The three plain shadows are black and differ in strength: alpha 0x0A for subtle, 0x14 for
    // card and 0x1F for elevated, with the other numbers growing alongside.
    EXPECT_EQ(AppDesign::cardShadow(), (Shadow{0x14000000, 0, 4, 16, 0}));
    EXPECT_EQ(AppDesign::subtleShadow(), (Shadow{0x0A000000, 0, 2, 8, 0}));
    EXPECT_EQ(AppDesign::elevatedShadow(), (Shadow{0x1F000000, 0, 8, 24, 4}));
    // The glow keeps the red, green and blue it is given and replaces the alpha with 0x66, which
    // is 102 / 255 = 0.4.
    EXPECT_EQ(AppDesign::glowShadow(0xFF06B6D4), (Shadow{0x6606B6D4, 0, 4, 16, 2}));
    const GlassDecoration glass = AppDesign::glassDecoration();
    // White at alpha 0x1A, about a tenth; the border below has 0x33, exactly a fifth, and so
    // stands out from the fill.
    EXPECT_EQ(glass.fill, 0x1AFFFFFFu);
    EXPECT_EQ(glass.borderColor, 0x33FFFFFFu);
    EXPECT_EQ(glass.radius, 16);
    EXPECT_EQ(glass.borderWidth, 1.5);
}

// The first usable source wins, and each expectation takes one source away from the book. The
// expected numbers must stay stable, since a changed hash would give the same book another colour.
TEST(BookColorSeedTest, IdThenIsbnThenTitleAndAuthor)
{
    // Takes optionals so that a missing value and an empty one can be told apart in the cases
    // below.
    const auto book = [](std::optional<std::int64_t> id, std::optional<QString> isbn, QString title,
                         std::optional<QString> author) {
        Book::Fields f;
        f.id = id;
        f.isbn = std::move(isbn);
        f.title = std::move(title);
        f.author = std::move(author);
        return Book(std::move(f));
    };
    // Hashes computed once by a separate implementation.
    EXPECT_EQ(bookColorSeed(book(42, "9780306406157", "Dune", "Frank Herbert")), 42);
    // An id of 0 counts as no id, so the ISBN is hashed although an id is present.
    EXPECT_EQ(bookColorSeed(book(0, "9780306406157", "Dune", "Frank Herbert")), 1042029444);
    // An empty ISBN is passed over just like a missing one, which leaves title and author.
    EXPECT_EQ(bookColorSeed(book({}, "", "Dune", "Frank Herbert")), 810315526);
    // A missing author is allowed; the title still gives a seed.
    EXPECT_EQ(bookColorSeed(book({}, {}, "Sans auteur", {})), 229694080);
    // The book emoji lies outside the basic plane and takes two UTF-16 units, so the text is 13
    // units long but 12 code points. Hashing code points or UTF-8 bytes would feed in different
    // values.
    EXPECT_EQ(textHash(QStringLiteral("Émile|Zola 📚")), 752896757u) << "UTF-16 code units";
    EXPECT_EQ(textHash(QString()), 1u) << "never 0";
}

} // namespace
