#pragma once

// The hangman screen's controller over the real core (the state of hangman_fixture.h), with a
// celebration service on the test's clock; its texts are the keys in brackets, its navigation is
// recorded. Views are shown in a window of their own.

#include "app/support/hangman_fixture.h"
#include "app/ui/games/game_screen_fixture.h"

#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/games/hangman/hangman_controller.h"
#include "ui/games/leaderboard/leaderboard_sheet_controller.h"

namespace vellumora::testing {

class HangmanScreenTest : public GameScreenTest<HangmanStateTest>
{
protected:
    void TearDown() override
    {
        window.reset();
        sheetController.reset();
        GameScreenTest::TearDown();
    }
    // The settings share the game's store.
    PreferenceStore& preferences() override { return *prefs; }

    std::unique_ptr<HangmanController> makeController()
    {
        return std::make_unique<HangmanController>(HangmanController::Deps{
            .game = *provider,
            .celebrations = celebrations.service,
            .navigator = CelebrationService::Navigator::Shell,
            .timers = timers,
            .translate = [](const QString& key) { return QStringLiteral("[%1]").arg(key); },
            .go = [this](const QString& location) { visited << location; },
            .openLeaderboard = [this] { ++leaderboardsOpened; },
        });
    }

    SnackBarHost snackBars;
    std::unique_ptr<LeaderboardSheetController> sheetController;
};

} // namespace vellumora::testing
