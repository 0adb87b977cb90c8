// The progress card's tables and controller: badges from the overall level, track count lines,
// level labels, the level dialog, the reading goal and the recent achievements with their
// filter, names and icons; and the badge pictures the image provider draws.

#include "app/services/app_services_fixture.h"
#include "app/ui/gamification/gamification_status_samples.h"
#include "app/ui/theme/quiet_settings_link.h"

#include "services/translation_service.h"
#include "ui/gamification/badges/badge_image_provider.h"
#include "ui/gamification/progress/gamification_tables.h"
#include "ui/gamification/progress/summary_card_controller.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::gamification;
using namespace vellumora::testing;

namespace {

// U+2713, the check mark that the count lines end with once a threshold is reached.
const QString kCheck = QString(QChar(0x2713));

// Stands in for a translator that finds nothing: it hands the key back, so expected texts can be
// written as keys.
QString keyItself(const QString& key)
{
    return key;
}

// Tests the card's controller without a window. The card is declared after the settings it refers
// to and is therefore destroyed before them.
class SummaryCard : public AppServicesTest
{
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        settings_ = loadedQuietSettings(prefs());
        card_ = std::make_unique<SummaryCardController>(*settings_);
        // Keys read as themselves, so names built from ids show.
        card_->setTranslateForTests(keyItself);
    }

    std::unique_ptr<ThemeProvider> settings_;
    std::unique_ptr<SummaryCardController> card_;
};

// Turns the badge items into words, so a failed comparison prints which badges were earned.
QStringList earned(const QVariantList& badges)
{
    QStringList out;
    for (const QVariant& badge : badges)
        out << (badge.toMap().value("earned").toBool() ? "earned" : "locked");
    return out;
}

} // namespace

TEST(GamificationTables, BadgeIndexFollowsTheOverallLevelOfTheFourTracks)
{
    struct Case
    {
        std::array<std::int64_t, 4> levels;
        int index;
    };
    // The index is one less than the overall level in these rows. Four tracks at 4 still give 2,
    // and 3 appears when the lowest reaches 5. A single track at 0 holds the overall level at 2,
    // however high the others are.
    const Case cases[] = {
        {{4, 4, 4, 4}, 2},                    // overall 3
        {{2, 0, 0, 0}, 1},                    // overall 2
        {{1, 1, 0, 1}, 0},                    // highest 1
        {{0, 0, 0, 0}, 0}, {{9, 5, 6, 5}, 3}, // overall 5
        {{4, 0, 6, 5}, 1},                    // one below 3: the highest, capped at 2
    };
    for (const Case& c : cases) {
        const GamificationStatus status = StatusSample{.levels = c.levels}.make();
        EXPECT_EQ(badgeIndexForStatusLevel(status.statusLevel()), c.index)
            << c.levels[0] << c.levels[1] << c.levels[2] << c.levels[3];
    }
    // Badges count as earned up to and including the index: index 2 earns the first three of four.
    const QVariantList badges = SummaryCardController::badgeItems(
        StatusSample{.levels = {4, 4, 4, 4}}.make().statusLevel(), keyItself);
    EXPECT_EQ(earned(badges), (QStringList{"earned", "earned", "earned", "locked"}));
    EXPECT_EQ(progressHintKey(2), "progress_hint_bibliophile");
    // Index 7 lies beyond the four badges and still gives a usable entry.
    EXPECT_EQ(QString::fromLatin1(getBadgeInfo(7).asset), "assets/images/badges/erudit.svg");
    EXPECT_EQ(badgeShortName("Le Curieux"), "Curieux");
}

