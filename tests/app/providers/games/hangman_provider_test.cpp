// The hangman state over the real core: guesses, hints, the end of a game and what it records,
// the words left out of later deals, the checks of a deal, and the faults of late answers.

#include "app/support/hangman_fixture.h"

#include <QSignalSpy>

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using ::testing::Contains;
using ::testing::HasSubstr;

TEST_F(HangmanStateTest, AKeyCountsOnceInEitherCaseAndTheLastWrongGuessLosesWithoutARecord)
{
    addLibrary();
    startGame("medium");
    ASSERT_EQ(provider->maxErrors(), 6);
    // The word is dealt by the core and not known here, so the keys to guess are taken from the
    // deal itself.
    const QString key = keysInWord().first();

    // Attached after the deal, so the count covers the guesses only. The upper-case guess is
    // stored as the lower-case key, which is why the second one finds it already there.
    QSignalSpy changes(provider.get(), &GameStateBase::changed);
    provider->guessChar(key.toUpper());
    EXPECT_EQ(changes.count(), 1);
    provider->guessChar(key);
    EXPECT_EQ(changes.count(), 1) << "the same key again changes nothing";
    EXPECT_EQ(provider->guessedLetters(), QSet<QString>{key});
    EXPECT_EQ(provider->errors(), 0);

    const QStringList wrong = keysNotInWord();
    // Five wrong keys stay one below the limit of 6, so the game must still run; the sixth one
    // ends it.
    for (int i = 0; i < 5; ++i)
        provider->guessChar(wrong[i]);
    EXPECT_EQ(provider->phase(), HangmanPhase::playing);
    EXPECT_EQ(provider->errors(), 5);
    provider->guessChar(wrong[5]);
    EXPECT_EQ(provider->phase(), HangmanPhase::complete);
    EXPECT_FALSE(provider->isWon());

    // The finish is answered asynchronously, so the rank and the new-best flag can only be read
    // after this wait.
    waitForRank();
    ASSERT_EQ(facade->finishes.size(), 1);
    EXPECT_FALSE(facade->finishes[0].won);
    // The first round, lost: first of the scores, yet no record.
    EXPECT_EQ(provider->rank(), 1);
    EXPECT_FALSE(provider->isNewBest());
    EXPECT_EQ(facade->finishes[0].errors, 6);
    // Nothing counts once the game is over.
    provider->guessChar(wrong[6]);
    // The wrong key before this and the hint both come after the end: errors stay at 6 and hints
    // at 0, matching what was already sent.
    provider->useHint();
    EXPECT_EQ(provider->errors(), 6);
    EXPECT_EQ(provider->hintsUsed(), 0);
}

TEST_F(HangmanStateTest, TheLastRevealWinsAndTheFinishSendsTheGameAsPlayed)
{
    addLibrary();
    startGame("easy");
    provider->useHint();
    const QStringList wrong = keysNotInWord();
    provider->guessChar(wrong[0]);
    provider->guessChar(wrong[1]);
    // 61200 ms is 61 full ticks and a rest of 200 ms. The displayed time stays at 61.0, while the
    // finish below sends the exact 61.2 seconds, so the sent value is not the ticked one.
    timers.advance(61200);
    EXPECT_DOUBLE_EQ(provider->elapsedSeconds(), 61.0) << "the clock ticks each second";
    win();
    EXPECT_EQ(provider->phase(), HangmanPhase::complete);
    EXPECT_TRUE(provider->isWon());
    // The fake clock holds no other timer at this point, so zero pending means that the game's own
    // tick was cancelled by the win.
    EXPECT_EQ(timers.pendingCount(), 0u) << "the clock stopped";

    waitForRank();
    ASSERT_EQ(facade->finishes.size(), 1);
    const auto& sent = facade->finishes[0];
    EXPECT_EQ(sent.wordId, provider->wordId());
    EXPECT_EQ(sent.difficulty, "easy");
    EXPECT_EQ(sent.errors, 2);
    EXPECT_EQ(sent.hints, 1);
    EXPECT_TRUE(sent.won);
    EXPECT_DOUBLE_EQ(sent.seconds, 61.2);
    ASSERT_TRUE(provider->lastScore().has_value());
    // The achievement is reported with the score just finished. The same game in the top scores
    // carries none, as the check at the end shows.
    EXPECT_THAT(provider->lastScore()->newAchievements, Contains("hangman_first_win"));
    EXPECT_EQ(provider->rank(), 1);
    EXPECT_TRUE(provider->isNewBest());
    EXPECT_EQ(provider->topScores().size(), 1);
    EXPECT_TRUE(provider->topScores()[0].newAchievements.isEmpty());
}

