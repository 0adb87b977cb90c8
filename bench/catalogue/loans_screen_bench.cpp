// links: vellumora_ui vellumora_uiplugin native_lib_app_obj vellumora_hub_service Qt6::Quick
// PkgConfig::HTTPLIB The loans screen over the real core in bridge mode and a real hub on loopback
// (in this process), on a library of 100k books with 10,000 loans (half of them returned), 2,000
// borrowed copies, 500 borrow requests of ten connected libraries and 20 hub borrow requests:
//   - keystroke: one keystroke in the lent tab's search (a word typed letter by letter, then
//     erased), the list filtered and shown again;
//   - month_options: the month filter's options that a fetch makes from the 10,000 loan dates;
//   - silent_fetch: one silent fetch from its start to the lists replaced, with the longest stall
//     of the interface's event loop meanwhile and the list resets it caused (none: the data did
//     not change);
//   - lent_first_frame: the page opened on the lent tab over a screen that has its lists, to its
//     first frame (software rendering, offscreen);
//   - fetch_parts: the reads of a fetch one after the other, each timed, for telling where the
//     fetch's time goes.
// A summary against the targets is printed at the end.

#include "app/ui/support/view_scene.h"
#include "fixtures/catalogue_fill.h"
#include "fixtures/no_settings_link.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/run_to_end.h"
#include "fixtures/stall_meter.h"

#include "data/repositories_impl/loan_repository_impl.h"
#include "hub/hub_server.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "platform/timer_scheduler.h"
#include "providers/hub_directory_provider.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/env_config.h"
#include "services/preference_store.h"
#include "src/native/api/core_loans.h"
#include "src/native/api/core_relay.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/route_page.h"
#include "ui/loans/lists/borrowed_copy_model.h"
#include "ui/loans/lists/lent_loan_model.h"
#include "ui/loans/lists/loan_rows_model.h"
#include "ui/loans/lists/loans_controller.h"
#include "utils/locale/date_display.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>
#include <QtQml/qqmlextensionplugin.h>

#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdio>
#include <filesystem>

// Times the loans screen against one shared World, built the first time a benchmark asks for it
// and kept until main's closing callback drops it. World puts the pieces up in dependency order:
// library file, core, local HTTP server, API service, hub, repository, view scene. A benchmark
// then takes a fresh LoansController from it, runs the event loop until the controller's fetch is
// over, and measures with its own QElapsedTimer so that setup stays out of the figures. Averages
// go to the benchmark counters; the four with a target are also left in g_figures, which the
// callback prints.
Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

// The borrowed copies take book ids 50,001 to 52,000 and the borrow requests ids up to 500, so a
// smaller kBooks must still cover both ranges.
constexpr int kBooks = 100'000;
constexpr int kBorrowed = 2000;
constexpr int kPeerRequests = 500;
// Together with kHubSent this gives the 20 hub requests; BM_FetchParts makes the same number of
// ISBN look-ups with a literal 20, which does not follow these constants.
constexpr int kHubReceived = 15;
constexpr int kHubSent = 5;

// Runs a task without a value to its end.
void finish(QCoro::Task<void> task)
{
    // The wrapper turns a task without a value into one that yields a dummy true, for runToEnd to
    // return. It takes the task as a parameter, not a capture, so the task is moved into the
    // coroutine's own frame and lives as long as the await on it. An exception in the task still
    // reaches the caller through co_await.
    runToEnd([](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)));
}

// Timers that never fire: the 30 s refresh stays out of the measurements.
struct NoTimers : TimerScheduler
{
    // The callback is dropped, so nothing is ever pending. That is why every start can hand out
    // the same id and cancel has nothing to do.
    Id start(std::chrono::milliseconds, std::function<void()>) override { return 1; }
    void cancel(Id) override {}
};

