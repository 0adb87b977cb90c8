// The progress card and the avatar editor in windows of their own, offscreen: the card's layout
// at 400 and 1280 pixels, its dialog, filter and help; the editor's sections and its preview
// against a loopback image service.

#include "app/services/app_services_fixture.h"
#include "app/support/avatar_image_service.h"
#include "app/support/fake_timers.h"
#include "app/support/wait_until.h"
#include "app/ui/gamification/gamification_status_samples.h"
#include "app/ui/support/view_scene.h"
#include "app/ui/theme/quiet_settings_link.h"

#include "services/translation_service.h"
#include "ui/gamification/avatar/avatar_customizer_controller.h"
#include "ui/gamification/avatar/avatar_options.h"
#include "ui/gamification/progress/summary_card_controller.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUuid>

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Handles the events that are pending and returns as soon as none are left, so `ms` is an upper
// limit and not a wait. Use idle() when time itself has to pass.
void settle(int ms = 20)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
}

// Runs the event loop for `ms`, whether or not anything happens.
void idle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        settle(5);
}

// Holds what a view needs to live: the settings, the scene with its QML engine, a controller and
// the window. A test creates card_ or editor_, passes it to show(), and then looks items up by
// object name through shown() and within().
class GamificationViews : public AppServicesTest
{
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        // The scene and the controllers are built on *settings_, so it has to exist before them.
        settings_ = loadedQuietSettings(prefs());
        scene_ = std::make_unique<ViewScene>(*settings_);
    }
    void TearDown() override
    {
        // The window goes first because its items are bound to the controller, then the
        // controllers, then the scene whose engine created the window. Resetting the scene earlier
        // would take the engine away from live items.
        window_.reset();
        card_.reset();
        editor_.reset();
        scene_.reset();
        AppServicesTest::TearDown();
    }

    // A window `width` wide with `item` filling it less 20 pixels all round.
    void show(const char* item, QObject* controller, int width)
    {
        // QString::arg fills the lowest-numbered placeholder first, so `item` goes to %1 and
        // `width` to %2 although %2 stands earlier in the text. The subject is 40 pixels narrower
        // than the window: 480 gives 440.
        QQmlComponent component(scene_->engine());
        component.setData(QStringLiteral(R"(
            import QtQuick
            import QtQuick.Controls
            import Vellumora.Ui
            ApplicationWindow {
                width: %2; height: 1000; visible: true
                property QtObject shown
                %1 { objectName: "subject"; x: 20; y: 20; width: parent.width - 40
                     height: parent.height - 40; controller: shown }
            }
        )")
                              .arg(QLatin1String(item))
                              .arg(width)
                              .toUtf8(),
                          QUrl::fromLocalFile(path("Scene.qml")));
        // The controller is passed as an initial property, so the subject's bindings do not first
        // run against a null one. A root object that is not a window casts to null and is reported
        // below.
        window_.reset(qobject_cast<QQuickWindow*>(
            component.createWithInitialProperties({{"shown", QVariant::fromValue(controller)}})));
        // The ASSERT macros return from the enclosing function, which is why show() and click()
        // have to stay void.
        ASSERT_TRUE(window_) << component.errorString().toStdString();
        // Sizes and positions are read right after show(), so it waits for the window to be
        // exposed and then gives the layout a moment to finish.
        ASSERT_TRUE(waitUntil([this] { return window_->isExposed(); }));
        settle(50);
    }
    QQuickItem* shown(const char* name) const
    {
        // A null result means the item is not on show, and the tests use that to check that a part
        // is absent.
        return ViewScene::findShown(window_->contentItem(), name);
    }
    static QQuickItem* within(QQuickItem* item, const char* name)
    {
        // Needed for names that repeat, such as badgeLock in the badges or levelText in the
        // tracks: the search starts at one badge or track instead of the whole window.
        return ViewScene::findShown(item, name);
    }
    static void click(QQuickItem* button)
    {
        ASSERT_NE(button, nullptr);
        // Emits the item's signal directly, with no pointer event, so the item's position and
        // whatever covers it play no part. The settle() after it lets the bindings react before
        // the test looks again.
        QMetaObject::invokeMethod(button, "clicked");
        settle();
    }

    // Declared first so that it is destroyed last, after the objects that were built with a
    // reference to it.
    std::unique_ptr<ThemeProvider> settings_;
    std::unique_ptr<ViewScene> scene_;
    // Outlive the window that shows them.
    std::unique_ptr<SummaryCardController> card_;
    std::unique_ptr<AvatarCustomizerController> editor_;
    std::unique_ptr<QQuickWindow> window_;
};

} // namespace

