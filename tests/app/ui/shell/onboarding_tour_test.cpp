// The onboarding tour: moving between the slides, the palette of the theme, finishing or skipping
// for good and opening it again; then the screen itself in the real scene.

#include "app/ui/frame/app_scene_fixture.h"

#include "ui/shell/tour/onboarding_tour_controller.h"

#include <QSignalSpy>
#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Drives the controller without its screen. The factory dereferences the fixture's settings and
// router, so the tests call build() before tour().
class OnboardingTour : public FrameTest
{
protected:
    // Each call makes a fresh controller on the first slide; what carries over between two tours
    // lies in the preferences and the router.
    std::unique_ptr<OnboardingTourController> tour()
    {
        return std::make_unique<OnboardingTourController>(prefs(), *settings_, *router_);
    }
};

TEST_F(OnboardingTour, ButtonsDotsAndSwipesStayWithinTheThreeSlides)
{
    build();
    auto t = tour();
    // The spy is connected before the first step, as its counts below are totals since the start.
    QSignalSpy changes(t.get(), &OnboardingTourController::currentIndexChanged);
    EXPECT_EQ(t->counterText(), "1 / 3");
    EXPECT_TRUE(t->isFirst());

    // The rows run in order on one controller, so a row starts from the slide the previous one
    // left. The expected changes are a running total: the three dots that move nothing keep it at
    // 1, the swipe makes it 2.
    const struct
    {
        const char* step;
        std::function<void(OnboardingTourController&)> act;
        int index;
        int changes;
    } steps[] = {
        {"back on the first slide does nothing", [](auto& c) { c.previous(); }, 0, 0},
        {"next", [](auto& c) { c.next(); }, 1, 1},
        {"a dot past the end", [](auto& c) { c.goToPage(3); }, 1, 1},
        {"a negative dot", [](auto& c) { c.goToPage(-1); }, 1, 1},
        {"the dot of the shown slide", [](auto& c) { c.goToPage(1); }, 1, 1},
        {"a swipe to the last slide", [](auto& c) { c.pageChanged(2); }, 2, 2},
        {"back", [](auto& c) { c.previous(); }, 1, 3},
        {"the first dot", [](auto& c) { c.goToPage(0); }, 0, 4},
    };
    for (const auto& s : steps) {
        s.act(*t);
        EXPECT_EQ(t->currentIndex(), s.index) << s.step;
        EXPECT_EQ(changes.count(), s.changes) << s.step;
    }
    // The table ends on the first slide, so this jumps over the middle one straight to the end.
    t->goToPage(2);
    EXPECT_TRUE(t->isLast());
    EXPECT_EQ(t->counterText(), "3 / 3");
    EXPECT_EQ(router_->location(), "") << "moving between slides navigates nowhere";
}

TEST_F(OnboardingTour, TheDarkStyleHasItsOwnGradients)
{
    // The colours are listed as start and end of the gradient, for the first and the last slide.
    // The minimal style shares those of the default one.
    const struct
    {
        const char* style;
        QRgb first[2];
        QRgb last[2];
    } cases[] = {
        {"default", {0xFF6366F1, 0xFF8B5CF6}, {0xFFF59E0B, 0xFFD97706}},
        {"minimal", {0xFF6366F1, 0xFF8B5CF6}, {0xFFF59E0B, 0xFFD97706}},
        {"dark", {0xFF06B6D4, 0xFF0891B2}, {0xFF22D3EE, 0xFF06B6D4}},
    };
    for (const auto& c : cases) {
        const auto slides = OnboardingTourController::slidesFor(c.style);
        // An assertion, because front() and back() on an empty list would be undefined.
        ASSERT_EQ(slides.size(), 3u);
        EXPECT_EQ(slides.front().gradientStart.rgba(), c.first[0]) << c.style;
        EXPECT_EQ(slides.front().gradientEnd.rgba(), c.first[1]) << c.style;
        EXPECT_EQ(slides.back().gradientStart.rgba(), c.last[0]) << c.style;
        EXPECT_EQ(slides.back().gradientEnd.rgba(), c.last[1]) << c.style;
    }

    // A theme switch while the tour shows repaints it.
    build();
    auto t = tour();
    // The second slide is used because the table above leaves its colours out.
    t->goToPage(1);
    // Connected after the move, so the count can come from the theme switch alone.
    QSignalSpy repaints(t.get(), &OnboardingTourController::slidesChanged);
    EXPECT_EQ(t->gradientStart().rgba(), 0xFF10B981);
    awaitTask(settings_->setThemeStyle("dark"));
    // At least one repaint is required; the exact number of signals is left open.
    EXPECT_GE(repaints.count(), 1);
    // The colour is read from the same controller, still on its second slide, so the new palette
    // must reach an open tour without resetting its position.
    EXPECT_EQ(t->gradientStart().rgba(), 0xFF0891B2);
    // The list handed to the view must follow the theme as well, not just the getters for the
    // current slide.
    EXPECT_EQ(t->slides().at(1).toMap().value("gradientEnd").value<QColor>().rgba(), 0xFF0E7490);
}

