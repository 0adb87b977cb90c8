// links: vellumora_ui vellumora_uiplugin native_lib_app_obj Qt6::Quick
// A collection's page over the real core in bridge mode: a collection of 5,000 books in a
// catalogue of 100,000 (catalogue_fill.h).
//   - Load: the member books read, counted and put into the page's list model;
//   - FirstFrame: the page shown in a window (software rendering, offscreen) up to its first
//     frame, its list already loaded;
//   - Toggle: one switch of a book between owned and wanted, its update and its copies (up to the
//     message that says so; the page's reload after it is not counted);
//   - DeleteWithBooks: the collection deleted with its 5,000 books (each time a fresh one), with
//     the longest stall of the interface's event loop meanwhile.
// A summary against the targets is printed at the end. The core that serves the library is the
// one the application loads (VELLUMORA_CORE_DIR names its folder).

#include "app/ui/support/view_scene.h"
#include "catalogue/collection_bench_library.h"
#include "fixtures/no_settings_link.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/run_to_end.h"
#include "fixtures/stall_meter.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/collection_repository_impl.h"
#include "data/repositories_impl/copy_repository_impl.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/preference_store.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"
#include "ui/collections/detail/collection_detail_controller.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/route_page.h"
#include "ui/theme/theme.h"
#include "utils/async/detached.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

constexpr int kCatalogue = 100'000;
constexpr int kMembers = 5'000;
const std::string kCollectionId = "bench-collection";

struct Figures
{
    double loadMs = 0, frameMs = 0, toggleMs = 0, deleteMs = 0, deleteStallMs = 0;
};
Figures g_figures;

// A collection `id` of the books `first` to `first + count - 1`, written beside the core.
void addCollection(const std::filesystem::path& file, const std::string& id, int first, int count)
{
    auto db = core::store::Database::open(file);
    db->write([&](SQLite::Database& conn) {
        SQLite::Statement collection(conn, "INSERT INTO collections (id, name, description, "
                                           "source, created_at, updated_at) VALUES (?, ?, ?, "
                                           "'manual', '2024-01-01T10:00:00.000Z', "
                                           "'2024-01-01T10:00:00.000Z')");
        collection.bind(1, id);
        collection.bind(2, "Adventures " + id);
        collection.bind(3, "Every volume of the collected adventures");
        collection.exec();
        bench::addMembers(conn, id, first, count);
    });
}

// `count` more books at the end of the catalogue; answers the first one's id.
int addBooks(const std::filesystem::path& file, int count)
{
    auto db = core::store::Database::open(file);
    return db->write([&](SQLite::Database& conn) {
        SQLite::Statement last(conn, "SELECT ifnull(max(shelf_position), 0) FROM books");
        last.executeStep();
        const int position = last.getColumn(0).getInt();
        SQLite::Statement insert(conn, "INSERT INTO books (title, author, shelf_position, "
                                       "created_at, updated_at, owned, private, added_at) VALUES "
                                       "(?, 'Someone', ?, '2024-01-01T10:00:00.000Z', "
                                       "'2024-01-01T10:00:00.000Z', 1, 0, "
                                       "'2024-01-01T10:00:00.000Z')");
        int first = 0;
        for (int i = 0; i < count; ++i) {
            insert.bind(1, "A book to delete " + std::to_string(i));
            insert.bind(2, position + 1 + i);
            insert.exec();
            insert.reset();
            if (i == 0)
                first = int(conn.getLastInsertRowid());
        }
        return first;
    });
}

class World : public bench::CollectionBenchLibrary
{
public:
    World()
        : CollectionBenchLibrary("vellumora-collection-bench", kCatalogue,
                                 [](const std::filesystem::path& file) {
                                     addCollection(file, kCollectionId, 1, kMembers);
                                 })
    {
        copies_ = std::make_unique<CopyRepositoryImpl>(*api_);
        scene_ = std::make_unique<testing::ViewScene>(settings_);
    }
    ~World()
    {
        window_.reset();
        page_.reset();
        scene_.reset();
    }

    const std::filesystem::path& file() const { return file_; }

    // A page of the collection, not loaded yet; its questions are answered yes at once.
    std::unique_ptr<CollectionDetailController> controller(const std::string& id)
    {
        Collection::Fields fields;
        fields.id = QString::fromStdString(id);
        fields.name = QStringLiteral("Adventures");
        fields.description = QStringLiteral("Every volume of the collected adventures");
        auto page = std::make_unique<CollectionDetailController>(
            Collection(fields),
            CollectionDetailController::Services{
                *collections_,
                *books_,
                *copies_,
                *api_,
                settings_,
                snacks_,
                [](Collection) -> QCoro::Task<ShareSheet::Outcome> {
                    co_return ShareSheet::Outcome::Dismissed;
                },
                [] {},
                [](QString, QVariant) -> QCoro::Task<QVariant> { co_return QVariant(); },
                [](QVariant) {},
            });
        ViewPrompts* prompts = page->prompts();
        QObject::connect(
            prompts, &ViewPrompts::requested, prompts,
            [prompts](int serial, const QString&, const QVariantMap&) {
                QTimer::singleShot(0, prompts,
                                   [prompts, serial] { prompts->answer(serial, true); });
            },
            Qt::QueuedConnection);
        return page;
    }

