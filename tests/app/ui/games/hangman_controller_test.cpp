// The hangman screen's controller over the real core: typed keys, the achievements of a finished
// game and when they show, the return to setup on coming back to a result, and back.

#include "hangman_screen_fixture.h"

#include "ui/games/hangman/hangman_keyboard_model.h"

using namespace vellumora;
using namespace vellumora::testing;

// The presses run in order against a single game, so the rows build on each other: the last one
// repeats the letter guessed in the row before it.
TEST_F(HangmanScreenTest, TypedKeysGuessOnlyDuringAGameOnceAndInLowerCase)
{
    addLibrary();
    auto controller = makeController();
    controller->open();
    // The difficulties arrive after open() has returned, so the test waits for them before
    // choosing one.
    waitUntil([&] { return !provider->difficulties().isEmpty(); });
    EXPECT_FALSE(controller->keyPressed("a", false)) << "no game yet";

    controller->selectDifficulty("easy");
    controller->start();
    waitUntil([&] { return controller->phase() == "playing"; });
    const QString key = keysInWord().first();
    const struct
    {
        const char* what;
        QString text;
        bool repeat;
        // What keyPressed() returns: whether the key was accepted, not whether it made a new
        // guess. Pressing a tried letter again is accepted and changes nothing.
        bool taken;
    } presses[] = {
        {"a key with no character (F1)", "", false, false},
        {"an accented letter", QString::fromUtf8("é"), false, false},
        {"a punctuation mark", "!", false, false},
        {"two characters at once", "ab", false, false},
        {"a held key's repeats", keysNotInWord().first(), true, false},
        {"an upper-case letter", key.toUpper(), false, true},
        {"the same key again", key, false, true},
    };
    for (const auto& p : presses)
        EXPECT_EQ(controller->keyPressed(p.text, p.repeat), p.taken) << p.what;
    // One lower-case entry shows that the upper-case press was stored in lower case and the second
    // press added nothing. The held key is not in the word, so a counted repeat would have shown
    // as an error below.
    EXPECT_EQ(provider->guessedLetters(), QSet<QString>{key});
    EXPECT_EQ(provider->errors(), 0);
    EXPECT_EQ(controller->keyboard()->stateOf(key), "right");
}

TEST_F(HangmanScreenTest, AchievementsPopHalfASecondApartOnceTheScoreArrives)
{
    addLibrary();
    auto controller = makeController();
    startGame("hard");
    win(); // flawless and hard: three achievements at once
    ASSERT_EQ(controller->phase(), "complete");
    EXPECT_EQ(overlaysShown(), 0) << "the score is not there yet";
    waitUntil([&] { return provider->hasLastScore(); });
    ASSERT_EQ(provider->lastAchievements().size(), 3);
    EXPECT_EQ(overlaysShown(), 1);
    // The first overlay comes with the score, the others 500 ms apart: one is still shown at 499
    // ms, two at 500 and three at 1000.
    timers.advance(499);
    EXPECT_EQ(overlaysShown(), 1);
    timers.advance(1);
    EXPECT_EQ(overlaysShown(), 2);
    timers.advance(500);
    EXPECT_EQ(overlaysShown(), 3);
    // Later notifications of the same game (the rank) show nothing more.
    waitForRank();
    timers.advance(2000);
    EXPECT_EQ(overlaysShown(), 3);
    EXPECT_TRUE(controller->newBest());
    EXPECT_EQ(controller->errorsText(), "0/5");
}

TEST_F(HangmanScreenTest, NoAchievementPopsOnceTheScreenWent)
{
    addLibrary();
    auto controller = makeController();
    startGame("hard");
    win();
    waitUntil([&] { return provider->hasLastScore(); });
    EXPECT_EQ(overlaysShown(), 1);
    // Two of the three achievements are still waiting here. The 1500 ms that follow would cover
    // both, due at 500 and 1000 ms, so an unchanged count shows they went with the controller.
    controller.reset();
    timers.advance(1500);
    EXPECT_EQ(overlaysShown(), 1);
}

TEST_F(HangmanScreenTest, ComingBackToAResultShowsTheSetupWithTheDifficultyKept)
{
    addLibrary();
    startGame("medium");
    lose();
    waitUntil([&] { return provider->hasLastScore(); });
    // The game was played without a controller; its result lives in the provider, which both
    // controllers share. Building a controller keeps the result on show, and open() is what
    // returns to the setup.
    auto first = makeController();
    EXPECT_EQ(first->phase(), "complete") << "the end of a game keeps its result on show";
    first.reset();

    auto again = makeController();
    again->open();
    EXPECT_EQ(again->phase(), "setup");
    EXPECT_TRUE(again->canStart());
    timers.advance(2000);
    EXPECT_EQ(overlaysShown(), 0);
}

TEST_F(HangmanScreenTest, BackLeavesFromSetupAndOtherwiseReturnsToIt)
{
    addLibrary();
    auto controller = makeController();
    EXPECT_TRUE(controller->requestBack()) << "the platform's back may leave the setup";
    controller->back();
    EXPECT_EQ(visited, QStringList({"/games"}));

    startGame("easy");
    // False means the controller handled the back itself: it drops the game and returns to the
    // setup, so no further place is visited.
    EXPECT_FALSE(controller->requestBack());
    EXPECT_EQ(controller->phase(), "setup");
    EXPECT_EQ(timers.pendingCount(), 0u) << "the abandoned game's clock stopped";
    EXPECT_EQ(visited.size(), 1);

    controller->showLeaderboard();
    EXPECT_EQ(leaderboardsOpened, 1);
}
