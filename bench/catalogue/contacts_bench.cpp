// links: vellumora_ui vellumora_uiplugin native_lib_app_obj Qt6::Quick
// The loans pages with a large address book over the real core (software rendering, offscreen):
// a library of 5,000 borrower contacts and 200 peers, 150 of them connected, read in each mode
// of the API client (bridge: the core's calls; http: the core's local HTTP API).
//   - the lend dialog: made, both lists loaded, and its first frame ("load_ms": the lists alone);
//   - the sale page's buyer sheet: from the buyer row's tap to the sheet's first frame
//     ("load_ms": until the contacts are in);
//   - the contact page and the contact form: their first frame.
#include "app/ui/support/view_scene.h"
#include "core/store/database.h"
#include "data/repositories_impl/contact_repository_impl.h"
#include "fixtures/no_settings_link.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/run_to_end.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/preference_store.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/route_page.h"
#include "ui/loans/borrow_sale/record_sale_controller.h"
#include "ui/loans/contacts/add_contact_controller.h"
#include "ui/loans/contacts/contact_details_controller.h"
#include "ui/loans/lists/loan_dialog_controller.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

constexpr int kContacts = 5000;
constexpr int kPeers = 200;

// Runs `insert` for the rows 1 … `count`, `bind(row)` binding each row's values first.
template <class Bind> void insertRows(SQLite::Statement& insert, int count, Bind bind)
{
    for (int row = 1; row <= count; ++row) {
        bind(row);
        insert.exec();
        insert.reset();
    }
}

// A new library file holding the address book, written straight into the core's store.
void fillAddressBook(const std::filesystem::path& file)
{
    auto db = core::store::Database::open(file);
    db->write([&](SQLite::Database& conn) {
        const std::string now = "2025-06-01T10:00:00.000Z";
        SQLite::Statement contact(
            conn, "INSERT INTO contacts (contact_type, name, first_name, email, phone, city, "
                  "created_at, updated_at) VALUES ('borrower', ?1, ?2, ?3, '06 12 34 56 78', "
                  "'Lyon', ?4, ?4)");
        insertRows(contact, kContacts, [&](int i) {
            contact.bind(1, "Lecteur " + std::to_string(i));
            contact.bind(2, i % 3 ? "Camille" : "");
            contact.bind(3, "lecteur" + std::to_string(i) + "@example.org");
            contact.bind(4, now);
        });
        SQLite::Statement peer(
            conn, "INSERT INTO peers (name, url, status, connection_status, display_name, "
                  "created_at, updated_at) VALUES (?1, 'http://192.0.2.1:8000', 'active', ?2, ?3, "
                  "?4, ?4)");
        insertRows(peer, kPeers, [&](int i) {
            peer.bind(1, "Library " + std::to_string(i));
            peer.bind(2, i % 4 ? "connected" : "pending");
            peer.bind(3, "Bibliothèque " + std::to_string(i));
            peer.bind(4, now);
        });
    });
}

// The library opened by the core of this build, with its local HTTP API on a free port; false,
// said on stderr, when the core cannot be loaded.
bool openAddressBook()
{
    AuthService::setStorage(std::make_shared<InMemorySecureStore>());
    try {
        native::NativeLib::instance().init();
        const auto folder = std::filesystem::temp_directory_path() / "vellumora-contacts-bench";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const auto file = folder / "library.db";
        fillAddressBook(file);
        runToEnd(native::initBackend(file.string()));
        const int port = runToEnd(FfiService::instance().startServer(0)).value_or(0);
        if (!port)
            throw std::runtime_error("the local API did not start");
        ApiService::setHttpPort(port);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "core not opened: %s\n", e.what());
        return false;
    }
    return true;
}

QString key(const QString& k)
{
    return k;
}

// Waits, sleeping as the application's loop does, until `done` holds after a `signal` of
// `sender` (at most 10 s).
template <class Sender, class Signal, class Done>
void waitUntil(Sender* sender, Signal signal, Done done)
{
    if (done())
        return;
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
}

// How many items below `item` carry an object name starting with `prefix`: the delegates a view
// made, which stay a screenful however long the list.
int itemsNamed(QQuickItem* item, const QString& prefix)
{
    int count = item->objectName().startsWith(prefix) ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        count += itemsNamed(child, prefix);
    return count;
}

