// The avatar editor's controller: presets, the sections of each style family with the ids they
// show for empty fields, what a tap reports, the label languages, the swatch colours and the
// preview address that waits for the choices to pause.

#include "app/services/app_services_fixture.h"
#include "app/support/fake_timers.h"
#include "app/ui/theme/quiet_settings_link.h"

#include "ui/gamification/avatar/avatar_customizer_controller.h"
#include "ui/gamification/avatar/avatar_options.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Lets a test name only the fields it cares about; the others take the defaults of Fields. Those
// are not all empty: the robot test has to clear eyes and eyebrows itself to describe a config
// without them.
AvatarConfig configWith(AvatarConfig::Fields fields)
{
    return AvatarConfig(std::move(fields));
}

// Holds an editor over real settings and scripted timers and collects each config the editor
// reports, so a test can tell a tap that was taken from one that was ignored.
class AvatarEditor : public AppServicesTest
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, because the settings are loaded from its preferences.
        AppServicesTest::SetUp();
        settings_ = loadedQuietSettings(prefs());
    }
    // May be called again within a test to start a new editor. reports_ is not cleared by that, so
    // counts go on from the earlier one.
    void open(AvatarConfig start)
    {
        editor_ = std::make_unique<AvatarCustomizerController>(
            *settings_, std::move(start),
            [this](const AvatarConfig& reported) { reports_.push_back(reported); }, timers_);
    }
    // Returns null when the section is not shown. The pointer leads into the editor's own list, so
    // look the section up again after a choice, which can change the list.
    const AvatarSection* section(const char* key) const
    {
        for (const AvatarSection& s : editor_->sections()->sections())
            if (s.key == QLatin1String(key))
                return &s;
        return nullptr;
    }
    QStringList sectionKeys() const
    {
        QStringList keys;
        for (const AvatarSection& s : editor_->sections()->sections())
            keys << s.key;
        return keys;
    }
    // Tells whether an id is among the options on show. A section can have a selectedId that none
    // of its options carries, and then no chip or swatch is marked.
    static bool offers(const AvatarSection& s, const QString& id)
    {
        return std::any_of(s.options.begin(), s.options.end(), [&id](const QVariant& option) {
            return option.toMap().value("id").toString() == id;
        });
    }

    std::unique_ptr<ThemeProvider> settings_;
    FakeTimers timers_;
    std::unique_ptr<AvatarCustomizerController> editor_;
    std::vector<AvatarConfig> reports_;
};

// The sections of a people style with a shaved face, in the order they are shown. The beard colour
// is absent, as it comes in after people.facialHair only when there is a beard.
const QStringList kPeopleSections{"style",
                                  "people.mouth",
                                  "people.eyebrows",
                                  "people.hairStyle",
                                  "people.facialHair",
                                  "people.skinColor",
                                  "people.hairColor",
                                  "people.accessories",
                                  "people.clothing"};

} // namespace

TEST_F(AvatarEditor, APeoplePresetKeepsTheSeedAndReplacesEveryOtherField)
{
    // Hair colour, clothing colour and mascot background are set on purpose, since the preset for
    // man has no value for them and must clear them instead of leaving the old ones.
    open(configWith({.style = "woman",
                     .hairColor = "a0522d",
                     .clothingColor = "ff0000",
                     .zorbelBackground = "123456",
                     .seed = "reader-42"}));
    EXPECT_TRUE(editor_->choose("style", "man"));
    ASSERT_EQ(reports_.size(), 1u);
    // A reference into reports_: the next choice that reports appends to the vector and can move
    // its elements, so the checks on man come before it.
    const AvatarConfig& man = reports_.back();
    EXPECT_EQ(man.style(), "man");
    EXPECT_EQ(man.seed(), "reader-42");
    EXPECT_EQ(man.hairColor(), std::nullopt) << "the chosen hair colour is cleared";
    EXPECT_EQ(man.clothingColor(), std::nullopt);
    EXPECT_EQ(man.zorbelBackground(), std::nullopt);
    EXPECT_EQ(man.hairStyle(), "shortFlat");
    EXPECT_EQ(man.facialHair(), "none");
    EXPECT_EQ(man.skinColor(), "ffdbb4");
    EXPECT_EQ(man.clothing(), "hoodie");
    EXPECT_EQ(man.mouth(), "smile");
    EXPECT_EQ(man.eyes(), "default");
    EXPECT_EQ(man.accessories(), std::nullopt);
    EXPECT_EQ(editor_->config().style(), "man");
    EXPECT_EQ(sectionKeys(), kPeopleSections) << "no beard colour while the face is shaved";

    // Presets whose hair or hair colour is not in the lists select no chip or swatch.
    EXPECT_TRUE(editor_->choose("style", "grandfather"));
    EXPECT_EQ(section("people.hairColor")->selectedId, "e8e1e1");
    EXPECT_FALSE(offers(*section("people.hairColor"), "e8e1e1"));
    EXPECT_TRUE(editor_->choose("style", "girl"));
    EXPECT_FALSE(offers(*section("people.hairStyle"), section("people.hairStyle")->selectedId));
}

