/*
 * Takes a photo by handing a new CameraShot to the viewfinder, starting it and awaiting its
 * outcome, which becomes a path, no value after a cancel, or an exception.
 */
#include "platform/camera/multimedia_camera.h"

#include "platform/camera/camera_shot.h"

#include <QCameraDevice>
#include <QCoro/QCoroSignal>
#include <QMediaDevices>

#include <stdexcept>

namespace vellumora {

MultimediaCamera::MultimediaCamera(Viewfinder viewfinder) : viewfinder_(std::move(viewfinder)) {}

bool MultimediaCamera::isAvailable() const
{
    return !QMediaDevices::videoInputs().isEmpty();
}

QCoro::Task<std::optional<QString>> MultimediaCamera::takePhoto(QSize maxSize, int quality)
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull())
        throw std::runtime_error("No camera on this device");
    if (!viewfinder_)
        throw std::runtime_error("No viewfinder to take a photo with");
    if (!photos_.isValid())
        throw std::runtime_error("No folder for the photo: " + photos_.errorString().toStdString());
    auto* shot = new CameraShot(device, maxSize, quality, photos_.path());
    viewfinder_(shot);
    shot->start();
    // start() merely queues the camera's start, so this wait is in place before the camera can
    // report anything.
    const CameraShot::Outcome outcome = co_await qCoro(shot, &CameraShot::finished);
    if (!outcome.error.isEmpty())
        throw std::runtime_error(outcome.error.toStdString());
    // Each shot writes the same file name in this folder, so the next stored photo replaces this
    // one.
    co_return outcome.path;
}

} // namespace vellumora
