// links: vellumora_ui vellumora_uiplugin native_lib_app_obj Qt6::Quick
// The games' leaderboards and the hangman deal over the real core (software rendering,
// offscreen), on one library of 100,000 books whose cached network board holds 10,000 rows per
// game, and 500 local hangman scores:
//   - the cached hangman board read over the bridge;
//   - opening the leaderboard sheet: the scores converted by the state, the sheet's lists built
//     and its first frame (the 500 scores are handed over as the core hands its top scores);
//   - a difficulty chip to the next frame, with the sheet open;
//   - the core's refresh, which rewrites the 10,000 rows of the board;
//   - a reload of the board as a push starts it, with the sheet open: the longest stall of the
//     interface's event loop while it runs ("stall_ms"; "changed_stall_ms" for the reloads whose
//     board changed in one row, "same_stall_ms" for those that brought the same board);
//   - a hangman deal and the difficulty list from the 100,000 books.
#include "app/ui/support/view_scene.h"
#include "core/store/database.h"
#include "fixtures/no_settings_link.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/run_to_end.h"
#include "fixtures/stall_meter.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "platform/timer_scheduler.h"
#include "providers/games/hangman_provider.h"
#include "providers/theme_provider.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/preference_store.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/games/leaderboard/leaderboard_sheet_controller.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <coroutine>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

constexpr int kBooks = 100'000;
constexpr int kBoardRows = 10'000;
constexpr int kScores = 500;

const char* const kLevels[] = {"easy", "medium", "hard"};

// The library file: the books, each game's cached board and the local hangman scores, written
// straight into the core's store.
void fillLibrary(const std::filesystem::path& file)
{
    auto db = core::store::Database::open(file);
    db->write([&](SQLite::Database& conn) {
        const std::string now = "2025-06-01T10:00:00.000Z";
        SQLite::Statement book(conn, "INSERT INTO books (title, author, shelf_position, "
                                     "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)");
        for (int i = 1; i <= kBooks; ++i) {
            book.bind(1, "The Book of Tides " + std::to_string(i));
            book.bind(2, "Author " + std::to_string(i % 5000));
            book.bind(3, i);
            book.bind(4, now);
            book.exec();
            book.reset();
        }
        SQLite::Statement row(conn, "INSERT INTO game_leaderboard_rows (game, position, "
                                    "player_name, score, difficulty, extra_text, is_self, "
                                    "fetched_at) VALUES (?1, ?2, ?3, ?4, ?5, '', ?6, ?7)");
        for (const char* game : {"hangman", "memory", "puzzle"}) {
            for (int i = 1; i <= kBoardRows; ++i) {
                row.bind(1, game);
                row.bind(2, i);
                row.bind(3, "Bibliothèque " + std::to_string(i));
                row.bind(4, 20000.0 - i);
                row.bind(5, kLevels[i % 3]);
                row.bind(6, i == 42 ? 1 : 0);
                row.bind(7, now);
                row.exec();
                row.reset();
            }
        }
        SQLite::Statement score(conn, "INSERT INTO game_scores (game, difficulty, time_seconds, "
                                      "errors, hints_used, won, score, played_at) VALUES "
                                      "('hangman', ?1, ?2, ?3, 0, 1, ?4, ?5)");
        for (int i = 1; i <= kScores; ++i) {
            score.bind(1, kLevels[i % 3]);
            score.bind(2, 30.0 + i % 200);
            score.bind(3, i % 6);
            score.bind(4, 2000.0 - i);
            score.bind(5, now);
            score.exec();
            score.reset();
        }
    });
}

std::filesystem::path libraryFile()
{
    return std::filesystem::temp_directory_path() / "vellumora-games-bench" / "library.db";
}

// A peer's score on the hangman board moves, as a push announces: the next reload brings a board
// that differs in one row.
void moveOneBoardScore(int step)
{
    SQLite::Database db(libraryFile().string(), SQLite::OPEN_READWRITE);
    db.setBusyTimeout(2000);
    SQLite::Statement update(db, "UPDATE game_leaderboard_rows SET score = ?1 "
                                 "WHERE game = 'hangman' AND position = 7");
    update.bind(1, 20000.0 - 7 + step % 2);
    update.exec();
}

