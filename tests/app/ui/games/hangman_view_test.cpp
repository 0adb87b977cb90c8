// The hangman screen, its leaderboard sheet and the games hub, offscreen: keys typed on the page,
// the result and the way back to the setup, the sheet's filter and a library name shown as it is
// written, and the hub's cards.

#include "hangman_screen_fixture.h"

#include "ui/games/games_hub/games_hub_controller.h"

#include <QQuickItem>
#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// sendEvent() delivers before it returns and does not take ownership, so the events can live on
// the stack and their effect on the game can be checked straight after the call.
void press(QQuickWindow* window, Qt::Key key, const QString& text, bool repeat = false,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text, repeat);
    QCoreApplication::sendEvent(window, &down);
    // A repeat stands for a key still held down, so no release follows it.
    if (!repeat) {
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(window, &up);
    }
}

// Qt's codes for the letters A to Z and the digits equal the Unicode values of the upper-case
// characters: "a" gives 0x41, Qt::Key_A, and "7" stays 0x37, Qt::Key_7. The key must not be empty.
Qt::Key qtKeyOf(const QString& key)
{
    const QChar c = key.at(0).toUpper();
    return static_cast<Qt::Key>(c.unicode());
}

} // namespace

TEST_F(HangmanScreenTest, KeysTypedOnThePageGuessOnceAndOnlyLettersAndDigits)
{
    addLibrary();
    startGame("easy");
    // release() hands over a raw pointer; a temporary unique_ptr would destroy the controller at
    // the end of this statement, while the screen still needs it.
    QQuickWindow* w = show("HangmanScreen", makeController().release());
    ASSERT_TRUE(w);
    ASSERT_TRUE(shown("hangmanPlaying"));
    ASSERT_TRUE(shown("hangmanClock"));

    const QString right = keysInWord().first();
    press(w, qtKeyOf(right), right.toUpper(), false, Qt::ShiftModifier);
    EXPECT_TRUE(provider->guessedLetters().contains(right)) << "an upper-case key guesses";
    press(w, Qt::Key_Eacute, QString::fromUtf8("é"));
    press(w, Qt::Key_Exclam, "!");
    press(w, Qt::Key_F1, "");
    // Still only the first letter: the accented letter, the punctuation mark and the key without a
    // character added nothing.
    EXPECT_EQ(provider->guessedLetters().size(), 1);

    const QString wrong = keysNotInWord().first();
    press(w, qtKeyOf(wrong), wrong);
    // The first press already counted as the one error, so these three repeats must leave it at 1.
    for (int i = 0; i < 3; ++i)
        press(w, qtKeyOf(wrong), wrong, true); // held down
    EXPECT_EQ(provider->errors(), 1);
    // The game's state changes at once, but the scene gets time to follow before its items are
    // read.
    pauseFor(50);
    QQuickItem* drawing = shown("hangmanDrawing");
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->property("errors").toInt(), 1) << "the drawing grows";
    QQuickItem* key = shown(qPrintable("hangmanKey_" + wrong));
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->isEnabled()) << "a tried key takes no more taps";
}

