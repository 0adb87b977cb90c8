// links: vellumora_ui vellumora_uiplugin native_lib_app_obj Qt6::Quick
// The memory game and the sliding puzzle over the real core (software rendering, offscreen), on
// libraries of 100,000 books with a cover on every book ("all"), on one book in a hundred
// ("some") and on none ("none"); the covers are served by a loopback image server:
//   - the core through the bridge: the memory difficulties, a "master" deal (30 cards), the
//     puzzle difficulties and a "hard" deal (5 × 5), in each library;
//   - the memory board of a "master" deal: from the play button to the first frame of the
//     board ("first_frame_ms") and on until its 30 covers are loaded and drawn (the time);
//   - the 5 × 5 puzzle board from a 2,000 × 3,000 cover: from the play button until the tiles
//     show the decoded cover and are drawn (the time; "tiles_made_ms" when the tiles exist,
//     "decoded_ms" when the cover is decoded, "decodes_per_board"); the decode alone; then one
//     move to the next frame;
//   - a memory leaderboard refresh over 50 connected libraries (stub peers that sign their
//     answers and take 50 ms each), with the most requests the stubs saw at once
//     ("max_in_flight", an error above 8).
#include "app/support/fake_timers.h"
#include "app/ui/gamification/celebration_fixture.h"
#include "app/ui/support/view_scene.h"
#include "fixtures/catalogue_fill.h"
#include "fixtures/loopback_server.h"
#include "fixtures/no_settings_link.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/run_to_end.h"
#include "fixtures/stub_peer_libraries.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "providers/games/memory_game_provider.h"
#include "providers/games/sliding_puzzle_provider.h"
#include "providers/theme_provider.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/covers/cover_disk_cache.h"
#include "services/covers/cover_image_loader.h"
#include "services/preference_store.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"
#include "ui/frame/routing/route_page.h"
#include "ui/games/memory/memory_game_controller.h"
#include "ui/games/puzzle/sliding_puzzle_controller.h"
#include "utils/covers/cover_source.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

constexpr int kBooks = 100'000;
constexpr int kStubPeers = 50;
constexpr int kStubAnswerMs = 50;
const char* const kLibraryNames[] = {"all", "some", "none"};

std::filesystem::path benchFolder()
{
    return std::filesystem::temp_directory_path() / "vellumora-game-board-bench";
}

// A photo-like cover of `size`, as JPEG bytes.
QByteArray coverJpeg(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(180, 40, 40));
    gradient.setColorAt(1, QColor(30, 60, 160));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 40; ++i)
        painter.fillRect((i * 37) % size.width(), (i * 53) % size.height(), size.width() / 8,
                         size.height() / 12, QColor((i * 71) % 255, (i * 29) % 255, 120));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// The cover files of the libraries: every address under /covers/ answers one 300 × 450 JPEG.
class ImageServer
{
public:
    ImageServer() : jpeg_(coverJpeg({300, 450}).toStdString())
    {
        server_.routes().Get(R"(/covers/.*)",
                             [this](const httplib::Request&, httplib::Response& response) {
                                 response.set_content(jpeg_, "image/jpeg");
                             });
        // As the core's own server and any cover host worth the name: no Nagle wait on replies.
        server_.routes().set_tcp_nodelay(true);
        server_.start();
    }
    QString base() const { return server_.base(); }

private:
    std::string jpeg_;
    bench::LoopbackServer server_;
};

// The libraries: 100,000 catalogue books each, then the covers as the library's name says.
std::filesystem::path libraryFile(int kind)
{
    return benchFolder() / (std::string("books-") + kLibraryNames[kind] + ".db");
}

void fillGameLibrary(int kind, const QString& imageBase)
{
    const auto file = libraryFile(kind);
    bench::fillCatalogue(file, kBooks);
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
    SQLite::Statement covers(db, "UPDATE books SET cover_url = CASE WHEN ?2 = 0 THEN NULL "
                                 "WHEN id % ?2 = 0 THEN printf('%s/covers/%d.jpg', ?1, id) "
                                 "ELSE NULL END");
    covers.bind(1, imageBase.toStdString());
    covers.bind(2, kind == 0 ? 1 : kind == 1 ? 100 : 0);
    covers.exec();
}