    SnackBarHost& snacks() { return snacks_; }

    // The page of `controller` in a 400 × 900 window, up to its first frame; milliseconds.
    double showMs(std::unique_ptr<CollectionDetailController> controller)
    {
        window_.reset();
        page_.reset();
        QElapsedTimer clock;
        clock.start();
        RoutePage::Contents contents;
        contents.screen = QStringLiteral("CollectionDetailScreen");
        page_ = std::make_unique<RoutePage>(contents);
        page_->setController(controller.release());
        QString error;
        window_ = scene_->showPage("CollectionDetailScreen", page_.get(),
                                   QUrl::fromLocalFile(dir_.filePath("Scene.qml")), error);
        if (!window_) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return -1;
        }
        window_->resize(400, 900);
        QEventLoop loop;
        QObject::connect(window_.get(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        return double(clock.nsecsElapsed()) / 1e6;
    }

private:
    std::unique_ptr<CopyRepository> copies_;
    std::unique_ptr<testing::ViewScene> scene_;
    std::unique_ptr<RoutePage> page_;
    std::unique_ptr<QQuickWindow> window_;
};

// Runs the page's load to its end, as the application waits for it.
void loadPage(CollectionDetailController& page)
{
    runInEventLoop([](CollectionDetailController* p) -> QCoro::Task<bool> {
        co_await p->refreshNow();
        co_return true;
    }(&page));
}

World& world()
{
    return bench::sharedWorld<World>();
}

void load(benchmark::State& state)
{
    World& w = world();
    double total = 0;
    for (auto _ : state) {
        auto page = w.controller(kCollectionId);
        QElapsedTimer clock;
        clock.start();
        loadPage(*page);
        total += double(clock.nsecsElapsed()) / 1e6;
        if (page->bookCount() != kMembers)
            state.SkipWithError("wrong number of books");
        benchmark::DoNotOptimize(page->ownedCount());
    }
    g_figures.loadMs = total / double(state.iterations());
}

void firstFrame(benchmark::State& state)
{
    World& w = world();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = w.controller(kCollectionId);
        loadPage(*page);
        state.ResumeTiming();
        const double ms = w.showMs(std::move(page));
        if (ms < 0) {
            state.SkipWithError("the page did not load");
            return;
        }
        total += ms;
    }
    g_figures.frameMs = total / double(state.iterations());
}

// From the switch to its message: the update and the copies, not the reload that follows.
void toggle(benchmark::State& state)
{
    World& w = world();
    auto page = w.controller(kCollectionId);
    loadPage(*page);
    double total = 0;
    for (auto _ : state) {
        const std::int64_t bookId = page->books()->books().first().bookId();
        QElapsedTimer clock;
        clock.start();
        double ms = -1;
        QEventLoop said;
        const auto done = QObject::connect(&w.snacks(), &SnackBarHost::changed, [&] {
            if (ms < 0 && w.snacks().showing()) {
                ms = double(clock.nsecsElapsed()) / 1e6;
                said.quit();
            }
        });
        runDetached(page->toggleOwnedNow(bookId));
        if (ms < 0)
            said.exec();
        QObject::disconnect(done);
        total += ms;
        if (w.snacks().kind() != QLatin1String("success"))
            state.SkipWithError(qPrintable(w.snacks().message()));
        w.snacks().hide();
        state.PauseTiming();
        // The reload after it, before the next switch.
        while (page->busy())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        loadPage(*page);
        state.ResumeTiming();
    }
    g_figures.toggleMs = total / double(state.iterations());
}

void deleteWithBooks(benchmark::State& state)
{
    World& w = world();
    double total = 0;
    double stall = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string id = "doomed-" + std::to_string(++round);
        const int first = addBooks(w.file(), kMembers);
        addCollection(w.file(), id, first, kMembers);
        auto page = w.controller(id);
        state.ResumeTiming();
        bench::StallMeter meter;
        QElapsedTimer clock;
        clock.start();
        runInEventLoop([](CollectionDetailController* p) -> QCoro::Task<bool> {
            co_await p->deleteCollectionNow();
            co_return true;
        }(page.get()));
        total += double(clock.nsecsElapsed()) / 1e6;
        stall = std::max(stall, meter.longestMs());
        if (w.snacks().showing() && w.snacks().kind() == QLatin1String("error"))
            state.SkipWithError(qPrintable(w.snacks().message()));
    }
    g_figures.deleteMs = total / double(state.iterations());
    g_figures.deleteStallMs = stall;
    state.counters["longestStallMs"] = stall;
}

void registerAll()
{
    registerTimed("Load", load, 5);
    registerTimed("FirstFrame", firstFrame, 3);
    registerTimed("Toggle", toggle, 10);
    registerTimed("DeleteWithBooks", deleteWithBooks, 3);
}

void printSummary()
{
    std::printf("\n%d members of %d books: load %.1f ms (target 100); first frame %.1f ms "
                "(target 150); toggle %.1f ms (target 30); delete with books %.0f ms (target "
                "2000), longest stall %.1f ms (target 16)\n",
                kMembers, kCatalogue, g_figures.loadMs, g_figures.frameMs, g_figures.toggleMs,
                g_figures.deleteMs, g_figures.deleteStallMs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    return bench::runCollectionBenchmarks<World>(argc, argv, registerAll, printSummary);
}
