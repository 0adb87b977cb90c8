#pragma once

// One library file opened by the core of this build, the application's services over it, the
// views' engine and a window showing the statistics tab (400 × 900, the test tree's scene): what
// the statistics benchmarks measure against. The core holds one library at a time, so a program
// keeps one world at a time, and closes it while the application object still lives.

#include "app/ui/home/statistics_tab_window.h"
#include "app/ui/support/view_scene.h"
#include "fixtures/no_settings_link.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/run_to_end.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/collection_repository_impl.h"
#include "data/repositories_impl/contact_repository_impl.h"
#include "data/repositories_impl/loan_repository_impl.h"
#include "data/repositories_impl/tag_repository_impl.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/preference_store.h"
#include "src/native/api/core_system.h"
#include "ui/home/statistics/statistics_controller.h"
#include "ui/theme/theme.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

namespace vellumora::bench {

class StatisticsWorld
{
public:
    using Scope = StatisticsController::Scope;

    // `library` names the library file; an empty name opens an empty library of its own.
    explicit StatisticsWorld(std::string library = {})
        : prefs_(dir_.filePath("preferences.json")),
          settings_(prefs_, AppLocale{"en", "US"}, std::make_unique<NoSettingsLink>())
    {
        if (library.empty())
            library = dir_.filePath("vellumora.db").toStdString();
        runToEnd(native::initBackend(library));
        static const int port = runToEnd(FfiService::instance().startServer(0)).value_or(0);
        ApiService::setHttpPort(port);
        api_ = std::make_unique<ApiService>(AuthService(),
                                            QString::fromLatin1(ApiService::kFfiBaseUrl), true);
        settings_.loadSettings();
        loans_ = std::make_unique<LoanRepositoryImpl>(*api_);
        contacts_ = std::make_unique<ContactRepositoryImpl>(*api_);
        tags_ = std::make_unique<TagRepositoryImpl>(*api_);
        collections_ = std::make_unique<CollectionRepositoryImpl>(FfiService::instance());
        Theme::loadFonts();
        scene_ = std::make_unique<testing::ViewScene>(settings_);
    }
    ~StatisticsWorld()
    {
        window_.reset();
        scene_.reset();
    }
    StatisticsWorld(const StatisticsWorld&) = delete;
    StatisticsWorld& operator=(const StatisticsWorld&) = delete;

    ApiService& api() { return *api_; }

    // A repository like the application's (with the core's change watermark) or a plain one.
    std::unique_ptr<BookRepositoryImpl> books(bool shared)
    {
        BookRepositoryImpl::Watermark watermark;
        if (shared)
            watermark = [] { return native::latestUserDataChangeAtFfi(); };
        return std::make_unique<BookRepositoryImpl>(*api_, nullptr, std::move(watermark));
    }

    StatisticsLoader::Services services(BookRepository& books)
    {
        return {books, *loans_,   *contacts_, *tags_, *collections_,
                *api_, settings_, nullptr,    nullptr};
    }
    std::unique_ptr<StatisticsController> controller(Scope scope, BookRepository& books)
    {
        return std::make_unique<StatisticsController>(scope, services(books), settings_, prefs_,
                                                      nullptr);
    }

    // Waits until `controller` has applied a load; answers the milliseconds since `clock` began.
    static double untilApplied(StatisticsController& controller, const QElapsedTimer& clock)
    {
        if (controller.loading()) {
            QEventLoop loop;
            QObject::connect(&controller, &StatisticsController::applied, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return double(clock.nsecsElapsed()) / 1e6;
    }

    // The tab of `controller` in the window (the one shown before closes); false with the error
    // said when it fails.
    bool show(StatisticsController& controller)
    {
        window_.reset();
        QString error;
        window_ = testing::showStatisticsTab(*scene_->engine(), controller,
                                             QUrl::fromLocalFile(dir_.filePath("Tab.qml")), error);
        if (!window_)
            std::fprintf(stderr, "%s\n", qPrintable(error));
        return window_ != nullptr;
    }
    // Closes the window before the controller it shows goes.
    void hide() { window_.reset(); }
    // Milliseconds until the window's next frame.
    double nextFrameMs() { return msToNextFrame(window_.get()); }
    // Until the window's tab shows every section it offers.
    void untilBuilt() { testing::untilSectionsBuilt(*window_); }

private:
    QTemporaryDir dir_;
    PreferenceStore prefs_;
    ThemeProvider settings_;
    std::unique_ptr<ApiService> api_;
    std::unique_ptr<LoanRepository> loans_;
    std::unique_ptr<ContactRepository> contacts_;
    std::unique_ptr<TagRepository> tags_;
    std::unique_ptr<CollectionRepository> collections_;
    std::unique_ptr<testing::ViewScene> scene_;
    std::unique_ptr<QQuickWindow> window_;
};

} // namespace vellumora::bench