TEST_F(GamificationViews, CardAt400HasBadgesInOneRowAndTracksInTwo)
{
    card_ = std::make_unique<SummaryCardController>(*settings_);
    SummaryCardController& card = *card_;
    // Chosen for the missing parts: level 0 leaves the collector without a bubble and a streak of
    // 0 leaves the card without a chip. With one track at 0 the overall level stops at 2, so
    // badges 0 and 1 are earned and 2 and 3 locked.
    card.setStatus(StatusSample{.levels = {0, 3, 1, 2},
                                .readerCurrent = 120,
                                .readerNext = 250,
                                .streak = 0,
                                .achievements = {"first_book", "<b>x</b>", "streak_7"}}
                       .make());
    // The card's own padding is 20: a 440 card gives its rows exactly 400.
    show("GamificationSummaryCard", &card, 480);

    QQuickItem* grid = shown("badgeGrid");
    QQuickItem* tracks = shown("tracksRow");
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(tracks, nullptr);
    // 480 for the window, less 40 around the card, less 20 of padding on both sides, is 400.
    EXPECT_DOUBLE_EQ(shown("badgeCollection")->width(), 400);
    EXPECT_EQ(grid->property("columns").toInt(), 4) << "the badges share one row at 400";
    EXPECT_EQ(tracks->property("columns").toInt(), 2) << "the tracks wrap at 400";
    EXPECT_EQ(shown("streakChip"), nullptr) << "no chip without a streak";

    QQuickItem* collector = shown("track_collector");
    QQuickItem* reader = shown("track_reader");
    ASSERT_NE(collector, nullptr);
    EXPECT_EQ(within(collector, "levelBubble"), nullptr) << "no bubble at level 0";
    EXPECT_EQ(within(reader, "levelText")->property("text").toString(), "3");
    EXPECT_EQ(collector->property("iconName").toString(), "library_books") << "narrow icons";
    // With two columns, collector and reader fill the first row, and lender and cataloguer the
    // second.
    EXPECT_GT(shown("track_lender")->y(), reader->y()) << "lender starts the second row";

    // The unearned badges are drawn grey, the earned ones in colour.
    QQuickItem* lockedImage = within(shown("badge_3"), "badgeImage");
    ASSERT_NE(lockedImage, nullptr);
    // The grey picture is chosen by the image address, and the Ready status below shows that the
    // provider really delivered it.
    EXPECT_TRUE(lockedImage->property("source").toString().contains("grey=1"));
    EXPECT_EQ(lockedImage->property("status").toInt(), 1) << "Image.Ready";
    EXPECT_NE(within(shown("badge_1"), "badgeEarnedMark"), nullptr);
    EXPECT_NE(within(shown("badge_2"), "badgeLock"), nullptr);

    // Achievement ids are shown as plain text; the games filter leaves "-".
    QQuickItem* odd = within(shown("achievement_<b>x</b>"), "achievementName");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->property("text").toString(), "<b>x</b>");
    EXPECT_EQ(odd->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(shown("achievementsNone"), nullptr);
    // None of the three ids is a game, so the filtered list is empty and the placeholder takes its
    // place.
    click(shown("achievementFilter_games"));
    EXPECT_EQ(card.filter(), "games");
    EXPECT_NE(shown("achievementsNone"), nullptr);
    EXPECT_EQ(shown("achievement_first_book"), nullptr);

    EXPECT_EQ(shown("gamificationHelpPanel"), nullptr);
    click(shown("gamificationHelpToggle"));
    EXPECT_NE(shown("gamificationHelpPanel"), nullptr);
}