// A small library connected to the fifty stubs, with the network leaderboard on.
std::filesystem::path peersLibraryFile()
{
    return benchFolder() / "peers.db";
}

void fillPeersLibrary(const bench::StubPeers& stubs)
{
    const auto file = peersLibraryFile();
    bench::fillCatalogue(file, 10);
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
    db.exec("INSERT INTO settings (key, value) VALUES ('enabled_modules', "
            "'[\"gamification\", \"network_gamification\"]')");
    SQLite::Statement peer(db, "INSERT INTO peers (name, url, status, ed25519_public_key, "
                               "key_exchange_done, created_at, updated_at) VALUES "
                               "(?1, ?2, 'active', ?3, 1, '2026-12-01', '2026-12-01')");
    for (int i = 0; i < kStubPeers; ++i) {
        peer.bind(1, "Stub " + std::to_string(i));
        peer.bind(2, stubs.url(i));
        peer.bind(3, stubs.keyHex());
        peer.exec();
        peer.reset();
    }
}

// The core holds one library at a time: opens the one asked for unless it is open; false, the
// benchmark skipped, when it does not open.
int openLibrary = -1;
constexpr int kPeersLibrary = 3;

bool useLibrary(int kind, benchmark::State& state)
{
    if (openLibrary == kind)
        return true;
    try {
        runToEnd(native::initBackend(kind == kPeersLibrary ? peersLibraryFile().string()
                                                           : libraryFile(kind).string()));
        if (kind == kPeersLibrary)
            runToEnd(native::initIdentityFfi("7d8c3a52-0b7e-4b43-9d55-4a1b2c3d4e5f"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "library not opened: %s\n", e.what());
        state.SkipWithError("library not opened");
        return false;
    }
    openLibrary = kind;
    return true;
}

// Runs one core call through the bridge each iteration; a call that fails (no cover in the
// library) is timed all the same and counted.
template <class Call> void timeCoreCall(benchmark::State& state, Call call)
{
    if (!useLibrary(int(state.range(0)), state))
        return;
    std::size_t answered = 0;
    int failed = 0;
    for (auto _ : state) {
        try {
            answered = call();
        } catch (const std::exception&) {
            ++failed;
        }
    }
    state.counters["answered"] = double(answered);
    state.counters["failed"] = double(failed);
    state.SetLabel(kLibraryNames[state.range(0)]);
}

void BM_MemoryDifficulties(benchmark::State& state)
{
    timeCoreCall(state, [] {
        return std::size_t(runInEventLoop(FfiService::instance().getMemoryDifficulties()).size());
    });
}

void BM_MemoryMasterDeal(benchmark::State& state)
{
    timeCoreCall(state, [] {
        return runInEventLoop(FfiService::instance().setupMemoryGame(QStringLiteral("master")))
            .size();
    });
}

void BM_PuzzleDifficulties(benchmark::State& state)
{
    timeCoreCall(state, [] {
        return std::size_t(runInEventLoop(FfiService::instance().getPuzzleDifficulties()).size());
    });
}

void BM_PuzzleHardDeal(benchmark::State& state)
{
    timeCoreCall(state, [] {
        return runInEventLoop(FfiService::instance().setupPuzzle(QStringLiteral("hard")))
            .tiles.size();
    });
}

// The core's puzzle deal with its cover replaced by the 2,000 × 3,000 picture of the covers
// folder.
class BigCoverFacade : public FfiService
{
public:
    QString coverFile;

    QCoro::Task<protocol::CorePuzzleBoard> setupPuzzle(QString difficulty) override
    {
        protocol::CorePuzzleBoard board = co_await FfiService::setupPuzzle(difficulty);
        board.coverUrl = coverFile.toStdString();
        co_return board;
    }
};

// Settings, the views' engine and a game screen over the real core, in a 1280 × 800 window.
class GameScene
{
public:
    GameScene()
        : prefs_(dir_.filePath("preferences.json")),
          settings_(prefs_, AppLocale{"en", "US"}, std::make_unique<bench::NoSettingsLink>())
    {
        settings_.loadSettings();
        Theme::loadFonts();
        view_ = std::make_unique<testing::ViewScene>(settings_);
        CoverDiskCache::setTemporaryDirectory(dir_.filePath("cache"));
        CoverSource::setCoversFolder(dir_.path());
        QImage big(2000, 3000, QImage::Format_RGB32);
        big.fill(QColor(30, 60, 160));
        QPainter(&big).fillRect(0, 0, 660, 3000, QColor(200, 30, 30));
        facade_.coverFile = dir_.filePath("big-cover.jpg");
        big.save(facade_.coverFile, "JPEG", 90);
        const GameStateBase::Deps deps{timers_, {}, {}};
        memory_ = std::make_unique<MemoryGameProvider>(facade_, deps);
        puzzle_ = std::make_unique<SlidingPuzzleProvider>(facade_, deps);
    }
    ~GameScene()
    {
        window_.reset();
        page_.reset();
        view_.reset();
    }

    MemoryGameProvider& memory() { return *memory_; }
    SlidingPuzzleProvider& puzzle() { return *puzzle_; }
    QQuickWindow* window() const { return window_.get(); }
    const std::string& error() const { return error_; }
    QString coverFile() const { return facade_.coverFile; }

    // Shows the screen of `type` over `controller` (the page owns it) in its setup view, with the
    // difficulties loaded; false when it did not load.
    bool show(const char* type, GameScreenController* controller, GameStateBase& game)
    {
        window_.reset();
        RoutePage::Contents contents;
        contents.screen = QString::fromLatin1(type);
        page_ = std::make_unique<RoutePage>(contents);
        page_->setController(controller);
        QString error;
        window_ =
            view_->showPage(type, page_.get(), QUrl::fromLocalFile(dir_.filePath("S.qml")), error);
        if (!window_) {
            error_ = error.toStdString();
            return false;
        }
        window_->resize(1280, 800);
        waitUntil([&] { return !game.isLoading(); });
        waitForNextFrame(window_.get());
        return true;
    }
    QQuickItem* shown(const char* name) const
    {
        return window_ ? testing::ViewScene::findShown(window_->contentItem(), name) : nullptr;
    }
    // Runs the loop until `done` holds (at most 10 s).
    template <class Done> static bool waitUntil(Done done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            2);
        return done();
    }
    GameScreenController::Deps deps()
    {
        return {.celebrations = celebrations_.service,
                .navigator = CelebrationService::Navigator::Shell,
                .timers = timers_,
                .translate = [](const QString& key) { return key; },
                .go = [](const QString&) {},
                .openLeaderboard = [] {}};
    }

private:
    QTemporaryDir dir_;
    PreferenceStore prefs_;
    ThemeProvider settings_;
    testing::FakeTimers timers_;
    testing::CelebrationClock celebrations_;
    BigCoverFacade facade_;
    std::unique_ptr<testing::ViewScene> view_;
    std::unique_ptr<MemoryGameProvider> memory_;
    std::unique_ptr<SlidingPuzzleProvider> puzzle_;
    std::unique_ptr<RoutePage> page_;
    std::unique_ptr<QQuickWindow> window_;
    std::string error_;
};

