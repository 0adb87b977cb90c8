// links: vellumora_ui vellumora_uiplugin Qt6::Quick PkgConfig::HTTPLIB
// The loans pages with a large address book (software rendering, offscreen), over a loopback
// server that answers the local API's contact and peer lists as the core does: 5,000 borrower
// contacts and 200 peers, 150 of them connected.
//   - the lend dialog: made, both lists loaded, and its first frame;
//   - the sale page's buyer sheet: from the buyer row's tap to the sheet's first frame;
//   - the contact page and the contact form: their first frame.
#include "app/ui/support/view_scene.h"
#include "data/repositories_impl/contact_repository_impl.h"
#include "loopback_server.h"
#include "no_settings_link.h"
#include "platform/in_memory_secure_store.h"
#include "providers/theme_provider.h"
#include "quick_bench_main.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/preference_store.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/snack_bar_host.h"
#include "ui/frame/route_page.h"
#include "ui/loans/add_contact_controller.h"
#include "ui/loans/contact_details_controller.h"
#include "ui/loans/loan_dialog_controller.h"
#include "ui/loans/record_sale_controller.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <memory>
#include <thread>

// In a static build nothing else refers to the plugin class, so the linker could drop it; this
// reference keeps it in, and with it the Vellumora.Ui module that the dialog's inline QML imports.
Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;
using nlohmann::ordered_json;

namespace {

constexpr int kContacts = 5000;
constexpr int kPeers = 200;

// The contact and peer lists of the local API, written once.
class AddressBookServer
{
public:
    // Both answers are turned into text here, before the server starts, so a request costs no JSON
    // building. From then on the strings are only read, which lets the handlers use them from the
    // server's threads without a lock.
    AddressBookServer()
    {
        ordered_json contacts = ordered_json::array();
        for (int i = 1; i <= kContacts; ++i)
            contacts.push_back({{"id", i},
                                {"type", "borrower"},
                                {"name", "Lecteur " + std::to_string(i)},
                                {"first_name", i % 3 ? "Camille" : ""},
                                {"email", "lecteur" + std::to_string(i) + "@example.org"},
                                {"phone", "06 12 34 56 78"},
                                {"city", "Lyon"},
                                {"is_active", true}});
        contactsBody_ = ordered_json({{"contacts", contacts}}).dump();
        ordered_json peers = ordered_json::array();
        // Every fourth peer is pending, which leaves 150 of the 200 connected.
        for (int i = 1; i <= kPeers; ++i)
            peers.push_back({{"id", i},
                             {"name", "Library " + std::to_string(i)},
                             {"display_name", "Bibliothèque " + std::to_string(i)},
                             {"url", "http://192.0.2.1:8000"},
                             {"status", "active"},
                             {"connection_status", i % 4 ? "connected" : "pending"}});
        peersBody_ = ordered_json({{"data", peers}}).dump();
        server_.routes().Get("/api/contacts",
                             [this](const httplib::Request&, httplib::Response& res) {
                                 res.set_content(contactsBody_, "application/json");
                             });
        server_.routes().Get("/api/peers", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(peersBody_, "application/json");
        });
        server_.start();
    }
    QString base() const { return server_.base(); }

private:
    std::string contactsBody_;
    std::string peersBody_;
    bench::LoopbackServer server_; // last: it stops before the answers go
};

// Built on the first call, which comes from the constructor of the first Scene and so before a
// timer runs. The later scenes share it, and it lives until the program ends.
AddressBookServer& server()
{
    static AddressBookServer instance;
    return instance;
}

QString key(const QString& k)
{
    return k;
}

