#pragma once

// A game screen's test over the real core (the state test `State`): settings, a celebration
// service on the test's clock, the screens shown in a window of their own, and the places and
// leaderboards the screens asked to open.

#include "app/support/await_task.h"
#include "app/support/wait_until.h"
#include "app/ui/gamification/celebration_fixture.h"
#include "app/ui/support/view_scene.h"

#include "providers/theme_provider.h"
#include "services/preference_store.h"
#include "ui/frame/routing/route_page.h"

#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>

namespace vellumora::testing {

template <class State> class GameScreenTest : public State
{
protected:
    void SetUp() override
    {
        State::SetUp();
        ASSERT_TRUE(dir_.isValid());
        settings = std::make_unique<ThemeProvider>(preferences());
        awaitTask(settings->loadSettings());
    }
    void TearDown() override
    {
        window.reset();
        scene.reset();
        page.reset();
        settings.reset();
        State::TearDown();
    }

    // The store the settings keep to: by default one of the test's own.
    virtual PreferenceStore& preferences()
    {
        if (!ownPrefs_)
            ownPrefs_ = std::make_unique<PreferenceStore>(path("prefs.json"));
        return *ownPrefs_;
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
    QString folder() const { return dir_.path(); }

    std::unique_ptr<ThemeProvider> settings;
    CelebrationClock celebrations;
    QStringList visited;
    int leaderboardsOpened = 0;
    std::unique_ptr<ViewScene> scene;
    std::unique_ptr<RoutePage> page;
    std::unique_ptr<QQuickWindow> window;

private:
    QTemporaryDir dir_;
    std::unique_ptr<PreferenceStore> ownPrefs_;
};

} // namespace vellumora::testing
