// The QR scanner's camera life (start delay, the 5 s watchdog, retry, a camera that cannot be
// made) on a fake clock and a fake scanner, and what it does with detected or typed codes:
// unrelated codes are ignored (typed ones said to be no invite), a failing invite or an
// unresolvable short link says so and scans again.

#include "app/services/api/api_service_fixture.h"
#include "app/ui/frame/frame_fixture.h"
#include "support/fake_timers.h"

#include "platform/camera/qr_scanner.h"
#include "platform/timer_scheduler.h"
#include "services/api/api_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/invites/qr_scan_controller.h"

#include <QCoro/QCoroSignal>
#include <QTest>

#include <map>

using namespace vellumora;
using namespace vellumora::testing;
using namespace vellumora::invite_payload;

namespace {

// Its start stays pending until released (a camera that never answers) unless told otherwise.
class FakeScanner : public QrScanner
{
    Q_OBJECT

public:
    QCoro::Task<void> start() override
    {
        ++starts;
        active = true;
        if (!completeStart)
            co_await qCoro(this, &FakeScanner::released);
    }
    void stop() override
    {
        ++stops;
        active = false;
    }
    bool running() const override { return active; }
    void setPreview(QVideoSink*) override {}

    int starts = 0;
    int stops = 0;
    bool active = false;
    bool completeStart = false;

signals:
    void released();
};

class QrScan : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        awaitTask(TranslationService::loadTranslations());
        build();
        local = std::make_unique<LoopbackServer>([](httplib::Server& s) {
            s.Get("/api/config", [](const httplib::Request&, httplib::Response& res) {
                res.set_content("{}", "application/json");
            });
            s.Get("/api/devices/listener", [](const httplib::Request&, httplib::Response& res) {
                res.set_content(R"({"running":false})", "application/json");
            });
            s.Get("/i/.*",
                  [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        });
        api = std::make_unique<ApiService>(AuthService(), local->base());
    }
    void TearDown() override
    {
        controller.reset();
        api.reset();
        local.reset();
        FrameTest::TearDown();
    }

    // `failure`: what making the scanner raises, none when it works.
    void make(std::function<void()> failure = {})
    {
        controller = std::make_unique<QrScanController>(
            [this, failure]() -> std::unique_ptr<QrScanner> {
                ++made;
                if (failure)
                    failure();
                auto s = std::make_unique<FakeScanner>();
                scanner = s.get();
                return s;
            },
            timers, *api, *settings_, snackBars, *router_);
    }

    FakeTimers timers;
    SnackBarHost snackBars;
    std::unique_ptr<LoopbackServer> local;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<QrScanController> controller;
    FakeScanner* scanner = nullptr;
    int made = 0;
};

} // namespace

TEST_F(QrScan, TheCameraTimesOutAfterFiveSecondsAndRetryStartsItAgain)
{
    make();
    timers.advance(499);
    EXPECT_EQ(made, 0) << "the camera waits half a second";
    timers.advance(1);
    ASSERT_NE(scanner, nullptr);
    EXPECT_EQ(scanner->starts, 1);
    EXPECT_FALSE(controller->cameraReady());

    timers.advance(4999);
    EXPECT_EQ(controller->errorText(), "");
    timers.advance(1);
    EXPECT_EQ(controller->errorText(), "Camera initialization timed out after 5s");

    controller->retry();
    EXPECT_EQ(scanner->starts, 2);
    EXPECT_EQ(controller->errorText(), "") << "a new attempt clears the error";
    emit scanner->runningChanged(true);
    EXPECT_TRUE(controller->cameraReady());
    timers.advance(20000);
    EXPECT_EQ(controller->errorText(), "") << "a running camera has no watchdog";
    EXPECT_EQ(timers.pendingCount(), 0u);

    // A start that returns without the camera ever running (no camera device) still times out.
    scanner->completeStart = true;
    scanner->active = false;
    controller->retry();
    QCoreApplication::processEvents();
    EXPECT_EQ(timers.pendingCount(), 1u);
    timers.advance(5000);
    EXPECT_EQ(controller->errorText(), "Camera initialization timed out after 5s");

    // The scanner's own failure is shown and ends the watchdog.
    controller->retry();
    emit scanner->failed("CameraError");
    EXPECT_EQ(controller->scannerError(), "Error: CameraError");
    EXPECT_EQ(timers.pendingCount(), 0u);
}