TEST_F(OnboardingTour, FinishingOrSkippingShowsTheLibraryForGoodAndTheTourCanBeReplayed)
{
    const struct
    {
        const char* way;
        std::function<void(OnboardingTourController&)> act;
    } ways[] = {
        {"next through to the end",
         [](auto& c) {
             // Two steps reach the last slide, index 2; the third has no slide left and finishes
             // the tour.
             c.next();
             c.next();
             c.next();
         }},
        {"skip on the first slide", [](auto& c) { c.finish(); }},
        {"skip pressed twice",
         [](auto& c) {
             // The second call arrives while the first may still be leaving; the result must equal
             // a single press, with no extra page to go back to.
             c.finish();
             c.finish();
         }},
    };
    store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
    for (const auto& w : ways) {
        // Finishing stores this key, so it is cleared before each way; otherwise the visit to
        // /books below would not be led to the tour.
        prefs().remove(WizardService::kSeenKey);
        build();
        awaitTask(router_->go("/books"));
        // The precondition of the round: without the key, asking for the library ends on the tour.
        ASSERT_EQ(router_->location(), "/onboarding") << w.way;
        auto t = tour();
        w.act(*t);
        // Finishing runs asynchronously, so the location is polled for up to two seconds.
        QTRY_COMPARE_WITH_TIMEOUT(router_->location(), QString("/books"), 2000);
        EXPECT_EQ(screen(), "LibraryScreen") << w.way;
        // Read through reopened() rather than the live preferences, to check what was stored.
        EXPECT_TRUE(reopened().getBool(WizardService::kSeenKey).value_or(false)) << w.way;
        EXPECT_FALSE(router_->canPop()) << w.way << ": nothing to go back to";
    }

    // Later visits of the library stay there; the help page's replay shows the tour again.
    awaitTask(router_->go("/books"));
    // The key stored by the last round is still there, so this visit is not redirected.
    EXPECT_EQ(router_->location(), "/books");
    awaitTask(router_->go("/onboarding"));
    EXPECT_EQ(router_->location(), "/onboarding");
    EXPECT_EQ(screen(), "OnboardingTourScreen");
}

// The screen in the real scene, on a fresh profile.
class OnboardingTourScene : public AppScene
{
protected:
    // The root is not started here, so a test can still change preferences that are read at start,
    // as the dark theme test does.
    void SetUp() override
    {
        AppScene::SetUp();
        prefs().remove(WizardService::kSeenKey);
        store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
    }

    // Looks the controller up through the visible screen on each call, so it stays usable after
    // the root is rebuilt. It gives null when the tour is not shown, which the tests assert
    // against before using it.
    OnboardingTourController* tour() const
    {
        QQuickItem* screen = shown("onboardingTourScreen");
        return screen ? screen->property("controller").value<OnboardingTourController*>() : nullptr;
    }
    QString textOf(const char* name) const
    {
        QQuickItem* item = shown(name);
        // The marker tells an item that is not shown from one whose text is empty.
        return item ? item->property("text").toString() : QStringLiteral("<hidden>");
    }
    // Sends a real mouse click to the item's centre in scene coordinates, so whatever lies there
    // gets it and a disabled button stays inert. The item must not be null.
    void tap(QQuickItem* item)
    {
        const QPointF centre = item->mapToScene({item->width() / 2, item->height() / 2});
        QTest::mouseClick(root_->window(), Qt::LeftButton, {}, centre.toPoint());
        settle();
    }
};