// The screen of `type` over a new controller of `game` and the first library, in its setup view
// with `difficulty` chosen; null, the benchmark skipped, when it does not show.
template <class Controller, class Game>
Controller* showGame(GameScene& scene, Game& game, const char* type, const char* difficulty,
                     benchmark::State& state)
{
    if (!useLibrary(0, state))
        return nullptr;
    auto* controller = new Controller(game, scene.deps());
    game.selectDifficulty(QString::fromLatin1(difficulty));
    if (!scene.show(type, controller, game)) {
        state.SkipWithError(scene.error().c_str());
        return nullptr;
    }
    return controller;
}

// The cover images under `item`.
void collectCovers(QQuickItem* item, QList<QQuickItem*>& covers)
{
    if (item->objectName() == QLatin1String("coverImage"))
        covers.append(item);
    for (QQuickItem* child : item->childItems())
        collectCovers(child, covers);
}

int loadedCovers(const QList<QQuickItem*>& covers)
{
    return int(std::count_if(covers.begin(), covers.end(), [](QQuickItem* cover) {
        return cover->property("status").toInt() == 2; // CoverImage.Ready
    }));
}

void BM_MemoryBoardWith30Covers(benchmark::State& state)
{
    GameScene scene;
    auto* controller =
        showGame<MemoryGameController>(scene, scene.memory(), "MemoryGameScreen", "master", state);
    if (!controller)
        return;
    double firstFrame = 0;
    int covers = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        controller->start();
        QQuickItem* board = nullptr;
        GameScene::waitUntil([&] {
            board = scene.shown("memoryBoard");
            return board && scene.memory().cards().size() == 30;
        });
        waitForNextFrame(scene.window());
        firstFrame += timer.nsecsElapsed() / 1e6;
        // Found once, so that waiting does not walk the scene over and over.
        QList<QQuickItem*> found;
        if (board)
            collectCovers(board, found);
        covers = int(found.size());
        int loaded = 0;
        const bool all = covers == 30 && GameScene::waitUntil([&] {
                             loaded = loadedCovers(found);
                             return loaded == 30;
                         });
        waitForNextFrame(scene.window());
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (!all) {
            state.SkipWithError(
                ("covers loaded: " + std::to_string(loaded) + " of " + std::to_string(covers))
                    .c_str());
            break;
        }
        scene.memory().resetToSetup();
        waitForNextFrame(scene.window());
    }
    state.counters["first_frame_ms"] =
        firstFrame / double(std::max<int64_t>(1, state.iterations()));
    state.counters["covers"] = covers;
}

