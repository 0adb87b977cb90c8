// The recently-added strip's flags: the long press hides it for good with an undo that brings it
// back (even once the page is gone), and each scope collapses on its own. Over the real core: the
// "new" badge of books as the library gives them back.

#include "app/support/statistics_services_fixture.h"

#include "providers/theme_provider.h"
#include "services/preference_store.h"
#include "support/await_task.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/home/dashboard/recently_added_carousel_controller.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using vellumora::PreferenceStore;
using vellumora::RecentlyAddedCarouselController;
using vellumora::SnackBarHost;
using vellumora::ThemeProvider;
using CarouselScope = RecentlyAddedCarouselController::Scope;

class CarouselFlagsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prefs = std::make_unique<PreferenceStore>(dir.filePath(QStringLiteral("prefs.json")));
        settings = std::make_unique<ThemeProvider>(*prefs);
        vellumora::testing::awaitTask(settings->loadSettings());
    }
    std::unique_ptr<RecentlyAddedCarouselController> carousel(CarouselScope scope)
    {
        return std::make_unique<RecentlyAddedCarouselController>(
            scope,
            RecentlyAddedCarouselController::Deps{.settings = *settings,
                                                  .snackBars = snackBars,
                                                  .translate = [](const QString& k) { return k; }});
    }
    static void settle()
    {
        for (int n = 0; n < 5; ++n)
            QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<ThemeProvider> settings;
    SnackBarHost snackBars;
};

TEST_F(CarouselFlagsTest, ALongPressHidesWithAnUndoThatOutlivesThePage)
{
    auto own = carousel(CarouselScope::OwnLib);
    own->dismiss();
    settle();
    EXPECT_TRUE(settings->carouselHiddenOwnLib());
    EXPECT_EQ(prefs->getBool(QStringLiteral("carousel_hidden_own_lib")), true);
    EXPECT_EQ(snackBars.message(), QStringLiteral("carousel_hidden_snackbar"));
    EXPECT_EQ(snackBars.actionLabel(), QStringLiteral("action_undo"));
    EXPECT_TRUE(snackBars.persistent());
    own.reset();
    snackBars.runAction();
    settle();
    EXPECT_FALSE(settings->carouselHiddenOwnLib());
    EXPECT_FALSE(settings->carouselHiddenPeerLib());
}

TEST_F(CarouselFlagsTest, CollapsingOneScopeLeavesTheOtherExpanded)
{
    auto own = carousel(CarouselScope::OwnLib);
    auto peer = carousel(CarouselScope::PeerLib);
    own->setCollapsed(true);
    EXPECT_TRUE(own->collapsed());
    EXPECT_FALSE(peer->collapsed());
    peer->setCollapsed(true);
    own->setCollapsed(false);
    EXPECT_FALSE(own->collapsed());
    EXPECT_TRUE(peer->collapsed());
}

// A book stored without any status comes back as "to_read" (both modes), so only a book whose
// status is the empty text ("no status", as the status picker stores it) wears the badge.
class CarouselBadgeTest : public vellumora::testing::StatisticsServicesTest
{
protected:
    SnackBarHost snackBars;
};

INSTANTIATE_TEST_SUITE_P(Core, CarouselBadgeTest, vellumora::testing::kBothModes,
                         vellumora::testing::modeName);

TEST_P(CarouselBadgeTest, OnlyABookWithNoStatusWearsTheNewBadge)
{
    book({{"title", "Chosen none"}, {"reading_status", ""}});
    book({{"title", "Stored none"}});
    book({{"title", "Waiting"}, {"reading_status", "to_read"}});
    book({{"title", "Started"}, {"reading_status", "reading"}});
    const QList<vellumora::Book> stored = vellumora::testing::awaitTask(books->getBooks({}));
    // Three days after they were added.
    const QDateTime later = QDateTime::currentDateTime().addDays(3);
    RecentlyAddedCarouselController carousel(
        CarouselScope::OwnLib,
        RecentlyAddedCarouselController::Deps{.settings = *settings,
                                              .snackBars = snackBars,
                                              .translate = [](const QString& k) { return k; },
                                              .clock = [later] { return later; }});
    carousel.setBooks(stored, vellumora::CarouselSelection::select(stored, later));
    ASSERT_TRUE(carousel.shown());
    QMap<QString, bool> badges;
    for (const QVariant& cover : carousel.covers())
        badges.insert(cover.toMap()["title"].toString(), cover.toMap()["newBadge"].toBool());
    EXPECT_EQ(badges, (QMap<QString, bool>{{"Started", false},
                                           {"Chosen none", true},
                                           {"Stored none", false},
                                           {"Waiting", false}}));
}

} // namespace