TEST_F(QrScan, ACameraThatCannotBeMadeOffersRetry)
{
    make([] { throw NoCameraError("none"); });
    timers.advance(500);
    // A machine without a camera is worded by the interface; another reason is the system's.
    EXPECT_EQ(controller->errorText(), "The camera could not be started: no camera was found");
    EXPECT_FALSE(controller->hasScanner());
    controller->retry();
    EXPECT_EQ(made, 2);

    make([] { throw std::runtime_error("Device busy"); });
    timers.advance(500);
    EXPECT_EQ(controller->errorText(), "The camera could not be started: Device busy");
}

TEST_F(QrScan, OnlyInvitesAreUsedAndFailuresScanAgain)
{
    make();
    timers.advance(500);
    scanner->completeStart = true;
    emit scanner->runningChanged(true);

    // Unrelated codes: nothing happens.
    emit scanner->detected({"9782070612758", "https://example.org/books"});
    EXPECT_FALSE(controller->processing());
    EXPECT_EQ(scanner->stops, 0);

    // An ISBN, then an invite this library cannot reach: the invite is used, the failure shown.
    InviteFields f;
    f.name = QStringLiteral("Les Lilas");
    f.url = QStringLiteral("http://192.168.1.20:8471");
    const QString link = encodeInviteLink(buildInvitePayload(f), "https://hub.example.org");
    emit scanner->detected({"9782070612758", link});
    EXPECT_TRUE(controller->processing());
    EXPECT_EQ(scanner->stops, 1);
    emit scanner->detected({link}); // ignored while processing
    QTRY_VERIFY(!controller->processing());
    EXPECT_EQ(snackBars.kind(), "error");
    EXPECT_EQ(snackBars.message(),
              "Connection failed: Exception: No valid LAN IP available for P2P handshake");
    EXPECT_EQ(scanner->starts, 2) << "scanning starts again";

    // A short link that does not resolve.
    emit scanner->detected({local->base() + "/i/Missing1"});
    EXPECT_TRUE(controller->processing());
    QTRY_VERIFY(!controller->processing());
    EXPECT_EQ(snackBars.message(), "Connection failed");
    EXPECT_EQ(scanner->starts, 3);
    EXPECT_EQ(local->hits("/i/Missing1"), 1);
}

TEST_F(QrScan, ATypedCodeConnectsAsAScannedOneAndAnythingElseIsSaidToBeNoInvite)
{
    make([] { throw NoCameraError("none"); });
    timers.advance(500);
    ASSERT_FALSE(controller->errorText().isEmpty());

    controller->submitTyped("  ");
    EXPECT_EQ(snackBars.message(), "") << "nothing typed, nothing said";
    controller->submitTyped("9782070612758");
    EXPECT_EQ(snackBars.kind(), "error");
    EXPECT_EQ(snackBars.message(),
              TranslationService::translateByLocale("en", QStringLiteral("scan_code_not_invite")));
    EXPECT_FALSE(controller->processing());

    InviteFields f;
    f.name = QStringLiteral("Les Lilas");
    f.url = QStringLiteral("http://192.168.1.20:8471");
    controller->submitTyped(" " +
                            encodeInviteLink(buildInvitePayload(f), "https://hub.example.org"));
    EXPECT_TRUE(controller->processing());
    QTRY_VERIFY(!controller->processing());
    EXPECT_EQ(snackBars.message(),
              "Connection failed: Exception: No valid LAN IP available for P2P handshake");
}

#include "qr_scan_controller_test.moc"
