// Renders routes of the application offscreen to PNG files, for reviewing the interface: the real
// root over a fresh profile and a core holding a small sample library. Test tooling only.
//
//   vellumora_screens <output folder> [route…]     (no route: every route)
//
// Without routes every route of the table is shown as a user reaches it (reached_routes.h): the
// other library with its books, an invite to accept, the modules of the collections and the
// operation log switched on, and a page that is opened from another pushed on that one (with
// its back button). "--all" takes every picture in every theme and interface language
// in the one process. "--check" looks each picture over (check/screen_check.h), writes
// check-findings.txt, check-keys.txt and check-totals.txt beside the pictures and fails on any
// finding; "--known=FILE" lists findings still to mend, which do not fail it; "--no-pictures"
// looks them over without writing them.
//
// A route may be followed by "+name" parts: the buttons with those object names are clicked in
// turn before the picture is taken ("/onboarding+onboardingNextButton" shows the second slide).
// "--flashes" shows the banners a new user meets once a book was added; "--peers" adds four
// libraries asking to connect; "--camera" puts a still picture in place of a camera (the cover
// photo buttons show).
// "+page:Name" pushes the page of that screen name, "+sheet:invite" opens the invite sheet,
// "+sheet:camera" the camera's viewfinder (without a camera it waits for one),
// "--lang=fr" shows the interface in that language (<route>-fr.png); "--text-scale=1.4" at that
// text size of the settings (<route>-text1.4.png; 1.4 is the largest);
// "--commerce" turns the commerce module on (the sell button and the sale page); the sample
// library has three contacts ("/contacts/1" to "/contacts/3"). "--network" fills /network: saved
// libraries of every kind, follows both ways through a hub process and installations nearby.
// "+tick:name" ticks the tickbox of that object name; the sample library has two collections
// ("/collections/1", filled, and "/collections/2", empty).
// library has three contacts ("/contacts/1" to "/contacts/3"). "/requests" routes get loans,
// borrowed copies and requests of connected libraries; "--no-loans" leaves the library without
// any loan (the empty loans pages), "--loans-off" switches lending, borrowing and connection
// requests off (the loans page without tabs).
// "--rollback-point" leaves a copy of the database as a restore 90 minutes ago would (the
// settings' rollback tile).
// "+wait:ms" waits that long before the next part (a page that loads for seconds);
// "+reveal:name" scrolls the page to the item of that object name; "+clip:text" puts the text on
// the clipboard ("\n" for a line break); "+sheet:fileshare" opens the share sheet of a list file.
// "+type:name=text" gives the text field with that object name the text as if typed (a form
// field's `edited`, else its text); the online search has sample answers for "Dune" (the add
// form's title completion).
// "+play:name@ms" puts a celebration overlay over the page and holds it `ms` into its timeline
// (default 600): pop, plusone, goal, levelup, badge, book, toast; "+play:streak=N" asks the
// streak celebration for a streak of N days on a fresh day (the toast or the milestone sheet).
// Elements whose host page does not exist yet have pages of their own here, reached with
// "+page:": GamificationCardPreview (the progress card over a sample status),
// AvatarCustomizerPreview and MascotAvatarPreview (the avatar editor); NetworkLoadingPreview
// shows the my-network tab before its first load.
// "/peers/sample/books" is the page of another library on the local network (a second core with
// a small catalogue, connected both ways); "/peers/sample/details" its details.
// "--goal=reached" makes the statistics' sample goal the books read this year (the gold card),
// "--goal=N" sets it to N books. "--height=N" makes the window N high (a long page whole).
// "--devices" gives /device-pairing a synced device and one waiting for its check code, two
// installations on the local network, and /sync-review operations received for review.
// "--backups" writes sample archives: "+restore:auto" and "+restore:passphrase" open the restore
// wizard on them, "+sheet:autobackup" opens the automatic backups' sheet; "--hold-restore" keeps a
// restore on its progress step (sample_backups.h).
// "--reminder" makes the last acknowledged version 0.0.1: /dashboard shows the backup reminder.
// "--audio=<state>" shows the first sample book's audiobook block in that state: "searching",
// "player", "card", "error" or "browser" (sample_audiobooks.h).
// "--collections" turns the collections module on (the library's third tab, the books grouped
// by collection) with the sample collections; "--collections=empty" without any collection.
// "+tap:name" taps the press-feedback tile of that object name ("collectionStack_0", the first
// stack of the grouped books, opens its sheet).
// "+hangman:<what>" plays hangman on the sample library (sample_games.h): "books" or "classic"
// chooses the drawing, "play" makes a game halfway through, "won" and "lost" end it; the library
// has earlier games and a network board for the leaderboard sheet ("+hangmanLeaderboardButton").
// "+memory:play" and "+memory:won", "+puzzle:play" and "+puzzle:won" do the same for the memory
// game and the sliding puzzle; "+memory:master" plays a little of a master deal (30 cards).
// "+offers:guessed" gives the open pairing offers their bound of wrong codes, as strangers
// guessing would ("/device-pairing+pairingGenerateCode+offers:guessed").
// "+listener:busy" has another program hold the port of the listener other installations reach
// (the copy's share tab without an address).
// "+peersearch:sample" answers the library search on /peers/search with sample libraries of each
// state (sample_network.h).

