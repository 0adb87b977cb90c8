// The profile page over the real core (both client modes) and a facade that counts its calls: the
// 60 s status cache, the side loads and what their answers show, the summary cards' stored order
// and anchored drops, the reading goal, the rename, and the page offscreen.

#include "app/data/core_modes_fixture.h"
#include "app/support/echo_translation.h"
#include "app/ui/support/view_scene.h"
#include "app/ui/theme/quiet_settings_link.h"

#include "providers/hub_directory_provider.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/route_page.h"
#include "ui/gamification/progress/summary_card_controller.h"
#include "ui/network/leaderboard/leaderboard_card_model.h"
#include "ui/profile/profile_controller.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// The bridge facade of the page with its achievement check and view counts answered here.
class CountingFacade : public FfiService
{
public:
    // Tallies the call and answers with an empty list. The cache test compares the tally before
    // and after a page load to see whether the check ran.
    QCoro::Task<QStringList> checkAchievements() override
    {
        ++checks;
        co_return QStringList{};
    }
    // Answers with whatever `views` holds at the time of the call, so a test sets `views` before
    // it lets the page fetch.
    QCoro::Task<ordered_json> getLibraryViewStats() override
    {
        ++viewRequests;
        ordered_json answer = views; // co_return would move the member
        co_return answer;
    }
    // One active and two pending follows: a count that ignored the status would give 3 where the
    // follower test expects 1.
    QCoro::Task<std::vector<protocol::CoreHubFollow>> hubDirectoryListFollowers() override
    {
        std::vector<protocol::CoreHubFollow> follows;
        for (const char* status : {"active", "pending", "pending"}) {
            protocol::CoreHubFollow follow;
            // Taken from the size before the push, so the ids run 1, 2, 3 and the nodes are node-1
            // to node-3.
            follow.id = static_cast<std::int64_t>(follows.size()) + 1;
            follow.followerNodeId = "node-" + std::to_string(follow.id);
            follow.followedNodeId = "us";
            follow.status = status;
            follows.push_back(follow);
        }
        co_return follows;
    }
    // The tallies only grow during a test. A test that opens several pages has to compare
    // differences; the next test gets a new fixture and starts from zero.
    int checks = 0;
    int viewRequests = 0;
    ordered_json views = {{"total_peer", 0}, {"total_follower", 0}};
};

// Builds a status answer of the shape the page reads, with the goal, its progress and two card
// figures open to the test. The numbers go in as doubles, so the JSON holds 30.0 rather than 30.
// The reader track and total_books_read stay at 7 whatever the progress is.
ordered_json statusWith(double goal, double progress, double books = 22, double lent = 1)
{
    return {{"tracks",
             {{"collector", {{"current", books}}},
              {"reader", {{"current", 7}}},
              {"lender", {{"current", lent}}},
              {"cataloguer", {{"current", 3}}}}},
            {"streak", {{"current", 0}, {"longest", 0}}},
            {"recent_achievements", ordered_json::array()},
            {"config",
             {{"reading_goal_yearly", goal},
              {"reading_goal_progress", progress},
              {"total_books_read", 7}}}};
}