TEST_F(HangmanStateTest, HintsRevealTheTextThenTheCoverThenNothing)
{
    addLibrary();
    provider->useHint(); // in setup: ignored
    EXPECT_EQ(provider->hintsUsed(), 0);
    startGame("easy");
    // Two hints are allowed and the deal has a cover, so both steps can be taken. The third call
    // further down must leave the count at 2.
    ASSERT_EQ(provider->maxHints(), 2);
    ASSERT_TRUE(provider->coverUrl().has_value());
    provider->useHint();
    EXPECT_TRUE(provider->textHintRevealed());
    EXPECT_FALSE(provider->coverHintRevealed());
    EXPECT_TRUE(provider->canTakeHint());
    provider->useHint();
    EXPECT_TRUE(provider->coverHintRevealed());
    EXPECT_EQ(provider->hintsUsed(), 2);
    EXPECT_FALSE(provider->canTakeHint());
    provider->useHint();
    EXPECT_EQ(provider->hintsUsed(), 2);

    // "hard" allows one hint: the text.
    provider->resetToSetup();
    // Going back to setup allows another difficulty to be chosen before the next deal. With a
    // limit of 1 the second hint is refused although the cover is still hidden.
    provider->selectDifficulty("hard");
    awaitTask(provider->startGame());
    ASSERT_EQ(provider->maxHints(), 1);
    provider->useHint();
    provider->useHint();
    EXPECT_TRUE(provider->textHintRevealed());
    EXPECT_FALSE(provider->coverHintRevealed());
    EXPECT_EQ(provider->hintsUsed(), 1);
}

TEST_F(HangmanStateTest, WithoutACoverOnlyTheTextHintIsOffered)
{
    addLibrary(false);
    startGame("easy");
    ASSERT_FALSE(provider->coverUrl().has_value());
    provider->useHint();
    // The text hint is used and there is no cover to reveal, so no hint is left after one, and the
    // ignored second call does not raise the count.
    EXPECT_FALSE(provider->canTakeHint());
    provider->useHint();
    EXPECT_EQ(provider->hintsUsed(), 1);
    EXPECT_FALSE(provider->coverHintRevealed());
}

// Each deal sends the core the ids of the words already dealt, and the facade keeps these lists in
// dealsAsked. Playing again and returning to setup both keep the ids.
TEST_F(HangmanStateTest, EveryDealtWordStaysOutOfLaterDeals)
{
    addLibrary();
    QSignalSpy changes(provider.get(), &GameStateBase::changed);
    awaitTask(provider->startGame());
    EXPECT_EQ(changes.count(), 0) << "no difficulty chosen: nothing happens";
    EXPECT_TRUE(facade->dealsAsked.isEmpty());

    startGame("easy");
    const std::int64_t first = provider->wordId();
    win();
    waitForRank();
    awaitTask(provider->playAgain());
    const std::int64_t second = provider->wordId();
    provider->resetToSetup();
    EXPECT_EQ(provider->selectedDifficulty(), "easy");
    awaitTask(provider->startGame());

    // The first deal excludes nothing, the second the first word, the third both. The third word
    // joins the played ids only once it is dealt, so these end at 3 while the last request held 2.
    ASSERT_EQ(facade->dealsAsked.size(), 3);
    EXPECT_EQ(facade->dealsAsked[0], QList<std::int64_t>());
    EXPECT_EQ(facade->dealsAsked[1], QList<std::int64_t>({first}));
    EXPECT_EQ(facade->dealsAsked[2], QList<std::int64_t>({first, second}));
    EXPECT_NE(first, second);
    EXPECT_EQ(provider->playedWordIds().size(), 3);
}