TEST_F(HangmanScreenTest, TheResultShowsTheAnswerAndComingBackShowsTheSetup)
{
    addLibrary();
    startGame("medium");
    const QString answer = provider->answer();
    show("HangmanScreen", makeController().release());
    lose();
    waitForRank();
    pauseFor(100);
    ASSERT_TRUE(shown("hangmanComplete"));
    QQuickItem* shownAnswer = shown("hangmanAnswer");
    ASSERT_TRUE(shownAnswer);
    EXPECT_EQ(shownAnswer->property("text").toString(),
              QString::fromUtf8("\u201C") + answer + QString::fromUtf8("\u201D"));
    // As plain text, an answer containing markup characters appears exactly as written.
    EXPECT_EQ(shownAnswer->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_TRUE(shown("hangmanStats"));

    // Entering the route again builds the page again: the setup, not the old result.
    show("HangmanScreen", makeController().release());
    // show() has dropped the old window and page and built new ones over the same finished game,
    // so the setup can only come from entering the screen again.
    waitUntil([&] { return shown("hangmanSetup") != nullptr; });
    EXPECT_TRUE(shown("hangmanSetup"));
    EXPECT_TRUE(shown("hangmanStart")->isEnabled());
}

TEST_F(HangmanScreenTest, TheSheetNumbersAFilteredListFromOneAndShowsNamesAsWritten)
{
    // A name with markup in it tells the two cases apart: read as rich text, it would lose its
    // tags and turn bold.
    const char* name = "<b>Attic</b>";
    awaitTask(ffi.updateLibraryName(QString::fromLatin1(name)));
    addLibrary();
    startGame("easy");
    win();
    waitForRank();
    refreshFromTheCore();
    // Only the last and lowest of the five scores is hard. In the whole list it stands fifth, so a
    // rank of 1 under the filter proves that the rows are numbered after filtering.
    facade->topScores = {topScore(900, "easy"), topScore(850, "medium"), topScore(800, "easy"),
                         topScore(700, "medium"), topScore(650, "hard")};
    awaitTask(provider->loadTopScores());

    // The fixture owns this controller, as showElement() gets only a plain pointer, and it must
    // outlive the window that uses it. The last argument returns its key, so texts can be compared
    // as keys.
    sheetController = std::make_unique<LeaderboardSheetController>(
        *provider, LeaderboardSheetTexts::of(GameKind::hangman), snackBars,
        [](const QString& key) { return key; });
    showElement("LeaderboardSheet", sheetController.get());
    QQuickItem* hard = shown("leaderboardChip_hard");
    ASSERT_TRUE(hard);
    // Raises the chip's signal directly, so the test does not depend on where the chip lies in the
    // window.
    QMetaObject::invokeMethod(hard, "clicked");
    pauseFor(50);
    QQuickItem* first = shown("leaderboardMineRow0");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->property("rank").toInt(), 1);
    EXPECT_EQ(first->property("difficultyKey").toString(), "hangman_difficulty_hard");
    EXPECT_FALSE(shown("leaderboardMineRow1"));

    // The filter goes back to all difficulties before the network tab is opened, so the hard
    // filter cannot hide the player's row.
    QMetaObject::invokeMethod(shown("leaderboardChip_all"), "clicked");
    QMetaObject::invokeMethod(shown("leaderboardNetworkTab"), "clicked");
    pauseFor(50);
    QQuickItem* player = shown("leaderboardPlayer");
    ASSERT_TRUE(player);
    EXPECT_EQ(player->property("text").toString(), QString::fromLatin1(name));
    EXPECT_EQ(player->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_TRUE(shown("leaderboardOwnRow"));
    window.reset();
}

TEST_F(HangmanScreenTest, TheHubShowsTheGamesSwitchedOnWhoseScreensExist)
{
    QStringList opened;
    // Each call builds a new controller whose screen check knows only HangmanScreen, so the memory
    // game gets no card although it has not been switched off.
    auto hub = [&] {
        return new GamesHubController(
            *settings, [](const QString& screen) { return screen == "HangmanScreen"; },
            [&opened](const QString& route) { opened << route; });
    };
    show("GamesHubScreen", hub());
    EXPECT_TRUE(shown("gamesHubSubtitle"));
    QQuickItem* card = shown("gameCard_hangman");
    ASSERT_TRUE(card);
    EXPECT_FALSE(shown("gameCard_memory-game")) << "no screen for it yet";
    QMetaObject::invokeMethod(card, "clicked");
    EXPECT_EQ(opened, QStringList({"/hangman"}));

    // The page stays open while the setting changes, so the card has to leave without the screen
    // being built again.
    awaitTask(settings->setHangmanEnabled(false));
    pauseFor(50);
    EXPECT_FALSE(shown("gameCard_hangman")) << "switched off while shown";
    EXPECT_TRUE(shown("gamesHubSubtitle"));

    awaitTask(settings->setMemoryGameEnabled(false));
    awaitTask(settings->setSlidingPuzzleEnabled(false));
    // With an empty screen check no game is left out for want of a screen; only the settings
    // decide which cards there are.
    GamesHubController everything(*settings, {}, {});
    EXPECT_TRUE(everything.cards().isEmpty()) << "all three off: the subtitle only";
    awaitTask(settings->setHangmanEnabled(true));
    awaitTask(settings->setMemoryGameEnabled(true));
    awaitTask(settings->setSlidingPuzzleEnabled(true));
    QStringList routes;
    for (const QVariant& c : everything.cards())
        routes << c.toMap().value("route").toString();
    // Hangman was switched on first yet comes last: the order of the cards is fixed and does not
    // follow the order of switching on.
    EXPECT_EQ(routes, QStringList({"/memory-game", "/sliding-puzzle", "/hangman"}));
}