// Holds what a page works with: settings, snack bar, facade and the lists its callbacks write to.
// Those callbacks capture the fixture, so a page must not outlive the test that made it.
class ProfilePage : public CoreModesTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the settings two lines down are loaded from its preferences.
        CoreModesTest::SetUp();
        setUpLibrary();
        settings = loadedQuietSettings(prefs());
        // The cache is reached through static functions and so outlives a single test. Without
        // this, a status left by one test would show at once in the next.
        ProfileStatusCache::resetForTests();
        // The clock reads `now` afresh on every call, so adding seconds to `now` ages the cached
        // status without any waiting. It captures the fixture and is valid only as long as that
        // lives.
        ProfileStatusCache::setClockForTests([this] { return now; });
    }
    void TearDown() override
    {
        ProfileStatusCache::resetForTests();
        // Let go before the base is torn down, in the reverse of the setup order, because the
        // settings were loaded from the base's preferences.
        settings.reset();
        CoreModesTest::TearDown();
    }

    // `translate` gives the page's texts: the key itself unless a test reads real ones.
    std::unique_ptr<ProfileController>
    page(bool leaderboardCard = true,
         std::function<QString(const QString&, const TranslationParams&)> translate =
             echoTranslation)
    {
        // The services are given by position, so a field added or moved in Services shifts
        // everything after it. The facade is passed in bridge mode only and is null otherwise. The
        // third entry, the hub directory, is null here, which is why the follower test fills in
        // its own Services.
        return std::make_unique<ProfileController>(ProfileController::Services{
            *api,
            bridgeMode() ? &facade : nullptr,
            nullptr,
            *settings,
            prefs(),
            snacks,
            std::move(translate),
            [this](const QString& location) { pushed.append(location); },
            [] {},
            [this](QString name) -> QCoro::Task<void> {
                // The name is a parameter by value, so the coroutine's frame holds its own copy.
                // Tests read `announced` to see which names went out.
                announced.append(name);
                co_return;
            },
            [this](const QString& line) { log.append(line); },
            leaderboardCard,
        });
    }
    // The profile screen shown over a page made with `translate`, its load started.
    struct ShownProfile
    {
        // Members are destroyed in reverse order: the window goes first, then the route page, then
        // the scene they were shown in. Keep the order of declaration.
        std::unique_ptr<ViewScene> scene;
        std::unique_ptr<RoutePage> routePage;
        std::unique_ptr<QQuickWindow> window;
        // A plain pointer for the test to reach the controller, which was released to the route
        // page. It must not be deleted through this.
        ProfileController* controller = nullptr;
    };
    ShownProfile showProfile(std::function<QString(const QString&, const TranslationParams&)>
                                 translate = echoTranslation)
    {
        ShownProfile shown;
        shown.scene = std::make_unique<ViewScene>(*settings);
        RoutePage::Contents contents;
        contents.screen = QStringLiteral("ProfileScreen");
        shown.routePage = std::make_unique<RoutePage>(contents);
        // The leaderboard card is switched off for pages shown in a window.
        shown.controller = page(false, std::move(translate)).release();
        shown.routePage->setController(shown.controller);
        // Started before the screen is shown, so a status the test has put in the cache beforehand
        // is there when the items are created.
        shown.controller->start();
        QString error;
        shown.window = shown.scene->showPage("ProfileScreen", shown.routePage.get(),
                                             QUrl::fromLocalFile(path("Scene.qml")), error);
        // An ASSERT cannot be used in a function that returns a value, so a failure is only
        // recorded here with the error text. Callers assert on the window themselves before they
        // use it.
        EXPECT_TRUE(shown.window) << error.toStdString();
        return shown;
    }
    // A page opened and its status load waited for.
    std::unique_ptr<ProfileController> openedPage()
    {
        auto p = page();
        p->start();
        // The result is dropped on purpose of the attribute: after ten seconds the page is
        // returned as it is, and the caller's own expectations have to notice that it is still
        // loading.
        [[maybe_unused]] const bool loaded = QTest::qWaitFor([&] { return !p->loading(); }, 10000);
        return p;
    }
    // The ids of the visible cards in their order. This differs from statCardOrder(), which also
    // keeps the places of cards that are not shown.
    QStringList cardIdsShown(const ProfileController& p)
    {
        QStringList ids;
        for (const QVariant& card : p.statCards())
            ids.append(card.toMap().value("id").toString());
        return ids;
    }

    // Stands still unless a test moves it, so a status put in the cache keeps age zero however
    // long the test really takes.
    std::chrono::steady_clock::time_point now{};
    CountingFacade facade;
    std::unique_ptr<ThemeProvider> settings;
    SnackBarHost snacks;
    QStringList pushed;
    QStringList announced;
    QStringList log;
};

} // namespace

