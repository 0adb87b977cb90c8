#pragma once

#include "platform/camera/qr_scanner.h"

#include <QElapsedTimer>
#include <QPointer>

#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace vellumora {

// The system's default camera, read with ZXing. At most kFramesPerSecond frames are decoded, one
// at a time on a worker thread; frames that arrive meanwhile are skipped.
class CameraQrScanner : public QrScanner
{
    Q_OBJECT

public:
    static constexpr int kFramesPerSecond = 5;

    // Raises when the machine has no camera.
    explicit CameraQrScanner(QObject* parent = nullptr);
    ~CameraQrScanner() override;

    static QrScannerFactory factory();

    QCoro::Task<void> start() override;
    void stop() override;
    bool running() const override;
    void setPreview(QVideoSink* sink) override;

private:
    void onFrame(const QVideoFrame& frame);

    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QVideoSink> ownSink_;
    QPointer<QVideoSink> sink_;
    QElapsedTimer sinceLastDecode_;
    bool decoding_ = false;
};

} // namespace vellumora