// The borrowed copies, the connected libraries and their requests, written beside the
// statistics library (100k books, 10,000 loans) in one transaction.
void fillLoansLibrary(const std::filesystem::path& file)
{
    // This has to come first: the rows below refer to library 1 and to book ids that it is
    // expected to have written.
    bench::fillStatisticsLibrary(file, kBooks);
    auto db = core::store::Database::open(file);
    db->write([&](SQLite::Database& conn) {
        // A fixed time instead of the clock keeps the rows the same from run to run.
        const std::string now = "2025-06-01T10:00:00.000Z";
        SQLite::Statement copy(
            conn, "INSERT INTO copies (book_id, library_id, status, acquisition_date, notes, "
                  "lender_display_name, borrow_due_date, created_at, updated_at) VALUES (?, 1, "
                  "'borrowed', ?, ?, ?, ?, ?, ?)");
        // Months stay within 1 to 12 and days within 1 to 28, so each date exists in the calendar.
        // For i = 5 the copy is acquired on 2025-06-06 and due on 2025-07-06.
        for (int i = 1; i <= kBorrowed; ++i) {
            char acquired[16];
            char due[16];
            std::snprintf(acquired, sizeof acquired, "2025-%02d-%02d", 1 + i % 12, 1 + i % 28);
            std::snprintf(due, sizeof due, "2025-%02d-%02d", 1 + (i + 1) % 12, 1 + i % 28);
            copy.bind(1, 50'000 + i);
            copy.bind(2, acquired);
            // Every third copy (666 of the 2,000) names its lender and due date only in the free
            // text of the notes; the others have empty notes and fill the two columns. The list
            // thus gets both kinds of row.
            copy.bind(3, i % 3 ? std::string() : "Emprunté de Léa jusqu'au " + std::string(due));
            // A bind with the index alone stores NULL. It cannot be left out, because resetting a
            // statement keeps its bindings and the row would inherit the lender of the copy before
            // it.
            if (i % 3)
                copy.bind(4, "Library " + std::to_string(i % 10));
            else
                copy.bind(4);
            if (i % 3)
                copy.bind(5, due);
            else
                copy.bind(5);
            copy.bind(6, now);
            copy.bind(7, now);
            copy.exec();
            // A statement that has run to its end must be reset before exec can run it for the
            // next row.
            copy.reset();
        }
        SQLite::Statement peer(conn, "INSERT INTO peers (name, url, status, connection_status, "
                                     "created_at, updated_at) VALUES (?, ?, 'active', "
                                     "'connected', ?, ?)");
        // The requests below refer to these peers by ids 1 to 10, so the count here and the
        // modulus there belong together.
        for (int p = 1; p <= 10; ++p) {
            peer.bind(1, "Library " + std::to_string(p));
            peer.bind(2, "http://127.0.0.9:" + std::to_string(9000 + p));
            peer.bind(3, now);
            peer.bind(4, now);
            peer.exec();
            peer.reset();
        }
        SQLite::Statement request(
            conn,
            "INSERT INTO peer_borrow_requests (direction, peer_id, remote_id, book_id, "
            "book_isbn, book_title, status, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, "
            "?, ?, ?)");
        const char* const statuses[] = {"pending", "accepted", "rejected", "pending"};
        for (int r = 1; r <= kPeerRequests; ++r) {
            // Every fifth request is outgoing, which gives 400 incoming and 100 outgoing ones.
            const bool incoming = r % 5 != 0;
            const std::string n = std::to_string(r);
            char when[32];
            std::snprintf(when, sizeof when, "2025-%02d-%02dT10:00:00Z", 1 + r % 6, 1 + r % 28);
            request.bind(1, incoming ? "incoming" : "outgoing");
            request.bind(2, 1 + r % 10);
            request.bind(3, r);
            // Only an incoming request points at a book of this library. An outgoing one stores
            // NULL, bound explicitly for the same reason as the lender above.
            if (incoming)
                request.bind(4, r);
            else
                request.bind(4);
            // Zeros pad the number to ten digits behind the prefix, 13 in all: request 17 gets
            // 9780000000017. The hub requests and the look-ups in BM_FetchParts build their ISBNs
            // the same way, so they meet these numbers.
            request.bind(5, "978" + std::string(10 - n.size(), '0') + n);
            request.bind(6, "The collected adventures, volume " + n);
            // Two of the four statuses are "pending", so half of the requests, 250, are still
            // open.
            request.bind(7, statuses[r % 4]);
            request.bind(8, when);
            request.bind(9, when);
            request.exec();
            request.reset();
        }
    });
}

struct Figures
{
    double keystrokeMs = 0, monthOptionsMs = 0, fetchMs = 0, fetchStallMs = 0, frameMs = 0;
    // Minus one means not measured. Zero is the target here, so it could not tell a good result
    // from a benchmark that a filter left out.
    int fetchResets = -1;
};
// Written by the keystroke, month, fetch and first-frame benchmarks, and read once by the callback
// in main. A repeated benchmark overwrites its earlier figures.
Figures g_figures;

// The library opened by the core, a hub holding this library and one that borrows from it and
// lends to it, the screen's services and the views' engine.
class World
{
public:
    // The order of the steps matters. The library file must be complete before the core opens it,
    // the server must run before its port can be passed on, and startHub needs both the core and
    // api_.
    World()
        : prefs_(dir_.filePath("preferences.json")),
          settings_(prefs_, AppLocale{"en", "US"}, std::make_unique<bench::NoSettingsLink>())
    {
        const auto folder = std::filesystem::temp_directory_path() / "vellumora-loans-bench";
        std::filesystem::create_directories(folder);
        const auto file = folder / "library.db";
        // The folder has a fixed name and may hold the library of an earlier run. Its -wal and
        // -shm files go with it, since they belong to the old database and must not lie beside the
        // new one.
        std::filesystem::remove(file);
        std::filesystem::remove(folder / "library.db-wal");
        std::filesystem::remove(folder / "library.db-shm");
        fillLoansLibrary(file);
        // The storage is set for the whole class, so it comes before the first AuthService is made
        // below. Tokens then stay in memory and the system's key store is left alone.
        AuthService::setStorage(std::make_shared<InMemorySecureStore>());
        runToEnd(native::initBackend(file.string()));
        // The port the server reports is needed to reach it over HTTP. If the start yields no
        // value the port stays 0 and construction goes on.
        const int port = runToEnd(FfiService::instance().startServer(0)).value_or(0);
        ApiService::setHttpPort(port);
        api_ = std::make_unique<ApiService>(AuthService(),
                                            QString::fromLatin1(ApiService::kFfiBaseUrl), true);
        startHub();
        // Written before loadSettings, so that the load below finds the network, lending and
        // borrowing switches on.
        prefs_.set(QStringLiteral("networkDiscoveryEnabled"), true);
        prefs_.set(QStringLiteral("canLendBooks"), true);
        prefs_.set(QStringLiteral("canBorrowBooks"), true);
        settings_.loadSettings();
        loans_ = std::make_unique<LoanRepositoryImpl>(*api_);
        Theme::loadFonts();
        scene_ = std::make_unique<testing::ViewScene>(settings_);
    }
    // The window goes before the page it shows, and both before the scene whose engine made them.
    // The hub provider goes before the server it talks to, while api_, which it was built on, is
    // still alive.
    ~World()
    {
        window_.reset();
        page_.reset();
        scene_.reset();
        hub_.reset();
        server_.reset();
    }

    // Makes a new controller on each call and hands it to the caller. It works on World's own
    // services, so it must be gone before World is. Texts come back as their keys, the two
    // callbacks after that do nothing, and timers_ keeps the periodic refresh from starting a
    // fetch during a measurement.
    std::unique_ptr<LoansController> screen(std::optional<QString> tab = {})
    {
        LoansController::Deps deps{settings_,
                                   *api_,
                                   *loans_,
                                   FfiService::instance(),
                                   hub_.get(),
                                   snackBars_,
                                   timers_,
                                   [](const QString& key) { return key; },
                                   [](QString, QVariant) {},
                                   [](QString) {},
                                   {},
                                   {},
                                   false};
        return std::make_unique<LoansController>(std::move(deps), tab, std::nullopt);
    }
    ApiService& api() { return *api_; }
    HubDirectoryProvider* hub() { return hub_.get(); }
    LoanRepository& loans() { return *loans_; }

    // Handles events in short slices and looks at the flag between them, because the fetch itself
    // advances on this event loop. It returns at once when no fetch is running, and otherwise only
    // when the fetch has ended.
    static void untilIdle(LoansController& screen)
    {
        while (screen.fetching())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            5);
    }

    // The page over `controller` (which it takes over) to its first frame; milliseconds.
    double showToFirstFrame(LoansController* controller)
    {
        // An earlier window is taken down before the clock starts, so its cost is not counted, and
        // before the assignment to page_ below destroys the page it was showing.
        window_.reset();
        QElapsedTimer clock;
        clock.start();
        RoutePage::Contents contents;
        contents.screen = QStringLiteral("LoansScreen");
        page_ = std::make_unique<RoutePage>(contents);
        page_->setController(controller);
        QString error;
        window_ = scene_->showPage("LoansScreen", page_.get(),
                                   QUrl::fromLocalFile(dir_.filePath("S.qml")), error);
        if (!window_) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            // A negative time tells the caller that the page did not load; BM_LentFirstFrame
            // checks for it.
            return -1;
        }
        QEventLoop loop;
        QObject::connect(window_.get(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        // Ends the wait if no frame comes. The result is then 5000 ms or more, not -1. The loop is
        // the timer's context, so a timer still pending when the frame arrives goes away with it.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        return double(clock.nsecsElapsed()) / 1e6;
    }
    void closePage()
    {
        window_.reset();
        page_.reset();
    }

private:
    // The hub, this library registered on it and lending, and another library with borrow
    // requests both ways.
    void startHub()
    {
        hub::HubServerOptions options;
        options.databasePath = dir_.filePath("hub.db").toStdString();
        server_ = std::make_unique<hub::HubServer>(std::move(options));
        // Port 0 lets the system choose a free port, which is why the address can only be put
        // together afterwards from server_->port().
        server_->bind("127.0.0.1", 0);
        server_->start();
        const std::string hubUrl = "http://127.0.0.1:" + std::to_string(server_->port());
        // The core and the Qt side each keep their own setting for the hub address, so both are
        // told, before the identity is made and the provider first contacts the hub.
        finish(native::setHubUrlFfi(hubUrl));
        EnvConfig::setValuesForTests({{"HUB_URL", QString::fromStdString(hubUrl)}});
        runToEnd(native::initIdentityFfi(
            QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()));
        HubDirectoryDependencies deps;
        deps.relayRetryDelayMs = 10;
        hub_ = std::make_unique<HubDirectoryProvider>(*api_, FfiService::instance(), prefs_,
                                                      std::move(deps));
        runToEnd(hub_->enableAndPublish(QStringLiteral("Moulin des Livres")));
        // A failed registration only prints a message and returns. The benchmarks still run, but
        // without the hub requests, so the fetch figures then cover less work.
        if (!hub_->config()) {
            std::fprintf(stderr, "the library did not register on the hub\n");
            return;
        }
        const std::string own = hub_->config()->nodeId().toStdString();
        // Registers the same node id again, now listed and open to borrowing from everyone. This
        // comes before the other library's requests, which name this node as their lender.
        HubRegistration lending;
        lending.nodeId = QString::fromStdString(own);
        lending.displayName = QStringLiteral("Moulin des Livres");
        lending.acceptFrom = QStringLiteral("everyone");
        lending.isListed = true;
        lending.allowBorrowing = true;
        runToEnd(hub_->registerLibrary(lending));

        // The other library exists only as plain HTTP calls. The hub answers its registration with
        // a write token, and its borrow requests must carry that token.
        httplib::Client client("127.0.0.1", server_->port());
        const nlohmann::json node = {
            {"node_id", "atelier"},       {"display_name", "Atelier du Livre"},
            {"book_count", 300},          {"is_listed", true},
            {"requires_approval", false}, {"accept_from", "everyone"},
            {"allow_borrowing", true}};
        const auto made = client.Post("/api/directory/nodes", node.dump(), "application/json");
        if (!made || made->status != 201) {
            std::fprintf(stderr, "the other library did not register on the hub\n");
            return;
        }
        const std::string token = nlohmann::json::parse(made->body).at("write_token");
        const httplib::Headers auth{{"Authorization", "Bearer " + token}};
        for (int i = 1; i <= kHubReceived; ++i) {
            const std::string n = std::to_string(i);
            const nlohmann::json body = {{"lender_node_id", own},
                                         {"isbn", "978" + std::string(10 - n.size(), '0') + n},
                                         {"book_title", "The collected adventures, volume " + n}};
            client.Post("/api/directory/nodes/atelier/borrow-requests", auth, body.dump(),
                        "application/json");
        }
        // In this direction our library is the borrower, so the requests go through its own
        // provider. Their ISBNs run from 9780000090001 to 9780000090005, away from those of the
        // peer requests.
        for (int i = 1; i <= kHubSent; ++i)
            runToEnd(hub_->createBorrowRequest(QStringLiteral("atelier"),
                                               QStringLiteral("97800000%1").arg(90000 + i),
                                               QStringLiteral("Atelier book %1").arg(i)));
    }

    // Declared first because members are built in this order and destroyed in reverse: the
    // preferences file and the hub's database lie in this folder, so it has to outlast their
    // users.
    QTemporaryDir dir_;
    PreferenceStore prefs_;
    ThemeProvider settings_;
    std::unique_ptr<hub::HubServer> server_;
    std::unique_ptr<ApiService> api_;
    std::unique_ptr<HubDirectoryProvider> hub_;
    std::unique_ptr<LoanRepository> loans_;
    SnackBarHost snackBars_;
    NoTimers timers_;
    std::unique_ptr<testing::ViewScene> scene_;
    std::unique_ptr<RoutePage> page_;
    std::unique_ptr<QQuickWindow> window_;
};

std::unique_ptr<World> g_world;

// Whichever benchmark runs first pays for building the World, before it starts its own clock.
World& world()
{
    if (!g_world)
        g_world = std::make_unique<World>();
    return *g_world;
}

void BM_Keystroke(benchmark::State& state)
{
    auto screen = world().screen(QStringLiteral("lent"));
    World::untilIdle(*screen);
    LentLoanModel& lent = *screen->lent();
    const QString word = QStringLiteral("reader 17");
    std::vector<QString> steps;
    // The nine letters give nine growing prefixes and then nine shrinking ones down to the empty
    // text, 18 steps in all. Each step differs from the one before, also where the cycle starts
    // over, so no round sets a text that is already there.
    for (qsizetype i = 1; i <= word.size(); ++i)
        steps.push_back(word.left(i));
    for (qsizetype i = word.size() - 1; i >= 0; --i)
        steps.push_back(word.left(i));
    std::size_t step = 0;
    double total = 0;
    int count = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        lent.setSearchText(steps[step++ % steps.size()]);
        benchmark::DoNotOptimize(lent.count());
        total += double(clock.nsecsElapsed()) / 1e6;
        ++count;
    }
    state.counters["rows"] = lent.total();
    state.counters["ms_per_keystroke"] = total / count;
    g_figures.keystrokeMs = total / count;
}