TEST_F(AvatarEditor, TheRobotKeepsOnlyStyleAndSeedAndShowsItsDefaults)
{
    open(configWith({.style = "man", .hairStyle = "bun", .skinColor = "614335", .seed = "s"}));
    EXPECT_TRUE(editor_->choose("style", "bottts"));
    // Refers into reports_ as well, so its last use is before hearts is chosen below and adds
    // another report.
    const AvatarConfig& robot = reports_.back();
    // Comparing the whole JSON also catches a field left over from the man, such as the bun or the
    // skin colour, without a check for each.
    EXPECT_EQ(
        robot.toJson(),
        configWith({.style = "bottts", .eyes = std::nullopt, .eyebrows = std::nullopt, .seed = "s"})
            .toJson());
    EXPECT_EQ(sectionKeys(), (QStringList{"style", "robot.skinColor", "robot.hairStyle",
                                          "robot.eyes", "robot.mouth"}));
    EXPECT_EQ(section("robot.hairStyle")->selectedId, "antenna");
    EXPECT_EQ(section("robot.eyes")->selectedId, "eva");
    EXPECT_EQ(section("robot.mouth")->selectedId, "smile01");
    EXPECT_FALSE(offers(*section("robot.skinColor"), section("robot.skinColor")->selectedId))
        << "no swatch is selected";
    EXPECT_EQ(robot.hairStyle(), std::nullopt) << "shown only, not set";

    // The chip shown for an empty field ignores a tap; another chip sets the field.
    EXPECT_FALSE(editor_->choose("eyes", "eva"));
    EXPECT_EQ(editor_->config().eyes(), std::nullopt);
    EXPECT_TRUE(editor_->choose("eyes", "hearts"));
    EXPECT_EQ(editor_->config().eyes(), "hearts");
    EXPECT_EQ(reports_.size(), 2u);
}

TEST_F(AvatarEditor, TheSelectedStyleIgnoresATapAndTheSelectedSwatchReportsAgain)
{
    open(configWith({.style = "man", .skinColor = "d08b5b", .seed = "x"}));
    EXPECT_FALSE(editor_->choose("style", "man"));
    EXPECT_TRUE(reports_.empty());
    // Unlike a chip, a swatch reports even when its colour is already the chosen one, so two taps
    // give two equal reports.
    editor_->chooseColor("skinColor", "d08b5b");
    editor_->chooseColor("skinColor", "d08b5b");
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_EQ(reports_[1].toJson(), reports_[0].toJson());
    EXPECT_EQ(reports_[0].skinColor(), "d08b5b");

    // Fields the shown sections do not offer are refused.
    editor_->chooseColor("facialHairColor", "000000");
    EXPECT_FALSE(editor_->choose("zorbelColor", "ff0000"));
    EXPECT_FALSE(editor_->choose("skinColor", "ff0000")) << "a colour is a swatch, not a chip";
    EXPECT_EQ(reports_.size(), 2u);
}

