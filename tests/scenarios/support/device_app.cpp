#include "support/device_app.h"

#include "support/build_tree.h"

#include "app/support/await_task.h"
#include "services/translation_service.h"
#include "src/native/api/core_devices.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"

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

} // namespace

DeviceApp::DeviceApp(Installation& on) : on_(on)
{
    on_.stop();
    qputenv("VELLUMORA_ALLOW_LOOPBACK_PEERS", "1");
    qputenv(native::kCoreDirEnv, QByteArray::fromStdString((testing::buildDir() / "bin").string()));
    native::NativeLib::instance().resetForTests();
    native::NativeLib::instance().init();
    testing::awaitTask(native::initBackend(on_.databaseFile().string()));
    testing::awaitTask(native::initIdentityFfi(on_.libraryUuid()));
    testing::awaitTask(native::updateLibraryNameFfi(on_.name()));
    static const bool translated = [] {
        testing::awaitTask(TranslationService::loadTranslations());
        return true;
    }();
    (void)translated;
    snackBars_ = std::make_unique<SnackBarHost>();
    QObject::connect(snackBars_.get(), &SnackBarHost::changed, [this] {
        if (snackBars_->showing() && snackBars_->serial() != lastSerial_) {
            lastSerial_ = snackBars_->serial();
            messages.append(snackBars_->kind() + ": " + snackBars_->message());
        }
    });
    sync_ = std::make_unique<DeviceSyncProvider>();
}

DeviceApp::~DeviceApp()
{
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

SyncReviewController& DeviceApp::review()
{
    if (!review_) {
        review_ =
            std::make_unique<SyncReviewController>(*sync_, *snackBars_, [](const QString& key) {
                return TranslationService::translate(english(), key);
            });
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

} // namespace vellumora::scenarios
