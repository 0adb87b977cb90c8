// The memory and puzzle screens: their controllers over the real core (memory_puzzle_fixture.h)
// and their views offscreen — the board's column rule, the board and tile geometry, one cover
// decode per puzzle board, the achievement pops, the drawer's reset and the way back.

#include "app/support/memory_puzzle_fixture.h"
#include "app/ui/games/game_screen_fixture.h"

#include "providers/theme_provider.h"
#include "services/covers/cover_image_loader.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "ui/frame/routing/route_page.h"
#include "ui/games/games_screens.h"
#include "ui/games/memory/memory_game_controller.h"
#include "ui/games/puzzle/sliding_puzzle_controller.h"
#include "utils/covers/cover_source.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Puts the screen helpers on top of the memory and puzzle state fixture, so a test can drive the
// real providers through a controller and read what the controller asked of the world outside: the
// places it went to and how often it opened the leaderboard.
class MemoryPuzzleScreenTest : public GameScreenTest<MemoryPuzzleStateTest>
{
protected:
    // The callbacks hold this fixture and the timers are the fixture's own, so a controller built
    // from these must not outlive the test. Time passes for it only when the test advances the
    // timers.
    GameScreenController::Deps deps()
    {
        return {.celebrations = celebrations.service,
                .navigator = CelebrationService::Navigator::Shell,
                .timers = timers,
                .translate = [](const QString& key) { return QStringLiteral("[%1]").arg(key); },
                .go = [this](const QString& location) { visited << location; },
                .openLeaderboard = [this] { ++leaderboardsOpened; }};
    }
    // A 2,000 × 3,000 cover in the covers folder: the left third red, the rest blue.
    QString coverFile()
    {
        CoverSource::setCoversFolder(folder());
        QImage image(2000, 3000, QImage::Format_RGB32);
        image.fill(Qt::blue);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 660; ++x)
                image.setPixel(x, y, qRgb(255, 0, 0));
        const QString file = path("cover.png");
        // EXPECT and not ASSERT, because gtest's fatal assertions can only be used in functions
        // that return void.
        EXPECT_TRUE(image.save(file));
        return file;
    }
};

} // namespace