TEST(GamificationTables, CountLineAndLevelLabel)
{
    struct Case
    {
        std::int64_t level, current, next;
        QString line;
        const char* language = "en";
    };
    // Below level 3 the line shows current and next, with the check mark added when they are
    // equal. From level 3 on it shows the count and the check mark without a threshold. Thousands
    // follow the language: a narrow no-break space in French, a point in German.
    const Case cases[] = {
        {2, 30, 50, "30/50"},
        {2, 50, 50, "50/50 " + kCheck},
        {3, 120, 250, "120 " + kCheck},
        {0, 0, 25, "0/25"},
        {2, 900, 1000, "900/1\u202F000", "fr"},
        {4, 1200, 2500, "1.200 " + kCheck, "de"},
    };
    // The progress of 0.0 is a filler, as the line is made from the level and the two counts.
    for (const Case& c : cases)
        EXPECT_EQ(trackCountLine(TrackProgress(c.level, 0.0, c.current, c.next),
                                 parseLocaleTag(QString::fromLatin1(c.language))),
                  c.line)
            << c.language << " " << c.current;

    const QStringList tiers = trackTierNames(keyItself);
    ASSERT_EQ(tiers.size(), 6);
    // Level 1 is the first tier, and 0 shares its name. Past the sixth tier the last name is kept
    // and a number added: level 7 gives 7 - 6 = 1.
    EXPECT_EQ(trackLevelLabel(0, tiers), "level_novice");
    EXPECT_EQ(trackLevelLabel(1, tiers), "level_novice");
    EXPECT_EQ(trackLevelLabel(6, tiers), "level_platine");
    EXPECT_EQ(trackLevelLabel(7, tiers), "level_platine 1");
    EXPECT_EQ(trackLevelLabel(8, tiers), "level_platine 2");
    EXPECT_EQ(levelColor(0), QColor(0x66BB6A));
    EXPECT_EQ(levelColor(3), QColor(0xC17A3F));
    // Levels above the tiers still have a colour.
    EXPECT_EQ(levelColor(9), QColor(0x26C6DA));
}

TEST(GamificationTables, AchievementNamesIconsAndTheGamesFilter)
{
    // The first matching rule wins; hangman counts as a game as memory and puzzle do.
    const std::pair<const char*, const char*> icons[] = {
        {"memory_first_win", "sports_esports"},
        {"hangman_flawless", "sports_esports"},
        {"puzzle_master", "extension"},
        {"first_streak", "local_fire_department"},
        {"streak_7", "local_fire_department"},
        {"collector_level_2", "library_books"},
        {"first_loan", "handshake"},
        {"first_book", "star"},
        {"reading_goal_2025", "flag"},
        {"reader_level_3", "menu_book"},
        {"scan_10", "qr_code_scanner"},
        {"mystery", "emoji_events"},
    };
    // The order of the rules decides the ids that fit several: "first_streak" gets the streak icon
    // and "first_loan" the handshake, and "star" is left for "first_book". "puzzle_master" has an
    // icon of its own although the games filter counts it, and "mystery" falls through to the
    // trophy.
    for (const auto& [id, icon] : icons)
        EXPECT_EQ(achievementIcon(id), icon) << id;

    // When the translator returns the key unchanged, the name is built from the id: underscores
    // become spaces and words are capitalised. The doubled and outer underscores of the next id
    // leave no extra spaces.
    EXPECT_EQ(achievementName("first_book", keyItself), "First Book");
    EXPECT_EQ(achievementName("__odd__id_", keyItself), "Odd Id");
    EXPECT_EQ(achievementName("first_book", [](const QString&) { return QString("Premier"); }),
              "Premier");

    const QStringList ids{"first_book", "memory_perfect", "streak_7", "hangman_first_win",
                          "puzzle_under_par"};
    // The filter keeps the order of the ids that pass.
    EXPECT_EQ(filterAchievements(ids, "games"),
              (QStringList{"memory_perfect", "hangman_first_win", "puzzle_under_par"}));
    EXPECT_EQ(filterAchievements(ids, "all"), ids);
}

TEST_F(SummaryCard, ReadingGoalPercentCountsAndBar)
{
    struct Case
    {
        std::int64_t goal, read;
        bool shown;
        QString percent, counts;
        double progress;
    };
    // 15 of 12 would be 125 percent; the percentage and the bar stop at full while the counts keep
    // the real numbers. A goal of 1 takes the singular "book". A goal of 0 hides the block and
    // gives 0 instead of dividing.
    const Case cases[] = {
        {12, 7, true, "58%", "7 / 12 books", 7.0 / 12},
        {12, 15, true, "100%", "15 / 12 books", 1.0},
        {1, 0, true, "0%", "0 / 1 book", 0.0},
        {0, 3, false, "0%", "3 / 0 books", 0.0},
    };
    // The expected counts contain the words "book" and "books", which the key translator from
    // SetUp() cannot supply.
    awaitTask(TranslationService::loadTranslations());
    for (const Case& c : cases) {
        card_->setStatus(StatusSample{.goal = c.goal, .read = c.read}.make());
        EXPECT_EQ(card_->goalShown(), c.shown) << c.goal;
        EXPECT_EQ(card_->goalPercent(), c.percent) << c.goal << " " << c.read;
        EXPECT_EQ(card_->goalCounts(), c.counts);
        EXPECT_DOUBLE_EQ(card_->goalProgress(), c.progress);
    }
}