bool bridge(const benchmark::State& state)
{
    return state.range(0) == 0;
}

// Settings, the views' engine, the API client in the benchmark's mode (range 0: bridge, 1: http)
// and a window per measured page.
class Scene
{
public:
    explicit Scene(const benchmark::State& state)
        : prefs_(dir_.filePath("preferences.json")),
          settings_(prefs_, AppLocale{"en", "US"}, std::make_unique<bench::NoSettingsLink>()),
          api_(AuthService(),
               bridge(state) ? QString::fromLatin1(ApiService::kFfiBaseUrl)
                             : QStringLiteral("http://127.0.0.1:%1").arg(ApiService::httpPort()),
               bridge(state)),
          contacts_(api_)
    {
        prefs_.set(QStringLiteral("commerceEnabled"), true);
        settings_.loadSettings();
        Theme::loadFonts();
        view_ = std::make_unique<testing::ViewScene>(settings_);
    }
    ~Scene()
    {
        window_.reset();
        page_.reset();
        view_.reset();
    }

    ThemeProvider& settings() { return settings_; }
    ApiService& api() { return api_; }
    ContactRepository& contacts() { return contacts_; }
    SnackBarHost& snackBars() { return snackBars_; }
    const std::string& error() const { return error_; }
    QQuickWindow* window() const { return window_.get(); }

    // Shows `screen` over `controller` and waits for its first frame; the seconds it took, or
    // a negative number when the page did not load.
    double showPage(const char* screen, QObject* controller)
    {
        QElapsedTimer timer;
        timer.start();
        window_.reset();
        RoutePage::Contents contents;
        contents.screen = QString::fromLatin1(screen);
        page_ = std::make_unique<RoutePage>(contents);
        page_->setController(controller);
        QString error;
        window_ = view_->showPage(screen, page_.get(), QUrl::fromLocalFile(dir_.filePath("S.qml")),
                                  error);
        if (!window_) {
            error_ = error.toStdString();
            return -1;
        }
        nextFrame();
        return timer.nsecsElapsed() / 1e9;
    }
    // Shows the loan dialog over `controller` once it has loaded, in a window of its own; the
    // seconds since `timer` started, or a negative number when it did not load. `loaded` gets
    // the seconds until the lists were in.
    double showDialog(LoanDialogController* controller, QElapsedTimer& timer, double& loaded)
    {
        waitUntil(controller, &LoanDialogController::changed,
                  [controller] { return !controller->loading(); });
        loaded = timer.nsecsElapsed() / 1e9;
        if (controller->loading()) {
            error_ = "the lists did not load";
            return -1;
        }
        QQmlComponent component(view_->engine());
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            import Vellumora.Ui
            ApplicationWindow {
                width: 1280; height: 800; visible: true
                property LoanDialogController dialogState
                LoanDialog { controller: dialogState; Component.onCompleted: open() }
            })",
                          QUrl::fromLocalFile(dir_.filePath("D.qml")));
        window_.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
            {{"dialogState", QVariant::fromValue(controller)}})));
        if (!window_) {
            error_ = component.errorString().toStdString();
            return -1;
        }
        nextFrame();
        return timer.nsecsElapsed() / 1e9;
    }
    void nextFrame() { waitForNextFrame(window_.get()); }

private:
    QTemporaryDir dir_;
    PreferenceStore prefs_;
    ThemeProvider settings_;
    ApiService api_;
    ContactRepositoryImpl contacts_;
    SnackBarHost snackBars_;
    std::unique_ptr<testing::ViewScene> view_;
    std::unique_ptr<RoutePage> page_;
    std::unique_ptr<QQuickWindow> window_;
    std::string error_;
};

Contact sampleContact()
{
    return Contact(Contact::Fields{.id = 1,
                                   .name = "Curie",
                                   .firstName = "Marie",
                                   .email = "marie@example.org",
                                   .phone = "06 12 34 56 78",
                                   .streetAddress = "4 quai Claude Bernard",
                                   .postalCode = "69007",
                                   .city = "Lyon",
                                   .country = "France",
                                   .notes = "Prefers mornings"});
}