// The answer to a finish is held back until the player has moved on, once into a new game and once
// into setup. The score is still recorded, but nothing of it may show in the state that follows.
TEST_F(HangmanStateTest, AFinishAnsweredAfterTheGameWasLeftIsNotAppliedToTheNextOne)
{
    addLibrary();
    for (const bool playAgain : {true, false}) {
        SCOPED_TRACE(playAgain ? "play again" : "back to setup");
        startGame("easy");
        // Must be set before win(), which sends the finish; it then stays open until the clock
        // moves by 1000 ms.
        facade->finishDelayMs = 1000;
        win();
        ASSERT_EQ(provider->phase(), HangmanPhase::complete);
        if (playAgain) {
            awaitTask(provider->playAgain());
            EXPECT_EQ(provider->phase(), HangmanPhase::playing);
        } else {
            provider->resetToSetup();
        }
        // Read before the clock moves, as the baseline for the wait below. It is 0 in the first
        // round and 1 in the second.
        const qsizetype recorded = awaitTask(ffi.getHangmanTopScores()).size();
        timers.advance(1000);
        waitUntil([&] { return awaitTask(ffi.getHangmanTopScores()).size() > recorded; });
        // The core has stored the score by now, but its answer may still be on the way to the
        // provider. Without this pause the checks could pass merely because they ran too early.
        pauseFor(50);
        EXPECT_FALSE(provider->hasLastScore());
        EXPECT_FALSE(provider->rank().has_value());
        EXPECT_FALSE(provider->isNewBest());
        EXPECT_TRUE(provider->lastAchievements().isEmpty());
        EXPECT_EQ(provider->phase(), playAgain ? HangmanPhase::playing : HangmanPhase::setup);
        // The rounds share the facade and the provider, so the delay and the phase are put back
        // for the next one.
        facade->finishDelayMs = 0;
        provider->resetToSetup();
    }
    // The core recorded both games all the same.
    EXPECT_EQ(awaitTask(ffi.getHangmanTopScores()).size(), 2u);
}

TEST_F(HangmanStateTest, ADealThatCannotBeWonShowsItsErrorInsteadOfAGame)
{
    addLibrary();
    awaitTask(provider->loadDifficulties());
    provider->selectDifficulty("easy");
    using protocol::CoreHangmanChar;
    const CoreHangmanChar d{"D", "d", false, true}, u{"u", "u", false, true};
    const struct
    {
        const char* what;
        std::vector<CoreHangmanChar> chars;
        std::uint8_t maxErrors;
        const char* error; // none: the deal is played
    } deals[] = {
        {"an accented key", {d, {"é", "é", false, true}}, 6, "Position 2"},
        {"two keys for one position", {d, {"æ", "ae", false, true}}, 6, "Position 2"},
        {"a hidden space", {d, {" ", "", false, false}, u}, 6, "can never be revealed"},
        {"no wrong guess allowed", {d, u}, 0, "allows no wrong guess"},
        {"nothing to guess", {{"!", "", true, false}}, 6, "no letter to guess"},
        {"an upper-case key is a key", {{"D", "D", false, true}, u}, 6, nullptr},
    };
    for (const auto& deal : deals) {
        SCOPED_TRACE(deal.what);
        // Replaces the core's next deal with the row's characters and error limit, so the
        // provider's own checks decide whether it is playable.
        facade->nextDeal = protocol::CoreHangmanSetup{99,           "Du",           deal.chars, "",
                                                      std::nullopt, deal.maxErrors, 1,          ""};
        awaitTask(provider->startGame());
        EXPECT_FALSE(provider->isLoading());
        if (deal.error) {
            EXPECT_EQ(provider->phase(), HangmanPhase::setup);
            EXPECT_THAT(provider->error().value_or("").toStdString(), HasSubstr(deal.error));
            EXPECT_EQ(timers.pendingCount(), 0u) << "no clock runs";
        } else {
            ASSERT_EQ(provider->phase(), HangmanPhase::playing);
            // Both guesses are in the opposite case to their keys: "d" finds the key "D" and "U"
            // finds "u". Together they reveal the whole word, which wins.
            provider->guessChar("d");
            provider->guessChar("U");
            EXPECT_TRUE(provider->isWon());
            provider->resetToSetup();
        }
    }
    // One line for each of the five refused deals and none for the playable one.
    EXPECT_EQ(log.count("HangmanProvider: startGame error: Exception: "), 5);
}

