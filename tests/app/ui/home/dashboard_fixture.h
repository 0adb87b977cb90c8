/*
 * Builds a dashboard whose outside calls end in the fixture's own fields: a test sets the answers
 * there, opens the dashboard, and reads back what was asked for. Set answers before open() or
 * reload(), since both run a load. The callbacks read the fields when they are called, so one
 * dashboard can get different answers on successive loads. Time for the celebration comes from the
 * fake timers and moves only when a test advances them.
 */
#pragma once

// A dashboard over the real core (statistics_services_fixture.h) with the answers a test sets:
// the quotation, the reminder's answer, the library configuration, the user status and what a
// pushed page hands back; what the dashboard asked for is recorded.

#include "app/support/fake_timers.h"
#include "app/support/statistics_services_fixture.h"

#include "ui/home/dashboard/dashboard_controller.h"

#include <QElapsedTimer>

namespace vellumora::testing {

class DashboardTest : public StatisticsServicesTest
{
protected:
    void TearDown() override
    {
        // The dashboard is built from the base fixture's services, so it must go before the base
        // takes them down.
        controller.reset();
        StatisticsServicesTest::TearDown();
    }

    DashboardController::Deps deps()
    {
        DashboardController::Deps d{.books = *books,
                                    .contacts = *contacts,
                                    .loans = *loans,
                                    .api = *api,
                                    .settings = *settings,
                                    .timers = timers};
        d.quote = [this](QString locale) -> QCoro::Task<Quote> {
            ++quoteRequests;
            quoteLocales << locale;
            co_return Quote(Quote::Fields{.text = quoteText,
                                          .author = QStringLiteral("Frank Herbert"),
                                          .source = quoteSource});
        };
        d.reminderDue = [this] { return reminderDue; };
        d.acknowledgeReminder = [this] { calls << QStringLiteral("acknowledge"); };
        d.exportCatalog = [this] { calls << QStringLiteral("export"); };
        d.celebrateStreak = [this](int streak, std::function<bool()> stillShown) {
            celebrated << streak;
            // The dashboard is still open in the tests that get here, so its own check has to say
            // so.
            EXPECT_TRUE(stillShown());
        };
        // The answers the test sets at any time; the API's own while none is set.
        d.libraryConfig = [this] { return config ? config() : api->getLibraryConfig(); };
        d.userStatus = [this] { return status ? status() : api->getUserStatus(); };
        d.push = [this](QString location) -> QCoro::Task<QVariant> {
            pushed << location;
            co_return pushResult;
        };
        return d;
    }
    void open(int tab = 0, bool wait = true)
    {
        controller = std::make_unique<DashboardController>(deps(), tab);
        if (wait)
            waitForLoad();
    }
    void waitForLoad()
    {
        QElapsedTimer timer;
        timer.start();
        while (controller->loading() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A failed assertion leaves only this function; the test that called open() runs on.
        ASSERT_FALSE(controller->loading());
    }
    void reload() { awaitTask(controller->fetchDashboardData()); }
    // The code and data are copied into the function, so it can be called for several loads and
    // gives the same answer each time.
    static std::function<QCoro::Task<ApiResponse>()> answer(int code, nlohmann::ordered_json data)
    {
        return [code, data]() -> QCoro::Task<ApiResponse> {
            co_return ApiResponse::withData(code, QStringLiteral("/api/test"), data);
        };
    }
    // The dashboard's lists hold positions in books().source, not ids; this turns them into
    // titles.
    QStringList titles(const std::vector<int>& list) const
    {
        QStringList out;
        for (const int i : list)
            out << controller->books().source[i].title();
        return out;
    }

    FakeTimers timers;
    std::unique_ptr<DashboardController> controller;
    std::function<QCoro::Task<ApiResponse>()> config;
    std::function<QCoro::Task<ApiResponse>()> status;
    QString quoteText = QStringLiteral("Short.");
    QString quoteSource = QStringLiteral("Wikiquote");
    QStringList quoteLocales;
    int quoteRequests = 0;
    bool reminderDue = false;
    // Invalid unless a test sets it, which stands for a page closed without a result.
    QVariant pushResult;
    QStringList calls;
    QStringList pushed;
    QList<int> celebrated;
};

} // namespace vellumora::testing