TEST_F(GamificationViews, CardAtTheLargestTextInANarrowWindowStaysInsideIt)
{
    // Whether the title line wraps depends on the length of its texts, so the translations are
    // loaded before the card is shown.
    awaitTask(TranslationService::loadTranslations());
    awaitTask(settings_->setTextScaleFactor(1.4));
    card_ = std::make_unique<SummaryCardController>(*settings_);
    card_->setStatus(StatusSample{.levels = {4, 3, 4, 4}, .streak = 6}.make());
    // A 400 px window: the card is 360 wide, its rows 320.
    show("GamificationSummaryCard", card_.get(), 400);

    QQuickItem* card = shown("subject");
    QQuickItem* chip = shown("streakChip");
    QQuickItem* toggle = shown("gamificationHelpToggle");
    ASSERT_NE(chip, nullptr);
    ASSERT_NE(toggle, nullptr);
    // The title, its help and the chip do not fit one line here: the chip goes under them
    // rather than widening every row past the window's edge.
    EXPECT_GT(chip->mapToItem(card, QPointF()).y(), toggle->mapToItem(card, QPointF()).y());
    for (const char* name :
         {"streakChip", "progressHint", "tracksRow", "badgeGrid", "track_cataloguer"}) {
        QQuickItem* item = shown(name);
        ASSERT_NE(item, nullptr) << name;
        // The item's right edge is mapped into the card's coordinates. The limit is 360 - 20 =
        // 340, with half a pixel allowed for rounding.
        EXPECT_LE(item->mapToItem(card, QPointF(item->width(), 0)).x(), card->width() - 20 + 0.5)
            << name << " runs past the card's padding";
    }
    EXPECT_EQ(shown("tracksRow")->property("columns").toInt(), 2);

    // At normal size, given the room, the chip comes back to the title's line.
    awaitTask(settings_->setTextScaleFactor(1.0));
    // At 480 the card is 440 wide and its rows 400, the same room as in the test above.
    window_->setWidth(480);
    settle(50);
    // The chip and the help button may differ in height, so their vertical centres are compared
    // and not their top edges.
    EXPECT_DOUBLE_EQ(chip->mapToItem(card, QPointF(0, chip->height() / 2)).y(),
                     toggle->mapToItem(card, QPointF(0, toggle->height() / 2)).y());
}

TEST_F(GamificationViews, CardAt1280HasOneTrackRowAndATrackOpensItsLevels)
{
    awaitTask(TranslationService::loadTranslations());
    card_ = std::make_unique<SummaryCardController>(*settings_);
    SummaryCardController& card = *card_;
    // The lowest track is at 3, which earns the third badge, badge_2, and leaves badge_3 locked. 7
    // of 12 books is 58.3 percent, shown as 58%.
    card.setStatus(StatusSample{.levels = {4, 3, 4, 4},
                                .readerCurrent = 120,
                                .readerNext = 250,
                                .streak = 6,
                                .goal = 12,
                                .read = 7}
                       .make());
    show("GamificationSummaryCard", &card, 1280);

    EXPECT_EQ(shown("tracksRow")->property("columns").toInt(), 4);
    EXPECT_EQ(shown("track_collector")->property("iconName").toString(), "collections_bookmark");
    // Reader and lender sit in different rows when there are two columns, so equal tops show that
    // the tracks share one row.
    EXPECT_DOUBLE_EQ(shown("track_lender")->y(), shown("track_reader")->y());
    EXPECT_EQ(shown("streakDays")->property("text").toString(), "6");
    EXPECT_EQ(shown("goalPercent")->property("text").toString(), "58%");
    EXPECT_EQ(shown("goalCounts")->property("text").toString(), "7 / 12 books");
    EXPECT_EQ(shown("recentAchievements"), nullptr) << "no achievements, no block";
    EXPECT_EQ(within(shown("badge_2"), "badgeLock"), nullptr) << "bibliophile earned";
    EXPECT_NE(within(shown("badge_3"), "badgeLock"), nullptr);

    click(shown("track_reader"));
    // The dialog may take several turns of the event loop to open, so its content is waited for
    // and not read at once. Closing is handled the same way.
    ASSERT_TRUE(waitUntil([this] { return shown("levelDialogCurrent") != nullptr; }));
    EXPECT_EQ(shown("levelDialogCurrent")->property("text").toString(), "120");
    // Rows count from 0 and levels from 1, so the reader at level 3 has row 2 in bold and the
    // other five plain.
    for (int row = 0; row < 6; ++row) {
        const QByteArray name = "levelRow_" + QByteArray::number(row);
        QQuickItem* text = within(shown(name.constData()), "levelRowText");
        ASSERT_NE(text, nullptr) << row;
        EXPECT_EQ(text->property("font").value<QFont>().bold(), row == 2) << row;
    }
    click(shown("levelDialogClose"));
    EXPECT_TRUE(waitUntil([this] { return shown("levelDialogCurrent") == nullptr; }));
}

