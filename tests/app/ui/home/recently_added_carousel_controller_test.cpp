// The recently-added strip's flags: the long press hides it for good with an undo that brings it
// back (even once the page is gone), and each scope collapses on its own.

#include "providers/theme_provider.h"
#include "services/preference_store.h"
#include "support/await_task.h"
#include "ui/elements/snack_bar_host.h"
#include "ui/home/recently_added_carousel_controller.h"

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

} // namespace
