#pragma once

#include "platform/camera/qr_scanner.h"
#include "platform/timer_scheduler.h"
#include "providers/network/invite_payload.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QVideoSink;

namespace vellumora {

class ApiService;
class AppRouter;
class SnackBarHost;
class ThemeProvider;

// The QR scanner: the camera starts half a second after the page opens, and the first code that
// holds an invite (a payload, a long link, or a short link resolved first) connects at once. A
// camera that is not running 5 s after its start (none at all, or one that never delivers) is
// given up, and the code can be typed instead. A connected library closes the page with true; a
// failure says so and scans again. One connection attempt at a time.
class QrScanController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(bool hasScanner READ hasScanner NOTIFY changed)
    Q_PROPERTY(bool cameraReady READ cameraReady NOTIFY changed)
    Q_PROPERTY(bool processing READ processing NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString scannerError READ scannerError NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds kStartDelay{500};
    static constexpr std::chrono::milliseconds kWatchdog{5000};
    static constexpr int kLoggedCodeLength = 80;

    QrScanController(QrScannerFactory makeScanner, TimerScheduler& timers, ApiService& api,
                     const ThemeProvider& settings, SnackBarHost& snackBars, AppRouter& router,
                     QObject* parent = nullptr);
    ~QrScanController() override;

    bool hasScanner() const { return scanner_ != nullptr; }
    bool cameraReady() const { return cameraReady_; }
    bool processing() const { return processing_; }
    const QString& errorText() const { return errorText_; }
    const QString& scannerError() const { return scannerError_; }

    // A batch of codes the scanner reported.
    void onDetect(const QStringList& codes);

    Q_INVOKABLE void retry();
    // A code typed or pasted in place of a scan: connects as a scanned one would; anything that
    // is no invite says so.
    Q_INVOKABLE void submitTyped(const QString& typed);
    Q_INVOKABLE void attachPreview(QObject* videoSink);

signals:
    void changed();

private:
    void initCamera();
    void startCamera();
    void cancelWatchdog();
    void resumeScanning();
    QCoro::Task<void> handleShortInvite(QString raw);
    QCoro::Task<void> connectFromPayload(invite_payload::Payload payload);
    QString text(const QString& key) const;

    QrScannerFactory makeScanner_;
    TimerScheduler& timers_;
    ApiService& api_;
    const ThemeProvider& settings_;
    SnackBarHost& snackBars_;
    QPointer<AppRouter> router_;
    std::unique_ptr<QrScanner> scanner_;
    QPointer<QVideoSink> preview_;
    std::optional<TimerScheduler::Id> startDelay_;
    std::optional<TimerScheduler::Id> watchdog_;
    bool processing_ = false;
    bool cameraReady_ = false;
    QString errorText_;
    QString scannerError_;
};

} // namespace vellumora
