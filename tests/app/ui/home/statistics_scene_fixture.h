#pragma once

// The statistics controller's views offscreen in a window of their own (statistics_fixture.h for
// the controller): the tab alone, or the page as the router shows it.

#include "app/ui/home/statistics_fixture.h"
#include "app/ui/home/statistics_tab_window.h"
#include "app/ui/support/view_scene.h"

#include "ui/frame/routing/route_page.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace vellumora::testing {

class StatisticsSceneTest : public StatisticsTest
{
protected:
    void SetUp() override
    {
        StatisticsTest::SetUp();
        scene_ = std::make_unique<ViewScene>(*settings);
    }
    void TearDown() override
    {
        window_.reset();
        routePage_.reset();
        scene_.reset();
        StatisticsTest::TearDown();
    }

    QQuickItem* shown(const char* name) const
    {
        return ViewScene::findShown(window_->contentItem(), name);
    }
    void settle(int ms = 900)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Waits until the tab's sections are all built, then lets the view settle for `ms`.
    void settleTab(int ms = 900)
    {
        EXPECT_TRUE(untilSectionsBuilt(*window_)) << "the tab's sections were not all built";
        settle(ms);
    }
    // The tab of `c` alone in a window; false (with the error said) when it fails.
    bool showTab(StatisticsController* c, int height = 900)
    {
        QString error;
        window_ = showStatisticsTab(*scene_->engine(), *c, QUrl::fromLocalFile(path("Tab.qml")),
                                    error, height);
        if (!window_)
            ADD_FAILURE() << error.toStdString();
        return window_ != nullptr;
    }
    // The page of the controller that open(Scope::Page) made, which the page then owns.
    bool showPage()
    {
        RoutePage::Contents contents;
        contents.screen = QStringLiteral("StatisticsScreen");
        routePage_ = std::make_unique<RoutePage>(contents);
        routePage_->setController(controller.release());
        QString error;
        window_ = scene_->showPage("StatisticsScreen", routePage_.get(),
                                   QUrl::fromLocalFile(path("Scene.qml")), error);
        if (!window_)
            ADD_FAILURE() << error.toStdString();
        return window_ != nullptr;
    }

    std::unique_ptr<ViewScene> scene_;
    std::unique_ptr<RoutePage> routePage_;
    std::unique_ptr<QQuickWindow> window_;
};

} // namespace vellumora::testing
