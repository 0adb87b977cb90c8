/*
 * Takes an installation over from its core program for the life of one DeviceApp: the constructor
 * stops the program and loads the core in this process on the same database, and the destructor
 * unloads it and restarts the program. Between the two, awaitTask turns the asynchronous native
 * and page calls into blocking ones. The devices page and the review page are built on first use
 * and share one sync provider and one snack bar host. The archive functions open such an app for a
 * single call.
 */
#include "support/device_app.h"

#include "support/build_tree.h"

#include "app/support/await_task.h"
#include "app/support/fake_timers.h"
#include "app/support/loaded_settings.h"
#include "platform/device_info.h"
#include "services/api/api_service.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "src/native/api/core_backup.h"
#include "src/native/api/core_devices.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"
#include "ui/devices/pairing/device_pairing_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <stdexcept>

namespace vellumora::scenarios {

namespace {

const AppLocale& english()
{
    static const AppLocale locale{QStringLiteral("en"), {}};
    return locale;
}

QString inEnglish(const QString& key)
{
    return TranslationService::translate(english(), key);
}

// Fixed answers for the pairing controller, so that the page does not depend on the machine the
// test runs on.
class ThisMachine : public DeviceInfo
{
public:
    QString hostName() const override { return QStringLiteral("This machine"); }
    QString machineId() const override { return {}; }
    QString productName() const override { return {}; }
    Package package() const override { return {}; }
};

} // namespace

// Keeps together the objects the pairing controller is given. Members are destroyed in reverse
// order, so the controller, declared last, goes first; prefs stands before settings because the
// settings are loaded from it.
struct DeviceApp::DevicesPage
{
    explicit DevicesPage(const std::filesystem::path& folder)
        : prefs(QString::fromStdString((folder / "application-settings.json").string())),
          settings(testing::loadedSettings(prefs))
    {
    }

    PreferenceStore prefs;
    std::unique_ptr<ThemeProvider> settings;
    testing::FakeTimers timers;
    ThisMachine machine;
    std::unique_ptr<DevicePairingController> controller;
};

DeviceApp::DeviceApp(Installation& on) : on_(on)
{
    // The program must end first, as the core loaded below opens the same database file.
    on_.stop();
    qputenv("VELLUMORA_ALLOW_LOOPBACK_PEERS", "1");
    qputenv(native::kCoreDirEnv, QByteArray::fromStdString((testing::buildDir() / "bin").string()));
    native::NativeLib::instance().resetForTests();
    native::NativeLib::instance().init();
    testing::awaitTask(native::initBackend(on_.databaseFile().string()));
    testing::awaitTask(native::initIdentityFfi(on_.libraryUuid()));
    testing::awaitTask(native::updateLibraryNameFfi(on_.name()));
    // The initialiser of a static runs once, so the first DeviceApp in the process loads the
    // translations and later ones reuse them.
    static const bool translated = [] {
        testing::awaitTask(TranslationService::loadTranslations());
        return true;
    }();
    (void)translated;
    snackBars_ = std::make_unique<SnackBarHost>();
    QObject::connect(snackBars_.get(), &SnackBarHost::changed, [this] {
        // The signal may come again while the same snack bar is showing. Comparing serials records
        // it once: two signals with serial 3 add one message.
        if (snackBars_->showing() && snackBars_->serial() != lastSerial_) {
            lastSerial_ = snackBars_->serial();
            messages.append(snackBars_->kind() + ": " + snackBars_->message());
        }
    });
    sync_ = std::make_unique<DeviceSyncProvider>();
}

DeviceApp::~DeviceApp()
{
    // Pages go before the provider and the snack bars they use, and all of these before the core
    // is unloaded. Member order alone would destroy devicesPage_ last, after sync_. The program
    // restarts only when this process has let go of the core.
    devicesPage_.reset();
    review_.reset();
    sync_.reset();
    snackBars_.reset();
    native::NativeLib::instance().resetForTests();
    on_.restart();
}

std::uint32_t DeviceApp::backfill()
{
    return testing::awaitTask(native::deviceSyncBackfill());
}

std::vector<LinkedDeviceRow> DeviceApp::devicesPage()
{
    if (!devicesPage_) {
        devicesPage_ = std::make_unique<DevicesPage>(on_.folder());
        auto& page = *devicesPage_;
        // Discovery reports success with no peers, and waiting and navigation finish at once, so
        // the page neither searches nor sleeps; sendPairingCode is the application's own. The UUID
        // is copied when the page is first built, so a later adoptLibrary() does not reach it.
        page.controller = std::make_unique<DevicePairingController>(DevicePairingController::Deps{
            .provider = *sync_,
            .settings = *page.settings,
            .snackBars = *snackBars_,
            .timers = page.timers,
            .device = page.machine,
            .libraryUuid = [uuid = QString::fromStdString(
                                on_.libraryUuid())]() -> QCoro::Task<QString> { co_return uuid; },
            .sendPairingCode = ApiService::sendPairingCode,
            .startDiscovery = []() -> QCoro::Task<bool> { co_return true; },
            .discovered = [] { return QList<DiscoveredPeer>(); },
            .isAnnouncing = [] { return true; },
            .wait = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; },
            .now = [] { return QDateTime::currentDateTimeUtc(); },
            .go = [](QString) {},
            .push = [](QString) {},
            .copy = [](QString) {},
            .translate = inEnglish,
            .listenToNudges = false,
        });
    }
    testing::awaitTask(devicesPage_->controller->loadDevices());
    // The review list the load asks for afterwards.
    testing::awaitTask(sync_->loadPendingReview());
    // The rows are copied out, so a later load of the model does not change a list already
    // returned.
    const auto& rows = devicesPage_->controller->devices()->rows();
    return {rows.begin(), rows.end()};
}