// The mean seconds to the lists and the slowest iteration, as counters beside the mean time.
struct Spread
{
    double loaded = 0;
    double slowest = 0;
    void add(double loadedSeconds, double seconds)
    {
        loaded += loadedSeconds;
        slowest = std::max(slowest, seconds);
    }
    void report(benchmark::State& state) const
    {
        const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
        state.counters["load_ms"] = loaded / n * 1e3;
        state.counters["slowest_ms"] = slowest * 1e3;
    }
};

void BM_LendDialogLoadedAndShown(benchmark::State& state)
{
    state.SetLabel(bridge(state) ? "bridge" : "http");
    Scene scene(state);
    int offered = 0;
    Spread spread;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto* dialog =
            new LoanDialogController(scene.contacts(), [&scene] { return scene.api().getPeers(); });
        double loaded = 0;
        const double seconds = scene.showDialog(dialog, timer, loaded);
        if (seconds < 0) {
            state.SkipWithError(scene.error().c_str());
            break;
        }
        state.SetIterationTime(seconds);
        spread.add(loaded, seconds);
        offered = dialog->recipients()->count();
        delete dialog;
    }
    spread.report(state);
    state.counters["recipients"] = offered;
}

void BM_BuyerSheetOpens(benchmark::State& state)
{
    state.SetLabel(bridge(state) ? "bridge" : "http");
    Scene scene(state);
    Copy::Fields copy;
    copy.id = 1;
    copy.price = 12.5;
    auto* sale = new RecordSaleController(
        RecordSaleController::Deps{scene.api(), scene.settings(), scene.snackBars(), key,
                                   [](QVariant) {}, [] {}, [] { return QDate::currentDate(); }},
        Copy(copy), std::nullopt);
    if (scene.showPage("RecordSaleScreen", sale) < 0) {
        state.SkipWithError(scene.error().c_str());
        return;
    }
    Spread spread;
    int delegates = 0;
    for (auto _ : state) {
        bool asked = false;
        const auto connection =
            QObject::connect(sale->prompts(), &ViewPrompts::requested, [&] { asked = true; });
        QElapsedTimer timer;
        timer.start();
        sale->pickBuyer();
        // The sheet's check below reports a request that never came.
        waitUntil(sale->prompts(), &ViewPrompts::requested, [&] { return asked; });
        QObject::disconnect(connection);
        const double loaded = timer.nsecsElapsed() / 1e9;
        scene.nextFrame();
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        spread.add(loaded, seconds);
        QQuickItem* close =
            testing::ViewScene::findShown(scene.window()->contentItem(), "buyerSheetClose");
        if (!close) {
            state.SkipWithError("the buyer sheet did not show");
            break;
        }
        delegates = itemsNamed(scene.window()->contentItem(), QStringLiteral("buyer_"));
        QMetaObject::invokeMethod(close, "clicked");
        scene.nextFrame();
    }
    spread.report(state);
    state.counters["contacts"] = sale->buyers()->count();
    state.counters["delegates"] = delegates;
}

void BM_ContactPageFirstFrame(benchmark::State& state)
{
    Scene scene(state);
    for (auto _ : state) {
        auto* details = new ContactDetailsController(
            ContactDetailsController::Deps{
                scene.contacts(), scene.settings(), key,
                [](QString, QVariantMap) -> QCoro::Task<QVariant> { co_return QVariant(); }, [] {}},
            sampleContact());
        const double seconds = scene.showPage("ContactDetailsScreen", details);
        if (seconds < 0) {
            state.SkipWithError(scene.error().c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_ContactFormFirstFrame(benchmark::State& state)
{
    Scene scene(state);
    for (auto _ : state) {
        auto* form = new AddContactController(
            AddContactController::Deps{
                scene.contacts(),
                []() -> QCoro::Task<std::optional<qint64>> { co_return std::nullopt; },
                scene.snackBars(), key, [](QVariant) {}},
            sampleContact());
        const double seconds = scene.showPage("AddContactScreen", form);
        if (seconds < 0) {
            state.SkipWithError(scene.error().c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
}

} // namespace

// Range 0: the API client's mode (0 bridge, 1 http).
BENCHMARK(BM_LendDialogLoadedAndShown)
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK(BM_BuyerSheetOpens)
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK(BM_ContactPageFirstFrame)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_ContactFormFirstFrame)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    if (!openAddressBook())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
