#pragma once

// What the "+part" steps of a route do on the shown page before its picture is taken: clicks,
// typing, sheets, games, celebrations held still and the like (the parts are listed at the top
// of screens_main.cpp). Test tooling only.

#include "app/support/manual_frame_clock.h"
#include "check/settle.h"
#include "platform/camera/camera_shot.h"
#include "sample_backups.h"
#include "sample_games.h"
#include "sample_library.h"
#include "sample_network.h"
#include "services/translation_service.h"
#include "ui/backup/auto_backup/auto_backup_sheet_controller.h"
#include "ui/backup/backup_screens.h"
#include "ui/catalogue/covers/camera_viewfinder.h"
#include "ui/devices/recovery/recovery_code_sheets.h"
#include "ui/elements/sheets/file_share_sheet_controller.h"
#include "ui/frame/app_root.h"
#include "ui/gamification/celebrations/celebration_service.h"
#include "ui/gamification/celebrations/overlay_host.h"
#include "ui/network/connections/search_peer_controller.h"
#include "ui/network/invites/invite_share_sheet.h"
#include "utils/async/detached.h"

#include <QCameraDevice>
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTcpServer>

#include <cstdio>

namespace vellumora::screens {
// Takes every celebration overlay away at once.
inline void clearCelebrations(AppState& state)
{
    CelebrationService& c = state.celebrations();
    for (OverlayHost* layer : {&c.rootLayer(), &c.pageLayer(), &c.shellLayer()})
        layer->clear();
}

// Plays one celebration over the shown page, held `ms` into it on the overlays' own clock.
inline bool playCelebration(AppState& state, testing::ManualFrameClock& clock,
                            const QString& request)
{
    const QString what = request.section(QLatin1Char('@'), 0, 0);
    const double at =
        request.contains(QLatin1Char('@')) ? request.section(QLatin1Char('@'), 1).toDouble() : 600;
    CelebrationService& c = state.celebrations();
    const auto nav = CelebrationService::Navigator::Shell;
    auto tr = [&state](const char* key) {
        return TranslationService::translate(state.settings().locale(), QLatin1String(key));
    };
    if (what == QLatin1String("pop")) {
        c.showAchievementPop(nav, tr("achievement_first_book"), QStringLiteral("auto_stories"));
    } else if (what == QLatin1String("plusone")) {
        c.showPlusOne(nav);
    } else if (what == QLatin1String("goal")) {
        c.showGoalReached(nav, 25, tr("yearly_goal_reached"));
    } else if (what == QLatin1String("levelup")) {
        const QStringList tiers = gamification::trackTierNames([&state](const QString& key) {
            return TranslationService::translate(state.settings().locale(), key);
        });
        c.showLevelUp(gamification::trackLevelLabel(3, tiers), 3, QColor("#C17A3F"),
                      QStringLiteral("menu_book"), tr("track_reader"));
    } else if (what == QLatin1String("badge")) {
        c.showBadgeUnlock(tr("level_bibliophile"), tr("new_badge_unlocked"));
    } else if (what == QLatin1String("book")) {
        c.showBookComplete(nav, QStringLiteral("The Great Gatsby"), 50,
                           tr("book_complete_celebration"));
    } else if (what == QLatin1String("toast")) {
        c.showStreakToast(nav, 12);
    } else if (what.startsWith(QLatin1String("streak="))) {
        state.prefs().remove(QLatin1String(StreakCelebration::kLastShownKey));
        state.prefs().remove(QLatin1String(StreakCelebration::kLastMilestoneKey));
        StreakCelebration streaks(
            {state.prefs(), c, state.sheets(), [] { return QDate::currentDate(); }});
        streaks.showIfNeeded(what.mid(7).toInt(), nav);
    } else {
        return false;
    }
    clock.advance(at);
    return true;
}

// The page and the picture a step acts for, and what it leaves for the picture.
struct RouteStep
{
    AppRoot& root;
    QQuickWindow* window;
    const QString& route;
    const QString& outDir;
    testing::ManualFrameClock* overlayClock;
    // Items to scroll to and celebrations to play again at each width.
    QStringList& reveals;
    QStringList& replays;
    int& failures;
};

inline QCoro::Task<void> runRouteStep(RouteStep step, QString name)
{
    AppRoot& root = step.root;
    QQuickWindow* window = step.window;
    const QString& route = step.route;
    const QString& outDir = step.outDir;
    testing::ManualFrameClock* overlayClock = step.overlayClock;
    QStringList& reveals = step.reveals;
    QStringList& replays = step.replays;
    int& failures = step.failures;
    co_await sleepMs(150);
    if (name.startsWith(QLatin1String("wait:"))) {
        co_await sleepMs(name.mid(5).toInt());
        co_return;
    }
    if (name.startsWith(QLatin1String("reveal:"))) {
        reveals << name.mid(7);
        co_return;
    }
    if (name == QLatin1String("sheet:autobackup")) {
        AppRouter* router = &root.router();
        AutoBackupSheetController::open(
            autoBackupSheetDeps(root.state(), [router](QString archive) {
                runDetached(router->pushFullPage(QStringLiteral("BackupRestoreWizardScreen"),
                                                 {{QStringLiteral("archivePath"), archive}}));
            }));
        co_return;
    }
    if (name.startsWith(QLatin1String("restore:"))) {
        const QString archive = screens::sampleArchive(name.mid(8), root.state());
        runDetached(root.router().pushFullPage(QStringLiteral("BackupRestoreWizardScreen"),
                                               {{QStringLiteral("archivePath"), archive}}));
        co_return;
    }
    if (name.startsWith(QLatin1String("page:"))) {
        runDetached(root.router().pushPage(name.mid(5)));
        co_return;
    }
    if (name.startsWith(QLatin1String("type:"))) {
        // "type:field=text" types the text into the shown input named "field".
        const QString field = name.mid(5).section(QLatin1Char('='), 0, 0);
        const QString text = name.section(QLatin1Char('='), 1);
        QQuickItem* item = findShown(window->contentItem(), field);
        // As a user types: into the field that has the keys (a form field's own input), so that
        // what opens on typing (a completion list) opens.
        if (item) {
            auto* input = item->property("input").value<QQuickItem*>();
            (input ? input : item)->forceActiveFocus(Qt::OtherFocusReason);
        }
        // A plain text field also hears that the user edited it.
        const bool typed =
            item && (QMetaObject::invokeMethod(item, "edited", Q_ARG(QString, text)) ||
                     (item->setProperty("text", text) &&
                      (QMetaObject::invokeMethod(item, "textEdited"), true)));
        if (!typed) {
            std::fprintf(stderr, "%s: no text field named %s\n", qPrintable(route),
                         qPrintable(field));
            ++failures;
        }
        co_return;
    }
    if (name.startsWith(QLatin1String("memory:")) || name.startsWith(QLatin1String("puzzle:"))) {
        // Both prefixes are seven characters long.
        QCoro::Task<bool> playing = name.startsWith(QLatin1String("memory:"))
                                        ? screens::playMemory(root.state(), name.mid(7))
                                        : screens::playPuzzle(root.state(), name.mid(7));
        const bool played = co_await std::move(playing);
        if (!played) {
            std::fprintf(stderr, "%s: no game step %s\n", qPrintable(route), qPrintable(name));
            ++failures;
        }
        co_return;
    }
    if (name.startsWith(QLatin1String("hangman:"))) {
        const bool played = co_await screens::playHangman(root.state(), name.mid(8));
        if (!played) {
            std::fprintf(stderr, "%s: no hangman step %s\n", qPrintable(route),
                         qPrintable(name.mid(8)));
            ++failures;
        }
        co_return;
    }
    if (name == QLatin1String("peersearch:sample")) {
        QQuickItem* page = findShown(window->contentItem(), "searchPeerScreen");
        auto* search = page ? qobject_cast<SearchPeerController*>(
                                  page->property("controller").value<QObject*>())
                            : nullptr;
        if (!search) {
            std::fprintf(stderr, "%s: no library search shown\n", qPrintable(route));
            ++failures;
            co_return;
        }
        search->setSearchForTests(screens::sampleHubLibraries);
        if (QQuickItem* field = findShown(page, "peerSearchField"))
            field->setProperty("text", QStringLiteral("Lyon"));
        search->search(QStringLiteral("Lyon"));
        co_return;
    }
    if (name == QLatin1String("offers:guessed")) {
        // Strangers sent the open offers their bound of wrong codes: the code view says so at
        // its next tick.
        screens::sample_network_detail::updatePeers(
            "UPDATE pairing_offers SET failed_attempts = 20 WHERE used_at IS NULL");
        co_await sleepMs(1500);
        co_return;
    }
    if (name == QLatin1String("listener:busy")) {
        // Another program holds the port the listener is to run on, for the rest of the run.
        auto* squatter = new QTcpServer(qApp);
        squatter->listen(QHostAddress::LocalHost, 0);
        const HttpClient local = ApiService::localServerClient();
        HttpRequest request = HttpRequest::make(
            "POST", QStringLiteral("/api/devices/listener"),
            nlohmann::ordered_json{
                {"address", "127.0.0.1"}, {"port", squatter->serverPort()}, {"discovery", false}});
        request.acceptStatus = [](int) { return true; };
        co_await local.send(std::move(request));
        co_return;
    }
    if (name.startsWith(QLatin1String("clip:"))) {
        // "clip:text" puts the text on the clipboard, "\n" standing for line breaks.
        QGuiApplication::clipboard()->setText(
            name.mid(5).replace(QLatin1String("\\n"), QLatin1String("\n")));
        co_return;
    }
    if (name == QLatin1String("sheet:fileshare")) {
        runDetached(FileShareSheetController::ask(root.state().sheets(),
                                                  QStringLiteral("ete-polars-co.vellumora.yml"),
                                                  QStringLiteral("Vellumora: Été")));
        co_return;
    }
    if (name.startsWith(QLatin1String("play:"))) {
        if (!playCelebration(root.state(), *overlayClock, name.mid(5))) {
            std::fprintf(stderr, "%s: no celebration named %s\n", qPrintable(route),
                         qPrintable(name.mid(5)));
            ++failures;
        } else if (!name.startsWith(QLatin1String("play:streak="))) {
            replays << name.mid(5);
        }
        co_return;
    }
    if (name == QLatin1String("sheet:camera")) {
        showCameraViewfinder(root.state().sheets(),
                             new CameraShot(QCameraDevice(), {300, 450}, 85, outDir));
        co_return;
    }
    if (name == QLatin1String("sheet:recoverycode")) {
        root.state().sheets().show(
            QUrl(QStringLiteral(
                "qrc:/Vellumora/Ui/ui/devices/recovery/RecoveryCodeDisplaySheet.qml")),
            new RecoveryCodeDisplayController(
                QStringLiteral("k7mq4ztp9wxa"), {}, root.state().snackBars(),
                [&root](const QString& key) {
                    return TranslationService::translate(root.state().settings().locale(), key);
                }));
        co_return;
    }
    if (name == QLatin1String("sheet:recoveryinput")) {
        RecoveryCodeInputController::Deps deps;
        deps.translate = [&root](const QString& key) {
            return TranslationService::translate(root.state().settings().locale(), key);
        };
        runDetached(RecoveryCodeInputController::ask(root.state().sheets(), deps));
        co_return;
    }
    if (name == QLatin1String("sheet:invite")) {
        // Other libraries reach this one on its peer listener.
        co_await root.state().api().startPeerListener(0);
        showInviteShareSheet(root.state());
        co_return;
    }
    if (name.startsWith(QLatin1String("submit:"))) {
        // "submit:field" submits the shown text field as the Enter key does.
        QQuickItem* field = findShown(window->contentItem(), name.mid(7));
        if (!field || !QMetaObject::invokeMethod(field, "accepted")) {
            std::fprintf(stderr, "%s: no text field named %s\n", qPrintable(route),
                         qPrintable(name.mid(7)));
            ++failures;
        }
        co_return;
    }
    if (name.startsWith(QLatin1String("tap:"))) {
        QQuickItem* tile = findShown(window->contentItem(), name.mid(4));
        if (!tile || !QMetaObject::invokeMethod(tile, "tapped")) {
            std::fprintf(stderr, "%s: no tile named %s\n", qPrintable(route),
                         qPrintable(name.mid(4)));
            ++failures;
        }
        co_return;
    }
    if (name.startsWith(QLatin1String("tick:"))) {
        // "tick:name" ticks the box with that object name as a user would.
        QQuickItem* box = findShown(window->contentItem(), name.mid(5));
        if (!box || !QMetaObject::invokeMethod(box, "toggle") ||
            !QMetaObject::invokeMethod(box, "toggled")) {
            std::fprintf(stderr, "%s: no tickbox named %s\n", qPrintable(route),
                         qPrintable(name.mid(5)));
            ++failures;
        }
        co_return;
    }
    QQuickItem* button = findShown(window->contentItem(), name);
    if (!button || !QMetaObject::invokeMethod(button, "clicked")) {
        std::fprintf(stderr, "%s: no button named %s\n", qPrintable(route), qPrintable(name));
        ++failures;
    }
}

// Waits until the shown page's loads are in and its covers and figures have faded in.
inline QCoro::Task<void> waitForPage(QQuickWindow* window)
{
    // A book list shows its books once its load is in (at most 5 s); the library page builds
    // its books tab over several frames, so the list may not stand yet.
    for (int i = 0; i < 30 && findShown(window->contentItem(), "libraryScreen") &&
                    !findShown(window->contentItem(), "booksTabList");
         ++i)
        co_await sleepMs(100);
    for (int i = 0; i < 50 && findShown(window->contentItem(), "bookListLoading"); ++i)
        co_await sleepMs(100);
    // The online search shows its results once the catalogues answered.
    for (int i = 0; i < 50 && findShown(window->contentItem(), "externalSearchLoading"); ++i)
        co_await sleepMs(100);
    // The statistics show their figures once applied (at most 10 s), then fade them in.
    for (int i = 0; i < 100 && findShown(window->contentItem(), "statisticsLoading"); ++i)
        co_await sleepMs(100);
    for (int i = 0; i < 30; ++i) {
        QQuickItem* body = findShown(window->contentItem(), "statisticsBody");
        if (!body || body->opacity() >= 1)
            break;
        co_await sleepMs(100);
    }
    // The loans page shows its lists once its first fetch is in.
    for (int i = 0; i < 50 && findShown(window->contentItem(), "loansLoading"); ++i)
        co_await sleepMs(100);
    // The device pages show their lists once loaded, the code entry its installations once
    // the discovery's wait is over.
    for (const char* loading :
         {"devicesLoading", "syncReviewLoading", "pairingPeersLoading", "generating"})
        for (int i = 0; i < 60 && findShown(window->contentItem(), loading); ++i)
            co_await sleepMs(100);
    if (findShown(window->contentItem(), "libraryScreen") ||
        findShown(window->contentItem(), "loansScreen"))
        co_await sleepMs(400); // covers decode and fade in
    for (int i = 0; i < 80 && findShown(window->contentItem(), "networkSearchLoading"); ++i)
        co_await sleepMs(100);
    // Another library's page shows its books once the library answered, then their covers.
    for (int i = 0; i < 300 && findShown(window->contentItem(), "peerLibraryLoading"); ++i)
        co_await sleepMs(100);
    if (findShown(window->contentItem(), "peerLibraryScreen"))
        co_await sleepMs(1500);
    if (findShown(window->contentItem(), "myNetworkList"))
        co_await sleepMs(1500); // the hub answers, then the probes
    if (findShown(window->contentItem(), "externalSearchScreen"))
        co_await sleepMs(900); // covers come over the network, then fade in
}

// Waits until nothing on the shown page fades, moves or loads any more (check/settle.h), so that
// a picture shows the page at rest however busy the machine is; after 5 s it tells what still
// moves and the picture is taken as it stands.
inline QCoro::Task<void> waitForRest(QQuickWindow* window, const QString& route)
{
    QStringList moving = stillMoving(window->contentItem());
    for (int i = 0; i < 100 && !moving.isEmpty(); ++i) {
        co_await sleepMs(50);
        moving = stillMoving(window->contentItem());
    }
    if (!moving.isEmpty())
        std::fprintf(stderr, "%s: still moving after 5 s: %s\n", qPrintable(route),
                     qPrintable(moving.join(QLatin1String(", "))));
}

} // namespace vellumora::screens