// The puzzle screen with a "hard" deal from the big cover: the tiles show their windows.
bool puzzleShown(GameScene& scene)
{
    QQuickItem* picture = scene.shown("puzzlePicture");
    return scene.shown("puzzleTile_1") && picture &&
           picture->property("status").toInt() == 2; // CoverImage.Ready
}

void BM_PuzzleBoardFromBigCover(benchmark::State& state)
{
    double dealt = 0;
    double decoded = 0;
    GameScene scene;
    auto* controller = showGame<SlidingPuzzleController>(scene, scene.puzzle(),
                                                         "SlidingPuzzleScreen", "hard", state);
    if (!controller)
        return;
    const int decodesBefore = CoverImageLoader::instance().decodesStarted();
    for (auto _ : state) {
        // A cover not yet decoded, as at the first deal of a book.
        CoverImageLoader::instance().evictFromMemory(scene.coverFile());
        QElapsedTimer timer;
        timer.start();
        controller->start();
        GameScene::waitUntil([&] { return scene.shown("puzzleTile_1") != nullptr; });
        dealt += timer.nsecsElapsed() / 1e6;
        // Found once, so that waiting does not walk the scene over and over.
        QQuickItem* picture = scene.shown("puzzlePicture");
        const bool shown = picture && GameScene::waitUntil([&] {
                               return picture->property("status").toInt() == 2; // CoverImage.Ready
                           });
        decoded += timer.nsecsElapsed() / 1e6;
        waitForNextFrame(scene.window());
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (!shown) {
            state.SkipWithError("the board did not show its cover");
            break;
        }
        scene.puzzle().resetToSetup();
        waitForNextFrame(scene.window());
    }
    const double runs = double(std::max<int64_t>(1, state.iterations()));
    // From the play button: the tiles made, then the cover decoded.
    state.counters["tiles_made_ms"] = dealt / runs;
    state.counters["decoded_ms"] = decoded / runs;
    state.counters["decodes_per_board"] =
        double(CoverImageLoader::instance().decodesStarted() - decodesBefore) /
        double(std::max<int64_t>(1, state.iterations()));
}