// Settings, the views' engine, the API client in HTTP mode over the server, and a window per
// measured page.
class Scene
{
public:
    // The initialisers lean on the order in which the members are declared: the preferences need
    // the folder, the settings need the preferences, and the contacts need the API client. The
    // commerce preference is set before loadSettings() so that the load can find it.
    Scene()
        : prefs_(dir_.filePath("preferences.json")),
          settings_(prefs_, AppLocale{"en", "US"}, std::make_unique<bench::NoSettingsLink>()),
          api_(AuthService(), server().base()), contacts_(api_)
    {
        prefs_.set(QStringLiteral("commerceEnabled"), true);
        settings_.loadSettings();
        Theme::loadFonts();
        view_ = std::make_unique<testing::ViewScene>(settings_);
    }
    // The window goes before the page it shows, and both before the scene whose engine runs them.
    // Keep this order, and that of the members, if either is rearranged.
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
        // The timer starts before the old window and page are taken down, so from the second call
        // on their removal counts in the result. The window is dropped first because it still
        // shows the page that make_unique is about to replace. The controller was made by the
        // caller and its construction is not counted.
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
    // Shows the loan dialog over `controller` once it has loaded, in a window of its own.
    double showDialog(LoanDialogController* controller, QElapsedTimer& timer)
    {
        // Sleeps until the lists are in, as the application's loop does, leaving the processor
        // to the threads that do the work.
        if (controller->loading()) {
            // Entered only while the lists are still loading: had they finished already, no
            // further signal might come to end the loop. The signal can fire for other changes
            // too, hence the second look at loading() before quitting.
            QEventLoop loop;
            QObject::connect(controller, &LoanDialogController::changed, &loop, [&] {
                if (!controller->loading())
                    loop.quit();
            });
            loop.exec();
        }
        QQmlComponent component(view_->engine());
        // The address given after the text serves as its base for relative names; no file need
        // exist there. The text is compiled anew on each call, and that time is counted.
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
        // The controller is passed as an initial property so that it is in place when
        // Component.onCompleted opens the dialog; set afterwards, it would come too late. The cast
        // gives null both when creation fails and when the root is no window. The previous window
        // is destroyed only once the new one exists.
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

void BM_LendDialogLoadedAndShown(benchmark::State& state)
{
    Scene scene;
    int offered = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Made after the timer starts, unlike the controllers of the page benchmarks, since
        // fetching the contacts and peers is part of what is measured.
        auto* dialog =
            new LoanDialogController(scene.contacts(), [&scene] { return scene.api().getPeers(); });
        const double seconds = scene.showDialog(dialog, timer);
        if (seconds < 0) {
            state.SkipWithError(scene.error().c_str());
            break;
        }
        state.SetIterationTime(seconds);
        // Read before the delete below. The last pass's count ends up in the report, where lists
        // that came back short would show.
        offered = dialog->recipients()->count();
        delete dialog;
    }
    state.counters["recipients"] = offered;
}

// The page is shown once, outside the loop, and stays up; each pass opens the buyer sheet over it
// and closes it again, so the time to load the page is left out.
void BM_BuyerSheetOpens(benchmark::State& state)
{
    Scene scene;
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
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(sale->prompts(), &ViewPrompts::requested, &loop, &QEventLoop::quit);
        // The loop is the timer's context object, so a timer still pending when the pass ends is
        // dropped along with it and can't fire into a later pass.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit); // the sheet's check below reports it
        QElapsedTimer timer;
        timer.start();
        sale->pickBuyer();
        loop.exec();
        scene.nextFrame();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        // Looked up after the time is recorded, so that the search through the items is not
        // counted. The button proves that the sheet is on screen and is also the means of closing
        // it.
        QQuickItem* close =
            testing::ViewScene::findShown(scene.window()->contentItem(), "buyerSheetClose");
        if (!close) {
            state.SkipWithError("the buyer sheet did not show");
            break;
        }
        // Called by name because a QQuickItem pointer offers no clicked of its own. The frame
        // awaited next lets the page react before the following pass, outside the measured time.
        QMetaObject::invokeMethod(close, "clicked");
        scene.nextFrame();
    }
    state.counters["contacts"] = sale->buyers()->count();
}

// Each pass makes a new controller and has showPage build the page from scratch, so the figure is
// for a first display and not for a refresh.
void BM_ContactPageFirstFrame(benchmark::State& state)
{
    Scene scene;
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

// Works as the contact page benchmark does, with the form filled from an existing contact. The
// task handed to the controller ends at once without a value, so it adds no wait.
void BM_ContactFormFirstFrame(benchmark::State& state)
{
    Scene scene;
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

// With manual time the library counts just what SetIterationTime reports, leaving out the clean-up
// between passes. The number of passes is fixed, where it would otherwise be chosen to fill a
// minimum running time.
BENCHMARK(BM_LendDialogLoadedAndShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK(BM_BuyerSheetOpens)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_ContactPageFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ContactFormFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv)
{
    // Must come before the benchmarks run, since each Scene makes its own AuthService and the
    // storage is set for the class as a whole. Keeping it in memory leaves the system's credential
    // store untouched.
    AuthService::setStorage(std::make_shared<InMemorySecureStore>());
    return runQuickBenchmarks(argc, argv);
}
