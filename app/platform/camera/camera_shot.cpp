/*
 * Takes one photo and reports how that ended. The captured image goes from Qt's capture signal to
 * a worker thread that scales and stores it, and the outcome returns through a future watcher.
 * Success, cancelling, errors and destruction all end in finish(), where the finished_ flag lets
 * just the first of them stop the camera and report.
 */
#include "platform/camera/camera_shot.h"

#include <QCamera>
#include <QDir>
#include <QFutureWatcher>
#include <QImageCapture>
#include <QImageWriter>
#include <QMediaCaptureSession>
#include <QSaveFile>
#include <QTimer>
#include <QVideoSink>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>
#include <utility>

namespace vellumora {

CameraShot::CameraShot(const QCameraDevice& device, QSize maxSize, int quality, QString folder,
                       QObject* parent)
    : QObject(parent), maxSize_(maxSize), quality_(quality), folder_(std::move(folder)),
      camera_(std::make_unique<QCamera>(device)), capture_(std::make_unique<QImageCapture>()),
      session_(std::make_unique<QMediaCaptureSession>())
{
    session_->setCamera(camera_.get());
    session_->setImageCapture(capture_.get());
    capture_->setFileFormat(QImageCapture::JPEG);
    connect(capture_.get(), &QImageCapture::readyForCaptureChanged, this, &CameraShot::changed);
    connect(camera_.get(), &QCamera::activeChanged, this, &CameraShot::changed);
    connect(capture_.get(), &QImageCapture::imageCaptured, this,
            [this](int, const QImage& image) { onCaptured(image); });
    connect(capture_.get(), &QImageCapture::errorOccurred, this,
            [this](int, QImageCapture::Error, const QString& message) { fail(message); });
    connect(camera_.get(), &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString& message) { fail(message); });
}

CameraShot::~CameraShot()
{
    // Runs while the camera and the connections still exist, so a listener waiting for finished()
    // is told even when the shot is deleted midway.
    finish({});
}

void CameraShot::start()
{
    // A cancel may come before this timer fires; the check keeps the camera off then.
    QTimer::singleShot(0, this, [this] {
        if (!finished_)
            camera_->start();
    });
}

bool CameraShot::ready() const
{
    return !finished_ && camera_->isActive() && capture_->isReadyForCapture();
}

void CameraShot::attachPreview(QObject* videoSink)
{
    preview_ = qobject_cast<QVideoSink*>(videoSink);
    session_->setVideoSink(preview_);
}

void CameraShot::capture()
{
    // Further presses are ignored while a picture is being taken or stored, as capturing_ stays
    // set until finish().
    if (!ready() || capturing_)
        return;
    capturing_ = true;
    emit changed();
    // A negative id means that no capture was started. If the error signal reports the same
    // failure, fail() ignores the second report.
    if (capture_->capture() < 0)
        fail(capture_->errorString());
}

void CameraShot::cancel()
{
    finish({});
}

void CameraShot::onCaptured(const QImage& image)
{
    if (finished_)
        return;
    // Scaling and encoding a full-size frame stay off the event loop.
    auto* watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher] {
        const Outcome outcome = watcher->result();
        watcher->deleteLater();
        if (!outcome.error.isEmpty())
            fail(outcome.error);
        else
            finish(outcome);
    });
    // Settings are captured by value because the worker may outlive the shot. A cancel does not
    // stop it: the file may still be written, but finish() drops the outcome.
    watcher->setFuture(
        QtConcurrent::run([image, size = maxSize_, quality = quality_, folder = folder_] {
            try {
                return Outcome{store(image, size, quality, folder), {}};
            } catch (const std::exception& e) {
                return Outcome{std::nullopt, QString::fromStdString(e.what())};
            }
        }));
}

void CameraShot::fail(const QString& message)
{
    if (finished_)
        return;
    // Set before finish(), whose changed() makes listeners read the property again. An empty
    // message is replaced, since an outcome without path and error means cancelled.
    failed_ = true;
    finish({std::nullopt, message.isEmpty() ? QStringLiteral("Camera error") : message});
}

void CameraShot::finish(Outcome outcome)
{
    if (finished_)
        return;
    // Set first, because stopping the camera can emit changed(), and a listener that cancels in
    // response must find the shot already over.
    finished_ = true;
    capturing_ = false;
    camera_->stop();
    emit changed();
    emit finished(std::move(outcome));
}

QString CameraShot::store(const QImage& image, QSize maxSize, int quality, const QString& folder)
{
    if (image.isNull())
        throw std::runtime_error("The camera delivered no picture");
    // Within 1200 x 1200, a 4000 x 3000 picture becomes 1200 x 900, while one of 800 x 600 stays
    // as it is.
    const QImage fitted = image.width() > maxSize.width() || image.height() > maxSize.height()
                              ? image.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : image;
    if (!QDir().mkpath(folder))
        throw std::runtime_error("Could not create " + folder.toStdString());
    const QString path = folder + QStringLiteral("/photo.jpg");
    // The data goes to a temporary file that replaces photo.jpg on commit(), so a failed write
    // leaves an earlier picture intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("Could not write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(fitted.convertToFormat(QImage::Format_RGB888)) || !file.commit())
        throw std::runtime_error("Could not write " + path.toStdString() + ": " +
                                 writer.errorString().toStdString());
    return path;
}

} // namespace vellumora