TEST_F(AvatarEditor, FacialHairSectionsFollowTheStyleAndTheBeard)
{
    // The woman's config does carry a beard, but the style decides first: neither the facial hair
    // section nor its colour is shown.
    open(configWith({.style = "woman", .facialHair = "beardLight", .seed = "x"}));
    EXPECT_EQ(section("people.facialHair"), nullptr);
    EXPECT_EQ(section("people.facialHairColor"), nullptr);

    EXPECT_TRUE(editor_->choose("style", "grandfather"));
    EXPECT_NE(section("people.facialHairColor"), nullptr) << "the full beard of the preset";
    EXPECT_TRUE(editor_->choose("facialHair", "none"));
    EXPECT_EQ(section("people.facialHairColor"), nullptr);
    EXPECT_TRUE(editor_->choose("facialHair", "beardLight"));
    const AvatarSection* colour = section("people.facialHairColor");
    ASSERT_NE(colour, nullptr);
    EXPECT_TRUE(colour->swatches);
    // The section marks black while the field itself stays empty: showing a default must not write
    // it into the config.
    EXPECT_EQ(colour->selectedId, "000000");
    EXPECT_EQ(editor_->config().facialHairColor(), std::nullopt);
    const QStringList keys = sectionKeys();
    // The colour must come straight after the beard it belongs to, not merely somewhere in the
    // list.
    EXPECT_EQ(keys.indexOf("people.facialHairColor"), keys.indexOf("people.facialHair") + 1);
}

TEST_F(AvatarEditor, OtherStylesShowTheStyleListAlone)
{
    open(configWith({.style = "zorbel", .zorbelBackground = "12345", .seed = "x"}));
    EXPECT_EQ(sectionKeys(), QStringList{"style"});
    EXPECT_TRUE(editor_->previewIsMascot());
    // The background has five digits, so it is not used and the mascot gets its default colour;
    // the text itself stays in the config, as the switch to initials below shows.
    EXPECT_EQ(editor_->mascotBackground(), QColor(0xFBBF24)) << "not six hex digits";
    EXPECT_TRUE(editor_->previewUrl().isEmpty()) << "the mascot needs no download";
    EXPECT_FALSE(offers(*section("style"), section("style")->selectedId));

    EXPECT_TRUE(editor_->choose("style", "initials"));
    // The people presets clear this field, so the value still being there proves that initials
    // take another path.
    EXPECT_EQ(reports_.back().zorbelBackground(), "12345") << "initials change only the style";
    EXPECT_EQ(sectionKeys(), QStringList{"style"});
    EXPECT_FALSE(editor_->previewIsMascot());

    // The family name itself can be in a config though the list does not offer it. The preview
    // still has an address, but no style chip is marked and no other section appears.
    open(configWith({.style = "avataaars", .seed = "x"}));
    EXPECT_EQ(sectionKeys(), QStringList{"style"});
    EXPECT_FALSE(offers(*section("style"), "avataaars"));
    EXPECT_TRUE(editor_->previewUrl().contains("/7.x/avataaars/png?"))
        << editor_->previewUrl().toStdString();

    open(configWith({.style = "zorbel", .zorbelBackground = "2a9d8f", .seed = "x"}));
    EXPECT_EQ(editor_->mascotBackground(), QColor(0x2A9D8F));
}