#include "app/support/build_paths.h"
#include "app/support/fake_connectivity.h"
#include "app/support/manual_frame_clock.h"
#include "app/support/own_address.h"
#include "app/support/still_camera.h"
#include "app/ui/gamification/gamification_status_samples.h"
#include "data/repositories/book_repository.h"
#include "providers/flash_message_provider.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/catalogue/search_cache.h"
#include "services/preference_store.h"
#include "services/quotes/quote_service.h"
#include "services/translation_service.h"
#include "services/wizard_service.h"
#include "ui/backup/backup_screens.h"
#include "ui/catalogue/covers/camera_viewfinder.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/devices/recovery/recovery_code_sheets.h"
#include "ui/elements/sheets/file_share_sheet_controller.h"
#include "ui/elements/sheets/sheet_host.h"
#include "ui/frame/app_root.h"
#include "ui/frame/startup/app_lifecycle.h"
#include "ui/frame/startup/app_startup.h"
#include "ui/frame/startup/platform_initializer.h"
#include "ui/frame/state/app_state.h"
#include "ui/gamification/avatar/avatar_customizer_controller.h"
#include "ui/gamification/avatar/avatar_options.h"
#include "ui/gamification/celebrations/celebration_service.h"
#include "ui/gamification/celebrations/overlay_host.h"
#include "ui/gamification/celebrations/streak_celebration.h"
#include "ui/gamification/progress/gamification_tables.h"
#include "ui/gamification/progress/summary_card_controller.h"
#include "ui/network/connections/my_network_controller.h"
#include "ui/network/connections/search_peer_controller.h"
#include "ui/network/invites/invite_share_sheet.h"
#include "ui/network/network_screens.h"
#include "ui/settings/account/account_settings_controller.h"
#include "ui/theme/theme_registry.h"
#include "utils/async/detached.h"
#include "utils/covers/cover_source.h"

#include "check/screen_check.h"
#include "preview_screens.h"
#include "reached_routes.h"
#include "route_steps.h"
#include "sample_audiobooks.h"
#include "sample_backups.h"
#include "sample_book_details.h"
#include "sample_catalogues.h"
#include "sample_collections.h"
#include "sample_contacts.h"
#include "sample_devices.h"
#include "sample_games.h"
#include "sample_library.h"
#include "sample_loans.h"
#include "sample_network.h"
#include "sample_peer_library.h"
#include "sample_standings.h"
#include "sample_statistics.h"
#include "screens_findings.h"

#include <QApplication>
#include <QCameraDevice>
#include <QClipboard>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>

#include <sqlite3.h>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

constexpr int kWidths[] = {1280, 400};

using namespace vellumora::screens;

// What a floating button lies over with every list under it scrolled to its start, its middle
// and its end; the lists are put back after each.
QCoro::Task<QList<Finding>> floatingWhileScrolling(QQuickItem* root)
{
    if (!hasFloating(root))
        co_return {};
    QList<Finding> found;
    for (const ScrollAt at : kScrollPositions) {
        const std::function<void()> back = scrollTo(root, at);
        co_await sleepMs(150);                                    // the lists lay out those rows
        const std::function<void()> further = scrollTo(root, at); // their length as now estimated
        co_await sleepMs(150);
        addUnseen(found, checkFloatingOver(root, at));
        further();
        back();
        co_await sleepMs(150);
    }
    co_return found;
}

