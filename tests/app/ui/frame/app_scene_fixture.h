#pragma once

#include "app/support/wait_until.h"
#include "app/ui/frame/frame_fixture.h"
#include "app/ui/frame/test_root.h"
#include "app/ui/support/view_scene.h"

#include "services/wizard_service.h"
#include "ui/frame/app_root.h"
#include "ui/frame/startup/app_lifecycle.h"

#include <QCoro/QCoroTimer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>

namespace vellumora::testing {

// The real root and its QML scene, offscreen, without the core (HTTP mode).
class AppScene : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        prepareRootScene();
    }
    void TearDown() override
    {
        root_.reset();
        FrameTest::TearDown();
    }

    // `beforeScene` may replace shared state objects of the root before its scene loads. Returns
    // once the first page is built, or with `awaitPages` false as soon as the router has it.
    void startRoot(const std::function<void(AppRoot&)>& beforeScene = {}, bool awaitPages = true)
    {
        StartupResult startup;
        startup.settings = std::make_unique<ThemeProvider>(prefs());
        root_ = makeTestRoot(std::move(startup), prefs(), lifecycle_, receiver_);
        if (beforeScene)
            beforeScene(*root_);
        QObject::connect(root_.get(), &AppRoot::firstFrameDrawn, [this] { firstFrame_ = true; });
        root_->loadScene();
        ASSERT_NE(root_->window(), nullptr);
        awaitTask(root_->start());
        if (!awaitPages)
            return;
        // The first page is built over several frames.
        waitUntil([this] { return !ViewScene::stillBuilding(root_->window()->contentItem()); });
        settle();
    }

    static void settle(int ms = 50) { vellumora::testing::pauseFor(ms); }

    // The shown item with this object name (pages under the top one are hidden).
    QQuickItem* shown(const char* name) const { return find(root_->window()->contentItem(), name); }
    static QQuickItem* find(QQuickItem* item, const char* name)
    {
        return ViewScene::findShown(item, name);
    }

    // Runs the event loop until `done` holds (at most 10 s): slow machines verify passwords
    // slowly, and the test must not end while a login is still running.
    static bool waitUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 1000 && !done(); ++i)
            settle(10);
        return done();
    }
    bool loginIdle() const
    {
        QQuickItem* page = shown("loginScreen");
        auto* controller = page ? page->property("controller").value<QObject*>() : nullptr;
        return !controller || !controller->property("loading").toBool();
    }

    void click(const char* name)
    {
        QQuickItem* button = shown(name);
        ASSERT_NE(button, nullptr) << name;
        QMetaObject::invokeMethod(button, "clicked");
        settle();
    }

    AppLifecycle lifecycle_;
    // Where later starts reach the root; none unless a test gives one.
    DeepLinkReceiver* receiver_ = nullptr;
    std::unique_ptr<AppRoot> root_;
    bool firstFrame_ = false;
};

} // namespace vellumora::testing