void BM_MonthOptions(benchmark::State& state)
{
    auto screen = world().screen(QStringLiteral("lent"));
    World::untilIdle(*screen);
    // The dates are copied out beforehand, so the loop times only finding the months and writing
    // their labels.
    std::vector<QString> dates;
    for (const LentLoanModel::Row& row : screen->lent()->rows())
        dates.push_back(row.loanDate);
    const QLocale locale(QStringLiteral("en_US"));
    double total = 0;
    int count = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const QStringList months = LoanTabModel::monthsOf(dates);
        QStringList labels;
        for (const QString& month : months)
            labels << DateDisplay::monthYearText(month, locale);
        benchmark::DoNotOptimize(labels.size());
        total += double(clock.nsecsElapsed()) / 1e6;
        ++count;
    }
    state.counters["dates"] = double(dates.size());
    state.counters["ms"] = total / count;
    g_figures.monthOptionsMs = total / count;
}

void BM_SilentFetch(benchmark::State& state)
{
    auto screen = world().screen();
    World::untilIdle(*screen);
    // Connected only after the first load, whose resets are expected and must not count. The
    // number adds up over all rounds, so a single reset in any of them shows in the summary.
    int resets = 0;
    for (QAbstractItemModel* model : std::initializer_list<QAbstractItemModel*>{
             screen->lent(), screen->borrowed(), screen->received(), screen->sent()})
        QObject::connect(model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    double total = 0;
    double stall = 0;
    int count = 0;
    for (auto _ : state) {
        // A new meter for each round keeps the time between rounds out of the stall. The worst
        // round is kept, while the fetch time is an average.
        bench::StallMeter meter;
        QElapsedTimer clock;
        clock.start();
        finish(screen->fetchAllData(true));
        total += double(clock.nsecsElapsed()) / 1e6;
        stall = std::max(stall, meter.longestMs());
        ++count;
    }
    state.counters["ms"] = total / count;
    state.counters["longestStallMs"] = stall;
    state.counters["resets"] = resets;
    state.counters["received"] = screen->received()->count();
    state.counters["loans"] = screen->lent()->total();
    state.counters["borrowed"] = screen->borrowed()->total();
    g_figures.fetchMs = total / count;
    g_figures.fetchStallMs = stall;
    g_figures.fetchResets = resets;
}

void BM_LentFirstFrame(benchmark::State& state)
{
    double total = 0;
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every round gets a new screen with its lists already loaded, made while timing is
        // paused. release() below then passes it to the page, which owns it until closePage.
        auto screen = world().screen(QStringLiteral("lent"));
        World::untilIdle(*screen);
        state.ResumeTiming();
        const double ms = world().showToFirstFrame(screen.release());
        if (ms < 0) {
            state.SkipWithError("the page did not load");
            // Leaving here keeps frameMs at 0, so the summary shows no average made from failed
            // rounds.
            return;
        }
        total += ms;
        ++count;
        state.PauseTiming();
        world().closePage();
        state.ResumeTiming();
    }
    state.counters["ms"] = total / count;
    g_figures.frameMs = total / count;
}