TEST(MemoryBoardColumns, TheColumnCountDividesTheCardsWherePossible)
{
    // The expected count divides the cards in every case but one: 14 cards at 700 get 6 columns
    // and so rows of 6, 6 and 2. A width of 0 still gives a usable count, and a huge one puts six
    // cards in a single row.
    const struct
    {
        int cards;
        double width;
        int columns;
    } cases[] = {{6, 800, 6},  {6, 400, 3},  {16, 1000, 8}, {14, 700, 6}, {30, 1200, 10},
                 {12, 300, 3}, {16, 300, 4}, {30, 300, 5},  {20, 0, 5},   {6, 1e9, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(MemoryGameController::columnCount(c.cards, c.width), c.columns)
            << c.cards << " cards at " << c.width;
}

TEST(PuzzleBoardGeometry, SideTileAndNumberFollowTheBoard)
{
    // A side over 500 is cut to 500, one below it is kept, and a negative width, as can come up
    // before a layout has settled, gives 0.
    EXPECT_EQ(SlidingPuzzleController::boardSide(2000, 1500), 500);
    EXPECT_EQ(SlidingPuzzleController::boardSide(480, 900), 480);
    EXPECT_EQ(SlidingPuzzleController::boardSide(-5, 900), 0);
    // Four gaps of 3 lie between five tiles, so a tile is (500 - 12) / 5 = 97.6.
    EXPECT_DOUBLE_EQ(SlidingPuzzleController::tileSize(500, 5), 97.6);
    EXPECT_EQ(SlidingPuzzleController::numberFontSize(97.6), 10);
    // A board of 311 gives tiles of (311 - 12) / 5 = 59.8, just under the 60 at which the number
    // grows from 8 to 10.
    EXPECT_EQ(SlidingPuzzleController::numberFontSize(SlidingPuzzleController::tileSize(311, 5)),
              8);
    EXPECT_EQ(SlidingPuzzleController::numberFontSize(60), 10);
    // A board without tiles gives 0 and no division by zero.
    EXPECT_EQ(SlidingPuzzleController::tileSize(500, 0), 0);
    EXPECT_FALSE(SlidingPuzzleController::sideBySide(600));
    EXPECT_TRUE(SlidingPuzzleController::sideBySide(601));
    // Tile 1 at the top left; tile n² − 1 just left of the bottom-right corner.
    EXPECT_EQ(SlidingPuzzleController::tileWindow(1, 5, 97.6), QPointF(0, 0));
    // Tiles count from 1, so tile 24 has index 23: column 23 % 5 = 3, row 23 / 5 = 4. The offset
    // is made of tile sizes alone; the gaps between tiles are not part of the picture.
    EXPECT_EQ(SlidingPuzzleController::tileWindow(24, 5, 97.6), QPointF(3 * 97.6, 4 * 97.6));
}

TEST_F(MemoryPuzzleScreenTest, TheAchievementsOfAFinishedGamePopHalfASecondApartWhileShown)
{
    addLibrary();
    facade->achievements = std::vector<std::string>{"memory_first", "memory_perfect"};
    startMemory(pairedDeck(3), "easy");
    auto controller = std::make_unique<MemoryGameController>(*memory, deps());
    // The deck lays each pair side by side, so cards 2p and 2p + 1 match. The pause is played out
    // after each pair, so that it is settled before the next flip.
    for (int p = 0; p < 3; ++p) {
        controller->flip(2 * p);
        controller->flip(2 * p + 1);
        timers.advance(MemoryGameProvider::kMatchPauseMs);
    }
    // The score arrives through the event loop and not with the last flip, so the pops are counted
    // only once it is there.
    waitUntil([this] { return memory->hasLastScore(); });
    EXPECT_EQ(overlaysShown(), 1) << "the first at once";
    // 499 ms and then one more: the second pop must come at exactly 500 ms, not merely some time
    // after the first.
    timers.advance(499);
    EXPECT_EQ(overlaysShown(), 1);
    timers.advance(1);
    EXPECT_EQ(overlaysShown(), 2);
    // Each pair was found at the first attempt, without an error, and that selects the perfect
    // message.
    EXPECT_EQ(controller->congratsKey(), QStringLiteral("memory_congrats_perfect"));
    EXPECT_EQ(controller->trophyColor(), QStringLiteral("#FFD700"));

    // Another finished game whose screen closes before its second pop: none after.
    awaitTask(memory->playAgain());
    facade->nextDeck = pairedDeck(3);
    memory->resetToSetup();
    startMemory(pairedDeck(3), "easy");
    for (int p = 0; p < 3; ++p) {
        controller->flip(2 * p);
        controller->flip(2 * p + 1);
        timers.advance(MemoryGameProvider::kMatchPauseMs);
    }
    waitUntil([this] { return memory->hasLastScore(); });
    // Taken after the score is in, so the first pop of this game is already counted. The 1,000 ms
    // below would be enough for the second, due at 500 ms, if closing the screen did not call it
    // off.
    const int before = overlaysShown();
    controller.reset();
    timers.advance(1000);
    EXPECT_EQ(overlaysShown(), before);
}

TEST_F(MemoryPuzzleScreenTest, AFoundCardTakesNoTapAndBackReturnsToSetupThenToTheHub)
{
    startMemory(pairedDeck(3), "easy");
    auto* controller = new MemoryGameController(*memory, deps());
    QQuickWindow* w = show("MemoryGameScreen", controller);
    ASSERT_TRUE(w);
    ASSERT_TRUE(shown("memoryBoard"));
    QQuickItem* first = shown("memoryCard_0");
    ASSERT_TRUE(first);
    // 800 less 16 of margin and five gaps of 8 leaves 744, so each card is 124 wide and, at 1.4
    // times that, 173.6 high.
    EXPECT_EQ(first->width(), (800 - 16 - 5 * 8) / 6.0) << "six cards at 800: one row of six";
    EXPECT_DOUBLE_EQ(first->height(), first->width() * 1.4);

    // A quarter turn in perspective: the near edge grows and the far one shrinks evenly above
    // and below the card's middle.
    QQuickItem* turning = shown("memoryCard_2");
    ASSERT_TRUE(turning);
    turning->setProperty("turn", 0.25);
    pauseFor(400);
    // The turn is applied to the card's first child and not to the card, so points of the child
    // mapped into the card show the distortion.
    QQuickItem* body = turning->childItems().value(0);
    ASSERT_TRUE(body);
    const double h = turning->height();
    for (const double x : {0.0, turning->width()}) {
        const QPointF top = body->mapToItem(turning, {x, 0});
        const QPointF bottom = body->mapToItem(turning, {x, h});
        // Equal growth above and below keeps the sum of the two edges at h: an edge reaching from
        // -10 to h + 10 still adds up to h, while one that shifts up or down does not.
        EXPECT_NEAR(top.y() + bottom.y(), h, 0.5) << x;
    }
    const auto edge = [&](double x) {
        return body->mapToItem(turning, {x, h}).y() - body->mapToItem(turning, {x, 0}).y();
    };
    // The absolute difference is taken because either side may be the near one; without
    // perspective both edges would have the same height and the difference would be 0.
    EXPECT_GT(std::abs(edge(0) - edge(turning->width())), 5) << "one edge nearer than the other";

    QTest::mouseClick(w, Qt::LeftButton, {}, first->mapToScene({10, 10}).toPoint());
    QTest::mouseClick(w, Qt::LeftButton, {}, shown("memoryCard_1")->mapToScene({10, 10}).toPoint());
    timers.advance(MemoryGameProvider::kMatchPauseMs);
    ASSERT_TRUE(memory->cards()[0].matched);
    // Kept from before the third click, so that the comparison shows the click on a found card is
    // not counted as a wrong try.
    const int errorsBefore = memory->errors();
    QTest::mouseClick(w, Qt::LeftButton, {}, first->mapToScene({10, 10}).toPoint());
    EXPECT_EQ(memory->phase(), MemoryPhase::playing) << "a found card takes no tap";
    EXPECT_FALSE(memory->cards()[2].flipped);
    EXPECT_EQ(memory->errors(), errorsBefore);

    controller->back();
    EXPECT_EQ(memory->phase(), MemoryPhase::setup);
    EXPECT_TRUE(visited.isEmpty());
    // Going back to setup loads again, so the test waits for that to end before the second back,
    // which leaves for the hub.
    waitUntil([this] { return !memory->isLoading(); });
    controller->back();
    EXPECT_EQ(visited, QStringList{"/games"});
}

TEST_F(MemoryPuzzleScreenTest, TheBoardStacksAt600AndStandsBesideItsPictureAbove)
{
    const QString cover = coverFile();
    // One move from solved: the empty place is slot 23, counted from 0, and tile 24 stands in slot
    // 24, right beside its home. A single click at the end therefore finishes the game.
    protocol::CorePuzzleBoard board =
        scriptedBoard(5, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                          14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 0,  24},
                      23);
    board.coverUrl = cover.toStdString();
    startPuzzle(board, "hard");
    ASSERT_EQ(puzzle->phase(), PuzzlePhase::playing) << puzzle->error().value_or("").toStdString();

    // The loader is shared and its counter may already have moved, so only the difference counts.
    // It is read before the controller and the view exist, or a decode they start could be missed.
    const int decodesBefore = CoverImageLoader::instance().decodesStarted();
    auto* controller = new SlidingPuzzleController(*puzzle, deps());
    QQuickWindow* w = show("SlidingPuzzleScreen", controller);
    ASSERT_TRUE(w);
    // 600 and 601 lie on the two sides of the limit in sideBySide, so a layout that switched one
    // pixel off would fail here.
    for (const auto& [width, name] :
         {std::pair{600, "puzzleStacked"}, std::pair{601, "puzzleSideBySide"}}) {
        w->resize(width, 900);
        pauseFor(50);
        EXPECT_TRUE(shown(name)) << width;
    }
    w->resize(1400, 900);
    pauseFor(50);
    QQuickItem* square = shown("puzzleSquare");
    ASSERT_TRUE(square);
    EXPECT_EQ(square->width(), 500) << "never more than 500";
    QQuickItem* tile = shown("puzzleTile_1");
    ASSERT_TRUE(tile);
    EXPECT_DOUBLE_EQ(tile->width(), 97.6);
    QQuickItem* last = shown("puzzleTile_24");
    ASSERT_TRUE(last);
    // Tile 24 stands in the last slot, the fifth column and row, so both offsets are 4 × (97.6 +
    // 3) = 402.4. Its picture still comes from its home in the fourth column.
    EXPECT_NEAR(last->x(), 4 * (97.6 + 3), 1e-9) << "a new board size places the tiles at once";
    EXPECT_NEAR(last->y(), 4 * (97.6 + 3), 1e-9);
    EXPECT_EQ(tile->property("window").toPointF(), QPointF(0, 0));
    QQuickItem* number = ViewScene::findShown(tile, "puzzleTileNumber");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->property("font").value<QFont>().pixelSize(), 10);

    // The picture is decoded in the background, so the frame is grabbed only once a tile shows its
    // window; earlier there would be no cover colours to read.
    waitUntil([&] { return shown("puzzleTileWindow") != nullptr; });
    // Tile 1's window is the cover's top-left: red.
    const QImage frame = w->grabWindow();
    const QPointF inTile1 = tile->mapToScene({tile->width() / 2, tile->height() / 2});
    EXPECT_GT(qRed(frame.pixel(inTile1.toPoint())), 200);
    // Tile 24's is its home, the fourth column of the last row: blue.
    QQuickItem* tile24 = shown("puzzleTile_24");
    ASSERT_TRUE(tile24);
    // 48 is about the middle of a tile of 97.6, well away from its edges and from the gap beside
    // it.
    const QRgb inTile24 = frame.pixel(tile24->mapToScene({48, 48}).toPoint());
    EXPECT_GT(qBlue(inTile24), 120);
    EXPECT_LT(qRed(inTile24), 100);
    // One decode for the board through its three sizes: the 24 tiles and both reference
    // pictures draw from it.
    EXPECT_EQ(CoverImageLoader::instance().decodesStarted() - decodesBefore, 1);
    QQuickItem* reference = shown("puzzleReferencePicture");
    ASSERT_TRUE(reference);
    const QPointF inReference = reference->mapToScene({10, reference->height() / 2});
    EXPECT_GT(qRed(frame.pixel(inReference.toPoint())), 200) << "the cover's red left edge";

    // The last move solves it: the tile slides and the result follows.
    QTest::mouseClick(w, Qt::LeftButton, {},
                      shown("puzzleTile_24")->mapToScene({20, 20}).toPoint());
    EXPECT_EQ(puzzle->phase(), PuzzlePhase::complete);
    // The result names the difficulty in words, not by the core's name for it.
    waitUntil([&] { return shown("puzzleDifficultyDetail") != nullptr; });
    QQuickItem* difficulty = shown("puzzleDifficultyDetail");
    ASSERT_TRUE(difficulty);
    EXPECT_EQ(
        difficulty->property("value").toString(),
        TranslationService::translate(settings->locale(), QStringLiteral("sliding_puzzle_hard")));
    // The comparison above would also hold if the translation were the core's own word; this rules
    // that out.
    EXPECT_NE(difficulty->property("value").toString(), QStringLiteral("hard"));
}

