#pragma once

// The library of the collection benchmarks over the real core in bridge mode: the catalogue
// (catalogue_fill.h) in a fresh file of its own folder under the temporary folder, with what
// `fill` writes beside the core, opened by the core and served on its local API, the settings,
// the books' and the collections' repositories and the application's fonts.

#include "fixtures/catalogue_fill.h"
#include "fixtures/no_settings_link.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/run_to_end.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/collection_repository_impl.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/preference_store.h"
#include "src/native/api/core_system.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/theme/theme.h"

#include <QQuickStyle>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vellumora::bench {

// The books `first` to `first + count - 1` into the collection `id`.
inline void addMembers(SQLite::Database& conn, const std::string& id, int first, int count)
{
    SQLite::Statement member(conn, "INSERT INTO collection_books (collection_id, book_id, "
                                   "added_at) VALUES (?, ?, '2024-01-01T10:00:00.000Z')");
    for (int book = first; book < first + count; ++book) {
        member.bind(1, id);
        member.bind(2, book);
        member.exec();
        member.reset();
    }
}

class CollectionBenchLibrary
{
protected:
    CollectionBenchLibrary(const char* folderName, int books,
                           const std::function<void(const std::filesystem::path&)>& fill)
        : prefs_(dir_.filePath("preferences.json")),
          settings_(prefs_, AppLocale{"en", "US"}, std::make_unique<NoSettingsLink>())
    {
        const auto folder = std::filesystem::temp_directory_path() / folderName;
        std::filesystem::remove_all(folder); // an earlier run changed the last one
        std::filesystem::create_directories(folder);
        file_ = folder / "library.db";
        fillCatalogue(file_, books);
        fill(file_);
        runToEnd(native::initBackend(file_.string()));
        const int port = runToEnd(FfiService::instance().startServer(0)).value_or(0);
        ApiService::setHttpPort(port);
        api_ = std::make_unique<ApiService>(AuthService(),
                                            QString::fromLatin1(ApiService::kFfiBaseUrl), true);
        runToEnd(api_->setup(QStringLiteral("Bench library")));
        settings_.loadSettings();
        books_ = std::make_unique<BookRepositoryImpl>(*api_);
        collections_ = std::make_unique<CollectionRepositoryImpl>(FfiService::instance());
        Theme::loadFonts();
    }

    QTemporaryDir dir_;
    std::filesystem::path file_;
    PreferenceStore prefs_;
    ThemeProvider settings_;
    SnackBarHost snacks_;
    std::unique_ptr<ApiService> api_;
    std::unique_ptr<BookRepository> books_;
    std::unique_ptr<CollectionRepository> collections_;
};

// The one library of a program's run, made on first use.
template <class World> std::unique_ptr<World>& worldSlot()
{
    static std::unique_ptr<World> world;
    return world;
}

template <class World> World& sharedWorld()
{
    std::unique_ptr<World>& world = worldSlot<World>();
    if (!world)
        world = std::make_unique<World>();
    return *world;
}

// The main function of a collection benchmark: `add` registers the benchmarks in the
// application's style (the views' controls are its types), `summary` prints the figures; then the
// library goes, before the application object does (its windows hold pictures that need it).
template <class World>
int runCollectionBenchmarks(int argc, char** argv, void (*add)(), void (*summary)())
{
    return runCoreQuickBenchmarks(
        argc, argv,
        [add] {
            QQuickStyle::setStyle(QStringLiteral("Material"));
            add();
        },
        [summary] {
            summary();
            worldSlot<World>().reset();
        });
}

} // namespace vellumora::bench
