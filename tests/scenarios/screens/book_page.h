/*
 * Builds a real BookDetailsController for one book and turns the Qt event loop until its first
 * loads end, so a test can act on the page once the constructor returns. The repositories share
 * one ApiService aimed at the installation's local port, so what the page reads and writes through
 * it goes to that running core. Snack bars come back through a signal into `messages`, and prompts
 * are answered by a queued call, so events must keep being processed after an action. Hub sync,
 * celebrations, cover search and navigation are replaced by stubs that do nothing.
 */
#pragma once

// A book's page as one installation's application shows it: the page's controller over that
// installation's data layer (its repositories and API client in HTTP mode against its core's
// local API), with its snack bars recorded and its questions answered yes. Texts stay keys.

#include "support/installation.h"

#include "app/support/await_task.h"
#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/collection_repository_impl.h"
#include "data/repositories_impl/contact_repository_impl.h"
#include "data/repositories_impl/copy_repository_impl.h"
#include "data/repositories_impl/loan_repository_impl.h"
#include "platform/camera/camera.h"
#include "providers/book_refresh_notifier.h"
#include "providers/hub_catalog_sync.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/preference_store.h"
#include "ui/catalogue/details/book_details_controller.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>

namespace vellumora::scenarios {

class BookPage
{
public:
    // The port is read once, here. The object must stay at one address afterwards, since both
    // signal handlers capture `this`.
    BookPage(const Installation& on, std::int64_t bookId)
        : api_(AuthService(), QStringLiteral("http://127.0.0.1:%1").arg(on.localPort())),
          prefs_(folder_.path() + QStringLiteral("/prefs.json")), settings_(prefs_), books_(api_),
          copies_(api_), loans_(api_), contacts_(api_), collections_(FfiService::instance(), &api_)
    {
        testing::awaitTask(settings_.loadSettings());
        // Connected before the page exists, so bars shown while it loads are recorded too.
        // `changed` may fire more than once for one bar, so the serial decides: if bar 3 signals
        // twice, the first call stores 3 and the second adds nothing.
        QObject::connect(&snackBars_, &SnackBarHost::changed, [this] {
            if (snackBars_.showing() && snackBars_.serial() != lastSerial_) {
                lastSerial_ = snackBars_.serial();
                messages.append(snackBars_.kind() + ": " + snackBars_.message());
            }
        });
        page_ = std::make_unique<BookDetailsController>(deps(), bookId, std::nullopt);
        // The page's questions (the give-back confirmation) are answered yes.
        QObject::connect(page_->prompts(), &ViewPrompts::requested,
                         [this](int serial, const QString&, const QVariantMap&) {
                             // Queued, so the answer comes only after the `requested` signal has
                             // returned to its sender. With `prompts` as context, Qt drops the
                             // call if that object is gone by then.
                             ViewPrompts* prompts = page_->prompts();
                             QMetaObject::invokeMethod(
                                 prompts, [=] { prompts->answer(serial, QVariant(true)); },
                                 Qt::QueuedConnection);
                         });
        // The loads need the event loop to advance, so it is turned here in slices of up to 10 ms.
        // The 10 second limit keeps a load that never ends from hanging the test.
        QElapsedTimer waited;
        waited.start();
        while (page_->loadsRunning() > 0 && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    BookDetailsController& controller() { return *page_; }
    // Every snack bar shown, in order, as "kind: text".
    QStringList messages;

private:
    class NoHub : public HubCatalogSync
    {
    public:
        void markCatalogDirty() override {}
        void syncCatalogIfDirty() override {}
    };
    class NoCelebrations : public BookCelebrations
    {
    public:
        std::optional<QVariant> snapshot() override { return std::nullopt; }
        void celebrate(const std::optional<QVariant>&) override {}
        void plusOne(const QString&) override {}
    };

    BookDetailsController::Deps deps()
    {
        // The values are matched by position, so their order must follow the fields of Deps.
        return BookDetailsController::Deps{
            books_,
            copies_,
            collections_,
            loans_,
            contacts_,
            api_,
            settings_,
            refresh_,
            hub_,
            snackBars_,
            prefs_,
            NoCamera::instance(),
            CoverSearch{[](QString) -> QCoro::Task<QList<CoverCandidate>> { co_return {}; },
                        [](QString, std::optional<QString>,
                           bool) -> QCoro::Task<QList<CoverCandidate>> { co_return {}; }},
            [](QString, QString) -> QCoro::Task<std::optional<nlohmann::ordered_json>> {
                co_return std::nullopt;
            },
            celebrations_,
            BookDetailsController::Navigation{
                [](QString, QVariant) -> QCoro::Task<QVariant> { co_return QVariant(); },
                [](QString) {}, [](QVariant) {}},
            [](const QString& key) { return key; },
            [](const QString&) {},
            [] { return QDateTime::currentDateTime(); },
            nullptr};
    }

    // Declared first because prefs_ builds its file path from it; being destroyed last, the folder
    // outlives everything that uses it.
    QTemporaryDir folder_;
    ApiService api_;
    PreferenceStore prefs_;
    ThemeProvider settings_;
    BookRepositoryImpl books_;
    CopyRepositoryImpl copies_;
    LoanRepositoryImpl loans_;
    ContactRepositoryImpl contacts_;
    CollectionRepositoryImpl collections_;
    SnackBarHost snackBars_;
    BookRefreshNotifier refresh_;
    NoHub hub_;
    NoCelebrations celebrations_;
    // Declared after the members that deps() hands over, so the page is destroyed before them.
    std::unique_ptr<BookDetailsController> page_;
    int lastSerial_ = 0;
};

} // namespace vellumora::scenarios
