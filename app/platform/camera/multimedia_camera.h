#pragma once

#include "platform/camera/camera.h"

#include <QTemporaryDir>

#include <functional>

namespace vellumora {

class CameraShot;

// The system's default camera through Qt Multimedia. Each photo is a CameraShot that the
// viewfinder shows (preview, shutter, cancel); the picture waits in a folder of this object's
// own until the cover pipeline has read it. Without a camera the cover photo entries stay hidden.
class MultimediaCamera : public Camera
{
public:
    // Shows the shot to the user and takes it over; the shot reports how it ended.
    using Viewfinder = std::function<void(CameraShot* shot)>;

    explicit MultimediaCamera(Viewfinder viewfinder);

    bool isAvailable() const override;
    // Raises "No camera on this device" without one, and the camera's error when it fails.
    QCoro::Task<std::optional<QString>> takePhoto(QSize maxSize, int quality) override;

private:
    Viewfinder viewfinder_;
    QTemporaryDir photos_;
};

} // namespace vellumora
