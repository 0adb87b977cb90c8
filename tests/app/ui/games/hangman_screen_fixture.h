#pragma once

// The hangman screen's controller over the real core (the state of hangman_fixture.h), with a
// celebration service on the test's clock; its texts are the keys in brackets, its navigation is
// recorded. Views are shown in a window of their own.

#include "app/support/hangman_fixture.h"
#include "app/ui/gamification/celebration_fixture.h"
#include "app/ui/support/view_scene.h"

#include "providers/theme_provider.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/route_page.h"
#include "ui/games/hangman/hangman_controller.h"
#include "ui/games/leaderboard/leaderboard_sheet_controller.h"

#include <QQuickWindow>

namespace vellumora::testing {

class HangmanScreenTest : public HangmanStateTest
{
protected:
    void SetUp() override
    {
        HangmanStateTest::SetUp();
        settings = std::make_unique<ThemeProvider>(*prefs);
        awaitTask(settings->loadSettings());
    }
    void TearDown() override
    {
        window.reset();
        scene.reset();
        page.reset();
        sheetController.reset();
        settings.reset();
        HangmanStateTest::TearDown();
    }

    std::unique_ptr<HangmanController> makeController()
    {
        return std::make_unique<HangmanController>(HangmanController::Deps{
            .game = *provider,
            .celebrations = celebrations.service,
            .navigator = CelebrationService::Navigator::Shell,
            .timers = timers,
            .translate = [](const QString& key) { return QStringLiteral("[%1]").arg(key); },
            .go = [this](const QString& location) { visited << location; },
            .openLeaderboard = [this] { ++leaderboardsOpened; },
        });
    }
    int overlaysShown() const
    {
        const CelebrationService& c = celebrations.service;
        return c.rootLayer().count() + c.pageLayer().count() + c.shellLayer().count();
    }

    // The screen of QML type `type` over a page holding `controller`, in a window.
    QQuickWindow* show(const char* type, QObject* controller)
    {
        if (!scene)
            scene = std::make_unique<ViewScene>(*settings);
        window.reset();
        RoutePage::Contents contents;
        contents.screen = QString::fromLatin1(type);
        page = std::make_unique<RoutePage>(contents);
        page->setController(controller);
        QString error;
        window = scene->showPage(type, page.get(), QUrl::fromLocalFile(path("Scene.qml")), error);
        EXPECT_TRUE(window) << error.toStdString();
        pauseFor(50);
        return window.get();
    }
    // An element of QML type `type` filling a window, with `controller` as its controller.
    QQuickWindow* showElement(const char* type, QObject* controller)
    {
        if (!scene)
            scene = std::make_unique<ViewScene>(*settings);
        window.reset();
        QString error;
        window =
            scene->showElement(type, controller, QUrl::fromLocalFile(path("Element.qml")), error);
        EXPECT_TRUE(window) << error.toStdString();
        pauseFor(50);
        return window.get();
    }
    QQuickItem* shown(const char* name) const
    {
        return window ? ViewScene::findShown(window->contentItem(), name) : nullptr;
    }
    QString path(const QString& name) const { return dir_.filePath(name); }

    std::unique_ptr<ThemeProvider> settings;
    CelebrationClock celebrations;
    SnackBarHost snackBars;
    QStringList visited;
    int leaderboardsOpened = 0;
    std::unique_ptr<LeaderboardSheetController> sheetController;
    std::unique_ptr<ViewScene> scene;
    std::unique_ptr<RoutePage> page;
    std::unique_ptr<QQuickWindow> window;

private:
    QTemporaryDir dir_;
};

} // namespace vellumora::testing
