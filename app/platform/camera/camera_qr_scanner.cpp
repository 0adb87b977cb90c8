/*
 * Turns the default camera's video frames into QR code texts. The capture session feeds one video
 * sink, the preview's or the scanner's own, and the frames of that sink reach onFrame, which hands
 * some of them to a worker thread. The result comes back through a future watcher and goes out as
 * detected() when it holds a code.
 */
#include "platform/camera/camera_qr_scanner.h"

#include "utils/qr_code.h"

#include <QCamera>
#include <QFutureWatcher>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace vellumora {

namespace {

QString errorName(QCamera::Error error)
{
    switch (error) {
    case QCamera::NoError:
        return QStringLiteral("NoError");
    case QCamera::CameraError:
        return QStringLiteral("CameraError");
    }
    return QStringLiteral("CameraError");
}

} // namespace

CameraQrScanner::CameraQrScanner(QObject* parent) : QrScanner(parent)
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull())
        throw std::runtime_error("No camera found");
    camera_ = std::make_unique<QCamera>(device);
    session_ = std::make_unique<QMediaCaptureSession>();
    session_->setCamera(camera_.get());
    ownSink_ = std::make_unique<QVideoSink>();
    // Attaches the scanner's own sink, so that frames are decoded without a preview too; session_
    // and ownSink_ must exist by now.
    setPreview(nullptr);
    connect(camera_.get(), &QCamera::activeChanged, this, &QrScanner::runningChanged);
    connect(camera_.get(), &QCamera::errorOccurred, this,
            [this](QCamera::Error error, const QString&) { emit failed(errorName(error)); });
}

CameraQrScanner::~CameraQrScanner() = default;

QrScannerFactory CameraQrScanner::factory()
{
    return [] { return std::make_unique<CameraQrScanner>(); };
}

QCoro::Task<void> CameraQrScanner::start()
{
    if (camera_->isActive())
        co_return;
    camera_->start();
    // Raises just for an error known right after the start; a later one is reported by failed().
    if (camera_->error() != QCamera::NoError)
        throw std::runtime_error(camera_->errorString().toStdString());
}

void CameraQrScanner::stop()
{
    camera_->stop();
}

bool CameraQrScanner::running() const
{
    return camera_->isActive();
}

void CameraQrScanner::setPreview(QVideoSink* sink)
{
    // A replaced sink may live on elsewhere, so its frames must no longer reach onFrame.
    if (sink_)
        disconnect(sink_, nullptr, this, nullptr);
    sink_ = sink ? sink : ownSink_.get();
    session_->setVideoSink(sink_);
    connect(sink_, &QVideoSink::videoFrameChanged, this, &CameraQrScanner::onFrame);
}

void CameraQrScanner::onFrame(const QVideoFrame& frame)
{
    // One decode at a time, and no more often than the frame rate allows.
    if (decoding_ || !frame.isValid() ||
        (sinceLastDecode_.isValid() && sinceLastDecode_.elapsed() < 1000 / kFramesPerSecond))
        return;
    // With 5 frames per second, 1000 / 5 leaves 200 ms between decode starts: a frame 150 ms after
    // the last start is dropped, one after 200 ms is taken if the decode has ended.
    decoding_ = true;
    sinceLastDecode_.restart();
    const QImage image = frame.toImage();
    auto* watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher] {
        decoding_ = false;
        const QStringList codes = watcher->result();
        watcher->deleteLater();
        if (!codes.isEmpty())
            emit detected(codes);
    });
    // The worker holds its own image and never touches the scanner. The watcher is connected
    // before it gets the future, so a quick result is not missed.
    watcher->setFuture(QtConcurrent::run([image] { return QrCode::decode(image); }));
}

} // namespace vellumora