// The calls of one fetch one by one, for telling where its time goes.
void BM_FetchParts(benchmark::State& state)
{
    World& w = world();
    auto screen = w.screen();
    World::untilIdle(*screen);
    ApiService& api = w.api();
    for (auto _ : state) {
        QElapsedTimer clock;
        // Stores the time since the last lap and restarts the clock. The counter is assigned, not
        // added to, so the figures shown are those of the last round.
        const auto lap = [&clock](const char* name, benchmark::State& st) {
            st.counters[name] = double(clock.nsecsElapsed()) / 1e6;
            clock.restart();
        };
        clock.start();
        // A sync that fails is still timed, and the remaining reads go on.
        try {
            runToEnd(api.syncOutgoingRequests());
        } catch (...) {
        }
        lap("sync", state);
        runToEnd(api.getIncomingRequests());
        lap("incoming", state);
        runToEnd(api.getOutgoingRequests());
        lap("outgoing", state);
        runToEnd(api.getPendingPeers());
        lap("pending", state);
        finish(w.hub()->loadIncomingHubRequests());
        finish(w.hub()->loadOutgoingHubRequests());
        lap("hub", state);
        for (int i = 1; i <= 20; ++i)
            runToEnd(api.findBookByIsbn(QStringLiteral("97800000000%1").arg(i, 2, 10, QChar('0'))));
        lap("isbns", state);
        // The same loans are read at three levels: the core, the API service over it, and the
        // repository over that. The differences show what each layer adds.
        runToEnd(native::getAllLoans(std::nullopt));
        lap("loansCore", state);
        runToEnd(api.getLoans());
        lap("loansApi", state);
        runToEnd(w.loans().getLoans());
        lap("loans", state);
        runToEnd(api.getBorrowedCopies());
        lap("borrowed", state);
    }
}