QStringList DeviceApp::reviewNotices()
{
    // Called to make sure review_ exists for the last line; the load after it refreshes a page
    // that was opened earlier.
    review();
    testing::awaitTask(sync_->loadPendingReview());
    return review_->levelNotices();
}

SyncReviewController& DeviceApp::review()
{
    // Only the first call builds the controller and loads the list; later calls return the same
    // one without asking the core again.
    if (!review_) {
        review_ = std::make_unique<SyncReviewController>(*sync_, *snackBars_, inEnglish);
        review_->setCounted([](const QString& key, qint64 count) {
            return TranslationService::plural(english(), key, count);
        });
        testing::awaitTask(sync_->loadPendingReview());
    }
    return *review_;
}

std::vector<PendingOpCard> DeviceApp::cards()
{
    PendingOpListModel* model = review().operations();
    std::vector<PendingOpCard> shown;
    for (int row = 0; row < model->rowCount(); ++row)
        shown.push_back(model->cardAt(row));
    return shown;
}

std::optional<PendingOpCard> DeviceApp::cardNaming(const QString& type, const QString& headline)
{
    for (const auto& card : cards())
        if (card.typeLabel == type && card.headline == headline)
            return card;
    return std::nullopt;
}

void DeviceApp::approve(int opId)
{
    // True approves and false rejects, here and in decideAll. A review page not yet opened is
    // opened and loaded by review() first.
    testing::awaitTask(review().decideOne(opId, true));
}

void DeviceApp::reject(int opId)
{
    testing::awaitTask(review().decideOne(opId, false));
}

void DeviceApp::approveAll()
{
    testing::awaitTask(review().decideAll(true));
}

void DeviceApp::rejectAll()
{
    testing::awaitTask(review().decideAll(false));
}

namespace {

// Writing and restoring both take the secret from here, so an archive written by one installation
// can be restored in another.
protocol::Bytes archiveSecret()
{
    const std::string text = "a long walk by the river";
    return protocol::Bytes(text.begin(), text.end());
}

} // namespace

void writeOwnArchive(Installation& on, const std::filesystem::path& archive)
{
    // Lives for this one call: leaving the function unloads the core and restarts the program.
    DeviceApp app(on);
    testing::awaitTask(native::writeBackupFfi(archive.string(), archiveSecret(), "passphrase",
                                              on.libraryUuid(), false, "{}",
                                              (on.folder() / "covers").string()));
}

protocol::CoreRestoreSummary
restoreOwnArchive(Installation& on, const std::filesystem::path& archive, const std::string& mode)
{
    DeviceApp app(on);
    // The summary is complete before app is destroyed, so the program restarts on the restored
    // database.
    return testing::awaitTask(
        native::restoreBackupFfi(archive.string(), archiveSecret(), mode, false, on.libraryUuid(),
                                 on.databaseFile().string(), (on.folder() / "covers").string()));
}

} // namespace vellumora::scenarios
