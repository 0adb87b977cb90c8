#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class QCamera;
class QCameraDevice;
class QImageCapture;
class QMediaCaptureSession;
class QVideoSink;

namespace vellumora {

// One photo being taken with a camera: the camera runs while a viewfinder shows its frames; the
// shutter stores one picture, cancelling (or the shot going away) ends without one. Reports
// finished() exactly once.
class CameraShot : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool capturing READ capturing NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)

public:
    struct Outcome
    {
        // The stored picture; none when cancelled or failed.
        std::optional<QString> path;
        // Why the camera failed; empty otherwise.
        QString error;
    };

    // The picture goes to `folder` as a JPEG of at most `maxSize` at `quality`.
    CameraShot(const QCameraDevice& device, QSize maxSize, int quality, QString folder,
               QObject* parent = nullptr);
    // Ends as cancelled when nothing was reported yet.
    ~CameraShot() override;

    // The camera starts on the next turn of the event loop, so that the caller is listening.
    void start();

    bool ready() const;
    bool capturing() const { return capturing_; }
    bool failed() const { return failed_; }

    // Where the viewfinder shows the frames (a QVideoSink).
    Q_INVOKABLE void attachPreview(QObject* videoSink);
    Q_INVOKABLE void capture();
    Q_INVOKABLE void cancel();

    // `image` fitted within `maxSize` (never enlarged) and written as "photo.jpg" in `folder`;
    // answers the path. Raises when the image is empty or the file cannot be written.
    static QString store(const QImage& image, QSize maxSize, int quality, const QString& folder);

signals:
    void changed();
    void finished(vellumora::CameraShot::Outcome outcome);

private:
    void onCaptured(const QImage& image);
    void fail(const QString& message);
    void finish(Outcome outcome);

    QSize maxSize_;
    int quality_;
    QString folder_;
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QImageCapture> capture_;
    std::unique_ptr<QMediaCaptureSession> session_;
    QPointer<QVideoSink> preview_;
    bool capturing_ = false;
    bool failed_ = false;
    bool finished_ = false;
};

} // namespace vellumora
