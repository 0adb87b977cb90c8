#pragma once

// The statistics controller over the services of a load (statistics_services_fixture.h), with the
// locations it pushes recorded and the environment (clock, timers, celebration) the test sets.

#include "app/support/statistics_services_fixture.h"

#include "ui/home/statistics/statistics_controller.h"

#include <QElapsedTimer>

namespace vellumora::testing {

class StatisticsTest : public StatisticsServicesTest
{
protected:
    void TearDown() override
    {
        controller.reset();
        StatisticsServicesTest::TearDown();
    }

    // A controller of `scope`, with its first load applied (or dropped).
    void open(StatisticsController::Scope scope, bool waitForLoad = true)
    {
        controller = std::make_unique<StatisticsController>(
            scope, services(), *settings, prefs(),
            [this](const QString& location) { pushed << location; }, environment);
        if (waitForLoad)
            ASSERT_TRUE(waitFor([this] { return !controller->loading(); }));
    }
    // Runs the event loop until `done` or 10 seconds.
    static bool waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    // Loads again; returns when the load was applied or dropped.
    void reload() { awaitTask(controller->fetchData()); }
    std::unique_ptr<StatisticsController> controller;
    QStringList pushed;
    // The clock, timers and goal celebration the next controller gets.
    StatisticsController::Environment environment;
};

} // namespace vellumora::testing