// The lent list's rows made from a fetch's loans, on the event loop.
void BM_LentRows(benchmark::State& state)
{
    auto screen = world().screen(QStringLiteral("lent"));
    World::untilIdle(*screen);
    const QList<Loan> loans = runToEnd(world().loans().getLoans());
    double total = 0;
    int count = 0;
    for (auto _ : state) {
        // A new model each round makes this a first fill instead of an update. It is built before
        // the clock starts and destroyed after it is read.
        LentLoanModel model(QStringLiteral("all"));
        QElapsedTimer clock;
        clock.start();
        model.setLoans(loans, QDate::currentDate());
        total += double(clock.nsecsElapsed()) / 1e6;
        ++count;
    }
    state.counters["ms"] = total / count;
}

// Benchmarks run in the order they are registered. With a fixed number of iterations a function is
// not called again with growing counts, so its screen is loaded once, and the averages never
// divide by zero.
BENCHMARK(BM_LentRows)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FetchParts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_MonthOptions)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_SilentFetch)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LentFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // The callback prints the summary and then destroys the World explicitly, instead of leaving
    // its window, engine and servers to static destruction.
    return runCoreQuickBenchmarks(argc, argv, {}, [] {
        const Figures& f = g_figures;
        std::printf(
            "\nkeystroke %.2f ms (target 4); month options %.2f ms (target 2); silent fetch "
            "%.0f ms (target 300), longest stall %.1f ms (target 16), resets %d (target 0); "
            "lent tab first frame %.0f ms (target 100)\n",
            f.keystrokeMs, f.monthOptionsMs, f.fetchMs, f.fetchStallMs, f.fetchResets, f.frameMs);
        g_world.reset();
    });
}