TEST_F(OnboardingTourScene, WalksTheSlidesAndFinishesIntoTheLibrary)
{
    startRoot();
    ASSERT_EQ(root_->router().location(), "/onboarding");
    ASSERT_NE(tour(), nullptr);
    EXPECT_EQ(textOf("onboardingCounter"), "1 / 3");
    QQuickItem* back = shown("onboardingBackButton");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isEnabled());
    // The exact comparison of the opacity holds once any fade has ended.
    settle(300);
    EXPECT_EQ(back->opacity(), 0.0) << "invisible on the first slide";
    tap(back);
    EXPECT_EQ(tour()->currentIndex(), 0);
    EXPECT_EQ(textOf("slideTitle"), "Welcome to Vellumora");

    // The arrow keys move like a swipe.
    root_->window()->requestActivate();
    // A key click goes to the window and from there to the item with active focus, so the pages
    // need the focus first.
    shown("onboardingPages")->forceActiveFocus();
    QTest::keyClick(root_->window(), Qt::Key_Right);
    settle();
    EXPECT_EQ(tour()->currentIndex(), 1);
    EXPECT_EQ(textOf("onboardingCounter"), "2 / 3");
    settle(500);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_EQ(back->opacity(), 1.0);

    // The last dot, after its width animation, is the wide one.
    tap(shown("pageDot2"));
    EXPECT_EQ(tour()->currentIndex(), 2);
    settle(500);
    EXPECT_EQ(shown("pageDot2")->width(), 32);
    EXPECT_EQ(shown("pageDot0")->width(), 10);
    // Pages lie side by side, so slide 2 rests at twice the view's width: a view 400 wide would
    // stand at 800.
    EXPECT_EQ(shown("onboardingPages")->property("contentX").toReal(),
              2 * shown("onboardingPages")->width())
        << "the pages slid to the last slide";
    EXPECT_EQ(shown("nextArrow"), nullptr) << "no arrow on the last slide";
    QQuickItem* next = shown("onboardingNextButton");
    EXPECT_EQ(next->property("text").toString(), "Get started");

    // Emits the signal directly instead of clicking, so this step does not depend on the button's
    // position.
    QMetaObject::invokeMethod(next, "clicked");
    EXPECT_TRUE(waitUntil([&] { return root_->router().location() == "/books"; }));
    // Repeats the waited condition as a comparison, so a timeout prints the location that was
    // reached.
    EXPECT_EQ(root_->router().location(), "/books");
    EXPECT_TRUE(reopened().getBool(WizardService::kSeenKey).value_or(false));

    // The next start goes straight to the library; the tour can still be opened again.
    root_.reset();
    // Resetting the root destroyed its scene, so item pointers taken above must not be used from
    // here on.
    startRoot();
    EXPECT_EQ(root_->router().location(), "/books");
    awaitTask(root_->router().go("/onboarding"));
    settle();
    ASSERT_NE(tour(), nullptr);
    EXPECT_EQ(textOf("onboardingCounter"), "1 / 3");
}

TEST_F(OnboardingTourScene, TheDarkThemePaintsTheDarkGradients)
{
    // Set before the start, so the tour is painted dark from its first frame and not through a
    // later switch.
    prefs().set("themeStyle", "dark");
    startRoot();
    ASSERT_NE(tour(), nullptr);
    settle(500);
    QQuickItem* screen = shown("onboardingTourScreen");
    const auto background = screen->property("background").value<QQuickItem*>();
    ASSERT_NE(background, nullptr);
    // The same two colours the controller test expects for the first dark slide.
    EXPECT_EQ(background->property("from").value<QColor>().rgba(), 0xFF06B6D4);
    EXPECT_EQ(background->property("to").value<QColor>().rgba(), 0xFF0891B2);
}

} // namespace