TEST_F(AvatarEditor, LabelsSpeakFrenchEnglishAndForStylesSpanishAndGerman)
{
    const AvatarConfig man = configWith({.style = "man", .seed = "x"});
    // Finds an option by its place in a section. A section that is missing gives an empty text,
    // which then fails the comparison instead of crashing it.
    const auto label = [&](const QString& language, const char* key, int row) {
        for (const AvatarSection& s : AvatarCustomizerController::sectionsFor(man, language))
            if (s.key == QLatin1String(key))
                return s.options.at(row).toMap().value("label").toString();
        return QString();
    };
    struct Case
    {
        const char* language;
        QString style, mouth;
    };
    // French has words for both lists, Spanish and German only for the styles, so their mouths
    // fall back to English. Italian has neither and is English throughout.
    const Case cases[] = {
        {"fr", "Homme", "Sourire"}, {"es", "Hombre", "Smile"}, {"de", "Mann", "Smile"},
        {"it", "Man", "Smile"},     {"en", "Man", "Smile"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(label(c.language, "style", 1), c.style) << c.language;
        EXPECT_EQ(label(c.language, "people.mouth", 0), c.mouth) << c.language;
    }
    EXPECT_EQ(label("de", "style", 4), QString::fromUtf8("Mädchen"));
    EXPECT_EQ(label("fr", "people.clothing", 0), QString::fromUtf8("Sweat à capuche"));

    // The editor relabels when the interface language changes.
    open(man);
    awaitTask(settings_->setLocale(AppLocale{"fr", ""}));
    // The section is looked up after the language change, so the label comes from the rebuilt
    // list; the config was not touched.
    EXPECT_EQ(section("style")->options.at(1).toMap().value("label").toString(), "Homme");
}

TEST_F(AvatarEditor, SwatchColoursFromHexDigitsPaletteNamesOrGrey)
{
    // Six hex digits in either case give that colour at full opacity, and palette names give
    // theirs. Five digits, seven digits or six letters outside hex all end in the same grey,
    // 9E9E9E, which is also the colour of the name grey.
    const std::pair<const char*, QRgb> cases[] = {
        {"ffdbb4", 0xFFFFDBB4},   {"A0522D", 0xFFA0522D}, {"amber", 0xFFFFC107},
        {"blueGrey", 0xFF607D8B}, {"grey", 0xFF9E9E9E},   {"12345", 0xFF9E9E9E},
        {"1234567", 0xFF9E9E9E},  {"zzzzzz", 0xFF9E9E9E}, {"", 0xFF9E9E9E},
    };
    for (const auto& [id, rgb] : cases)
        EXPECT_EQ(AvatarOptions::colorOf(id).rgba(), rgb) << id;
    EXPECT_EQ(AvatarOptions::getHairStyles("en").at(7).id, "winterHat1");
    EXPECT_EQ(AvatarOptions::getRobotColors().size(), 19);
}

TEST_F(AvatarEditor, ThePreviewFollowsOnceTheChoicesPause)
{
    // Set before the editor is opened, so that its first preview already uses this address. The
    // setting is static and so shared by all configs, not held by this one.
    ASSERT_TRUE(AvatarConfig::setImageServiceBaseUrl("http://127.0.0.1:9/"));
    open(configWith({.style = "initials", .seed = "x"}));
    const QString first = editor_->previewUrl();
    EXPECT_EQ(first, "http://127.0.0.1:9/7.x/initials/png?seed=x&size=400");

    const QStringList styles{"man", "woman", "bottts", "boy", "girl"};
    // Twenty taps, 100 ms apart, last two seconds in all, and each starts the wait anew, so the
    // address must not move. The five styles take turns because choosing the current one again
    // would be ignored and leave the timer alone.
    for (int i = 0; i < 20; ++i) {
        editor_->choose("style", styles[i % styles.size()]);
        timers_.advance(100);
        EXPECT_EQ(editor_->previewUrl(), first) << "still choosing, tap " << i;
    }
    timers_.advance(AvatarCustomizerController::kPreviewSettle.count());
    // The last tap, i = 19, picks index 19 % 5 = 4, the girl, whose picture comes from the
    // avataaars family. toUrl(200) asks for size=400, twice the size it is given.
    EXPECT_EQ(editor_->previewUrl(), editor_->config().toUrl(200));
    EXPECT_TRUE(editor_->previewUrl().contains("/7.x/avataaars/png?seed=x&size=400&top="));
    // The wait runs once and is not repeated, so nothing is left to fire after the preview has
    // followed.
    EXPECT_EQ(timers_.pendingCount(), 0u);

    // Only web addresses are taken for the image service.
    EXPECT_FALSE(AvatarConfig::setImageServiceBaseUrl("file:///etc"));
    EXPECT_FALSE(AvatarConfig::setImageServiceBaseUrl("javascript:alert(1)"));
    EXPECT_FALSE(AvatarConfig::setImageServiceBaseUrl("https://"));
    // The refused addresses left the earlier one in place, and the slash at its end was dropped
    // when it was taken, so paths can be joined on without doubling it.
    EXPECT_EQ(AvatarConfig::imageServiceBaseUrl(), "http://127.0.0.1:9");
}