TEST_F(HangmanStateTest, AFailedResetKeepsBothListsAndAWorkingOneEmptiesThem)
{
    addLibrary();
    startGame("easy");
    win();
    waitForRank();
    // Brings the own row into the network list, so that both lists hold something a reset could
    // lose.
    refreshFromTheCore();
    ASSERT_EQ(provider->networkScores().size(), 1);
    ASSERT_EQ(provider->topScores().size(), 1);

    facade->failReset = true;
    // The failure is logged and also reaches the caller. Both lists must still match the core,
    // where nothing was deleted.
    EXPECT_THROW(awaitTask(provider->resetScores()), std::runtime_error);
    EXPECT_EQ(provider->topScores().size(), 1);
    EXPECT_EQ(provider->networkScores().size(), 1);
    EXPECT_EQ(log.count("HangmanProvider: resetScores error: database is locked"), 1);

    facade->failReset = false;
    awaitTask(provider->resetScores());
    EXPECT_TRUE(provider->topScores().isEmpty());
    EXPECT_TRUE(provider->networkScores().isEmpty()) << "the core dropped the own row too";
    // Asks the core directly, since an empty list in the provider alone would not prove that the
    // scores were deleted.
    EXPECT_TRUE(awaitTask(ffi.getHangmanTopScores()).empty());
}

TEST_F(HangmanStateTest, TheDrawingStyleIsStoredAndAnythingButBooksReadsAsClassic)
{
    addLibrary();
    for (const auto& [stored, mode] :
         {std::pair{"books", HangmanVisualMode::books}, {"gallows", HangmanVisualMode::classic}}) {
        // Written straight to the preferences, past the provider, which reads the style again in
        // loadDifficulties(). "gallows" is no known value and falls back to classic.
        prefs->setString(HangmanProvider::kVisualModeKey, stored);
        awaitTask(provider->loadDifficulties());
        EXPECT_EQ(provider->visualMode(), mode) << stored;
    }
    awaitTask(provider->setVisualMode(HangmanVisualMode::books));
    EXPECT_EQ(prefs->getString(HangmanProvider::kVisualModeKey), "books");
    EXPECT_EQ(provider->difficulties(), QStringList({"easy", "medium", "hard"}));
}

TEST_F(HangmanStateTest, TheClockStopsWhenTheGameIsLeft)
{
    addLibrary();
    startGame("easy");
    QSignalSpy ticks(provider.get(), &GameStateBase::elapsedChanged);
    // Ticks fall at 1, 2 and 3 seconds. The remaining 500 ms gives neither a signal nor a change
    // in the displayed time.
    timers.advance(3500);
    EXPECT_EQ(ticks.count(), 3);
    EXPECT_DOUBLE_EQ(provider->elapsedSeconds(), 3.0);
    EXPECT_EQ(provider->formattedTime(), "00:03");
    provider->resetToSetup();
    EXPECT_EQ(provider->elapsedSeconds(), 0);
    EXPECT_EQ(timers.pendingCount(), 0u);
}
