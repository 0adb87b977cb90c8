#pragma once

#include "models/books/book_catalogue.h"
#include "providers/theme_provider.h"
#include "rules/book_sort.h"
#include "services/backup/backup_scheduler_service.h"
#include "ui/frame/startup/platform_initializer.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vellumora {

class PreferenceStore;
class ThemeProvider;
struct BookCatalogueRead;

// Values of the frame that live for the whole process.
struct FrameGlobals
{
    // The library UUID whose identity could not be decrypted; read and cleared after the first
    // frame, which offers the recovery dialog.
    static std::optional<QString>& pendingIdentityRecoveryUuid();
    // Copied at start from "enableHierarchicalTags"; off until a value was stored.
    static bool& hierarchicalTagsEnabled();
};

// What start-up hands to the application root.
struct StartupResult
{
    std::unique_ptr<ThemeProvider> settings;
    bool platformReady = false;
    QMap<QString, QString> environment;
    std::unique_ptr<BackupSchedulerService> scheduler;
    int serverPort = 8000; // the local server's port used by discovery and the relay
    // The database file the core opened (empty when the platform is not ready): a restore or a
    // rollback replaces exactly this file.
    QString databasePath;
    // The whole catalogue, read from the moment the core is open when the library page comes
    // first (bridge mode, past the tour); none otherwise. The book repository takes it over.
    std::shared_ptr<BookCatalogueRead> catalogue;
};

// The start of the application, from the environment file to the backup scheduler. Every step
// after the translations may fail without stopping the start: the application always reaches its
// interface, without the core in the worst case.
class AppStartup
{
public:
    static constexpr int kRequestedPort = 8000;
    static constexpr int kRelayConfigReads = 3;
    static constexpr int kRelayReadIntervalMs = 300;

    struct Options
    {
        QString envPath;            // empty: the ".env" asset
        QString translationsFolder; // empty: the packaged translation files
        PlatformInitializer::Folders folders = PlatformInitializer::standardFolders();
        std::function<QCoro::Task<std::optional<QString>>()> deviceName =
            &PlatformInitializer::getDeviceName;
        // Sends the enabled modules to the core; started without waiting. None: nothing sent.
        std::function<QCoro::Task<void>(ThemeProvider&)> syncEnabledModules =
            [](ThemeProvider& settings) { return settings.syncEnabledModulesToBackend(); };
        // Reads the whole catalogue once the core is open (see StartupResult::catalogue), given
        // the saved order of the library page. None: nothing read.
        std::function<QCoro::Task<BookCatalogue>(SortBy, SortDir)> readCatalogue =
            &readCoreCatalogue;
        // Starts the core's peer listener, on the port it had last time when that one is free;
        // answers the port it listens on, none when it could not start.
        std::function<QCoro::Task<std::optional<int>>(int preferredPort)> startPeerListener =
            &startCorePeerListener;
        // With discovery off: the core runs the peer listener only while a linked device or a
        // pairing needs it, on the port it had last time.
        std::function<QCoro::Task<void>(int preferredPort)> keepPeerListenerForDevices =
            &keepCorePeerListenerForDevices;
    };

    AppStartup(PreferenceStore& prefs, Options options);

    // Steps 1 to 11 of the start; the root is built from the result.
    QCoro::Task<StartupResult> run();

    static bool isIdentityDecryptFailure(const QString& error);
    // The core's whole catalogue, decoded on the catalogue thread; the order by `by` / `dir` is
    // then made at once on a worker, for the library page's first load (CatalogueOrderAhead).
    static QCoro::Task<BookCatalogue> readCoreCatalogue(SortBy by, SortDir dir);
    static QCoro::Task<std::optional<int>> startCorePeerListener(int preferredPort);
    static QCoro::Task<void> keepCorePeerListenerForDevices(int preferredPort);

private:
    QCoro::Task<void> loadSettings(ThemeProvider& settings);
    QCoro::Task<void> nameLibrary(ThemeProvider& settings);
    QCoro::Task<int> startServer();
    struct Identity
    {
        std::optional<QString> uuid;
        std::optional<QString> signingKey;
        std::optional<QString> agreementKey;
    };
    QCoro::Task<Identity> initIdentity();
    QCoro::Task<void> startDiscovery(ThemeProvider& settings, Identity identity);
    QCoro::Task<void> setUpRelay(int port);

    PreferenceStore& prefs_;
    Options options_;
};

} // namespace vellumora
