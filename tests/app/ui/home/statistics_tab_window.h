#pragma once

// The dashboard's statistics tab alone in a window, for the view tests and the benchmark.

#include "app/ui/support/view_scene.h"

#include "ui/home/statistics/statistics_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>

namespace vellumora::testing {

// The tab of `controller` in a window 400 wide and `height` high made by `engine`, the scene named
// `url`; null with `error` set when it does not load.
inline std::unique_ptr<QQuickWindow> showStatisticsTab(QQmlEngine& engine,
                                                       StatisticsController& controller,
                                                       const QUrl& url, QString& error,
                                                       int height = 900)
{
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls
        import Vellumora.Ui
        ApplicationWindow {
            width: 400; visible: true
            property StatisticsController shown
            StatisticsContent { anchors.fill: parent; controller: shown }
        })",
                      url);
    std::unique_ptr<QQuickWindow> window(
        qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
            {{"shown", QVariant::fromValue(&controller)}, {"height", height}})));
    if (!window)
        error = component.errorString();
    return window;
}

// Turns the event loop until the sections shown in `window` are all built (they are built over
// several turns once the figures are in), at most `timeoutMs`; false when they were not.
inline bool untilSectionsBuilt(QQuickWindow& window, int timeoutMs = 10'000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QQuickItem* sections = ViewScene::findShown(window.contentItem(), "reorderableSections");
        if (sections && sections->property("complete").toBool())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return false;
}

} // namespace vellumora::testing