TEST_F(SummaryCard, FilterAndHelpSurviveANewStatusAndAnEmptyFilterShowsNothingLeft)
{
    EXPECT_FALSE(card_->hasStatus());
    card_->setStatus(StatusSample{.achievements = {"first_book", "streak_7"}}.make());
    EXPECT_TRUE(card_->achievementsShown());
    ASSERT_EQ(card_->achievements().size(), 2);
    const QVariantMap first = card_->achievements().first().toMap();
    EXPECT_EQ(first.value("name").toString(), "First Book");
    EXPECT_EQ(first.value("icon").toString(), "star");

    card_->toggleHelp();
    card_->setFilter("games");
    // An unknown filter name is ignored and the earlier choice stays.
    card_->setFilter("bogus");
    EXPECT_EQ(card_->filter(), "games");
    EXPECT_TRUE(card_->achievements().isEmpty()) << "the view shows \"-\"";
    EXPECT_TRUE(card_->achievementsShown()) << "the block and its chips stay";

    // A new status replaces the data but not the user's choices, so the help stays open and the
    // games filter is applied to the new ids at once.
    card_->setStatus(StatusSample{.achievements = {"first_book", "memory_master"}}.make());
    EXPECT_TRUE(card_->helpOpen());
    EXPECT_EQ(card_->filter(), "games");
    ASSERT_EQ(card_->achievements().size(), 1);
    EXPECT_EQ(card_->achievements().first().toMap().value("id").toString(), "memory_master");

    // Without achievements in the status the block goes, unlike above, where the filter had merely
    // hidden them.
    card_->setStatus(StatusSample{}.make());
    EXPECT_FALSE(card_->achievementsShown()) << "no achievements, no block";
    EXPECT_EQ(card_->streakDays(), 0);
}

TEST_F(SummaryCard, TracksAndTheLevelDialogOfAReaderAt120)
{
    card_->setStatus(
        StatusSample{.levels = {0, 3, 1, 2}, .readerCurrent = 120, .readerNext = 250, .streak = 4}
            .make());
    EXPECT_EQ(card_->streakDays(), 4);
    // The collector at 0 holds the overall level at 2, so the hint is the one for badge index 1.
    EXPECT_EQ(card_->hintKey(), "progress_hint_initie");
    const QVariantList tracks = card_->tracks();
    ASSERT_EQ(tracks.size(), 4);
    const QVariantMap collector = tracks[0].toMap();
    const QVariantMap reader = tracks[1].toMap();
    EXPECT_EQ(collector.value("key").toString(), "collector");
    // Level 0 is passed on as it is; leaving out the bubble is up to the view.
    EXPECT_EQ(collector.value("level").toInt(), 0) << "the view shows no bubble at 0";
    EXPECT_EQ(collector.value("icon").toString(), "collections_bookmark");
    EXPECT_EQ(collector.value("narrowIcon").toString(), "library_books");
    EXPECT_EQ(reader.value("countLine").toString(), "120 " + kCheck);
    EXPECT_EQ(reader.value("levelColor").value<QColor>(), QColor(0xC17A3F));
    EXPECT_EQ(reader.value("color").value<QColor>(), QColor(0x4CAF50));

    // Replaces the key translator for one key, so that the row text shows the {tier} and {count}
    // placeholders being filled.
    card_->setTranslateForTests([](const QString& key) {
        return key == "track_level_threshold" ? QStringLiteral("{tier} at {count}+") : key;
    });
    // The argument is a track's key as listed in tracks(). An unknown key gives an empty map, as
    // the last line checks.
    const QVariantMap dialog = card_->levelInfo("reader");
    EXPECT_EQ(dialog.value("name").toString(), "track_reader");
    EXPECT_EQ(dialog.value("current").toString(), "120");
    const QVariantList rows = dialog.value("rows").toList();
    ASSERT_EQ(rows.size(), 6);
    QStringList reached;
    QStringList bold;
    for (const QVariant& row : rows) {
        // QString::number turns the flags into "1" and "0", so six rows can be compared as one
        // list.
        reached << QString::number(row.toMap().value("reached").toBool());
        bold << QString::number(row.toMap().value("current").toBool());
    }
    // 120 books pass the third threshold, 100, so three rows are reached, but just the last of
    // these is the current one.
    EXPECT_EQ(reached, (QStringList{"1", "1", "1", "0", "0", "0"}));
    EXPECT_EQ(bold, (QStringList{"0", "0", "1", "0", "0", "0"}));
    EXPECT_EQ(rows[2].toMap().value("text").toString(), "level_bronze at 100+");
    EXPECT_TRUE(card_->levelInfo("librarian").isEmpty());
}