TEST_P(ProfilePage, TheCachedStatusShowsAtOnceForSixtySecondsAndAFreshOneIsAlwaysAsked)
{
    ProfileStatusCache::set(statusWith(30, 3));
    const struct
    {
        int after;
        bool shownAtOnce;
    } cases[] = {{59, true}, {60, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        // Stored again at the current `now`, because the previous round moved the clock. The
        // status is then exactly 59 or 60 seconds old, one on each side of the limit.
        ProfileStatusCache::set(statusWith(30, 3));
        now += std::chrono::seconds(c.after);
        const int checks = facade.checks;
        auto p = page();
        p->start();
        // Read straight after start(), before the test waits for anything, so at 59 seconds it is
        // the cached status that shows, and at 60 the page has none yet.
        EXPECT_EQ(!p->loading() && p->hasStatus(), c.shownAtOnce);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !p->loading() && p->hasStatus(); }, 10000));
        // The fresh status comes from the core (a new library has no goal progress).
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return p->goal().value("progress").toInt() == 0; }, 10000));
        EXPECT_EQ(facade.checks - checks, bridgeMode() ? 1 : 0)
            << "the achievement check runs in bridge mode only";
        EXPECT_EQ(facade.viewRequests > 0, bridgeMode());
    }

    // A refresh reaches the core within the minute too.
    auto p = openedPage();
    // The clock has not moved, so this status with progress 9 is still young enough to be shown.
    // Reading 0 afterwards proves that the refresh asked the core.
    ProfileStatusCache::set(statusWith(30, 9));
    awaitTask(p->refreshStatus());
    EXPECT_EQ(p->goal().value("progress").toInt(), 0);
    ASSERT_TRUE(ProfileStatusCache::get());
}

TEST_P(ProfilePage, ChipsFollowTheViewCounts)
{
    if (!bridgeMode())
        GTEST_SKIP() << "views are counted in bridge mode only";
    // The chip adds both counts, 2 and 1 giving "3 views", and uses the singular for 1. The
    // tooltip with the split appears only when there are follower views.
    const struct
    {
        int peer;
        int follower;
        const char* text;
        const char* tooltip;
    } cases[] = {
        {0, 0, "", ""},
        {3, 0, "3 views", ""},
        {1, 0, "1 view", ""},
        {2, 1, "3 views", "2 profile_views_peers, 1 profile_views_followers"},
    };
    awaitTask(TranslationService::loadTranslations());
    for (const auto& c : cases) {
        // The follower total arrives with a fraction, which is cut and not rounded: 1.7 counts as
        // 1. Rounded to 2, the last case would read "4 views"; and 0.7 must count as 0, or the
        // first case would show a chip.
        facade.views = {{"total_peer", c.peer}, {"total_follower", double(c.follower) + 0.7}};
        auto p = page();
        awaitTask(p->fetchViewStats());
        const QVariantMap chip = p->viewChip();
        EXPECT_EQ(chip.value("text").toString(), c.text);
        EXPECT_EQ(chip.value("tooltip").toString(), c.tooltip);
    }
}

TEST_P(ProfilePage, OnlyActiveFollowersAreCounted)
{
    // Built over the facade, so the follows come from its three fixed entries in both modes. It is
    // declared before the page and therefore outlives it.
    HubDirectoryProvider hub(*api, facade, prefs());
    auto p = std::make_unique<ProfileController>(ProfileController::Services{
        *api, nullptr, &hub, *settings, prefs(), snacks, echoTranslation, {}, {}, {}, {}, false});
    EXPECT_EQ(p->followerChip(), "") << "no chip before the count";
    awaitTask(TranslationService::loadTranslations());
    awaitTask(p->fetchFollowerCount());
    EXPECT_EQ(p->followerChip(), "1 follower");
}