TEST_F(GamificationViews, EditorPreviewAsksTheServiceOnceForTheLastChoice)
{
    AvatarImageService service;
    // The address is set on the class, not on one config, and has to be in place before the
    // controller below asks for its first picture.
    ASSERT_TRUE(AvatarConfig::setImageServiceBaseUrl(service.base()));
    // A seed of its own: no earlier run's cached picture answers for the service.
    const QString seed = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::vector<AvatarConfig> reports;
    // The preview's settle time runs on a clock of the test's own: a loaded machine's slow event
    // loop must not let it pass between two taps.
    FakeTimers timers;
    // The callback and the controller refer to `reports` and `timers`, which are locals, while
    // editor_ belongs to the fixture. That is why the test resets the window and the editor itself
    // instead of leaving them to TearDown().
    editor_ = std::make_unique<AvatarCustomizerController>(
        *settings_, *AvatarOptions::preset("man", seed),
        [&reports](const AvatarConfig& c) { reports.push_back(c); }, timers);
    AvatarCustomizerController& editor = *editor_;
    show("AvatarCustomizer", &editor, 480);

    EXPECT_EQ(shown("avatarSections")->property("count").toInt(), 9) << "every people section";
    // The first picture is expected without moving the fake clock; the settle time matters for the
    // changes that follow.
    ASSERT_TRUE(waitUntil([&] { return service.targets().size() == 1; }));
    // The whole target is compared, so the order of the parameters counts too. Facial hair and
    // accessories, which this preset does without, are sent as a probability of 0.
    EXPECT_EQ(service.targets()[0],
              "/7.x/avataaars/png?seed=" + seed.toStdString() +
                  "&size=400&top=shortFlat&topProbability=100&facialHairProbability=0"
                  "&skinColor=ffdbb4&accessoriesProbability=0&clothing=hoodie&mouth=smile"
                  "&eyes=default&eyebrows=default");
    QQuickItem* picture = shown("avatarPicture");
    // This item's Ready value is 2, unlike the 1 of a plain Image checked elsewhere in these
    // tests.
    ASSERT_TRUE(waitUntil([&] { return picture->property("status").toInt() == 2; }))
        << "CoverImage.Ready";

    // Twenty quick taps on the style chips: one picture, the last one.
    QQuickItem* styles = shown("avatarSection_style");
    // Neighbours in this cycle differ, and the first differs from the starting "man", so each of
    // the twenty taps is a real change and gives one report. The last tap has i = 19, and 19 % 5 =
    // 4 picks the grandmother.
    const char* order[] = {"avatarChip_woman", "avatarChip_bottts", "avatarChip_boy",
                           "avatarChip_man", "avatarChip_grandmother"};
    for (int i = 0; i < 20; ++i) {
        click(within(styles, order[i % 5]));
        // 40 ms between taps has to stay below kPreviewSettle, or a picture in between would be
        // asked for.
        timers.advance(40);
    }
    EXPECT_EQ(reports.size(), 20u);
    EXPECT_EQ(editor.config().style(), "grandmother");
    // A full settle time after the last tap lets the one waiting preview through.
    timers.advance(AvatarCustomizerController::kPreviewSettle.count());
    ASSERT_TRUE(waitUntil([&] { return service.targets().size() >= 2; }));
    // Waiting for two requests would not notice a third. This real pause gives a surplus one time
    // to arrive before the exact count is checked.
    idle(600);
    ASSERT_EQ(service.targets().size(), 2u) << "superseded pictures are never asked for";
    EXPECT_EQ(editor.previewUrl(), service.base() + QString::fromStdString(service.targets()[1]));

    // The robot shows its own sections; a tap on a chip sets its field.
    click(within(styles, "avatarChip_bottts"));
    EXPECT_EQ(shown("avatarSections")->property("count").toInt(), 5);
    // The sections are replaced when the style changes, so the robot's own eyes section is waited
    // for before its chip is looked up.
    ASSERT_TRUE(waitUntil([this] { return shown("avatarSection_robot.eyes") != nullptr; }));
    click(within(shown("avatarSection_robot.eyes"), "avatarChip_hearts"));
    EXPECT_EQ(editor.config().eyes(), "hearts");
    window_.reset(); // before the service and the reports go
    editor_.reset();
}

TEST_F(GamificationViews, TheMascotAsksTheServiceNothing)
{
    AvatarImageService service;
    ASSERT_TRUE(AvatarConfig::setImageServiceBaseUrl(service.base()));
    // The "zorbel" style shows the mascot in place of a service picture. The report callback is
    // null, as this test taps nothing.
    editor_ = std::make_unique<AvatarCustomizerController>(
        *settings_, AvatarConfig(AvatarConfig::Fields{.style = "zorbel", .seed = "x"}), nullptr);
    show("AvatarCustomizer", editor_.get(), 400);
    QQuickItem* mascot = shown("avatarMascot");
    ASSERT_NE(mascot, nullptr);
    EXPECT_TRUE(waitUntil([&] { return mascot->property("status").toInt() == 1; }));
    EXPECT_EQ(shown("avatarPicture"), nullptr);
    EXPECT_EQ(shown("avatarSections")->property("count").toInt(), 1);
    // An absent request can only be shown by waiting: 400 ms of real time pass before the list is
    // checked.
    idle(400);
    EXPECT_TRUE(service.targets().empty());
}