TEST(BadgePictures, UnearnedBadgesAreGreyAndPicturesAreKeptPerSize)
{
    // Starts from an empty cache, so the pictures checked here are drawn during this test.
    BadgeImageProvider::clearCache();
    for (int index = 0; index < kBadgeCount; ++index) {
        const QString id = QString::number(index);
        const QImage colour = BadgeImageProvider::image(id + "?size=96");
        const QImage grey = BadgeImageProvider::image(id + "?grey=1&size=96");
        ASSERT_EQ(colour.size(), QSize(96, 96)) << index;
        ASSERT_EQ(grey.size(), QSize(96, 96));
        int coloured = 0;
        int drawn = 0;
        // Every third pixel both ways gives 32 x 32 = 1024 samples, of which more than 200 have to
        // be drawn and more than 50 coloured.
        for (int y = 0; y < 96; y += 3) {
            for (int x = 0; x < 96; x += 3) {
                const QRgb c = colour.pixel(x, y);
                const QRgb g = grey.pixel(x, y);
                EXPECT_EQ(qAlpha(c), qAlpha(g)) << "the shape stays";
                // A fully transparent pixel has no visible colour, so it counts neither as drawn
                // nor as grey.
                if (qAlpha(g) == 0)
                    continue;
                ++drawn;
                EXPECT_EQ(qRed(g), qGreen(g)) << index << " at " << x << "," << y;
                EXPECT_EQ(qGreen(g), qBlue(g));
                // Red has to differ from blue or green by more than 40, so near-grey shades do not
                // count as colour.
                if (std::abs(qRed(c) - qBlue(c)) > 40 || std::abs(qRed(c) - qGreen(c)) > 40)
                    ++coloured;
            }
        }
        EXPECT_GT(drawn, 200) << "badge " << index << " draws a picture";
        EXPECT_GT(coloured, 50) << "badge " << index << " has colour when earned";
    }
    // Red, green and blue weigh by their luminance.
    QImage sample(3, 1, QImage::Format_ARGB32_Premultiplied);
    sample.setPixel(0, 0, qRgba(255, 0, 0, 255));
    sample.setPixel(1, 0, qRgba(0, 255, 0, 255));
    sample.setPixel(2, 0, qRgba(0, 0, 255, 255));
    const QImage greyed = BadgeImageProvider::greyed(sample);
    // The weights are 0.2126, 0.7152 and 0.0722: times 255 they give 54.2, 182.4 and 18.4. Equal
    // weights would give 85 three times.
    EXPECT_EQ(qRed(greyed.pixel(0, 0)), 54);
    EXPECT_EQ(qRed(greyed.pixel(1, 0)), 182);
    EXPECT_EQ(qRed(greyed.pixel(2, 0)), 18);

    EXPECT_EQ(BadgeImageProvider::image("mascot?size=64").size(), QSize(64, 64));
    EXPECT_EQ(BadgeImageProvider::image("2", QSize(40, 40)).size(), QSize(40, 40))
        << "without a size in the id, the requested one";
    // Valid indexes end at 3. An index past the end or an id that names no picture gives a null
    // image.
    EXPECT_TRUE(BadgeImageProvider::image("4?size=64").isNull());
    EXPECT_TRUE(BadgeImageProvider::image("../x?size=64").isNull());
    const QImage again = BadgeImageProvider::image("1?size=96");
    // Copies of one QImage share their cache key and separately drawn images do not, so equal keys
    // show that the second call returned the kept picture.
    EXPECT_EQ(again.cacheKey(), BadgeImageProvider::image("1?size=96").cacheKey())
        << "drawn once per picture and size";
}