TEST_P(ProfilePage, StoredCardOrdersAndDropsLandWhereTheUserPutThem)
{
    ProfileStatusCache::set(statusWith(12, 3));
    // Opens a page on a given stored order, or on none when `stored` is null. The page is not
    // waited for: the status seeded above serves it from the cache.
    const auto opened = [&](const char* stored) {
        if (stored)
            prefs().setString(ProfileController::kCardOrderKey, QString::fromLatin1(stored));
        else
            prefs().remove(ProfileController::kCardOrderKey);
        auto p = page();
        p->start();
        return p;
    };
    // Stored orders: unknown ids dropped, missing ones appended in default order; a text that is
    // no list of ids changes nothing.
    const std::pair<const char*, QStringList> stored[] = {
        {nullptr, {"total_books", "books_read", "books_lent", "books_this_year"}},
        {R"(["books_lent", "x", "total_books"])",
         {"books_lent", "total_books", "books_read", "books_this_year", "total_revenue",
          "sales_count"}},
        {R"({"a": 1})", {"total_books", "books_read", "books_lent", "books_this_year"}},
    };
    // In the second case "x" goes, the two named cards lead and the other four follow. The sales
    // cards get places there too, although commerce is off and they are not shown.
    for (const auto& [text, order] : stored)
        EXPECT_EQ(opened(text)->statCardOrder(), order) << (text ? text : "none");

    // Drops as the edit list reports them (`to` counted before the row is taken out).
    const struct
    {
        int from;
        int to;
        QStringList shown;
    } drops[] = {
        {0, 4, {"books_read", "books_lent", "books_this_year", "total_books"}},
        {0, 2, {"books_read", "total_books", "books_lent", "books_this_year"}},
        {3, 0, {"books_this_year", "total_books", "books_read", "books_lent"}},
    };
    // Moving down, the row's own removal shifts the target by one: from 0 to 2, total_books ends
    // at index 1, just after books_read. Moving up, from 3 to 0, nothing shifts. The order is
    // stored anew every round because a drop saves its result.
    for (const auto& d : drops) {
        auto p = opened(R"(["total_books","books_read","books_lent","books_this_year"])");
        p->moveStatCard(d.from, d.to);
        EXPECT_EQ(cardIdsShown(*p), d.shown) << d.from << "→" << d.to;
    }
    // The sales cards are not defined without commerce: a drop below the last row lands after
    // their stored places.
    auto p = opened(R"(["total_books","books_read","books_lent","books_this_year",)"
                    R"("total_revenue","sales_count"])");
    // Six ids are stored but only four rows can be edited, so row positions and stored positions
    // differ. The drop at 4 must end at stored index 5.
    ASSERT_EQ(p->statEditRows().size(), 4);
    p->moveStatCard(0, 4);
    EXPECT_EQ(p->statCardOrder().last(), "total_books");
    EXPECT_EQ(prefs().getString(ProfileController::kCardOrderKey),
              QStringLiteral(R"(["books_read","books_lent","books_this_year","total_revenue",)"
                             R"("sales_count","total_books"])"));

    p->toggleStatCard(QStringLiteral("books_read"));
    EXPECT_EQ(cardIdsShown(*p).size(), 3);
    EXPECT_EQ(p->statEditRows().size(), 4) << "a hidden card keeps its edit row";
    // A reset removes both preferences instead of writing the defaults out, so the page is back in
    // the state of one that was never edited.
    p->resetStatCards();
    EXPECT_EQ(cardIdsShown(*p).first(), "total_books");
    EXPECT_FALSE(prefs().getString(ProfileController::kCardOrderKey));
    EXPECT_FALSE(prefs().getString(ProfileController::kCardHiddenKey));
}

TEST_P(ProfilePage, SalesCardsJoinWithCommerceAndReadTheRevenueWithTwoDecimals)
{
    awaitTask(settings->setCommerceEnabled(true));
    const std::int64_t book = createBook("Sold");
    const std::int64_t copy = createCopy(book);
    const HttpResponse sold = awaitTask(
        server.post("/api/sales", ordered_json{{"copy_id", copy}, {"sale_price", 1234.5}}));
    ASSERT_TRUE(sold.isSuccess()) << sold.statusCode;
    auto p = openedPage();
    // openedPage() waits for the status only, so the two sales cards may join later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cardIdsShown(*p).size() == 6; }, 10000));
    const QVariantMap revenue = p->statCards()[4].toMap();
    EXPECT_EQ(revenue.value("id"), "total_revenue");
    // The sale of 1234.5 reads with a thousands separator and two decimals, followed by the
    // currency of the settings.
    EXPECT_EQ(revenue.value("value").toString(), "1,234.50 " + settings->currency());
    EXPECT_EQ(p->statCards()[5].toMap().value("value"), "1");
}

