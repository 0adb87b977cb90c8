#pragma once

#include <QCoro/QCoroTask>
#include <QSize>
#include <QString>

#include <optional>

namespace vellumora {

// The device's camera as the cover capture uses it: one photo, already limited in size.
class Camera
{
public:
    virtual ~Camera() = default;

    virtual bool isAvailable() const = 0;
    // The path of the photo taken (at most `maxSize`, JPEG at `quality`), or none when the user
    // cancelled.
    virtual QCoro::Task<std::optional<QString>> takePhoto(QSize maxSize, int quality) = 0;
};

// This desktop build drives no camera: the capture entries stay hidden.
class NoCamera : public Camera
{
public:
    bool isAvailable() const override { return false; }
    QCoro::Task<std::optional<QString>> takePhoto(QSize maxSize, int quality) override;

    static NoCamera& instance();
};

} // namespace vellumora