QCoro::Task<int> render(QString outDir, QStringList routes, RenderOptions pictures)
{
    const QString& theme = pictures.theme;
    const QString& language = pictures.language;
    const bool flashes = pictures.flashes;
    const bool peers = pictures.peers;
    const bool camera = pictures.camera;
    const bool commerce = pictures.commerce;
    const bool network = pictures.network;
    const bool noLoans = pictures.noLoans;
    const bool loansOff = pictures.loansOff;
    std::unique_ptr<screens::SampleAudiobooks> audiobooks;
    if (!pictures.audioState.isEmpty())
        audiobooks = std::make_unique<screens::SampleAudiobooks>(pictures.audioState);
    static screens::SampleNetwork sampleNetwork;
    const bool samplePeer = routes.isEmpty() || screens::wantsSamplePeer(routes);
    std::unique_ptr<screens::SamplePeerLibrary> samplePeerLibrary;
    if (samplePeer) {
        qputenv("VELLUMORA_ALLOW_LOOPBACK_PEERS", "1");
        // The picture machine has no Wi-Fi of its own; the other library is on "the same Wi-Fi".
        Connectivity::replaceInstanceForTests(std::make_unique<testing::FakeConnectivity>());
        // This library tells the other one its loopback address, where it listens.
        PeerNetwork::replaceInstanceForTests(std::make_unique<testing::OwnAddress>());
    }
    if (network)
        screens::prepareSampleNetwork(sampleNetwork);
    else if (pictures.devices)
        screens::prepareSampleDevices();
    // The online search finds its records here instead of on the internet.
    static screens::SampleCatalogues catalogues;
    PreferenceStore& prefs = PreferenceStore::instance();
    AppStartup startup(prefs, {});
    StartupResult result = co_await startup.run();
    if (routes.isEmpty())
        routes = everyRoute(*result.settings);
    switchOnWhatRoutesNeed(routes, pictures);
    if (!theme.isEmpty())
        co_await result.settings->setThemeStyle(theme);
    if (!language.isEmpty()) {
        co_await result.settings->setLocale(parseLocaleTag(language));
        // The start names the library in the interface language it finds; a user of this
        // language has that name from the next start on, as the pictures show it.
        if (!result.settings->libraryNameCustomized()) {
            const std::optional<QString> device = co_await PlatformInitializer::getDeviceName();
            if (device && !device->isEmpty())
                co_await result.settings->setLibraryName(
                    result.settings->buildDefaultLibraryName(*device));
        }
    } else if (pictures.all)
        co_await result.settings->setLocale(AppLocale{QStringLiteral("en"), {}});
    if (!pictures.textScale.isEmpty())
        co_await result.settings->setTextScaleFactor(pictures.textScale.toDouble());
    if (commerce)
        co_await result.settings->setCommerceEnabled(true);
    if (!pictures.collections.isEmpty())
        co_await result.settings->setCollectionsEnabled(true);
    if (network && sampleNetwork.hub && result.platformReady)
        co_await native::setHubUrlFfi(sampleNetwork.hub->url().toStdString());
    if (result.platformReady) {
        try {
            co_await addSampleBooks(std::any_of(routes.begin(), routes.end(), [](const QString& r) {
                return r.contains(QLatin1String("+memory:master"));
            }));
            if (!noLoans)
                co_await screens::addSampleBookDetails();
            co_await screens::addSampleContacts();
            co_await addSampleShelves();
            const bool collectionPages =
                std::any_of(routes.begin(), routes.end(), [](const QString& r) {
                    return r.startsWith(QLatin1String("/collections/"));
                });
            if (pictures.collections == QLatin1String("filled") || collectionPages)
                co_await screens::addSampleCollections();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "sample library: %s\n", e.what());
        }
        if (std::any_of(routes.begin(), routes.end(), [](const QString& r) {
                return r.startsWith(QLatin1String("/statistics")) ||
                       r.startsWith(QLatin1String("/dashboard"));
            })) {
            co_await screens::addSampleStatistics(*result.settings, pictures.goal);
            // The quote of the day as a fresh cache entry: the pictures never wait for the wiki.
            const QStringList quoteLanguages =
                pictures.all
                    ? supportedUiLanguages()
                    : QStringList{language.isEmpty() ? result.settings->locale().languageCode
                                                     : language};
            for (const QString& quoteTag : quoteLanguages) {
                const QString quoteLanguage = QuoteService::normalizeLocale(quoteTag);
                const Quote quote(Quote::Fields{
                    .text = QStringLiteral("Reading maketh a full man; conference a ready man; and "
                                           "writing an exact man. Some books are to be tasted, "
                                           "others to be swallowed, and some few to be chewed and "
                                           "digested."),
                    .author = QStringLiteral("Francis Bacon"),
                    .source = QStringLiteral("Wikiquote"),
                    .locale = quoteLanguage,
                    .cachedAt = QDateTime::currentDateTime()});
                prefs.setString(QuoteService::cacheKey(quoteLanguage),
                                QString::fromStdString(quote.toJson().dump()));
            }
        }
        if (std::any_of(routes.begin(), routes.end(), [](const QString& r) {
                return r.startsWith(QLatin1String("/notifications"));
            }))
            addSampleNotifications();
        if (std::any_of(routes.begin(), routes.end(), [](const QString& r) {
                return r.startsWith(QLatin1String("/hangman")) ||
                       r.startsWith(QLatin1String("/games")) ||
                       r.startsWith(QLatin1String("/memory-game")) ||
                       r.startsWith(QLatin1String("/sliding-puzzle"));
            })) {
            sqlite3* db = openLibraryFile("sample games");
            screens::addSampleGames(db);
            sqlite3_close(db);
        }
        if (std::any_of(routes.begin(), routes.end(),
                        [](const QString& r) { return r.startsWith(QLatin1String("/profile")); })) {
            sqlite3* db = openLibraryFile("sample standings");
            screens::addSampleStandings(db);
            sqlite3_close(db);
        }
        if (!noLoans && std::any_of(routes.begin(), routes.end(), [](const QString& r) {
                return r.startsWith(QLatin1String("/requests"));
            })) {
            co_await screens::addSampleLendingAndBorrowing(paintSampleCover);
            screens::addSampleRequests();
            co_await result.settings->setConnectionValidationEnabled(true);
        }
        if (pictures.devices)
            screens::addSampleDevices();
        if (std::any_of(routes.begin(), routes.end(), [](const QString& r) {
                return r.startsWith(QLatin1String("/operation-log"));
            }))
            co_await result.settings->setOperationLogViewerEnabled(true);
        if (loansOff) {
            co_await result.settings->setCanLendBooks(false);
            co_await result.settings->setCanBorrowBooks(false);
            co_await result.settings->setConnectionValidationEnabled(false);
        }
        if (std::any_of(routes.begin(), routes.end(),
                        [](const QString& r) { return r.startsWith(QLatin1String("/books/1")); })) {
            try {
                co_await addSampleNotes();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "sample notes: %s\n", e.what());
            }
        }
    }
    addSampleSearchResults();
    // The sample library is in France, with the sample city files already in the city cache.
    co_await result.settings->setCountry(QStringLiteral("FR"));
    copySampleCities();
    // The pages themselves, not the tour that the first visit of the library would show.
    co_await WizardService::markOnboardingTourSeen(prefs);
    if (pictures.reminder)
        prefs.setString(QStringLiteral("last_app_version"), QStringLiteral("0.0.1"));
    // Today's streak celebration counts as shown, so that it never opens over whichever page
    // the sample's statistics reach first ("+play:streak=N" asks for it where it is pictured).
    prefs.setString(QLatin1String(StreakCelebration::kLastShownKey),
                    QDate::currentDate().toString(Qt::ISODate));

    AppLifecycle lifecycle;
    AppRoot::Options options;
    options.lifecycle = &lifecycle;
    options.extraScreens = registerPreviewScreens;
    AppRoot root(std::move(result), prefs, options);
    // Celebrations stand still at the moment a route asks for.
    auto frames = std::make_unique<testing::ManualFrameClock>();
    testing::ManualFrameClock* overlayClock = frames.get();
    root.state().celebrations().replaceClock(std::move(frames));
    if (camera) {
        QImage still(600, 800, QImage::Format_RGB32);
        still.fill(QColor(0x7a, 0x5c, 0x3e));
        const QString picture = QDir(outDir).filePath(QStringLiteral("camera-still.jpg"));
        QDir().mkpath(outDir);
        still.save(picture);
        root.state().replaceCamera(std::make_unique<testing::StillCamera>(picture));
    }
    if (audiobooks)
        co_await audiobooks->apply(root.state());
    root.loadScene();
    co_await root.start();
    if (network && root.state().platformReady())
        co_await screens::addSampleNetwork(sampleNetwork, root.state());
    if (samplePeer && root.state().platformReady()) {
        samplePeerLibrary = std::make_unique<screens::SamplePeerLibrary>();
        co_await screens::addSamplePeerLibrary(*samplePeerLibrary, root.state(), paintSampleCover);
    }
    // A restore or a rollback would end the tool.
    root.state().replaceExit([](int) {});
    if (pictures.backups && root.state().platformReady())
        co_await screens::addSampleBackups(root.state());
    if (pictures.holdRestore)
        screens::holdRestores(root.state());
    if (pictures.rollbackPoint && root.state().platformReady())
        addSampleRollbackPoint(root.state().restoreService().liveDatabasePath());
    QQuickWindow* window = root.window();
    co_await sleepMs(100); // the first frame registers the banners
    if (flashes)
        root.state().flashMessages().markHasBooks();
    if (peers) {
        const char* names[] = {"Maple Street Readers", "Atelier des livres", "Casa del Libro Ana",
                               "Northside Book Club"};
        for (int i = 0; i < 4; ++i) {
            EphemeralPeerFlash flash;
            flash.peerId = i + 1;
            flash.name = QString::fromUtf8(names[i]);
            flash.isPending = true;
            root.state().flashMessages().addEphemeralPeer(flash);
        }
    }
    if (!window) {
        std::fprintf(stderr, "the scene did not load\n");
        co_return 1;
    }
    QDir().mkpath(outDir);
    int failures = 0;
    CheckTally tally;
    if (!pictures.known.isEmpty()) {
        QFile known(pictures.known);
        if (!known.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(pictures.known));
            co_return 1;
        }
        tally.setKnown(QString::fromUtf8(known.readAll()).split(QLatin1Char('\n')));
    }
    const CheckRules rules{.isKey = isTranslationKey};
    QStringList themes;
    for (const auto& known : ThemeRegistry::all())
        themes << known->id();
    for (const Look& look : looksOf(pictures, themes)) {
        if (pictures.all) {
            ThemeProvider& settings = root.state().settings();
            if (settings.themeStyle() != look.theme)
                co_await settings.setThemeStyle(look.theme);
            if (settings.locale() != parseLocaleTag(look.language))
                co_await settings.setLocale(parseLocaleTag(look.language));
            co_await sleepMs(500); // the pages take the new look before the window is resized
        }
        for (const QString& route : routes) {
            const QStringList parts = route.split('+');
            // A sheet the previous route opened is gone before this picture, not fading out in it.
            if (root.state().sheets().showing()) {
                root.state().sheets().dismiss();
                co_await sleepMs(400);
            }
            // Nor are the window's dialogs.
            const QList<ViewPrompts::Open> prompts = root.state().windowPrompts().open();
            for (const ViewPrompts::Open& question : prompts)
                root.state().windowPrompts().dismiss(question.serial);
            if (!prompts.isEmpty())
                co_await sleepMs(400);
            // Neither are the previous route's celebrations.
            clearCelebrations(root.state());
            QVariant extra = co_await bookExtra(root.state(), parts.first());
            if (!extra.isValid())
                extra = co_await screens::contactExtra(root.state(), parts.first());
            QString location = co_await screens::collectionRoute(root.state(), parts.first());
            if (samplePeerLibrary && parts.first() == QLatin1String(screens::kSamplePeerRoute)) {
                location = QStringLiteral("/peers/%1/books").arg(samplePeerLibrary->peerId);
                extra = screens::samplePeerExtra(*samplePeerLibrary);
            }
            if (samplePeerLibrary &&
                parts.first() == QLatin1String(screens::kSamplePeerDetailsRoute)) {
                location = QStringLiteral("/peers/%1/details").arg(samplePeerLibrary->peerId);
                extra = co_await screens::samplePeerRelation(*samplePeerLibrary, root.state());
            }
            // A page a user opens from another is shown pushed on that one, as they see it.
            if (const QString parent = screens::pushedFrom(parts.first()); !parent.isEmpty()) {
                co_await root.router().go(parent);
                co_await sleepMs(100);
                runDetached(root.router().push(location, extra));
                const auto pushed = [&] {
                    return root.router().location().section(QLatin1Char('?'), 0, 0) ==
                           location.section(QLatin1Char('?'), 0, 0);
                };
                for (int i = 0; i < 100 && !pushed(); ++i)
                    co_await sleepMs(50);
            } else {
                co_await root.router().go(location, extra);
            }
            if (pictures.check && root.router().location().section(QLatin1Char('?'), 0, 0) !=
                                      location.section(QLatin1Char('?'), 0, 0))
                std::printf("note: %s shows %s\n", qPrintable(location),
                            qPrintable(root.router().location()));
            // The statistics' buttons show once the figures are in (at most 10 s), the other
            // pages' contents once their load is in (at most 5 s).
            co_await sleepMs(50);
            for (int i = 0; i < 100 && findShown(window->contentItem(), "statisticsLoading"); ++i)
                co_await sleepMs(100);
            for (int i = 0; i < 50 && findShownLoading(window->contentItem()); ++i)
                co_await sleepMs(100);
            QStringList reveals;
            // Overlays that place themselves by the layer's size when shown: played again at each
            // width (the streak's sheet follows its width by itself).
            QStringList replays;
            for (const QString& name : parts.mid(1))
                co_await runRouteStep({.root = root,
                                       .window = window,
                                       .route = route,
                                       .outDir = outDir,
                                       .overlayClock = overlayClock,
                                       .reveals = reveals,
                                       .replays = replays,
                                       .failures = failures},
                                      name);
            if (parts.size() > 1)
                co_await sleepMs(900); // the page's own animations
            if (audiobooks) {
                co_await sleepMs(600); // the search on the stand-in, then the player's load
                audiobooks->advance();
            }
            co_await waitForPage(window);
            for (const int width : kWidths) {
                window->resize(width, pictures.height);
                // Charts draw their new size a few events after the layout has settled.
                co_await sleepMs(findShown(window->contentItem(), "statisticsBody") ? 600 : 150);
                if (!replays.isEmpty()) {
                    clearCelebrations(root.state());
                    for (const QString& play : replays)
                        playCelebration(root.state(), *overlayClock, play);
                    co_await sleepMs(600); // the views load and their effects draw
                }
                for (const QString& name : reveals) {
                    if (!reveal(window->contentItem(), name)) {
                        std::fprintf(stderr, "%s: nothing to scroll to named %s\n",
                                     qPrintable(route), qPrintable(name));
                        ++failures;
                    }
                }
                if (!reveals.isEmpty())
                    co_await sleepMs(150);
                co_await waitForRest(window, route);
                const QImage image = window->grabWindow();
                const QString file =
                    QStringLiteral("%1/%2%3%4.png")
                        .arg(outDir, fileNameOf(route), look.suffix,
                             width == kWidths[0] ? QString() : "-" + QString::number(width));
                if (image.isNull() || (!pictures.noPictures && !image.save(file))) {
                    std::fprintf(stderr, "could not render %s\n", qPrintable(route));
                    ++failures;
                } else if (!pictures.noPictures) {
                    std::printf("%s -> %s\n", qPrintable(root.router().location()),
                                qPrintable(file));
                } else {
                    std::printf("%s at %d looked over\n", qPrintable(root.router().location()),
                                width);
                }
                if (pictures.check && !image.isNull()) {
                    QList<Finding> found = checkPage(window->contentItem(), image, rules);
                    found += co_await floatingWhileScrolling(window->contentItem());
                    const QString picture = QStringLiteral("%1 %2 %3")
                                                .arg(look.theme.isEmpty() ? "default" : look.theme,
                                                     look.language.isEmpty() ? "en" : look.language)
                                                .arg(width);
                    tally.add(route.section(QLatin1String("?d="), 0, 0), picture, found);
                }
            }
        }
    }
    if (pictures.check)
        failures += reportFindings(
            tally, outDir, pictures.all && !language.isEmpty() ? "-" + language : QString());
    co_return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Each picture's line is out before the next page opens: a log cut short by a crash then
    // ends at the page that was shown, not a buffer's length earlier.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv); // the charts draw through Graphics View
    QGuiApplication::setApplicationName("Vellumora");
    QGuiApplication::setOrganizationName("Vellumora");
    QGuiApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: vellumora_screens <output folder> [--theme=<id>] "
                             "[--lang=<tag>] [route…]\n");
        return 2;
    }
    QStringList routes = args.mid(2);
    const RenderOptions options = takeOptions(routes);
    int code = 1;
    runDetached(
        [](QString out, QStringList routes, RenderOptions o, int& result) -> QCoro::Task<void> {
            result = co_await render(std::move(out), std::move(routes), std::move(o));
            QCoreApplication::exit(0);
        }(args[1], routes, options, code));
    QGuiApplication::exec();
    return code;
}