TEST_P(ProfilePage, TheGoalCardAndItsDialog)
{
    const struct
    {
        double goal;
        double progress;
        int percent;
        bool bar;
        bool reached;
        int dialogStart;
    } cases[] = {
        {12, 3, 25, true, false, 12},  {3, 1, 33, true, false, 3},  {12, 0, 0, false, false, 12},
        {12, 15, 100, true, true, 12}, {0, 4, 0, false, false, 12}, {150, 10, 6, true, false, 100},
    };
    // Percentages are cut: 1 of 3 gives 33 and 10 of 150 gives 6, not 7. 15 of 12 would be 125 and
    // is held at 100. A goal of 0 gives no bar. The dialog starts at the goal, at 12 when there is
    // none, and at 100 for anything higher.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.goal);
        ProfileStatusCache::set(statusWith(c.goal, c.progress));
        auto p = page();
        p->start();
        // Read without waiting, since the core's answer would replace the seeded figures.
        const QVariantMap goal = p->goal();
        EXPECT_EQ(goal.value("percent").toInt(), c.percent);
        EXPECT_EQ(goal.value("fraction").toDouble() > 0, c.bar);
        EXPECT_EQ(goal.value("reached").toBool(), c.reached);
        EXPECT_EQ(p->goalDialogStart(), c.dialogStart);
    }

    // An untouched slider keeps a goal above 100; the new goal reaches the core and the cache is
    // cleared.
    ProfileStatusCache::set(statusWith(150, 10));
    auto p = page();
    p->start();
    // The second argument tells whether the slider was moved. With false, its 100 is ignored and
    // the goal of 150 is sent. That 150 was only in the cache until now, so finding it in the core
    // proves the save went through.
    p->saveGoal(100, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return snacks.message() == "goal_updated"; }, 10000));
    const HttpResponse status = awaitTask(server.get("/api/user/status"));
    EXPECT_EQ(status.data["config"].value("reading_goal_yearly", 0), 150);
    p->saveGoal(30, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->goal().value("goal").toInt() == 30; }, 10000));
}

TEST_P(ProfilePage, RenamingTrimsAndAnnouncesOnlyWhenDiscoveryIsOn)
{
    auto p = openedPage();
    const QString before = settings->libraryName();
    // The unchanged name, an empty one and one of spaces are dropped without a rename or a
    // message.
    for (const QString& typed : {before, QString(), QStringLiteral("   ")})
        awaitTask(p->renameLibrary(typed));
    EXPECT_EQ(settings->libraryName(), before);
    EXPECT_TRUE(snacks.message().isEmpty());

    awaitTask(p->renameLibrary(QStringLiteral("  Attic  ")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings->libraryName() == "Attic"; }, 5000));
    EXPECT_TRUE(announced.isEmpty()) << "discovery is off";
    EXPECT_EQ(snacks.message(), "library_updated");

    awaitTask(settings->setNetworkDiscoveryEnabled(true, QStringLiteral("uuid"), 8100));
    awaitTask(p->renameLibrary(QStringLiteral("Cellar")));
    // Comparing the whole list also shows that "Attic", set while discovery was off, is not
    // announced afterwards.
    EXPECT_EQ(announced, QStringList{"Cellar"});
}

TEST_P(ProfilePage, TheLeaderboardSectionJoinsLateAtItsStoredPlace)
{
    prefs().setString(QStringLiteral("profile_section_order"),
                      QStringLiteral(R"(["network_leaderboard","stats_summary"])"));
    auto p = openedPage();
    QCoreApplication::processEvents(); // the stored layout is read on the next turn
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QVariantList shown = p->sections();
            return !shown.isEmpty() &&
                   shown.first().toMap().value("id") == QLatin1String("network_leaderboard");
        },
        10000))
        << "the leaderboard loads after the status and takes its stored place";
    // The section's card shows what the page loaded.
    for (const QString& domain : p->leaderboard().keys())
        EXPECT_EQ(p->leaderboardCard()->filtered(domain).size(),
                  p->leaderboard().value(domain).size())
            << domain.toStdString();
    // The staleness line is empty exactly when there is no time of a last refresh.
    EXPECT_EQ(p->leaderboardCard()->staleness().isEmpty(), !p->leaderboardRefreshedAt());

    // Switching gamification off takes its section off the page, while an edit row for it, if
    // listed, is marked as not offered.
    awaitTask(settings->setGamificationEnabled(false));
    for (const QVariant& row : p->sectionEditRows())
        if (row.toMap().value("id") == QLatin1String("gamification"))
            EXPECT_FALSE(row.toMap().value("offered").toBool()) << "its edit row takes no room";
    for (const QVariant& section : p->sections())
        EXPECT_NE(section.toMap().value("id").toString(), QStringLiteral("gamification"));
}