bool openLibrary()
{
    AuthService::setStorage(std::make_shared<InMemorySecureStore>());
    try {
        native::NativeLib::instance().init();
        const auto file = libraryFile();
        std::filesystem::remove_all(file.parent_path());
        std::filesystem::create_directories(file.parent_path());
        fillLibrary(file);
        runToEnd(native::initBackend(file.string()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "core not opened: %s\n", e.what());
        return false;
    }
    return true;
}

QCoro::Task<bool> completed(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

// Runs a task without a value to its end, waiting as the application's loop does.
void runToCompletion(QCoro::Task<void> task)
{
    runInEventLoop(completed(std::move(task)));
}

// A task that never completes: what a core that does not answer gives.
QCoro::Task<void> neverAnswered()
{
    struct Never
    {
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<>) const {}
        void await_resume() const {}
    };
    co_await Never{};
}

// The core's facade, with the hangman top scores all 500 (the core lists its best 20) and a
// background rebuild that never answers, so that only what is measured runs.
class BenchFacade : public FfiService
{
public:
    std::vector<protocol::CoreHangmanScore> scores;

    QCoro::Task<std::vector<protocol::CoreHangmanScore>> getHangmanTopScores() override
    {
        std::vector<protocol::CoreHangmanScore> all = scores;
        co_return all;
    }
    QCoro::Task<std::vector<protocol::CoreHangmanLeaderboardEntry>>
    refreshHangmanLeaderboard() override
    {
        co_await neverAnswered();
        co_return std::vector<protocol::CoreHangmanLeaderboardEntry>();
    }
};

// Settings, the views' engine, the hangman state over the facade and the open sheet.
class SheetScene
{
public:
    SheetScene()
        : prefs_(dir_.filePath("preferences.json")),
          settings_(prefs_, AppLocale{"en", "US"}, std::make_unique<bench::NoSettingsLink>())
    {
        settings_.loadSettings();
        Theme::loadFonts();
        view_ = std::make_unique<testing::ViewScene>(settings_);
        for (int i = 0; i < kScores; ++i)
            facade_.scores.push_back({i + 1,
                                      kLevels[i % 3],
                                      31.5,
                                      i % 6,
                                      0,
                                      true,
                                      2000.0 - i,
                                      "2025-06-01T10:00:00.000Z",
                                      {}});
        game_ = std::make_unique<HangmanProvider>(facade_, prefs_,
                                                  GameStateBase::Deps{TimerScheduler::system()});
    }
    ~SheetScene()
    {
        window_.reset();
        sheet_.reset();
        view_.reset();
    }

    HangmanProvider& game() { return *game_; }
    QQuickWindow* window() const { return window_.get(); }
    LeaderboardSheetController* sheet() const { return sheet_.get(); }
    const std::string& error() const { return error_; }

    // What opening the sheet does: both lists loaded into the state, the sheet made and shown to
    // its first frame. False when the sheet did not load.
    bool open()
    {
        window_.reset();
        sheet_.reset();
        runToCompletion(game_->loadTopScores());
        runToCompletion(game_->loadNetworkLeaderboard());
        sheet_ = std::make_unique<LeaderboardSheetController>(
            *game_, LeaderboardSheetTexts::of(GameKind::hangman), snackBars_,
            [](const QString& key) { return key; });
        QString error;
        window_ = view_->showElement("LeaderboardSheet", sheet_.get(),
                                     QUrl::fromLocalFile(dir_.filePath("Sheet.qml")), error);
        if (!window_) {
            error_ = error.toStdString();
            return false;
        }
        window_->resize(400, 800);
        waitForNextFrame(window_.get());
        return true;
    }

private:
    QTemporaryDir dir_;
    PreferenceStore prefs_;
    ThemeProvider settings_;
    BenchFacade facade_;
    SnackBarHost snackBars_;
    std::unique_ptr<testing::ViewScene> view_;
    std::unique_ptr<HangmanProvider> game_;
    std::unique_ptr<LeaderboardSheetController> sheet_;
    std::unique_ptr<QQuickWindow> window_;
    std::string error_;
};

QQuickItem* shownNamed(QQuickItem* item, const char* name)
{
    return testing::ViewScene::findShown(item, name);
}

// Asks the core for a board over the bridge each iteration; counts the rows of the answer.
template <class AskBoard> void timeBoardCall(benchmark::State& state, AskBoard askBoard)
{
    std::size_t rows = 0;
    for (auto _ : state)
        rows = runInEventLoop(askBoard()).size();
    state.counters["rows"] = double(rows);
}

void BM_CachedBoardOverTheBridge(benchmark::State& state)
{
    timeBoardCall(state, [] { return FfiService::instance().getHangmanLeaderboard(); });
}

void BM_SheetOpensWithTheBoard(benchmark::State& state)
{
    SheetScene scene;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!scene.open()) {
            state.SkipWithError(scene.error().c_str());
            break;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["network_rows"] = double(scene.game().networkScores().size());
    state.counters["top_scores"] = double(scene.game().topScores().size());
}

void BM_DifficultyChipToNextFrame(benchmark::State& state)
{
    SheetScene scene;
    if (!scene.open()) {
        state.SkipWithError(scene.error().c_str());
        return;
    }
    bool hard = true;
    for (auto _ : state) {
        QQuickItem* chip = shownNamed(scene.window()->contentItem(),
                                      hard ? "leaderboardChip_hard" : "leaderboardChip_all");
        if (!chip) {
            state.SkipWithError("no chip");
            break;
        }
        QElapsedTimer timer;
        timer.start();
        QMetaObject::invokeMethod(chip, "clicked");
        waitForNextFrame(scene.window());
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        hard = !hard;
    }
}

void BM_CoreRefreshRewritesTheBoard(benchmark::State& state)
{
    timeBoardCall(state, [] { return FfiService::instance().refreshHangmanLeaderboard(); });
}

void BM_PushReloadWithTheSheetOpen(benchmark::State& state)
{
    SheetScene scene;
    if (!scene.open()) {
        state.SkipWithError(scene.error().c_str());
        return;
    }
    // Every other push comes with a board that changed in one row; the others bring the same
    // board again.
    double changedStall = 0;
    double sameStall = 0;
    std::vector<double> stalls;
    int step = 0;
    for (auto _ : state) {
        const bool changed = ++step % 2 == 0;
        if (changed) {
            state.PauseTiming();
            moveOneBoardScore(step / 2);
            state.ResumeTiming();
        }
        bench::StallMeter meter;
        QElapsedTimer timer;
        timer.start();
        // A push reloads the cached board; the background rebuild is already under way.
        runToCompletion(scene.game().loadNetworkLeaderboard());
        waitForNextFrame(scene.window());
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        double& stall = changed ? changedStall : sameStall;
        stall = std::max(stall, meter.longestMs());
        stalls.push_back(meter.longestMs());
    }
    // The longest stall, and the median of each reload's longest (a loaded machine adds its own).
    std::sort(stalls.begin(), stalls.end());
    state.counters["stall_ms"] = std::max(changedStall, sameStall);
    state.counters["median_stall_ms"] = stalls.empty() ? 0 : stalls[stalls.size() / 2];
    state.counters["changed_stall_ms"] = changedStall;
    state.counters["same_stall_ms"] = sameStall;
}

void BM_HangmanDeal(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            runInEventLoop(FfiService::instance().setupHangman(QStringLiteral("medium"), {})));
}

void BM_HangmanDifficulties(benchmark::State& state)
{
    std::size_t offered = 0;
    for (auto _ : state)
        offered = runInEventLoop(FfiService::instance().getHangmanDifficulties()).size();
    state.counters["difficulties"] = double(offered);
}

} // namespace

BENCHMARK(BM_CachedBoardOverTheBridge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetOpensWithTheBoard)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DifficultyChipToNextFrame)
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoreRefreshRewritesTheBoard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushReloadWithTheSheetOpen)
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HangmanDeal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HangmanDifficulties)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vellumora::preferFfmpegMediaBackend();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    if (!openLibrary())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