TEST_F(MemoryPuzzleScreenTest, TheDrawerEntryOfTheGameShownReturnsItToSetup)
{
    addLibrary();
    awaitTask(memory->loadDifficulties());
    startMemory(pairedDeck(3), "easy");
    // The empty place is at index 7 with tile 8 after it, one move from solved, so this puzzle is
    // still being played when the memory game is reset.
    startPuzzle(scriptedBoard(3, {1, 2, 3, 4, 5, 6, 7, 0, 8}, 7), "easy");
    memory->flipCard(0);

    resetGameFromDrawer(QStringLiteral("/memory-game"), *memory, *puzzle);
    EXPECT_EQ(memory->phase(), MemoryPhase::setup);
    // Has to be checked before anything waits, because the reload ends as soon as the event loop
    // gets to run.
    EXPECT_TRUE(memory->isLoading()) << "memory reloads its difficulties";
    EXPECT_EQ(puzzle->phase(), PuzzlePhase::playing) << "only the game named";
    waitUntil([this] { return !memory->isLoading(); });
    EXPECT_FALSE(memory->difficulties().isEmpty());

    resetGameFromDrawer(QStringLiteral("/sliding-puzzle"), *memory, *puzzle);
    EXPECT_EQ(puzzle->phase(), PuzzlePhase::setup);
    EXPECT_FALSE(puzzle->isLoading());
    // Memory is back in setup by now, so the same entry must not start another reload.
    resetGameFromDrawer(QStringLiteral("/memory-game"), *memory, *puzzle);
    EXPECT_FALSE(memory->isLoading()) << "in setup nothing happens";
}