void BM_PuzzleMoveToNextFrame(benchmark::State& state)
{
    GameScene scene;
    auto* controller = showGame<SlidingPuzzleController>(scene, scene.puzzle(),
                                                         "SlidingPuzzleScreen", "hard", state);
    if (!controller)
        return;
    controller->start();
    if (!GameScene::waitUntil([&] { return puzzleShown(scene); })) {
        state.SkipWithError("the board did not show its cover");
        return;
    }
    waitForNextFrame(scene.window());
    const int n = scene.puzzle().gridSize();
    for (auto _ : state) {
        // The tile left of the gap, else the one right of it: a move that never solves twice.
        const int gap = scene.puzzle().emptyIndex();
        const int cell = gap % n > 0 ? gap - 1 : gap + 1;
        QElapsedTimer timer;
        timer.start();
        const bool moved = controller->tap(cell);
        waitForNextFrame(scene.window());
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (!moved) {
            state.SkipWithError("the move was refused");
            break;
        }
        state.PauseTiming();
        // Past the 150 ms slide, so the next move starts from a board at rest.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 170)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
    }
}

// The decode alone, at the picture's width of a 5 × 5 board of 500.
void BM_DecodeBigCover(benchmark::State& state)
{
    QTemporaryDir dir;
    QImage big(2000, 3000, QImage::Format_RGB32);
    big.fill(QColor(30, 60, 160));
    const QString file = dir.filePath("big.jpg");
    big.save(file, "JPEG", 90);
    for (auto _ : state)
        benchmark::DoNotOptimize(CoverImageLoader::decode(file, {}, 488));
}

bench::StubPeers* stubs = nullptr;

void BM_RefreshOver50Peers(benchmark::State& state)
{
    if (!useLibrary(kPeersLibrary, state))
        return;
    std::size_t rows = 0;
    int worst = 0;
    for (auto _ : state) {
        stubs->resetCounts();
        rows = runInEventLoop(FfiService::instance().refreshMemoryLeaderboard()).size();
        worst = std::max(worst, stubs->maxInFlight());
        if (stubs->answered() != kStubPeers) {
            state.SkipWithError(
                ("answered: " + std::to_string(stubs->answered()) + " of 50").c_str());
            break;
        }
    }
    state.counters["rows"] = double(rows);
    state.counters["max_in_flight"] = worst;
    if (worst > 8)
        state.SkipWithError("more than 8 peers asked at once");
}

} // namespace

BENCHMARK(BM_MemoryDifficulties)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryMasterDeal)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PuzzleDifficulties)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PuzzleHardDeal)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryBoardWith30Covers)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PuzzleBoardFromBigCover)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PuzzleMoveToNextFrame)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBigCover)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshOver50Peers)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    bench::StubPeers* made = nullptr;
    std::unique_ptr<ImageServer> images;
    // A frame is drawn as soon as it is asked for: without this the platform holds each update
    // request back by 5 ms, which every frame figure would count.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    const int code = runQuickBenchmarks(argc, argv, [&] {
        if (sodium_init() < 0)
            std::exit(1);
        // The stub libraries listen on this machine, which the core refuses of a real peer.
        qputenv("VELLUMORA_ALLOW_LOOPBACK_PEERS", "1");
        AuthService::setStorage(std::make_shared<InMemorySecureStore>());
        std::filesystem::remove_all(benchFolder());
        std::filesystem::create_directories(benchFolder());
        images = std::make_unique<ImageServer>();
        made = new bench::StubPeers(kStubPeers, kStubAnswerMs);
        stubs = made;
        for (int kind = 0; kind < 3; ++kind)
            fillGameLibrary(kind, images->base());
        fillPeersLibrary(*made);
        try {
            native::NativeLib::instance().init();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "core not loaded: %s\n", e.what());
            std::exit(1);
        }
    });
    delete made;
    return code;
}