TEST_P(ProfilePage, ThePageShowsItsSectionsAndDialogs)
{
    ProfileStatusCache::set(statusWith(12, 15));
    const ShownProfile shown = showProfile();
    ASSERT_TRUE(shown.window);
    ProfileController* controller = shown.controller;
    QQuickItem* root = shown.window->contentItem();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ViewScene::findShown(root, "profileCard_total_books"); }, 5000));
    EXPECT_TRUE(ViewScene::findShown(root, "profileGoalCard"));
    EXPECT_TRUE(ViewScene::findShown(root, "gamificationSummaryCard"));

    // The signal is invoked directly, without a mouse event, so the click does not depend on where
    // the item lies. The edit list is expected at once; the goal slider and the avatar dialog
    // below are waited for.
    QMetaObject::invokeMethod(ViewScene::findShown(root, "profileEditCards"), "clicked");
    EXPECT_TRUE(ViewScene::findShown(root, "profileCardEditList"));
    QMetaObject::invokeMethod(ViewScene::findShown(root, "profileCardsDone"), "clicked");

    QMetaObject::invokeMethod(ViewScene::findShown(root, "profileEditGoal"), "clicked");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ViewScene::findShown(root, "profileGoalSlider"); }, 5000));
    QMetaObject::invokeMethod(ViewScene::findShown(root, "profileName"), "clicked");
    QMetaObject::invokeMethod(ViewScene::findShown(root, "profileEditAvatar"), "clicked");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ViewScene::findShown(root, "avatarCustomizer"); }, 5000));
    EXPECT_TRUE(controller->avatarWorkingCopy());
}

// At a phone's width in French "Terminés cette année" takes two lines beside "Prêtés": the
// figures of the row stand level all the same.
TEST_P(ProfilePage, TheFiguresOfARowStandLevelWhenALabelWraps)
{
    awaitTask(TranslationService::loadTranslations());
    awaitTask(settings->setLocale(AppLocale{"fr", ""}));
    ProfileStatusCache::set(statusWith(12, 15));
    // Real French texts are needed here: echoed keys have other lengths and would not wrap in the
    // same way.
    const ShownProfile shown = showProfile([](const QString& key, const TranslationParams& params) {
        return TranslationService::translate(AppLocale{"fr", ""}, key, params);
    });
    ASSERT_TRUE(shown.window);
    shown.window->resize(400, 800);
    QQuickItem* root = shown.window->contentItem();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ViewScene::findShown(root, "profileCard_books_this_year"); }, 5000));
    // Gives the layout time to settle after the resize, so that the positions read below are
    // final.
    QTest::qWait(100);
    const auto valueTop = [&](const char* card) {
        QQuickItem* value =
            ViewScene::findShown(ViewScene::findShown(root, card), "profileCardValue");
        return value ? value->mapToScene(QPointF(0, 0)).y() : -1.0;
    };
    // Cards are compared in the pairs that share a row. Half a pixel is allowed for fractional
    // positions.
    EXPECT_NEAR(valueTop("profileCard_books_lent"), valueTop("profileCard_books_this_year"), 0.5);
    EXPECT_NEAR(valueTop("profileCard_total_books"), valueTop("profileCard_books_read"), 0.5);
}

// The default name in Bulgarian is longer than a phone's width at the name's size: it is set
// smaller, tag and all, rather than cut.
TEST_P(ProfilePage, ALongLibraryNameIsShownWholeAtAPhoneWidth)
{
    awaitTask(settings->setLibraryName(QStringLiteral("Библиотеката на vm #EFG5")));
    ProfileStatusCache::set(statusWith(12, 15));
    const ShownProfile shown = showProfile();
    ASSERT_TRUE(shown.window);
    shown.window->resize(400, 800);
    QQuickItem* root = shown.window->contentItem();
    QQuickItem* name = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (name = ViewScene::findShown(root, "profileNameText")) != nullptr; }, 5000));
    // Waits for the tag at the end of the text, so the checks below measure the full name and not
    // an earlier text.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return name->property("text").toString().endsWith(QStringLiteral("#EFG5")); }, 5000));
    QTest::qWait(50);
    EXPECT_FALSE(name->property("truncated").toBool());
    // The right edge is mapped to the scene, so the item's offset in the page counts as well as
    // its width.
    EXPECT_LE(name->mapToScene(QPointF(name->width(), 0)).x(), 400.0);
}

// Runs every test of the fixture once for each client mode; bridgeMode() tells a test which one it
// is in.
INSTANTIATE_TEST_SUITE_P(Modes, ProfilePage, kBothModes, modeName);
